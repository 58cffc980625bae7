/*
 * Edits and tests the database server name and port kept in the settings, in a fixed-size modal
 * dialog. The stored values are read into the fields when the dialog is built and again each time
 * the program shows it. Test, a click on the picture and OK all go through runTest, which reopens
 * the shared test connection with the field values and reports the outcome in a message box. Only
 * OK writes the fields back, and only after a successful test; it then closes the test connection.
 * The newest dialog can be reached through connectionSettingsDialog() until it is destroyed.
 */
#include "ui/connection_settings_dialog.h"

#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/wait_cursor.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "ui/prompter.h"
#include "ui/slot_guard.h"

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

// The pointer is a function-local static, so it starts null before any dialog exists; the
// constructor sets it and the destructor clears it.
ConnectionSettingsDialog *&currentDialog()
{
    static ConnectionSettingsDialog *dialog = nullptr;
    return dialog;
}

// Every letter of the server field in capitals, whether typed, pasted or set.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // The text is rewritten in place and never rejected, so pasted text and setText are
    // capitalized too; the length limit comes from setMaxLength instead.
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

ConnectionSettingsDialog *connectionSettingsDialog()
{
    return currentDialog();
}

ConnectionSettingsDialog::ConnectionSettingsDialog(Connection &testConnection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_testConnection(testConnection)
{
    setObjectName(QStringLiteral("TForm2"));
    setFixedSize(508, 287);
    setModal(true);

    headerBand = new QLabel(QStringLiteral("Configuration de la connexion à VAELO OFFICINE"), this);
    headerBand->setObjectName(QStringLiteral("Label4"));
    headerBand->setGeometry(0, 0, 508, 41);
    headerBand->setIndent(16);
    headerBand->setAutoFillBackground(true);
    QFont headerFont = headerBand->font();
    headerFont.setBold(true);
    headerFont.setPointSize(10);
    headerBand->setFont(headerFont);
    QPalette headerPalette = headerBand->palette();
    headerPalette.setColor(QPalette::Window, QColor(220, 235, 252));
    headerPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    headerBand->setPalette(headerPalette);

    configPicture = new QLabel(this);
    configPicture->setObjectName(QStringLiteral("Image1"));
    configPicture->setGeometry(16, 64, 128, 128);
    configPicture->setAlignment(Qt::AlignCenter);
    configPicture->setCursor(Qt::PointingHandCursor);
    configPicture->installEventFilter(this);

    serverCaption = new QLabel(QStringLiteral("Serveur :"), this);
    serverCaption->setObjectName(QStringLiteral("Label3"));
    serverCaption->setGeometry(168, 88, 320, 18);

    serverField = new QLineEdit(this);
    serverField->setObjectName(QStringLiteral("Edit2"));
    serverField->setGeometry(168, 108, 320, 24);
    serverField->setMaxLength(30);
    serverField->setValidator(new UpperCaseValidator(serverField));
    serverCaption->setBuddy(serverField);

    portCaption = new QLabel(QStringLiteral("Port :"), this);
    portCaption->setObjectName(QStringLiteral("Label5"));
    portCaption->setGeometry(168, 144, 320, 18);
    // The port stays hidden, yet its value is still loaded, used by the test and saved by OK.
    portCaption->hide();

    portField = new QSpinBox(this);
    portField->setObjectName(QStringLiteral("SpinEdit1"));
    portField->setGeometry(168, 164, 100, 24);
    portField->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    portField->hide();

    testButton = new QPushButton(QStringLiteral("Tester"), this);
    testButton->setObjectName(QStringLiteral("Button3"));
    testButton->setGeometry(16, 240, 88, 30);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setGeometry(304, 240, 88, 30);

    closeButton = new QPushButton(QStringLiteral("Fermer"), this);
    closeButton->setObjectName(QStringLiteral("Button2"));
    closeButton->setGeometry(404, 240, 88, 30);

    connect(testButton, &QPushButton::clicked, this, guardedSlot([this] { test(); }));
    connect(okButton, &QPushButton::clicked, this, guardedSlot([this] { confirm(); }));
    connect(closeButton, &QPushButton::clicked, this, guardedSlot([this] { closeWithoutKeeping(); }));

    // Filled now as well as when shown, so that the dialog holds the stored values from the
    // moment it exists.
    loadFromSettings();
    serverField->setFocus();
    // The newest dialog wins. The destructor clears the pointer only while it still names this
    // dialog, so destroying an older dialog leaves a newer one reachable.
    currentDialog() = this;
}

ConnectionSettingsDialog::~ConnectionSettingsDialog()
{
    if (currentDialog() == this)
        currentDialog() = nullptr;
}

void ConnectionSettingsDialog::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, such as a restore from minimized, and
    // skipping them keeps unsaved edits; each show() call reads the stored values again.
    if (!event->spontaneous())
        loadFromSettings();
    QDialog::showEvent(event);
}

