// What a hostile or broken server, or a careless settings folder, can do to a connection attempt:
// a server error text holding HTML, a server that never answers, a server that asks for the
// password in clear, and a password file that libpq refuses to read.
#include "core/errors.h"
#include "core/settings.h"
#include "data/connection.h"
#include "tests/support/fake_server.h"
#include "tests/support/testdb.h"
#include "ui/slot_guard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <optional>

namespace ordilux {
namespace {

using test::FakeServer;

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Opens a connection to host:port with the settings folder as it stands; the error text of the
// failure, or nothing when it opened.
std::optional<QString> failureOf(const QString &host, const QString &port)
{
    Connection connection(QStringLiteral("FDConnection1"));
    connection.setServer(host);
    connection.setPort(port);
    try {
        connection.open();
    } catch (const DatabaseError &error) {
        return error.message();
    }
    return std::nullopt;
}

class ConnectionSafety : public ::testing::Test
{
protected:
    void SetUp() override { test::writeSettingsForTestServer(); }
    void TearDown() override { test::writeSettingsForTestServer(); }

    // Keys added to [VAELO_OFFICINE], in a second occurrence of the section at the end.
    static void addSettings(const QByteArray &lines)
    {
        test::writeConfigFile(test::readConfigFile() + "[VAELO_OFFICINE]\r\n" + lines);
    }
};

// The general error box draws the server's text as plain text: no markup, no link to open.
TEST_F(ConnectionSafety, ServerTextIsShownAsPlainTextWithoutLinks)
{
    const QString html = QStringLiteral("<a href=\"file:///etc/passwd\">Cliquez <b>ici</b></a>");
    FakeServer server(FakeServer::Behaviour::RejectStartup, html);
    const std::optional<QString> failure = failureOf(server.host(), server.port());
    ASSERT_TRUE(failure);
    ASSERT_TRUE(failure->contains(html)) << failure->toStdString();

    // The real message box, inspected while it is shown and then closed.
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextInteractionFlags flags;
    QTimer inspect;
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            shownText = label->text();
            format = label->textFormat();
            flags = label->textInteractionFlags();
        }
        box->done(QMessageBox::Ok);
    });
    inspect.start(20);
    showGeneralError(DatabaseError(*failure));
    inspect.stop();

    EXPECT_EQ(shownText, *failure);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_FALSE(flags & Qt::LinksAccessibleByMouse);
    EXPECT_FALSE(flags & Qt::LinksAccessibleByKeyboard);
}

// libpq's own text for a time-out at host:port, in the language of this process.
QString libpqTimeoutText(const QString &host, const QString &port)
{
    const QByteArray h = host.toUtf8(), p = port.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char *values[] = {h.constData(), p.constData(), "VAELO_OFFICINE", "pharm", "2", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQfinish(conn);
    return text;
}

// A port that accepts and then stays silent: the attempt ends with libpq's own time-out message
// instead of holding the program for ever (the fake server hangs up after a minute, so a missing
// time-out fails here, with another text, rather than hanging).
TEST_F(ConnectionSafety, SilentServerEndsWithTheConnectTimeOut)
{
    FakeServer server(FakeServer::Behaviour::NeverAnswer);
    const std::optional<QString> failure = failureOf(server.host(), server.port());
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, libpqTimeoutText(server.host(), server.port()));
}

struct SslCase
{
    const char *name;
    const char *settings; // lines added to the settings file
    FakeServer::Behaviour behaviour;
    const char *failureHolds; // in the error text (libpq's own texts follow the user's language)
    bool passwordSent;        // did the server get the pgpass.conf password?
};

void PrintTo(const SslCase &c, std::ostream *out)
{
    *out << c.name;
}

class SslSettings : public ConnectionSafety, public ::testing::WithParamInterface<SslCase>
{
};

