// The refresh run's statements against a large demo database, next to psql running the same
// expanded statements over one connection. See bench/README.md ("Refresh run").
//
//   nine:   the refresh run as it stands (req120 and the eight req120_1), through runRefresh
//   eleven: the same plus the monthly statements of the run (req120_3, req120_6) through the
//           program's query layer on the same connection, rows read as the charts read them
//
//   whole:  the whole run with every page it fills (61 statements: the 11 of the run itself, the
//           2 of the month comparison, the 36 of the six period operations and the 12 of the
//           three annual ones); psql runs the texts the program sent, caught on its connection
//
// Each program iteration opens the working connection and the run closes it, as in the program;
// each psql iteration starts psql, which connects once and runs the file.
#include "data/connection.h"
#include "data/query.h"

#include "bench/bench_env.h"
#include "bench/refresh_pages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ordilux;

namespace {

using bench::median;

const QString lastThreeYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1, "
    "EXTRACT(YEAR FROM CURRENT_DATE)-2)");
const QString lastTwoYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1)");

struct Server
{
    QString host;
    QString port;
    QString password;
};

// Everything both sides share: the server, a password file, the psql statement files.
struct Setup
{
    Server server;
    QTemporaryDir dir;
    QString passFile;
    QString nineFile;
    QString elevenFile;
    QString emptyFile; // psql's own start and connection, no statement
    QString wholeFile;
    int wholeCount = 0;
    // The program's own answer time of each statement of the whole run, run after run.
    std::vector<std::vector<double>> wholeStatementMs;
};
Setup *setup = nullptr;

QString writeFile(const QString &name, const QStringList &statements)
{
    const QString path = setup->dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(3);
    for (const QString &statement : statements)
        file.write((statement.trimmed() + QStringLiteral(";\n")).toUtf8());
    return path;
}

QString expanded(Connection &connection, const QString &templateName, const QString &where = QString())
{
    Query query(connection);
    query.loadTemplate(templateName);
    if (!where.isNull())
        query.setMacro(QStringLiteral("Where"), where);
    return query.expandedText();
}

QStringList refreshStatements(Connection &connection)
{
    QStringList statements{expanded(connection, QStringLiteral("req120"))};
    statements << expanded(connection, QStringLiteral("req120_1"),
                           QStringLiteral("DATE_FACT::date = CURRENT_DATE"));
    for (int daysBack = 1; daysBack < 8; ++daysBack)
        statements << expanded(connection, QStringLiteral("req120_1"),
                               QStringLiteral("DATE_FACT::date  = CURRENT_DATE-%1").arg(daysBack));
    return statements;
}

void configure(Connection &connection)
{
    connection.setServer(setup->server.host);
    connection.setPort(setup->server.port);
    connection.setPassFile(setup->passFile);
}

void monthlyStatements(Connection &connection)
{
    Query query(connection);
    query.loadTemplate(QStringLiteral("req120_3"));
    query.setMacro(QStringLiteral("Where"), lastThreeYears);
    query.open();
    double sum = 0;
    for (query.first(); !query.eof(); query.next()) {
        benchmark::DoNotOptimize(query.fieldText(QStringLiteral("M")));
        sum += query.fieldFloat(QStringLiteral("MT_GLOBAL")) +
               double(query.fieldInt(QStringLiteral("NB_ASS"))) +
               double(query.fieldInt(QStringLiteral("NB_FACT")));
    }
    query.loadTemplate(QStringLiteral("req120_6"));
    query.setMacro(QStringLiteral("Where"), lastTwoYears);
    query.open();
    for (query.first(); !query.eof(); query.next())
        sum += double(query.fieldInt(QStringLiteral("QUANT")));
    benchmark::DoNotOptimize(sum);
}

QString runPsql(const QString &file)
{
    return bench::runPsql(setup->server.host, setup->server.port, setup->passFile, file);
}

using Pages = bench::RefreshPages;

enum class RunKind
{
    Nine,
    Eleven,
    Whole
};

