// The sales page against a large demo database: its statement alone through the program's query,
// and "Actualiser" to the grid and the chart filled and painted, next to psql running the same
// statement with the same choices and session settings written in; then the brand panel's
// statement for the busiest molecule. See bench/README.md ("Sales by product").
#include "bench/bench_env.h"
#include "bench/refresh_pages.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "sales/sales_page.h"
#include "ui/charts/pareto_chart.h"
#include "ui/grid/data_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

using namespace ordilux;

namespace {

using bench::median;

const bench::PageBenchServer *server = nullptr;

// The statement for psql, after the page's own session settings.
QString psqlFile(const SentStatement &sent, const QString &name)
{
    QString settings;
    for (const SettingValue &setting : salesSpeedSettings)
        settings += QStringLiteral("SET %1 = '%2';\n").arg(QLatin1String(setting.name), QLatin1String(setting.value));
    return server->psqlFile(name, sent, settings);
}

// The three sides in turns, as the other page benches: statement, page painted, psql.
void BM_Sales(benchmark::State &state, SalesPeriod period, SalesGrouping grouping)
{
    Connection connection(QStringLiteral("FDConnection1"));
    SalesPage page(server->connect(connection), nullptr);
    page.resize(1500, 900);
    page.groupingChoice()->setCurrentIndex(grouping == SalesGrouping::Molecule ? 1 : 0);
    page.periodChoice()->setCurrentIndex(int(period));
    page.show();
    QApplication::processEvents();

    Query statement(connection);
    statement.loadTemplate(QStringLiteral("sales"));
    setSalesChoices(statement, page.range(), QString(), grouping, QString());
    const QString file = psqlFile(statement.statementToSend(), QStringLiteral("sales.sql"));

    std::vector<double> gridMs; // "Actualiser" to the grid and the chart painted, before the brands
    bench::measurePageSides(
        state,
        [&] {
            statement.close();
            openSalesQuery(statement);
        },
        [&] {
            QElapsedTimer shown;
            shown.start();
            page.refreshButton()->click();
            page.grid()->viewport()->repaint();
            page.chart()->viewport()->repaint();
            gridMs.push_back(double(shown.nsecsElapsed()) / 1e6);
            // By molecule the first row's brands follow at the next turn of the event loop.
            QApplication::processEvents();
            page.brandGrid()->viewport()->repaint();
        },
        *server, file);
    state.counters["produits"] = page.grid()->shownRowCount();
    state.counters["grille_ms"] = median(gridMs);
}

// Twelve months by medicine, every fund, against psql running a plain statement of the page's rule
// (bench/plain_sales.sql), and the page's statement alone, in turns; as met, each side follows a
// whole refresh run of the program on the page's connection, as after the login.
void BM_SalesAgainstPlain(benchmark::State &state, bench::Moment moment)
{
    Connection connection(QStringLiteral("FDConnection1"));
    SalesPage page(server->connect(connection), nullptr);
    page.resize(1500, 900);
    page.groupingChoice()->setCurrentIndex(0);
    page.periodChoice()->setCurrentIndex(int(SalesPeriod::LastTwelveMonths));
    page.show();
    QApplication::processEvents();
    std::unique_ptr<bench::RefreshPages> refreshed;
    if (moment == bench::Moment::AsMet)
        refreshed = std::make_unique<bench::RefreshPages>(connection);

    const SalesRange range = page.range();
    const QString plain = server->plainStatementFile(
        QStringLiteral("plain_sales.sql"),
        {range.first.toString(Qt::ISODate), range.last.toString(Qt::ISODate)});
    Query statement(connection);
    statement.loadTemplate(QStringLiteral("sales"));
    setSalesChoices(statement, range, QString(), SalesGrouping::Medicine, QString());

    bench::measureAgainstPlain(
        state, moment == bench::Moment::AsMet ? "ventes, telles que rencontrées" : "ventes, à chaud",
        bench::refreshRunBefore(refreshed.get(), connection),
        [&] {
            statement.close();
            openSalesQuery(statement);
        },
        [&] {
            page.refreshButton()->click();
            page.grid()->viewport()->repaint();
            page.chart()->viewport()->repaint();
        },
        *server, plain);
    state.counters["produits"] = page.grid()->shownRowCount();
}

// The brand panel's statement for the molecule of the first rank over twelve months.
void BM_Brands(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    server->connect(connection);
    const SalesRange year = salesPeriodRange(SalesPeriod::LastTwelveMonths, clock::today());
    Query sales(connection);
    sales.loadTemplate(QStringLiteral("sales"));
    setSalesChoices(sales, year, QString(), SalesGrouping::Molecule, QString());
    openSalesQuery(sales);
    const QString product = sales.fieldText(QStringLiteral("produit"));
    Query brands(connection);
    brands.loadTemplate(QStringLiteral("sales_brands"));
    setBrandChoices(brands, year, QString(), product);
    const QString file = psqlFile(brands.statementToSend(), QStringLiteral("brands.sql"));
    std::vector<double> statementMs, psqlMs;
    QElapsedTimer timer;
    int turn = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            timer.start();
            if ((side + turn) % 2 == 0) {
                openSalesQuery(brands);
                statementMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                brands.close();
            } else {
                const QString error = server->runPsql(file);
                if (!error.isEmpty()) {
                    state.SkipWithError(error.toStdString().c_str());
                    return;
                }
                psqlMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        ++turn;
    }
    const double s = median(statementMs), q = median(psqlMs);
    state.counters["requete_ms"] = s;
    state.counters["psql_ms"] = q;
    state.counters["rapport_requete"] = q > 0 ? s / q : 0;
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

    benchmark::RegisterBenchmark("BM_Sales/mois_precedent_medicament", BM_Sales, SalesPeriod::PreviousMonth,
                                 SalesGrouping::Medicine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_Sales/12_mois_medicament", BM_Sales, SalesPeriod::LastTwelveMonths,
                                 SalesGrouping::Medicine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_Sales/12_mois_molecule", BM_Sales, SalesPeriod::LastTwelveMonths,
                                 SalesGrouping::Molecule)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_SalesAgainstPlain/12_mois_medicament_tel_que_rencontre", BM_SalesAgainstPlain,
                                 bench::Moment::AsMet)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench::turns(5));
    benchmark::RegisterBenchmark("BM_SalesAgainstPlain/12_mois_medicament_a_chaud", BM_SalesAgainstPlain,
                                 bench::Moment::Warm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench::turns(5));
    benchmark::RegisterBenchmark("BM_Brands/12_mois_premiere_molecule", BM_Brands)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
