// A refresh run that lasts: the status bar shows "Analyse… k / 61" while it waits for the server,
// the window goes on handling what is not user input, a close asked meanwhile waits for the run's
// end, and the bar goes once the run is over. The server is made slow by a lock on the invoices
// that a timer releases, with the working connection alone and with extra sessions.
#include "core/settings.h"
#include "tests/support/main_window_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <libpq-fe.h>
#include <memory>

namespace ordilux::test {
namespace {

// A superuser session holding an exclusive lock on the invoice table until release().
class InvoiceLock
{
public:
    InvoiceLock()
    {
        const TestServer &server = TestServer::get();
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=VAELO_OFFICINE")
                                    .arg(server.host, server.port, server.superuser)
                                    .toUtf8();
        m_conn.reset(PQconnectdb(info.constData()));
        if (PQstatus(m_conn.get()) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn.get()));
        exec("BEGIN; LOCK TABLE public.facture IN ACCESS EXCLUSIVE MODE");
    }
    void release() { exec("COMMIT"); }

private:
    void exec(const char *sql)
    {
        std::unique_ptr<PGresult, void (*)(PGresult *)> result(PQexec(m_conn.get(), sql), PQclear);
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(result.get()));
    }
    std::unique_ptr<PGconn, void (*)(PGconn *)> m_conn{nullptr, PQfinish};
};

class RefreshProgress : public MainWindowTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RefreshProgress, ShowsTheBarWhileTheRunWaitsAndClosesTheWindowOnlyAfterIt)
{
    settings::writeInt(QStringLiteral("DASHBOARD"), QStringLiteral("SESSIONS_ANALYSE"), GetParam());
    auto *bar = widget<QProgressBar>(QStringLiteral("refreshProgress"));
    EXPECT_FALSE(bar->isVisible()) << "a quick run (the one at creation) shows no bar";
    auto *duration = widget<QLabel>(QStringLiteral("Status2"));
    duration->clear();

    InvoiceLock lock;
    QString shownText;
    bool shown = false;
    bool visibleAfterClose = false;
    // Fires while the run waits: only a window that keeps handling events gets here.
    QTimer::singleShot(1200, form.get(), [&] {
        shown = bar->isVisible();
        shownText = bar->text();
        form->close();
        visibleAfterClose = form->isVisible();
        lock.release();
    });
    form->refresh();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Analyse… (\\d|[1-5]\\d|6[01]) / 61$"))
                    .match(shownText)
                    .hasMatch())
        << shownText.toStdString();
    EXPECT_TRUE(visibleAfterClose) << "the close waits for the end of the run";
    EXPECT_TRUE(duration->text().startsWith(QStringLiteral("Temps d'analyse : "))) << "the run completed";
    EXPECT_FALSE(bar->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible()) << "closed once the run is over";
}

INSTANTIATE_TEST_SUITE_P(Sessions, RefreshProgress, ::testing::Values(1, 3));

} // namespace
} // namespace ordilux::test