// Each iteration runs the program's statements and psql's, in alternating order, so that both
// sides see the same load of the machine; the medians and their ratio are the result.
void paired(benchmark::State &state, RunKind kind, int sessions = 1)
{
    Connection connection(QStringLiteral("FDConnection1"));
    configure(connection);
    Pages pages(connection);
    const QString file = kind == RunKind::Whole    ? setup->wholeFile
                         : kind == RunKind::Eleven ? setup->elevenFile
                                                   : setup->nineFile;
    std::vector<double> runStatementMs;
    // The server's answer time of each statement means something only when they go one by one.
    if (kind == RunKind::Whole && sessions == 1)
        connection.setStatementObserver([&runStatementMs](const SentStatement &, qint64 nanoseconds) {
            runStatementMs.push_back(double(nanoseconds) / 1e6);
        });
    std::vector<double> programMs, psqlMs, psqlEmptyMs;
    QElapsedTimer timer;
    bool programFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool program = (side == 0) == programFirst;
            timer.start();
            if (program) {
                runStatementMs.clear();
                if (kind == RunKind::Eleven)
                    monthlyStatements(connection);
                if (kind == RunKind::Whole)
                    runRefresh(
                        pages.targets(), connection, [](const QString &) {}, RefreshOptions{sessions, {}});
                else
                    runRefresh(pages.tiles, connection, [](const QString &) {});
                programMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                if (kind == RunKind::Whole && sessions == 1)
                    setup->wholeStatementMs.push_back(runStatementMs);
            } else {
                const QString error = runPsql(file);
                if (!error.isEmpty()) {
                    state.SkipWithError(error.toStdString().c_str());
                    return;
                }
                psqlMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        programFirst = !programFirst;
        timer.start();
        if (!runPsql(setup->emptyFile).isEmpty())
            break;
        psqlEmptyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (pages.tiles.dayCountLabel(0)->text().isEmpty())
        state.SkipWithError("la tuile du jour est restée vide");
    const double p = median(programMs), q = median(psqlMs);
    state.counters["programme_ms"] = p;
    state.counters["psql_ms"] = q;
    state.counters["psql_vide_ms"] = median(psqlEmptyMs);
    state.counters["rapport"] = q > 0 ? p / q : 0;
}

void BM_RefreshNine(benchmark::State &state)
{
    paired(state, RunKind::Nine);
}
void BM_RefreshEleven(benchmark::State &state)
{
    paired(state, RunKind::Eleven);
}
// The argument: the sessions sending the run's statements, the working connection included.
void BM_RefreshWhole(benchmark::State &state)
{
    paired(state, RunKind::Whole, int(state.range(0)));
}

// Wall time on purpose: the server's work is what is measured. One iteration runs both sides.
BENCHMARK(BM_RefreshNine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(2)->MinTime(20);
BENCHMARK(BM_RefreshEleven)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(10)->MinTime(60);

// The console report, and the medians kept to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Medians &m =
                medians[run.run_name.args.empty() ? run.run_name.function_name
                                                  : run.run_name.function_name + '/' + run.run_name.args];
            m.program = run.counters.at("programme_ms");
            m.psql = run.counters.at("psql_ms");
            m.psqlEmpty = run.counters.at("psql_vide_ms");
            m.iterations = run.iterations;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Medians
    {
        double program = 0;
        double psql = 0;
        double psqlEmpty = 0;
        int64_t iterations = 0;
    };
    std::map<std::string, Medians> medians;
};

void printRatio(const RatioReporter &reporter, const char *label, const std::string &name)
{
    const auto it = reporter.medians.find(name);
    if (it == reporter.medians.end() || it->second.psql <= 0)
        return;
    const auto &m = it->second;
    std::printf("%-38s médianes sur %3lld paires : programme %9.1f ms   psql %9.1f ms   rapport %.3f"
                "   (psql sans requête : %.1f ms)\n",
                label, static_cast<long long>(m.iterations), m.program, m.psql, m.program / m.psql,
                m.psqlEmpty);
}

// What each of the whole run's statements is, in the run's order.
QStringList wholeRunLabels()
{
    QStringList labels{QStringLiteral("req120 (bordereaux en cours)")};
    for (int daysBack = 0; daysBack < 8; ++daysBack)
        labels << QStringLiteral("req120_1 (jour J-%1)").arg(daysBack);
    labels << QStringLiteral("req120_3 (aperçu mensuel, 3 ans)")
           << QStringLiteral("req120_3 (mois comparé, 4 ans)")
           << QStringLiteral("req120_6 (mois comparé, 4 ans)")
           << QStringLiteral("req120_6 (aperçu mensuel, 2 ans)");
    const char *const pages[] = {"tous", "CNAS", "CASNOS"};
    for (const char *period : {"trimestre", "semestre"})
        for (const char *page : pages) {
            const bool quarter = QLatin1String(period) == QLatin1String("trimestre");
            for (const char *kind : {"totaux", "boîtes"})
                for (int back = 2; back >= 0; --back)
                    labels << QStringLiteral("%1 (%2, %3, %4, année-%5)")
                                  .arg(QLatin1String(quarter ? (kind[0] == 't' ? "req120_2" : "req120_4")
                                                             : (kind[0] == 't' ? "req120_9" : "req120_10")),
                                       QLatin1String(period), QLatin1String(page), QString::fromUtf8(kind))
                                  .arg(back);
        }
    for (const char *page : pages)
        for (const char *name : {"req120_7", "req120_8", "req122", "req126"})
            labels << QStringLiteral("%1 (annuel, %2)").arg(QLatin1String(name), QLatin1String(page));
    return labels;
}

void printSlowest(int count)
{
    const auto &runs = setup->wholeStatementMs;
    if (runs.empty())
        return;
    const QStringList labels = wholeRunLabels();
    std::vector<std::pair<double, int>> medians;
    for (std::size_t i = 0; i < runs.front().size(); ++i) {
        std::vector<double> times;
        for (const auto &run : runs)
            if (i < run.size())
                times.push_back(run[i]);
        medians.emplace_back(median(times), int(i));
    }
    double answers = 0;
    for (const auto &[ms, index] : medians)
        answers += ms;
    std::printf("\nPasse complète : somme des réponses du serveur (médianes) %.1f ms\n", answers);
    std::sort(medians.rbegin(), medians.rend());
    std::printf("Les %d requêtes les plus lentes de la passe complète (médiane, réponse du serveur) :\n",
                count);
    for (int i = 0; i < count && i < int(medians.size()); ++i) {
        const int index = medians[std::size_t(i)].second;
        std::printf("  %2d. %9.1f ms   %s\n", index + 1, medians[std::size_t(i)].first,
                    index < labels.size() ? qPrintable(labels.at(index)) : "?");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup shared;
    setup = &shared;
    shared.server = {bench::requiredEnv("ORDILUX_TEST_PGHOST"), bench::requiredEnv("ORDILUX_TEST_PGPORT"),
                     bench::requiredEnv("ORDILUX_TEST_PHARM_PASSWORD")};
    shared.passFile = shared.dir.filePath(QStringLiteral("pgpass.conf"));
    if (!bench::writePassFile(shared.passFile, shared.server.password))
        return 3;
    {
        Connection connection(QStringLiteral("FDConnection1"));
        configure(connection);
        const QStringList nine = refreshStatements(connection);
        shared.nineFile = writeFile(QStringLiteral("nine.sql"), nine);
        shared.emptyFile = writeFile(QStringLiteral("empty.sql"), QStringList());
        shared.elevenFile =
            writeFile(QStringLiteral("eleven.sql"),
                      QStringList{expanded(connection, QStringLiteral("req120_3"), lastThreeYears),
                                  expanded(connection, QStringLiteral("req120_6"), lastTwoYears)} +
                          nine);

        // The whole run's statements, as the program sends them.
        Pages pages(connection);
        QStringList whole;
        connection.setStatementObserver(
            [&whole](const SentStatement &statement, qint64) { whole << QString::fromUtf8(statement.text); });
        runRefresh(pages.targets(), connection, [](const QString &) {});
        connection.setStatementObserver({});
        shared.wholeFile = writeFile(QStringLiteral("whole.sql"), whole);
        shared.wholeCount = int(whole.size());
        std::printf("passe complète : %d requêtes\n", shared.wholeCount);
    }

    // Seven pairs of whole runs unless ORDILUX_BENCH_PAIRS says otherwise (a run takes minutes on
    // a million invoices).
    const int pairs = qEnvironmentVariableIntValue("ORDILUX_BENCH_PAIRS");
    // ORDILUX_BENCH_SESSIONS="1 3" runs only those pool sizes (default: 1 to 4).
    std::vector<int64_t> sessionCounts;
    for (const QString &count : qEnvironmentVariable("ORDILUX_BENCH_SESSIONS", QStringLiteral("1 2 3 4"))
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sessionCounts.push_back(count.toInt());
    benchmark::RegisterBenchmark("BM_RefreshWhole", BM_RefreshWhole)
        ->ArgsProduct({sessionCounts})
        ->ArgNames({"sessions"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(pairs > 0 ? pairs : 7);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "neuf requêtes (req120, 8 x req120_1)", "BM_RefreshNine");
    printRatio(reporter, "onze requêtes (+ req120_3, req120_6)", "BM_RefreshEleven");
    for (int64_t sessions : sessionCounts)
        printRatio(reporter,
                   qPrintable(QStringLiteral("passe complète (61 requêtes), %1 session(s)").arg(sessions)),
                   "BM_RefreshWhole/sessions:" + std::to_string(sessions));
    printSlowest(5);
    benchmark::Shutdown();
    return 0;
}
