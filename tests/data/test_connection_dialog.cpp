// The connection-settings dialog on the test server: what it shows, what it tests, what it keeps.
#include "core/desktop_services.h"
#include "core/settings.h"
#include "ui/connection_settings_dialog.h"
#include "data/data_module.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <limits>
#include <memory>

namespace ordilux {
namespace {

using test::libpqFailureText;
using test::RecordingPrompter;
using test::settingsFolder;
using test::TestServer;

// Stores the text as UTF-8 bytes.
void writeConfigText(const QString &content)
{
    test::writeConfigFile(content.toUtf8());
}

// Key presses as the keyboard sends them, one character at a time.
void typeInto(QWidget *widget, const QString &text)
{
    // sendEvent delivers each event straight to the widget and at once, with no event loop run.
    widget->setFocus();
    for (const QChar c : text) {
        // For letters Qt's key codes equal the upper-case character codes, so the key is
        // upper-case while the text keeps the case typed. Any capitals therefore come from the
        // field itself.
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Press then release at the centre of the picture, as one left click.
void clickPicture(QWidget *picture)
{
    const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
    const QPointF global = picture->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // On release no button is still held, so the buttons argument is NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    QApplication::sendEvent(picture, &release);
}

// The first line of every failed-test message; the quoted "host:VAELO_OFFICINE" comes next.
const QString kHead = QStringLiteral("Echec de connexion à VAELO OFFICINE :\r\n");
// The last words of a failed-test message, after a lone CR.
const QString kAdvice = QStringLiteral("Veuillez vérifier votre configuration.");

class ConnectionDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings are written before the DataModule is built, so the module starts on the test
        // server's settings.
        test::writeSettingsForTestServer(); // pgpass.conf for role pharm
        module = std::make_unique<DataModule>();
    }

    // The dialog as a user opens it, on the settings as they are now.
    void openDialog()
    {
        // Each call builds a new dialog on the module's test connection. Assigning to the
        // unique_ptr destroys the previous dialog first.
        dialog = std::make_unique<ConnectionSettingsDialog>(module->testConnection);
        dialog->show();
    }

    void writeServerConfig(const QString &server, const QString &port)
    {
        writeConfigText(
            QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=%1\r\nPORT=%2\r\n[DASHBOARD]\r\nFIRST=0\r\n")
                .arg(server, port));
    }

    // Collects each message with its kind, title and text in place of a message box. Tests clear
    // it and count its entries.
    RecordingPrompter prompter;
    std::unique_ptr<DataModule> module;
    std::unique_ptr<ConnectionSettingsDialog> dialog;
    // The shared test server; its host and port are written into the settings by the tests.
    const TestServer &server = TestServer::get();
};

TEST_F(ConnectionDialog, HasItsFixedLookAndControls)
{
    openDialog();
    EXPECT_EQ(dialog->windowTitle(), appTitle());
    EXPECT_EQ(dialog->size(), QSize(508, 287));
    // Equal minimum and maximum sizes keep the dialog at 508 by 287.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    auto *header = dialog->findChild<QLabel *>(QStringLiteral("Label4"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Configuration de la connexion à VAELO OFFICINE"));
    EXPECT_TRUE(header->font().bold());

    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Serveur :"));
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("Edit2"))->maxLength(), 30);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("Port :"));
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("Label5"))->isVisible());
    auto *port = dialog->findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->isVisible());
    // The full int range lets a stored port such as 70000 show as it is.
    EXPECT_EQ(port->minimum(), std::numeric_limits<int>::min());
    EXPECT_EQ(port->maximum(), std::numeric_limits<int>::max());
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("Button3"))->text(), QStringLiteral("Tester"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("Button1"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("Button2"))->text(), QStringLiteral("Fermer"));
    EXPECT_NE(dialog->findChild<QLabel *>(QStringLiteral("Image1")), nullptr);
    // connectionSettingsDialog() gives the open dialog, and nullptr once that dialog is destroyed.
    EXPECT_EQ(connectionSettingsDialog(), dialog.get());
    dialog.reset();
    EXPECT_EQ(connectionSettingsDialog(), nullptr);
}

