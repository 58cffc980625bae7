// The refresh run's statements against a large demo database, next to psql running statements
// over one connection. See bench/README.md ("Refresh run").
//
//   nine:   the tiles alone (req120 and the eight req120_1), through runRefresh
//   eleven: the same plus the monthly statements (req120_3, req120_6) through the program's query
//           layer on the same connection, rows read as the charts read them
//
//   whole:  the whole run with every page it fills, from its two statements that read each
//           table once (refresh_invoices, refresh_boxes); next to psql sending the 61 statements
//           the tiles and pages give (the 11 of the run itself, the 2 of the month comparison,
//           the 36 of the six period operations, the 12 of the three annual ones), and psql
//           sending the run's two statements, their bound value written in. Warm (one side
//           after the other), and as met: each side right after the server started again
//           (ORDILUX_BENCH_RESTART, a command that restarts it), the shared buffers empty.
//
// Each program iteration opens the working connection and the run closes it, as in the program;
// each psql iteration starts psql, which connects once and runs the file.
#include "analytics/fund_statements.h"
#include "analytics/monthly_statements.h"
#include "core/clock.h"
#include "core/desktop_services.h"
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
    QString givenFile; // the 61 statements the tiles and pages give
    QString runFile;   // the run's own two statements
    QString restart;   // a command that restarts the server (empty: no measure as met)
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

// Restarts the server; false (with the reason on stderr) when that fails.
bool restartServer()
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), setup->restart});
    if (!shell.waitForFinished(120000) || shell.exitStatus() != QProcess::NormalExit ||
        shell.exitCode() != 0) {
        std::fprintf(stderr, "le redémarrage du serveur a échoué : %s\n",
                     shell.readAllStandardError().constData());
        return false;
    }
    return true;
}

enum class RunKind
{
    Nine,
    Eleven,
    Whole,
    WholeAsMet // each side right after the server started
};