bool ConnectionSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == configPicture && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The picture acts like a button: the press must be released over it, and a release
        // dragged outside does nothing.
        if (mouse->button() == Qt::LeftButton &&
            configPicture->rect().contains(mouse->position().toPoint())) {
            // guarded wraps the call and returns a callable, which is invoked at once; returning
            // true keeps the release from reaching the label.
            guarded([this] { testFromPicture(); })();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ConnectionSettingsDialog::loadFromSettings()
{
    setWindowTitle(appTitle());
    QPixmap picture;
    try {
        // On ResourceError the pixmap stays null, so the label is cleared rather than keeping an
        // earlier picture.
        picture.loadFromData(loadResourceBytes(QStringLiteral("config_png")));
    } catch (const ResourceError &) {
        // A build without the picture still has a working dialog.
    }
    configPicture->setPixmap(picture);
    // LOCALHOST and 5432 are the values passed for keys that have not been written yet.
    serverField->setText(settings::readString(kSection, kServer, QStringLiteral("LOCALHOST")));
    portField->setValue(settings::readInt(kSection, kPort, 5432));
}

void ConnectionSettingsDialog::test()
{
    runTest();
}

bool ConnectionSettingsDialog::runTest()
{
    const QString server = serverField->text().trimmed();
    // A blank or all-space server shows no message and leaves the test connection as it was.
    if (server.isEmpty()) {
        serverField->setFocus();
        return false;
    }
    QString failure;
    {
        WaitCursor wait;
        // Closing first makes the open below use the current field values, even when an earlier
        // test left the connection open.
        m_testConnection.close();
        m_testConnection.setServer(server);
        m_testConnection.setPort(QString::number(portField->value()));
        try {
            m_testConnection.open();
        } catch (const DatabaseError &error) {
            failure = error.message();
        }
    }
    // Success is judged by isOpen, so failure is still empty when open returned without throwing.
    if (!m_testConnection.isOpen()) {
        prompter().message(MessageKind::Error, appTitle(),
                           connectionFailureLongText(m_testConnection, failure));
        return false;
    }
    prompter().message(MessageKind::Information, appTitle(),
                       QStringLiteral("Connexion réussite.\r\n• Serveur : ") + m_testConnection.server());
    return true;
}

void ConnectionSettingsDialog::confirm()
{
    // An empty field tries nothing, even when an earlier test left the test connection open.
    if (!runTest())
        return;
    // As typed: blanks and all; readers trim them away.
    settings::writeString(kSection, kServer, serverField->text());
    settings::writeInt(kSection, kPort, portField->value());
    // The test connection is not left open once the dialog is accepted.
    m_testConnection.close();
    accept();
}

void ConnectionSettingsDialog::closeWithoutKeeping()
{
    // Nothing is written; the next show() reloads the stored values over any edits.
    reject();
}

void ConnectionSettingsDialog::testFromPicture()
{
    test();
}

} // namespace ordilux