TEST_P(SslSettings, DecideWhatTheServerMustProve)
{
    const SslCase &c = GetParam();
    QTemporaryDir certificates;
    addSettings(QByteArray(c.settings).replace("<DIR>", certificates.path().toUtf8()));
    FakeServer server(c.behaviour);

    const std::optional<QString> failure = failureOf(server.host(), server.port());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(
        QString::fromUtf8(c.failureHolds).replace(QStringLiteral("<DIR>"), certificates.path())))
        << failure->toStdString();
    EXPECT_EQ(!server.passwordReceived().isEmpty(), c.passwordSent) << server.passwordReceived().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SslSettings,
    ::testing::Values(
        // libpq's default: whoever answers at the address gets the password when it asks.
        SslCase{"NoSetting", "", FakeServer::Behaviour::AskPlainPassword, "accès refusé", true},
        SslCase{"Require", "SSLMODE=require\r\n", FakeServer::Behaviour::AskPlainPassword, "", false},
        SslCase{"VerifyFullAnyCase", "SSLMODE=Verify-Full\r\n", FakeServer::Behaviour::AskPlainPassword, "",
                false},
        // The root certificate named is the one libpq checks the server against.
        SslCase{"RootCertificate", "SSLMODE=verify-full\r\nSSLROOTCERT=<DIR>/racine.crt\r\n",
                FakeServer::Behaviour::OfferSsl, "<DIR>/racine.crt", false},
        SslCase{"UnknownMode", "SSLMODE=verify_full\r\n", FakeServer::Behaviour::AskPlainPassword,
                "La valeur « verify_full » de SSLMODE (section [VAELO_OFFICINE] du fichier config.ini) est "
                "inconnue.\nValeurs possibles : disable, allow, prefer, require, verify-ca, verify-full.",
                false}),
    [](const auto &info) { return std::string(info.param.name); });

// SSLMODE is read without regard to case or surrounding blanks and handed to libpq as libpq
// spells it; against the test server (no TLS) the modes that do not insist on TLS open the
// connection, the others are refused by libpq, never as an unknown setting.
TEST_F(ConnectionSafety, SslModeIsReadWithoutRegardToCase)
{
    const struct
    {
        const char *written;
        const char *passed;
        bool opens;
    } cases[] = {{"Disable", "disable", true},          {"ALLOW", "allow", true},
                 {" Prefer ", "prefer", true},          {"prefer", "prefer", true},
                 {"Require", "require", false},         {"Verify-CA", "verify-ca", false},
                 {"Verify-Full", "verify-full", false}, {"VERIFY-FULL", "verify-full", false}};
    const test::TestServer &real = test::TestServer::get();
    for (const auto &c : cases) {
        test::writeSettingsForTestServer();
        addSettings(QByteArray("SSLMODE=") + c.written + "\r\n");
        Connection connection(QStringLiteral("FDConnection1"));
        QByteArray passed;
        try {
            const SessionParameters parameters = connection.sessionParameters();
            for (size_t i = 0; i < parameters.keys.size(); ++i)
                if (parameters.keys[i] == "sslmode")
                    passed = parameters.values[i];
        } catch (const DatabaseError &error) {
            ADD_FAILURE() << c.written << " refused: " << error.message().toStdString();
            continue;
        }
        EXPECT_EQ(passed, QByteArray(c.passed)) << c.written;

        const std::optional<QString> failure = failureOf(real.host, real.port);
        EXPECT_EQ(!failure, c.opens) << c.written << ": " << failure.value_or(QString()).toStdString();
        if (failure) {
            EXPECT_FALSE(failure->contains(QStringLiteral("inconnue"))) << failure->toStdString();
        }
    }
}

// libpq skips a password file that others may read and only says "no password supplied": the
// text says which file and how to make it private.
TEST_F(ConnectionSafety, PasswordFileReadableByOthersIsNamedWithItsMend)
{
    const QString passFile = test::settingsFolder() + QStringLiteral("/pgpass.conf");
    ASSERT_TRUE(QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const test::TestServer &real = test::TestServer::get();
    const std::optional<QString> failure = failureOf(real.host, real.port);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Le fichier de mots de passe « ") + passFile +
                                    QStringLiteral(" » est accessible à d'autres utilisateurs : PostgreSQL "
                                                   "l'ignore.\nPour le rendre privé, exécutez :\n    chmod "
                                                   "600 '") +
                                    passFile + u'\''))
        << failure->toStdString();
    EXPECT_TRUE(failure->contains(QStringLiteral("no password supplied"))) << failure->toStdString();

    // Once private again, the same file opens the connection.
    ASSERT_TRUE(QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(failureOf(real.host, real.port), std::nullopt);
}

} // namespace
} // namespace ordilux
