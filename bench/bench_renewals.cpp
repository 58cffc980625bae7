// The renewals page against a large demo database: its statement alone through the program's
// query, and "Actualiser" to both grids filled and painted, next to psql running the same
// statement with the same choices written in. See bench/README.md ("Renewals").
#include "bench/bench_env.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/lookup_frame.h"
#include "patients/renewals_page.h"
#include "ui/grid/data_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ordilux;

namespace {


const bench::PageBenchServer *server = nullptr;

// In turns: the statement alone on the program's connection, "Actualiser" to both grids painted,
// psql with the same statement. Counters are the medians and the ratios against psql.
void BM_Renewals(benchmark::State &state, int days, bool overdue)
{
    Connection connection(QStringLiteral("FDConnection1"));
    server->connect(connection);
    RenewalsPage page(&connection, nullptr);
    page.resize(1400, 800);
    page.show();
    QApplication::processEvents();
    page.windowChoice()->setCurrentIndex(page.windowChoice()->findData(days));
    page.overdueBox()->setChecked(overdue);

    Query statement(connection);
    statement.loadTemplate(QStringLiteral("renewals"));
    setRenewalsChoices(statement, days, overdue, QString());
    const QString file = server->psqlFile(QStringLiteral("renewals.sql"), statement.statementToSend());

    bench::measurePageSides(
        state,
        [&] {
            statement.close();
            lookup::openLookupQuery(statement); // the page's own session settings
        },
        [&] {
            page.refreshButton()->click();
            page.grid()->viewport()->repaint();
            page.needsGrid()->viewport()->repaint();
        },
        *server, file);
    state.counters["lignes"] = page.grid()->shownRowCount();
    state.counters["medicaments"] = page.needsGrid()->shownRowCount();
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

    benchmark::RegisterBenchmark("BM_Renewals/7_jours_retards", BM_Renewals, 7, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(7);
    benchmark::RegisterBenchmark("BM_Renewals/30_jours_retards", BM_Renewals, 30, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(7);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
