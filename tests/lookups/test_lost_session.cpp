// The pages that send their own statement, when the server ended the working session while the
// program waited (the session ended from the server, the server restarted): the next search or
// computation goes through on a new session, with no message, and shows the same rows. The server
// is one of the test's own, which it may restart without disturbing the other tests.
#include "data/connection.h"
#include "data/query.h"
#include "lookups/insured_lookup.h"
#include "lookups/traceability_lookup.h"
#include "patients/adherence_page.h"
#include "patients/renewals_page.h"
#include "sales/sales_page.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>

namespace ordilux {
namespace {

// A PostgreSQL cluster of the test's own (scripts/pg.sh) holding a small demo database.
class OwnServer
{
public:
    // QTemporaryDir replaces the XXXXXX with a unique name; the cluster is started in it and
    // loaded with the demo data, then the env file gives the port and superuser name, each read
    // after its 27- or 32-character "export" prefix.
    OwnServer() : m_dir(QDir::tempPath() + QStringLiteral("/ordilux-lost-session-XXXXXX"))
    {
        m_dir.setAutoRemove(false); // scripts/pg.sh stop removes it
        script({QStringLiteral("scripts/pg.sh"), QStringLiteral("start"), path()});
        script({QStringLiteral("scripts/load-demo.sh"), path(), QStringLiteral("0.01")});
        QFile env(path() + QStringLiteral("/env"));
        // Without the env file the constructor throws, so suite setup fails instead of running
        // against an unknown server.
        if (!env.open(QIODevice::ReadOnly))
            throw std::runtime_error("no env file for the test's own server");
        for (const QByteArray &line : env.readAll().split('\n')) {
            if (line.startsWith("export ORDILUX_TEST_PGPORT="))
                port = QString::fromUtf8(line.mid(27));
            else if (line.startsWith("export ORDILUX_TEST_PGSUPERUSER="))
                m_superuser = line.mid(32);
        }
    }
    ~OwnServer() { script({QStringLiteral("scripts/pg.sh"), QStringLiteral("stop"), path()}); }

    // A restart ends every session open on this cluster.
    void restart() { script({QStringLiteral("scripts/pg.sh"), QStringLiteral("restart"), path()}); }
    // Ends every session of pharm, and waits until they are gone.
    void endPharmSessions()
    {
        // Connects as the superuser through the cluster's password file; the deleters close the
        // connection and free the result on every path, including the throws below.
        const QByteArray portText = port.toUtf8(), passFile = (path() + QStringLiteral("/pgpass")).toUtf8();
        const char *keys[] = {"host", "port", "user", "dbname", "passfile", nullptr};
        const char *values[] = {"127.0.0.1",      portText.constData(), m_superuser.constData(),
                                "VAELO_OFFICINE", passFile.constData(), nullptr};
        std::unique_ptr<PGconn, void (*)(PGconn *)> conn(PQconnectdbParams(keys, values, 0), PQfinish);
        // pg_terminate_backend waits up to 5000 ms for each session to end, and only those it
        // reports ended are counted.
        std::unique_ptr<PGresult, void (*)(PGresult *)> result(
            PQexec(conn.get(), "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 5000)) "
                               "FROM pg_stat_activity WHERE usename = 'pharm'"),
            PQclear);
        // A failed statement, or no session ended, throws, so the test can never pass without a
        // real session loss.
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK ||
            QByteArray(PQgetvalue(result.get(), 0, 0)) == "0")
            throw std::runtime_error("no session of pharm ended");
    }

