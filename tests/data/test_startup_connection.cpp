// The start-up connection and the reconnect command against the test server, with the
// connection-settings dialog answered through its real buttons.
#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/settings.h"
#include "ui/connection_settings_dialog.h"
#include "data/data_module.h"
#include "ui/connection_steps.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>

namespace ordilux {
namespace {

using test::libpqFailureText;
using test::RecordingPrompter;
using test::settingsFolder;
using test::TestServer;

// Encodes the text as UTF-8 bytes and hands them to the test support writer, so every test writes
// the settings file the same way.
void writeConfigText(const QString &content)
{
    test::writeConfigFile(content.toUtf8());
}

void writeServerConfig(const QString &server, const QString &port, const QString &first = QStringLiteral("0"))
{
    writeConfigText(QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=%1\r\nPORT=%2\r\n[DASHBOARD]\r\nFIRST=%3\r\n")
                        .arg(server, port, first));
}

bool firstRunFlag()
{
    // Defaults to true, so a settings file without the DASHBOARD key counts as a first run.
    return settings::readBool(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), true);
}

QString shortText(const QString &server)
{
    return QStringLiteral("Echec de connexion à VAELO OFFICINE :\r\n\"") + server +
           QStringLiteral(":VAELO_OFFICINE\"\r\nVeuillez vérifier votre configuration.");
}

QString successText(const QString &server)
{
    // The expected text of the success message, ending with the server the connection reached.
    return QStringLiteral("Connexion réussite.\r\n• Serveur : ") + server;
}

// Dialog answers as a user gives them: the dialog shows, then the user acts on its controls.
using Answer = std::function<int(QDialog &)>;

Answer pressFermer()
{
    // Showing the dialog first lets the button act as it does for a user; the dynamic_cast throws
    // std::bad_cast if the prompter hands over any other dialog type.
    return [](QDialog &d) {
        auto &dialog = dynamic_cast<ConnectionSettingsDialog &>(d);
        dialog.show();
        dialog.closeButton->click();
        return dialog.result();
    };
}

// Types the server and presses OK; a dialog still open afterwards is closed with "Fermer".
// `afterOk` runs once the dialog has ended, before the caller goes on.
Answer typeServerAndPressOk(const QString &server,
                            std::function<void(ConnectionSettingsDialog &)> whenShown = {},
                            std::function<void()> afterOk = {})
{
    // Captures by value, so the server text and both callbacks outlive the call that built the
    // answer.
    return [=](QDialog &d) {
        auto &dialog = dynamic_cast<ConnectionSettingsDialog &>(d);
        dialog.show();
        if (whenShown)
            whenShown(dialog);
        dialog.serverField->setText(server);
        dialog.okButton->click();
        // When OK leaves the dialog open, "Fermer" ends it, so the prompter always gets back a
        // finished result.
        if (dialog.isVisible())
            dialog.closeButton->click();
        if (afterOk)
            afterOk();
        return dialog.result();
    };
}

// Each test gets its own recording prompter and a new DataModule; the test server is one shared
// instance for the whole run.
class StartupConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::writeSettingsForTestServer(); // pgpass.conf for role pharm
        // A new module per test, so no open connection or loaded query carries over from an
        // earlier test.
        module = std::make_unique<DataModule>();
    }

    // The texts of the recorded messages in the order they were shown, for tests that check the
    // whole sequence.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &m : prompter.messages)
            texts << m.text;
        return texts;
    }

    // Checks only messages of kind Error; warnings and other kinds may have any title, and the
    // check passes when there is no error box.
    void expectErrorBoxesWithTitle(const QString &title)
    {
        for (const auto &m : prompter.messages) {
            if (m.kind == MessageKind::Error) {
                EXPECT_EQ(m.title, title);
            }
        }
    }

    // Records each event as "message:<text>" or "dialog:<name>" and answers dialogs with the
    // queued dialogAnswers in order.
    RecordingPrompter prompter;
    std::unique_ptr<DataModule> module;
    const TestServer &server = TestServer::get();
};

