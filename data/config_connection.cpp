/*
 * Builds the connection-settings dialog in code, fills the server and port fields from the
 * [VAELO_OFFICINE] section, and tests them on the test connection it is given. Test, a left click
 * on the picture and OK all go through runTest(). OK writes both fields only after a successful
 * test, then closes the test connection and accepts. The constructor registers the dialog so that
 * Form2() returns it until its destructor runs.
 */
#include "data/config_connection.h"

#include "data/connection.h"
#include "data/datam.h"
#include "data/wait_cursor.h"
#include "shell/appglobals.h"
#include "shell/errors.h"
#include "shell/guard.h"
#include "shell/prompter.h"
#include "shell/settings.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <limits>

namespace ordilux {

namespace {

// Function-local static so that the constructor, the destructor and Form2() share one registration
// through the returned reference.
TForm2 *&currentDialog()
{
    static TForm2 *dialog = nullptr;
    return dialog;
}

// Every letter of the server field in capitals, whether typed, pasted or set.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the text in place and refuses nothing: typing or pasting "srv01" leaves "SRV01" in
    // the field.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

const QString kSection = QStringLiteral("VAELO_OFFICINE");
const QString kServer = QStringLiteral("SERVER");
const QString kPort = QStringLiteral("PORT");

} // namespace

TForm2 *Form2()
{
    return currentDialog();
}

TForm2::TForm2(Connection &testConnection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_testConnection(testConnection)
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(508, 287);
    setModal(true);

    Label4 = new QLabel(QStringLiteral("Configuration de la connexion à VAELO OFFICINE"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(0, 0, 508, 41);
    Label4->setIndent(16);
    Label4->setAutoFillBackground(true);
    QFont headerFont = Label4->font();
    headerFont.setBold(true);
    headerFont.setPointSize(10);
    Label4->setFont(headerFont);
    QPalette headerPalette = Label4->palette();
    headerPalette.setColor(QPalette::Window, QColor(220, 235, 252));
    headerPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label4->setPalette(headerPalette);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 64, 128, 128);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter turn a mouse release on the picture into a test.
    Image1->installEventFilter(this);

    Label3 = new QLabel(QStringLiteral("Serveur :"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(168, 88, 320, 18);

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(168, 108, 320, 24);
    Edit2->setMaxLength(30);
    Edit2->setValidator(new UpperCaseValidator(Edit2));
    Label3->setBuddy(Edit2);

    Label5 = new QLabel(QStringLiteral("Port :"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(168, 144, 320, 18);
    Label5->hide();

    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(168, 164, 100, 24);
    // The full int range, so any stored integer loads without the spin box clamping it.
    SpinEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Hidden with its label, yet its value still goes into the test and back into the settings
    // file.
    SpinEdit1->hide();

    Button3 = new QPushButton(QStringLiteral("Tester"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(16, 240, 88, 30);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(304, 240, 88, 30);

    Button2 = new QPushButton(QStringLiteral("Fermer"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(404, 240, 88, 30);

    connect(Button3, &QPushButton::clicked, this, guardedSlot([this] { Button3Click(); }));
    connect(Button1, &QPushButton::clicked, this, guardedSlot([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guardedSlot([this] { Button2Click(); }));

    // Filled now as well as when shown, so that the dialog holds the stored values from the
    // moment it exists.
    loadFromSettings();
    Edit2->setFocus();
    // A later dialog replaces an earlier one here; the destructor's check keeps an older dialog
    // from clearing the newer one.
    currentDialog() = this;
}

TForm2::~TForm2()
{
    if (currentDialog() == this)
        currentDialog() = nullptr;
}

void TForm2::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example a restore after minimising.
    // Reloading then would throw away what the user typed, so only a show() from the program
    // reloads.
    if (!event->spontaneous())
        loadFromSettings();
    QDialog::showEvent(event);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release still inside the picture counts, so pressing and then
        // dragging out cancels. Returning true consumes the event.
        if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint())) {
            guarded([this] { Image1Click(); })();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::loadFromSettings()
{
    setWindowTitle(appTitle());
    QPixmap picture;
    try {
        picture.loadFromData(loadResourceBytes(QStringLiteral("config_png")));
    } catch (const ResourceError &) {
        // A build without the picture still has a working dialog.
    }
    // A failed or skipped load leaves a null pixmap, which clears the label.
    Image1->setPixmap(picture);
    // LOCALHOST and 5432 apply when the keys are missing.
    Edit2->setText(settings::readString(kSection, kServer, QStringLiteral("LOCALHOST")));
    SpinEdit1->setValue(settings::readInt(kSection, kPort, 5432));
}

void TForm2::Button3Click()
{
    runTest();
}

bool TForm2::runTest()
{
    const QString server = Edit2->text().trimmed();
    if (server.isEmpty()) {
        Edit2->setFocus();
        return false;
    }
    QString failure;
    {
        // The scope ends the wait cursor before any message box, so the message shows the normal
        // cursor.
        WaitCursor wait;
        // open() returns at once on an open connection, so without this close an earlier
        // successful test would pass again without trying the new server.
        m_testConnection.close();
        m_testConnection.setServer(server);
        m_testConnection.setPort(QString::number(SpinEdit1->value()));
        try {
            m_testConnection.open();
        } catch (const DatabaseError &error) {
            failure = error.message();
        }
    }
    // Success is judged by the connection's state, not by whether an exception was caught.
    if (!m_testConnection.isOpen()) {
        prompter().message(MessageKind::Error, appTitle(),
                           connectionFailureLongText(m_testConnection, failure));
        return false;
    }
    prompter().message(MessageKind::Information, appTitle(),
                       QStringLiteral("Connexion réussite.\r\n• Serveur : ") + m_testConnection.server());
    return true;
}

void TForm2::Button1Click()
{
    // An empty field tries nothing, even when an earlier test left the test connection open.
    if (!runTest())
        return;
    // As typed: blanks and all; readers trim them away.
    settings::writeString(kSection, kServer, Edit2->text());
    // If either write throws, accept() is not reached and the dialog stays open.
    settings::writeInt(kSection, kPort, SpinEdit1->value());
    m_testConnection.close();
    accept();
}

void TForm2::Button2Click()
{
    // Nothing is written; the test connection is left as the last test made it.
    reject();
}

void TForm2::Image1Click()
{
    // The picture is a second Test button.
    Button3Click();
}

} // namespace ordilux
