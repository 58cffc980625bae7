// The observance page against a large demo database: its statement alone through the program's
// query, and "Actualiser" to the grid, the chart and the household panel filled and painted, next
// to psql running the same statement with the same choices written in. See bench/README.md
// ("Observance").
#include "bench/bench_env.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/lookup_frame.h"
#include "patients/adherence_page.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/data_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ordilux;

namespace {


const bench::PageBenchServer *server = nullptr;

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
            lookup::openLookupQuery(statement); // the page's own session settings
        },
        [&] {
            page.refreshButton()->click();
            page.grid()->viewport()->repaint();
            page.householdGrid()->viewport()->repaint();
            page.chart()->viewport()->repaint();
        },
        *server, file);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