TEST_F(ConnectionDialog, ShowsTheStoredServerAndPort)
{
    struct Case
    {
        const char *config;
        const char *server;
        int port;
    };
    // The server is shown upper-cased and trimmed, and "abc" as a port shows 5432. A port of 70000
    // is shown with no range check.
    const Case cases[] = {
        {nullptr, "LOCALHOST", 5432},
        {"[VAELO_OFFICINE]\r\nSERVER=  srv-pharma  \r\nPORT=6543\r\n", "SRV-PHARMA", 6543},
        {"[vaelo_officine]\r\nserver=10.0.0.5\r\nport=abc\r\n", "10.0.0.5", 5432},
        {"[VAELO_OFFICINE]\r\nPORT=70000\r\n", "LOCALHOST", 70000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config ? c.config : "no settings file");
        // The no-file case removes the file left by the case before it.
        if (c.config)
            writeConfigText(QString::fromUtf8(c.config));
        else
            QFile::remove(settings::filePath());
        openDialog();
        EXPECT_EQ(dialog->serverField->text(), QString::fromUtf8(c.server));
        EXPECT_EQ(dialog->portField->value(), c.port);
    }
}

TEST_F(ConnectionDialog, TypedLettersBecomeCapitalsUpToThirtyCharacters)
{
    openDialog();
    dialog->serverField->clear();
    typeInto(dialog->serverField, QStringLiteral("srv-pharma.local"));
    EXPECT_EQ(dialog->serverField->text(), QStringLiteral("SRV-PHARMA.LOCAL"));

    dialog->serverField->clear();
    // 36 characters typed, only the first 30 kept, letters in capitals.
    typeInto(dialog->serverField, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
    EXPECT_EQ(dialog->serverField->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
}

// "Tester" and a click on the picture run the same test.
TEST_F(ConnectionDialog, TestOfAReachableServerReportsSuccessWithTheTrimmedServer)
{
    // Both triggers run the same checks, named for their trace.
    const std::pair<const char *, std::function<void(ConnectionSettingsDialog &)>> triggers[] = {
        {"Button3", [](ConnectionSettingsDialog &d) { d.testButton->click(); }},
        {"Image1", [](ConnectionSettingsDialog &d) { clickPicture(d.configPicture); }},
    };
    for (const auto &[name, trigger] : triggers) {
        SCOPED_TRACE(name);
        prompter.messages.clear();
        // The settings are rewritten on every pass, so the second trigger starts from the same
        // file as the first.
        writeServerConfig(server.host, server.port);
        const QByteArray before = test::readConfigFile();
        openDialog();
        dialog->serverField->clear();
        // Typed with blanks around the name. The success message and the connection's server show
        // it trimmed and in capitals.
        typeInto(dialog->serverField, QStringLiteral("  localhost  "));
        trigger(*dialog);

        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(prompter.messages[0].title, appTitle());
        EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Connexion réussite.\r\n• Serveur : LOCALHOST"));
        EXPECT_TRUE(module->testConnection.isOpen());
        EXPECT_EQ(module->testConnection.server(), QStringLiteral("LOCALHOST"));
        EXPECT_EQ(module->testConnection.port(), server.port);
        // Testing opens only the test connection; the working connection stays closed.
        EXPECT_FALSE(module->workingConnection.isOpen());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(test::readConfigFile(), before);
        // The wait cursor put up during the test must be taken down again.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ConnectionDialog, FailedTestShowsTheLongTextWithTheLayersOwnMessage)
{
    // Port 1 on the server's host, so the connection is refused.
    writeServerConfig(server.host, QStringLiteral("1"));
    openDialog();
    dialog->serverField->setText(QStringLiteral(" 127.0.0.1 "));
    dialog->testButton->click();

    ASSERT_EQ(prompter.messages.size(), 1);
    const QString text = prompter.messages[0].text;
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].title, appTitle());
    EXPECT_TRUE(text.startsWith(kHead + QStringLiteral("\"127.0.0.1:VAELO_OFFICINE\"\r\n")))
        << text.toStdString();
    // libpq's own failure text for the same host and port; the dialog's message has to hold it
    // unchanged.
    const QString layerText = libpqFailureText(QStringLiteral("127.0.0.1"), QStringLiteral("1"));
    ASSERT_FALSE(layerText.isEmpty());
    EXPECT_TRUE(text.contains(layerText)) << text.toStdString();
    // A lone carriage return before the advice, no line feed.
    EXPECT_TRUE(text.endsWith(layerText + QStringLiteral("\r") + kAdvice)) << text.toStdString();
    EXPECT_FALSE(module->testConnection.isOpen());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Neither button tries anything on an empty field, even after an earlier test succeeded.
TEST_F(ConnectionDialog, EmptyServerPutsTheFocusBackAndTriesNothing)
{
    // Both an empty field and one of blanks alone count as empty.
    const char *fields[] = {"", "    "};
    const char *buttons[] = {"Button3", "Button1"};
    for (const char *field : fields) {
        for (const char *button : buttons) {
            SCOPED_TRACE(std::string("field '") + field + "' button " + button);
            writeServerConfig(server.host, server.port);
            openDialog();
            // A successful test first opens the test connection, so the test can check that the
            // empty field leaves it alone.
            dialog->testButton->click();
            ASSERT_TRUE(module->testConnection.isOpen());
            // The backend process ID. Seeing the same ID afterwards shows the connection was
            // neither closed nor reopened.
            const int pid = PQbackendPID(module->testConnection.handle());
            const QByteArray before = test::readConfigFile();
            prompter.messages.clear();

            dialog->serverField->setText(QString::fromUtf8(field));
            // Focus is moved away first, so that finding it on the server field proves the button
            // put it back.
            dialog->closeButton->setFocus();
            dialog->findChild<QPushButton *>(QString::fromUtf8(button))->click();

            EXPECT_TRUE(prompter.messages.isEmpty());
            EXPECT_EQ(dialog->focusWidget(), dialog->serverField);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(test::readConfigFile(), before);
            ASSERT_TRUE(module->testConnection.isOpen());
            EXPECT_EQ(PQbackendPID(module->testConnection.handle()), pid);
        }
    }
}

// OK runs the test, saves on success and closes the dialog.
TEST_F(ConnectionDialog, OkKeepsTheServerAsTypedAndThePort)
{
    writeServerConfig(QStringLiteral("OLD-SERVER"), QStringLiteral("5432"));
    openDialog();
    dialog->portField->setValue(server.port.toInt());
    dialog->serverField->clear();
    typeInto(dialog->serverField, QStringLiteral("  localhost  "));
    dialog->okButton->click();

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Connexion réussite.\r\n• Serveur : LOCALHOST"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // After OK the test connection is closed again.
    EXPECT_FALSE(module->testConnection.isOpen());
    const QByteArray stored = test::readConfigFile();
    // The file keeps the blanks as typed with the letters in capitals; reading it back trims them.
    EXPECT_TRUE(stored.contains("SERVER=  LOCALHOST  ")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("PORT=" + server.port.toUtf8())) << stored.toStdString();
    EXPECT_EQ(settings::readString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"), {}),
              QStringLiteral("LOCALHOST"));
    EXPECT_EQ(settings::readInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 0),
              server.port.toInt());
}

TEST_F(ConnectionDialog, OkWithAFailedTestKeepsTheDialogOpenAndWritesNothing)
{
    // Port 1 makes the test that OK runs fail.
    writeServerConfig(QStringLiteral("OLD-SERVER"), QStringLiteral("1"));
    const QByteArray before = test::readConfigFile();
    openDialog();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    dialog->okButton->click();

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(prompter.messages[0].text.endsWith(QStringLiteral("\r") + kAdvice));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(test::readConfigFile(), before);
}

TEST_F(ConnectionDialog, UnwritableSettingsShowTheGeneralErrorAndTheDialogStaysOpen)
{
    // A folder in place of the file: reads give the defaults, every write fails (even as root).
    QFile::remove(settings::filePath());
    // A folder at the file's path: reads give the defaults and the write that OK attempts fails.
    ASSERT_TRUE(QDir().mkpath(settings::filePath()));
    openDialog();
    dialog->portField->setValue(server.port.toInt());
    dialog->serverField->setText(server.host);
    dialog->okButton->click();
    // Removed before the checks, so a failed ASSERT cannot leave the folder in place for later
    // tests.
    QDir(settings::filePath()).removeRecursively();

    // The connection test succeeds first, then the failed write adds the error message.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(prompter.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[1].title, appTitle());
    EXPECT_EQ(prompter.messages[1].text,
              QStringLiteral("Impossible d'écrire dans ") + QDir::toNativeSeparators(settings::filePath()));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

// Fermer closes the dialog as rejected, with no test, no message and no write.
TEST_F(ConnectionDialog, FermerEndsWithoutOkAndWritesNothing)
{
    writeServerConfig(server.host, server.port);
    const QByteArray before = test::readConfigFile();
    openDialog();
    dialog->serverField->setText(QStringLiteral("OTHER"));
    dialog->closeButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(test::readConfigFile(), before);
}

} // namespace
} // namespace ordilux
