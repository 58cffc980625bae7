// The renewals page against a large demo database: its statement alone through the program's
// query, and "Actualiser" to both grids filled and painted, next to psql running the same
// statement with the same choices written in. See bench/README.md ("Renewals").
#include "bench/bench_env.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/lookup_frame.h"
#include "lookups/renewals_page.h"
#include "ui/grid/data_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ordilux;

namespace {

using bench::median;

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
    return bench::writePsqlFile(setup->dir.filePath(QStringLiteral("renewals.sql")),
                                QString::fromUtf8(sent.text), values);
}

// In turns: the statement alone on the program's connection, "Actualiser" to both grids painted,
// psql with the same statement. Counters are the medians and the ratios against psql.
void BM_Renewals(benchmark::State &state, int days, bool overdue)
{
    Connection connection(QStringLiteral("FDConnection1"));
    connection.setServer(setup->host);
    connection.setPort(setup->port);
    connection.setPassFile(setup->passFile);
    RenewalsPage page(&connection, nullptr);
    page.resize(1400, 800);
    page.show();
    QApplication::processEvents();
    page.windowChoice()->setCurrentIndex(page.windowChoice()->findData(days));
    page.overdueBox()->setChecked(overdue);

    Query statement(connection);
    statement.loadTemplate(QStringLiteral("renewals"));
    setRenewalsChoices(statement, days, overdue, QString());
    const QString file = psqlFile(statement.statementToSend());

    std::vector<double> statementMs, pageMs, psqlMs;
    QElapsedTimer timer;
    int turn = 0;
    for (auto _ : state) {
        for (int side = 0; side < 3; ++side) {
            const int which = (side + turn) % 3;
            timer.start();
            if (which == 0) {
                lookup::openLookupQuery(statement); // the page's own session settings
                statementMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                statement.close();
            } else if (which == 1) {
                page.refreshButton()->click();
                page.grid()->viewport()->repaint();
                page.needsGrid()->viewport()->repaint();
                pageMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            } else {
                const QString error = bench::runPsql(setup->host, setup->port, setup->passFile, file);
                if (!error.isEmpty()) {
                    state.SkipWithError(error.toStdString().c_str());
                    return;
                }
                psqlMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        ++turn;
    }
    const double s = median(statementMs), p = median(pageMs), q = median(psqlMs);
    state.counters["lignes"] = page.grid()->shownRowCount();
    state.counters["medicaments"] = page.needsGrid()->shownRowCount();
    state.counters["requete_ms"] = s;
    state.counters["page_ms"] = p;
    state.counters["psql_ms"] = q;
    state.counters["rapport_requete"] = q > 0 ? s / q : 0;
    state.counters["rapport_page"] = q > 0 ? p / q : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page remembers its window in the settings file: a folder of the bench's own.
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