TEST_F(StartupConnection, ReachableServerOpensWithoutAnyDialog)
{
    startupConnection(*module);
    EXPECT_TRUE(module->workingConnection.isOpen());
    EXPECT_TRUE(prompter.events.isEmpty());
    EXPECT_EQ(module->workingConnection.server(), server.host);
    EXPECT_EQ(module->workingConnection.port(), server.port);
    EXPECT_EQ(module->workingConnection.database(), QStringLiteral("VAELO_OFFICINE"));
    EXPECT_EQ(module->workingConnection.user(), QStringLiteral("pharm"));
    // The module-wide accessor must return the module that startupConnection has just opened.
    EXPECT_EQ(dataModule(), module.get());
    // The four fixed queries carry their stored statements.
    EXPECT_EQ(module->recapQuery.text(), loadResourceText(QStringLiteral("fdquery1")));
    EXPECT_EQ(module->beneficiaryQuery.text(), loadResourceText(QStringLiteral("fdquery2")));
    EXPECT_EQ(module->traceabilityQuery.text(), loadResourceText(QStringLiteral("fdquery3")));
    EXPECT_EQ(module->historyQuery.text(), loadResourceText(QStringLiteral("fdquery4")));
    // Guards against both sides being empty, which would let the four equalities above pass with
    // nothing loaded.
    EXPECT_FALSE(module->recapQuery.text().isEmpty());
}

TEST_F(StartupConnection, UnreachableServerFailsTwiceAndTheLayersErrorEscapes)
{
    // Nothing listens on port 1, so every attempt fails.
    writeServerConfig(QStringLiteral("127.0.0.1"), QStringLiteral("1"));
    // One answer only: after the first failure the dialog is closed with "Fermer", and the second
    // failure must leave startupConnection as a DatabaseError.
    prompter.dialogAnswers.push_back(pressFermer());

    try {
        startupConnection(*module);
        FAIL() << "the second failure must escape";
    } catch (const DatabaseError &error) {
        const QString layerText = libpqFailureText(QStringLiteral("127.0.0.1"), QStringLiteral("1"));
        // contains() is true for an empty string, so an empty layer text would make the next check
        // pass whatever the message says.
        ASSERT_FALSE(layerText.isEmpty());
        EXPECT_TRUE(error.message().contains(layerText)) << error.what();
    }
    // Even the second failure shows the short message before the error escapes, so the sequence is
    // message, dialog, message.
    EXPECT_EQ(prompter.events,
              QStringList({QStringLiteral("message:") + shortText(QStringLiteral("127.0.0.1")),
                           QStringLiteral("dialog:TForm2"),
                           QStringLiteral("message:") + shortText(QStringLiteral("127.0.0.1"))}));
    expectErrorBoxesWithTitle(appTitle());
    EXPECT_FALSE(module->workingConnection.isOpen());
    // Once closed, the dialog no longer counts as the current settings dialog.
    EXPECT_EQ(connectionSettingsDialog(), nullptr);
}

