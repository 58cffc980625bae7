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

// In turns: the statement alone on the program's connection, "Actualiser" to the page painted,
// psql with the same statement. Counters are the medians and the ratios against psql.
void BM_Adherence(benchmark::State &state, int months)
{
    Connection connection(QStringLiteral("FDConnection1"));
    server->connect(connection);
    AdherencePage page(&connection, {});
    page.resize(1600, 900);
    page.monthsChoice()->setCurrentIndex(page.monthsChoice()->findData(months));
    page.show();
    QApplication::processEvents();

    Query statement(connection);
    statement.loadTemplate(QStringLiteral("adherence"));
    setAdherenceChoices(statement, clock::today(), AdherenceChoices{months, {}, {}, {}});
    const QString file = server->psqlFile(QStringLiteral("adherence.sql"), statement.statementToSend());

    bench::measurePageSides(
        state,
        [&] {
            statement.close();
            // the page's own way: its settings, the shorter lines' boxes beside it
            openAdherenceRows(statement, clock::today(), AdherenceChoices{months, {}, {}, {}});
        },
        [&] { fillAndPaint(page); },
        *server, file);
    state.counters["traitements"] = page.grid()->shownRowCount();
}

// Twelve months, every fund and status, against psql running a plain statement of the page's rule
// (bench/plain_adherence.sql), and the page's statement alone, in turns; as met, each side follows
// a whole refresh run of the program on the page's connection, as after the login.
void BM_AdherenceAgainstPlain(benchmark::State &state, bench::Moment moment)
{
    constexpr int months = 12;
    Connection connection(QStringLiteral("FDConnection1"));
    server->connect(connection);
    AdherencePage page(&connection, {});
    page.resize(1600, 900);
    page.monthsChoice()->setCurrentIndex(page.monthsChoice()->findData(months));
    page.show();
    QApplication::processEvents();
    std::unique_ptr<bench::RefreshPages> refreshed;
    if (moment == bench::Moment::AsMet)
        refreshed = std::make_unique<bench::RefreshPages>(connection);

    const QDate today = clock::today();
    const QString plain = server->plainStatementFile(QStringLiteral("plain_adherence.sql"),
                                                     {today.toString(Qt::ISODate), QString::number(months)});
    Query statement(connection);
    statement.loadTemplate(QStringLiteral("adherence"));
    setAdherenceChoices(statement, today, AdherenceChoices{months, {}, {}, {}});

    bench::measureAgainstPlain(
        state, moment == bench::Moment::AsMet ? "observance, telle que rencontrée" : "observance, à chaud",
        bench::refreshRunBefore(refreshed.get(), connection),
        [&] {
            statement.close();
            // the page's own way: its settings, the shorter lines' boxes beside it
            openAdherenceRows(statement, today, AdherenceChoices{months, {}, {}, {}});
        },
        [&] { fillAndPaint(page); },
        *server, plain);
    state.counters["traitements"] = page.grid()->shownRowCount();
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
