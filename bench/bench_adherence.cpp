// The observance page against a large demo database: its statement alone through the program's
// query, and "Actualiser" to the grid, the chart and the household panel filled and painted, next
// to psql running the same statement with the same choices written in. See bench/README.md
// ("Observance").
#include "bench/bench_env.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/adherence_page.h"
#include "lookups/lookup_frame.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/data_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ordilux;

namespace {


struct Setup
{
    QString host;
    QString port;
    QTemporaryDir dir;
    QString passFile;
};
Setup *setup = nullptr;

// The statement as the program sends it, its bound values written in as literals.
QString psqlFile(const SentStatement &sent)
{
    QStringList values;
    for (const QByteArray &value : sent.values)
        values << QString::fromUtf8(value);
    return bench::writePsqlFile(setup->dir.filePath(QStringLiteral("adherence.sql")),
                                QString::fromUtf8(sent.text), values);
}

// In turns: the statement alone on the program's connection, "Actualiser" to the page painted,
// psql with the same statement. Counters are the medians and the ratios against psql.
void BM_Adherence(benchmark::State &state, int months)
{
    Connection connection(QStringLiteral("FDConnection1"));
    connection.setServer(setup->host);
    connection.setPort(setup->port);
    connection.setPassFile(setup->passFile);
    AdherencePage page(&connection, {});
    page.resize(1600, 900);
    page.monthsChoice()->setCurrentIndex(page.monthsChoice()->findData(months));
    page.show();
    QApplication::processEvents();

    Query statement(connection);
    statement.loadTemplate(QStringLiteral("adherence"));
    setAdherenceChoices(statement, clock::today(), AdherenceChoices{months, {}, {}, {}});
    const QString file = psqlFile(statement.statementToSend());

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
        setup->host, setup->port, setup->passFile, file);
    state.counters["traitements"] = page.grid()->shownRowCount();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page remembers its period in the settings file: a folder of the bench's own.
    QTemporaryDir settings;
    qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit());
    QDir(settings.path()).mkpath(QStringLiteral("Ordilux"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup shared;
    setup = &shared;
    shared.host = bench::requiredEnv("ORDILUX_TEST_PGHOST");
    shared.port = bench::requiredEnv("ORDILUX_TEST_PGPORT");
    shared.passFile = shared.dir.filePath(QStringLiteral("pgpass.conf"));
    if (!bench::writePassFile(shared.passFile, bench::requiredEnv("ORDILUX_TEST_PHARM_PASSWORD")))
        return 3;

    for (const int months : {12, 24})
        benchmark::RegisterBenchmark(QStringLiteral("BM_Adherence/%1_mois").arg(months).toStdString().c_str(),
                                     BM_Adherence, months)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
