// The observance page against a large demo database: its statement alone through the program's
// query, and "Actualiser" to the grid, the chart and the household panel filled and painted, next
// to psql running the same statement with the same choices written in. See bench/README.md
// ("Observance").
#include "bench/bench_env.h"
#include "bench/refresh_pages.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "patients/adherence_page.h"
#include "patients/adherence_statement.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/data_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>

using namespace ordilux;

namespace {


const bench::PageBenchServer *server = nullptr;

// "Actualiser" to the grid, the household grid and the chart painted.
void fillAndPaint(AdherencePage &page)
{
    page.refreshButton()->click();
    page.grid()->viewport()->repaint();
    page.householdGrid()->viewport()->repaint();
    page.chart()->viewport()->repaint();
}

// The page on a connection of its own, its months chosen, shown.
struct ShownPage
{
    explicit ShownPage(int months)
    {
        server->connect(connection);
        page = std::make_unique<AdherencePage>(&connection, nullptr);
        page->resize(1600, 900);
        page->monthsChoice()->setCurrentIndex(page->monthsChoice()->findData(months));
        page->show();
        QApplication::processEvents();
    }

    Connection connection{QStringLiteral("FDConnection1")};
    std::unique_ptr<AdherencePage> page; // gone before its connection
};

// The page's statements with every fund, status and molecule for `today`: bound, then opened as
// the page opens them (its settings, the shorter lines' boxes beside it).
void bindStatement(Query &statement, const QDate &today, int months)
{
    statement.loadTemplate(QStringLiteral("adherence"));
    setAdherenceChoices(statement, today, AdherenceChoices{months, {}, {}, {}});
}
void openAsThePage(Query &statement, const QDate &today, int months)
{
    statement.close();
    openAdherenceRows(statement, today, AdherenceChoices{months, {}, {}, {}});
}

// In turns: the statement alone on the program's connection, "Actualiser" to the page painted,
// psql with the same statement. Counters are the medians and the ratios against psql.
void BM_Adherence(benchmark::State &state, int months)
{
    ShownPage shown(months);
    const QDate today = clock::today();
    Query statement(shown.connection);
    bindStatement(statement, today, months);
    const QString file = server->psqlFile(QStringLiteral("adherence.sql"), statement.statementToSend());

    bench::measurePageSides(
        state, [&] { openAsThePage(statement, today, months); }, [&] { fillAndPaint(*shown.page); }, *server,
        file);
    state.counters["traitements"] = shown.page->grid()->shownRowCount();
}

// Twelve months, every fund and status, against psql running a plain statement of the page's rule
// (bench/plain_adherence.sql), and the page's statement alone, in turns; as met, each side follows
// a whole refresh run of the program on the page's connection, as after the login.
void BM_AdherenceAgainstPlain(benchmark::State &state, bench::Moment moment)
{
    constexpr int months = 12;
    ShownPage shown(months);
    std::unique_ptr<bench::RefreshPages> refreshed;
    if (moment == bench::Moment::AsMet)
        refreshed = std::make_unique<bench::RefreshPages>(shown.connection);

    const QDate today = clock::today();
    const QString plain = server->plainStatementFile(QStringLiteral("plain_adherence.sql"),
                                                     {today.toString(Qt::ISODate), QString::number(months)});
    Query statement(shown.connection);
    bindStatement(statement, today, months);

    bench::measureAgainstPlain(
        state, moment == bench::Moment::AsMet ? "observance, telle que rencontrée" : "observance, à chaud",
        bench::refreshRunBefore(refreshed.get(), shown.connection),
        [&] { openAsThePage(statement, today, months); }, [&] { fillAndPaint(*shown.page); }, *server, plain);
    state.counters["traitements"] = shown.page->grid()->shownRowCount();
}

} // namespace

int main(int argc, char **argv)
{
    bench::PageBenchServer shared;
    if (!shared.ready())
        return 3;
    server = &shared;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    for (const int months : {12, 24})
        benchmark::RegisterBenchmark(QStringLiteral("BM_Adherence/%1_mois").arg(months).toStdString().c_str(),
                                     BM_Adherence, months)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    benchmark::RegisterBenchmark("BM_AdherenceAgainstPlain/12_mois_telle_que_rencontree", BM_AdherenceAgainstPlain,
                                 bench::Moment::AsMet)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench::turns(5));
    benchmark::RegisterBenchmark("BM_AdherenceAgainstPlain/12_mois_a_chaud", BM_AdherenceAgainstPlain,
                                 bench::Moment::Warm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench::turns(5));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