// Each iteration runs the program's side and psql's, in turns, so that every side sees the same
// load of the machine; the medians and their ratios are the result. The whole run has two psql
// sides: the 61 statements the pages give, and the run's own two.
void measured(benchmark::State &state, RunKind kind, int sessions = 1)
{
    Connection connection(QStringLiteral("FDConnection1"));
    configure(connection);
    Pages pages(connection);
    const bool whole = kind == RunKind::Whole || kind == RunKind::WholeAsMet;
    const QStringList files = whole                     ? QStringList{setup->givenFile, setup->runFile}
                              : kind == RunKind::Eleven ? QStringList{setup->elevenFile}
                                                        : QStringList{setup->nineFile};
    std::vector<double> runStatementMs;
    // The server's answer time of each statement means something only when they go one by one.
    if (whole && sessions == 1)
        connection.setStatementObserver([&runStatementMs](const SentStatement &, qint64 nanoseconds) {
            runStatementMs.push_back(double(nanoseconds) / 1e6);
        });
    const int sides = 1 + int(files.size());
    std::vector<std::vector<double>> sideMs(static_cast<std::size_t>(sides));
    std::vector<double> psqlEmptyMs, loads;
    QElapsedTimer timer;
    int turn = 0;
    for (auto _ : state) {
        loads.push_back(bench::loadAverage());
        for (int side = 0; side < sides; ++side) {
            const int which = (side + turn) % sides;
            if (kind == RunKind::WholeAsMet) {
                state.PauseTiming();
                const bool restarted = restartServer();
                state.ResumeTiming();
                if (!restarted) {
                    state.SkipWithError("le serveur n'a pas redémarré");
                    return;
                }
            }
            timer.start();
            if (which == 0) {
                runStatementMs.clear();
                if (kind == RunKind::Eleven)
                    monthlyStatements(connection);
                if (whole)
                    runRefresh(
                        pages.targets(), connection, [](const QString &) {}, RefreshOptions{sessions, {}});
                else
                    runRefresh(pages.tiles, connection, [](const QString &) {});
                sideMs[0].push_back(double(timer.nsecsElapsed()) / 1e6);
                if (whole && sessions == 1 && kind == RunKind::Whole)
                    setup->wholeStatementMs.push_back(runStatementMs);
            } else {
                const QString error = runPsql(files.at(which - 1));
                if (!error.isEmpty()) {
                    state.SkipWithError(error.toStdString().c_str());
                    return;
                }
                sideMs[std::size_t(which)].push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        ++turn;
        timer.start();
        if (!runPsql(setup->emptyFile).isEmpty())
            break;
        psqlEmptyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (pages.tiles.dayCountLabel(0)->text().isEmpty())
        state.SkipWithError("la tuile du jour est restée vide");
    const double p = median(sideMs[0]), q = median(sideMs[1]);
    state.counters["programme_ms"] = p;
    state.counters["psql_ms"] = q;
    state.counters["psql_vide_ms"] = median(psqlEmptyMs);
    state.counters["rapport"] = q > 0 ? p / q : 0;
    if (sides == 3) {
        const double r = median(sideMs[2]);
        state.counters["psql_deux_ms"] = r;
        state.counters["rapport_deux"] = r > 0 ? p / r : 0;
    }
    state.counters["charge"] = median(loads);
}

void BM_RefreshNine(benchmark::State &state)
{
    measured(state, RunKind::Nine);
}
void BM_RefreshEleven(benchmark::State &state)
{
    measured(state, RunKind::Eleven);
}
// The argument: the sessions sending the run's statements, the working connection included.
void BM_RefreshWhole(benchmark::State &state)
{
    measured(state, RunKind::Whole, int(state.range(0)));
}
void BM_RefreshWholeAsMet(benchmark::State &state)
{
    measured(state, RunKind::WholeAsMet, int(state.range(0)));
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
            const auto counter = [&run](const char *name) {
                const auto found = run.counters.find(name);
                return found == run.counters.end() ? 0.0 : double(found->second);
            };
            m.program = counter("programme_ms");
            m.psql = counter("psql_ms");
            m.psqlTwo = counter("psql_deux_ms");
            m.psqlEmpty = counter("psql_vide_ms");
            m.load = counter("charge");
            m.iterations = run.iterations;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Medians
    {
        double program = 0;
        double psql = 0;
        double psqlTwo = 0;
        double psqlEmpty = 0;
        double load = 0;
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
    std::printf("%-44s médianes sur %3lld tours : programme %9.1f ms   psql %9.1f ms   rapport %.3f", label,
                static_cast<long long>(m.iterations), m.program, m.psql, m.program / m.psql);
    if (m.psqlTwo > 0)
        std::printf("   psql (2 requêtes du programme) %9.1f ms   rapport %.3f", m.psqlTwo,
                    m.program / m.psqlTwo);
    std::printf("   (psql sans requête : %.1f ms, charge %.2f)\n", m.psqlEmpty, m.load);
}

void printStatementTimes()
{
    const auto &runs = setup->wholeStatementMs;
    if (runs.empty())
        return;
    const char *const labels[] = {"refresh_invoices (factures)", "refresh_boxes (lignes et factures)"};
    std::printf("\nPasse complète, une session : réponse du serveur à chaque requête (médiane)\n");
    for (std::size_t i = 0; i < runs.front().size(); ++i) {
        std::vector<double> times;
        for (const auto &run : runs)
            if (i < run.size())
                times.push_back(run[i]);
        std::printf("  %9.1f ms   %s\n", median(times), i < std::size(labels) ? labels[i] : "?");
    }
}

// The statements the tiles and pages give, in the order the run sent them before it read each
// table once: the tiles, the monthly overview and comparison of this month, the six period
// operations, the three annual ones with the whole-year option each page starts with.
QStringList givenStatements(Connection &connection)
{
    QStringList texts = refreshStatements(connection);
    const auto record = [&texts](Query &query, const QueryStep &step) {
        step(query);
        texts << query.expandedText();
    };
    {
        Query run(connection);
        record(run, overviewFirstHalfStatement);
        Query comparison(connection);
        for (const QueryStep &step : monthComparisonStatements(clock::today().month()))
            record(comparison, step);
        record(run, overviewSecondHalfStatement);
    }
    const auto operation = [&](const std::vector<FundStatement> &statements) {
        Query query(connection);
        for (const FundStatement &statement : statements)
            record(query, [&statement](Query &q) { statement.applyTo(q); });
    };
    for (Period period : {Period::Quarter, Period::HalfYear})
        for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
            operation(periodStatements(fund, period));
    for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
        operation(annualStatements(fund, true));
    return texts;
}

// The run's own two statements as it sends them, their bound value written in.
QStringList runStatements(Connection &connection)
{
    QStringList texts;
    for (const char *name : {"refresh_invoices", "refresh_boxes"}) {
        Query query(connection);
        query.loadTemplate(QLatin1String(name));
        if (qstrcmp(name, "refresh_invoices") == 0)
            query.setParam(QStringLiteral("D"), QString::number(clock::today().dayOfYear()));
        const SentStatement sent = query.statementToSend();
        QString text = QString::fromUtf8(sent.text);
        for (std::size_t i = sent.values.size(); i > 0; --i)
            text.replace(QStringLiteral("$%1").arg(i),
                         QLatin1Char('\'') + QString::fromUtf8(sent.values[i - 1]) + QLatin1Char('\''));
        texts << text;
    }
    return texts;
}

// Where each of the run's statements spends its time, as psql sends it (warm).
void printPlans(const QStringList &statements)
{
    QStringList explained;
    for (const QString &statement : statements)
        explained << QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") + statement;
    const QString file = writeFile(QStringLiteral("explain.sql"), explained);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), setup->passFile);
    environment.remove(QStringLiteral("PGOPTIONS"));
    QProcess psql;
    psql.setProcessEnvironment(environment);
    psql.start(bench::psqlProgram(),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), setup->server.host,
                QStringLiteral("-p"), setup->server.port, QStringLiteral("-U"), QStringLiteral("pharm"),
                QStringLiteral("-d"), QStringLiteral("VAELO_OFFICINE"), QStringLiteral("-f"), file});
    psql.waitForFinished(-1);
    std::printf("\nPlans des deux requêtes de la passe (EXPLAIN ANALYZE, à chaud, charge %.2f) :\n%s%s\n",
                bench::loadAverage(), psql.readAllStandardOutput().constData(),
                psql.readAllStandardError().constData());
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

        const QStringList given = givenStatements(connection);
        shared.givenFile = writeFile(QStringLiteral("given.sql"), given);
        const QStringList run = runStatements(connection);
        shared.runFile = writeFile(QStringLiteral("run.sql"), run);
        std::printf("passe complète : %lld requêtes données, %lld requêtes du programme\n",
                    static_cast<long long>(given.size()), static_cast<long long>(run.size()));
        if (qEnvironmentVariableIsEmpty("ORDILUX_BENCH_NO_EXPLAIN"))
            printPlans(run);
    }
    shared.restart = qEnvironmentVariable("ORDILUX_BENCH_RESTART");

    // Seven turns of whole runs unless ORDILUX_BENCH_PAIRS says otherwise.
    const int pairs = qEnvironmentVariableIntValue("ORDILUX_BENCH_PAIRS");
    // ORDILUX_BENCH_SESSIONS="1 3" runs only those pool sizes (default: 1 to 3).
    std::vector<int64_t> sessionCounts;
    for (const QString &count : qEnvironmentVariable("ORDILUX_BENCH_SESSIONS", QStringLiteral("1 2 3"))
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sessionCounts.push_back(count.toInt());
    benchmark::RegisterBenchmark("BM_RefreshWhole", BM_RefreshWhole)
        ->ArgsProduct({sessionCounts})
        ->ArgNames({"sessions"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(pairs > 0 ? pairs : 7);
    if (!shared.restart.isEmpty())
        benchmark::RegisterBenchmark("BM_RefreshWholeAsMet", BM_RefreshWholeAsMet)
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
    for (int64_t sessions : sessionCounts) {
        printRatio(reporter,
                   qPrintable(QStringLiteral("passe complète, à chaud, %1 session(s)").arg(sessions)),
                   "BM_RefreshWhole/sessions:" + std::to_string(sessions));
        printRatio(
            reporter,
            qPrintable(QStringLiteral("passe complète, serveur redémarré, %1 session(s)").arg(sessions)),
            "BM_RefreshWholeAsMet/sessions:" + std::to_string(sessions));
    }
    printStatementTimes();
    benchmark::Shutdown();
    return 0;
}