// The retry reads the settings the dialog has just written.
TEST_F(StartupConnection, RetryUsesTheServerKeptByTheDialog)
{
    // Nothing listens on 127.0.0.2: the first attempt fails, the port is the right one.
    writeServerConfig(QStringLiteral("127.0.0.2"), server.port);
    prompter.dialogAnswers.push_back(typeServerAndPressOk(QStringLiteral("127.0.0.1")));

    startupConnection(*module);

    EXPECT_TRUE(module->workingConnection.isOpen());
    EXPECT_EQ(module->workingConnection.server(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(prompter.events,
              QStringList({QStringLiteral("message:") + shortText(QStringLiteral("127.0.0.2")),
                           QStringLiteral("dialog:TForm2"),
                           QStringLiteral("message:") + successText(QStringLiteral("127.0.0.1"))}));
    EXPECT_FALSE(firstRunFlag()); // the retry dialog leaves the first-run flag alone
}

TEST_F(StartupConnection, FirstRunWithOkKeepsTheSettingsAndConnects)
{
    // A new workstation: the installation put only the password file and the port there.
    writeConfigText(QStringLiteral("[VAELO_OFFICINE]\r\nPORT=%1\r\n").arg(server.port));
    // Captured when the dialog shows, before the answer types the new server, so they are the
    // values the dialog loaded.
    QString shownServer;
    int shownPort = 0;
    prompter.dialogAnswers.push_back(
        typeServerAndPressOk(QStringLiteral("127.0.0.1"), [&](ConnectionSettingsDialog &dialog) {
            shownServer = dialog.serverField->text();
            shownPort = dialog.portField->value();
        }));

    startupConnection(*module);

    // With no SERVER key in the file, the dialog offers "LOCALHOST".
    EXPECT_EQ(shownServer, QStringLiteral("LOCALHOST"));
    EXPECT_EQ(shownPort, server.port.toInt());
    // No failure message: on a first run the dialog comes before any connection attempt, and its
    // OK ends with the success message.
    EXPECT_EQ(prompter.events,
              QStringList({QStringLiteral("dialog:TForm2"),
                           QStringLiteral("message:") + successText(QStringLiteral("127.0.0.1"))}));
    EXPECT_TRUE(module->workingConnection.isOpen());
    // The dialog's test connection is closed again once the dialog has ended; only the working
    // connection stays open.
    EXPECT_FALSE(module->testConnection.isOpen());
    EXPECT_EQ(settings::readString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"), {}),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings::readInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 0),
              server.port.toInt());
    // OK on the first-run dialog writes FIRST=0, so the next start skips it.
    EXPECT_EQ(settings::readString(QStringLiteral("DASHBOARD"), QStringLiteral("FIRST"), {}),
              QStringLiteral("0"));
}

TEST_F(StartupConnection, FirstRunClosedWithFermerStillConnectsAndStaysFirstRun)
{
    // FIRST=1 forces the first-run dialog even though the server in the file is reachable.
    writeServerConfig(server.host, server.port, QStringLiteral("1"));
    prompter.dialogAnswers.push_back(pressFermer());

    startupConnection(*module);

    EXPECT_EQ(prompter.events, QStringList({QStringLiteral("dialog:TForm2")}));
    EXPECT_TRUE(module->workingConnection.isOpen());
    // "Fermer" keeps nothing, so FIRST stays 1 and the dialog comes back at the next start.
    EXPECT_TRUE(firstRunFlag());
}

// The first-run flag as a hand-edited file may hold it: only a value of 0 keeps the dialog away.
TEST_F(StartupConnection, FirstRunDialogFollowsTheFlagAsWritten)
{
    // Only a 0 keeps the dialog away, whatever the case of the section and key names and with
    // spaces around the value; "2", "non", an empty value and a missing section all bring the
    // dialog.
    const struct
    {
        const char *dashboard;
        bool dialog;
    } cases[] = {
        {"[dashboard]\r\nfirst=0\r\n", false}, {"[DASHBOARD]\r\nFIRST= 0 \r\n", false},
        {"[DASHBOARD]\r\nFIRST=2\r\n", true},  {"[DASHBOARD]\r\nFIRST=non\r\n", true},
        {"[DASHBOARD]\r\nFIRST=\r\n", true},   {"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dashboard);
        writeConfigText(QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=%1\r\nPORT=%2\r\n%3")
                            .arg(server.host, server.port, QString::fromLatin1(c.dashboard)));
        prompter.events.clear();
        // One answer is queued per case in case the dialog shows; a new module makes each case
        // start without a connection.
        prompter.dialogAnswers.push_back(pressFermer());
        module = std::make_unique<DataModule>();

        startupConnection(*module);

        EXPECT_EQ(prompter.events, c.dialog ? QStringList{QStringLiteral("dialog:TForm2")} : QStringList{});
        EXPECT_TRUE(module->workingConnection.isOpen());
        // Drops the answer a case without a dialog left unused, so it cannot answer the next
        // case's dialog.
        prompter.dialogAnswers.clear();
    }
}

TEST_F(StartupConnection, CreatesTheMissingSettingsFolderBeforeTheFirstRunDialog)
{
    ASSERT_TRUE(QDir(settingsFolder()).removeRecursively());
    bool folderExisted = false;
    // The answer only records whether the folder exists at the moment the dialog shows, and
    // rejects the dialog without touching its controls.
    prompter.dialogAnswers.push_back([&](QDialog &) {
        folderExisted = QDir(settingsFolder()).exists();
        return int(QDialog::Rejected);
    });
    // Without settings the default server is tried; whether it answers does not matter here.
    try {
        startupConnection(*module);
    } catch (const DatabaseError &) {
    }
    EXPECT_TRUE(folderExisted);
    // Proves the dialog really ran, so folderExisted was set by the answer and not left at its
    // initial false.
    ASSERT_FALSE(prompter.dialogsShown.isEmpty());
}

// PQbackendPID gives the server process serving the working session; a new session gets a new
// process, so comparing ids tells whether a reconnect happened.
class Reconnect : public StartupConnection
{
protected:
    int backendPid() { return PQbackendPID(module->workingConnection.handle()); }
};

TEST_F(Reconnect, ReconnectsWithTheKeptServerAndWarnsOnlyOfAChange)
{
    struct Case
    {
        const char *name;
        QString startServer;
        Answer answer;
        bool notice;
        bool reconnected;
        QString endServer;
    };
    // Same host in other capitals: no notice, but still a new session. Other host: a notice and a
    // new session. Dialog closed: neither, and the old server stays.
    const Case cases[] = {
        {"same server in capitals", QStringLiteral("localhost"),
         typeServerAndPressOk(QStringLiteral("LOCALHOST")), false, true, QStringLiteral("LOCALHOST")},
        {"other server", QStringLiteral("127.0.0.1"), typeServerAndPressOk(QStringLiteral("LOCALHOST")), true,
         true, QStringLiteral("LOCALHOST")},
        {"dialog closed", QStringLiteral("127.0.0.1"), pressFermer(), false, false,
         QStringLiteral("127.0.0.1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeServerConfig(c.startServer, server.port);
        module = std::make_unique<DataModule>();
        startupConnection(*module);
        ASSERT_TRUE(module->workingConnection.isOpen());
        const int pidBefore = backendPid();
        // Clears what startup recorded, so the checks below see only what reconnect does.
        prompter.events.clear();
        prompter.messages.clear();
        prompter.dialogAnswers.push_back(c.answer);

        reconnect(*module);

        const QString notice = QStringLiteral("message:Ordilux® va se reconnecter à Vaelo Officine.");
        // The reconnect notice appears only when the kept server differs from the one in use.
        EXPECT_EQ(prompter.events.contains(notice), c.notice) << prompter.events.join('|').toStdString();
        for (const auto &m : prompter.messages)
            EXPECT_NE(m.kind, MessageKind::Error) << m.text.toStdString();
        ASSERT_TRUE(module->workingConnection.isOpen());
        EXPECT_EQ(module->workingConnection.server(), c.endServer);
        // A changed process id means the working connection was opened again.
        EXPECT_EQ(backendPid() != pidBefore, c.reconnected);
        EXPECT_EQ(connectionSettingsDialog(), nullptr);
    }
}

TEST_F(Reconnect, UnreachableServerGivesShortThenLongTextAndTheProgramGoesOn)
{
    startupConnection(*module);
    ASSERT_TRUE(module->workingConnection.isOpen());
    // The dialog's test succeeds, then the settings file is changed by hand before the reconnect
    // reads it: the working connection now points at a closed port.
    prompter.dialogAnswers.push_back(typeServerAndPressOk(
        server.host, {}, [] { writeServerConfig(QStringLiteral("127.0.0.1"), QStringLiteral("1")); }));

    // Unlike startupConnection, reconnect reports the failure in messages and does not throw.
    EXPECT_NO_THROW(reconnect(*module));

    const QStringList texts = messageTexts();
    // Four messages, in order: the dialog's success, the notice, the short failure text, and the
    // long one.
    ASSERT_EQ(texts.size(), 4) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], successText(server.host));
    EXPECT_EQ(texts[1], QStringLiteral("Ordilux® va se reconnecter à Vaelo Officine."));
    EXPECT_EQ(prompter.messages[1].kind, MessageKind::Warning);
    EXPECT_EQ(texts[2], shortText(QStringLiteral("127.0.0.1")));
    const QString layerText = libpqFailureText(QStringLiteral("127.0.0.1"), QStringLiteral("1"));
    // The long text puts libpq's own text between the quoted server line and the advice, joined by
    // a lone "\r".
    EXPECT_EQ(texts[3],
              QStringLiteral("Echec de connexion à VAELO OFFICINE :\r\n\"127.0.0.1:VAELO_OFFICINE\"\r\n") +
                  layerText + QStringLiteral("\rVeuillez vérifier votre configuration."));
    expectErrorBoxesWithTitle(appTitle());
    EXPECT_FALSE(module->workingConnection.isOpen());
}

} // namespace
} // namespace ordilux