    // Read from the env file; each test's SetUp gives it to the connection.
    QString port;

private:
    QString path() const { return m_dir.path(); }
    // Runs a script under bash from the source tree root, with pharm's password in the
    // environment, forwarding its error output; a timeout of 600000 ms or a non-zero exit throws
    // with the command line.
    void script(const QStringList &arguments)
    {
        QProcess process;
        process.setWorkingDirectory(test::sourcePath(QString()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // pharm takes the test server's password: the settings folder's password file serves both.
        environment.insert(QStringLiteral("ORDILUX_PHARM_PASSWORD"), test::TestServer::get().pharmPassword);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("bash"), arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            throw std::runtime_error(("failed: " + arguments.join(u' ')).toStdString());
    }

    // Auto-removal is off, so the directory outlives this object until the stop script removes it.
    QTemporaryDir m_dir;
    QByteArray m_superuser;
};

void pressEnter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// One page as the user meets it: built on the connection, asked to search or compute through its
// own widgets, its rows shown.
struct Page
{
    // Owns the page's top widget; deleting it removes the page and everything built on it.
    std::unique_ptr<QWidget> window;
    // Repeats the user's action, a search or a refresh; it is called once before the loss and once
    // after.
    std::function<void()> ask;
    grid::DataGrid *grid = nullptr;
};

class LostSession : public ::testing::Test
{
protected:
    // One cluster serves the whole suite; it is deleted, and so stopped, in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_server = new OwnServer;
        test::writeSettingsForTestServer();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        test::useSchema(QString());
        connection.setServer(QStringLiteral("127.0.0.1"));
        connection.setPort(s_server->port);
    }

    // Takes ownership of the host; the action copies the box pointer and the text so it can be
    // replayed after the loss.
    Page searchPage(SearchBox *box, QWidget *host, grid::DataGrid *grid, const QString &text)
    {
        host->resize(1400, 800);
        host->show();
        QApplication::processEvents();
        return Page{std::unique_ptr<QWidget>(host),
                    [box, text] {
                        box->setFocus();
                        box->setText(text);
                        pressEnter(box);
                    },
                    grid};
    }
    // The page is built on the connection without a parent and its first computation runs during
    // processEvents; later runs go through its refresh button.
    template <class P> Page computingPage()
    {
        auto *page = new P(&connection, nullptr);
        page->resize(1500, 900);
        page->show();
        QApplication::processEvents(); // the first computation
        return Page{std::unique_ptr<QWidget>(page), [page] { page->refreshButton()->click(); }, page->grid()};
    }

    static inline OwnServer *s_server = nullptr;
    Connection connection{QStringLiteral("FDConnection1")};
    Query first{connection};
    Query second{connection};
    test::RecordingPrompter prompter;
};

TEST_F(LostSession, TheNextSearchOrComputationGoesThroughOnANewSession)
{
    // Each page is built fresh for each kind of loss, so ten runs in all.
    const struct
    {
        const char *page;
        std::function<Page()> make;
    } pages[] = {
        {"insured look-up",
         [this] {
             first.loadTemplate(QStringLiteral("fdquery2"));
             second.loadTemplate(QStringLiteral("fdquery4"));
             auto *host = new QWidget;
             auto *window = new InsuredLookup(first, second, host);
             return searchPage(window->searchBox(), host, window->resultGrid(), QStringLiteral("%%%"));
         }},
        {"traceability look-up",
         [this] {
             first.loadTemplate(QStringLiteral("fdquery3"));
             auto *host = new QWidget;
             auto *window = new TraceabilityLookup(first, host);
             return searchPage(window->searchBox(), host, window->grid(), QStringLiteral("PARACETAMOL"));
         }},
        {"renewals", [this] { return computingPage<RenewalsPage>(); }},
        {"observance", [this] { return computingPage<AdherencePage>(); }},
        {"sales", [this] { return computingPage<SalesPage>(); }},
    };
    const struct
    {
        const char *loss;
        std::function<void()> happen;
    } losses[] = {
        {"session ended from the server", [] { s_server->endPharmSessions(); }},
        {"server restarted", [] { s_server->restart(); }},
    };
    for (const auto &page : pages)
        for (const auto &loss : losses) {
            SCOPED_TRACE(std::string(page.page) + ", " + loss.loss);
            Page shown = page.make();
            shown.ask();
            ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
            const int rows = shown.grid->shownRowCount();
            // Only renewals and observance may find no rows on the demo data; every other page
            // must find some.
            if (qstrcmp(page.page, "renewals") != 0 && qstrcmp(page.page, "observance") != 0) {
                EXPECT_GT(rows, 0);
            }
            // The backend PID of the live session is kept, to prove afterwards that a different
            // session answered.
            ASSERT_TRUE(connection.isOpen()) << "the page keeps its session while the user looks";
            const int lostSession = PQbackendPID(connection.handle());

            loss.happen();
            // After the loss the same action must succeed silently, show the same row count, and
            // run on a session with a new backend PID.
            shown.ask();
            EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
            EXPECT_EQ(shown.grid->shownRowCount(), rows);
            ASSERT_TRUE(connection.isOpen());
            EXPECT_NE(PQbackendPID(connection.handle()), lostSession);

            // Clean-up per run: messages are cleared and the page is destroyed before its queries
            // and the connection are closed, so the next run starts from a closed connection.
            prompter.messages.clear();
            shown.window.reset();
            first.close();
            second.close();
            connection.close();
        }
}

} // namespace
} // namespace ordilux
