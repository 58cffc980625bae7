// The refresh run's statements against a large demo database, next to psql running the same
// expanded statements over one connection. See bench/README.md ("Refresh run").
//
//   nine:   the refresh run as it stands (req120 and the eight req120_1), through runRefresh
//   eleven: the same plus the monthly statements of the run (req120_3, req120_6) through the
//           program's query layer on the same connection, rows read as the charts read them
//
// Each program iteration opens the working connection and the run closes it, as in the program;
// each psql iteration starts psql, which connects once and runs the file.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/refresh_run.h"
#include "data/connection.h"
#include "data/query.h"

#include "bench/bench_env.h"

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

// The psql program itself: /usr/bin/psql is Debian's Perl wrapper, whose start would be
// counted against psql.
QString psqlProgram()
{
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString candidate = QStringLiteral("/usr/lib/postgresql/%1/bin/psql").arg(*it);
        if (QFile::exists(candidate))
            return candidate;
    }
    return QStringLiteral("psql");
}

// One psql process: one connection, the statements of the file, results written to /dev/null.
// Returns the error text, empty on success.
QString runPsql(const QString &file)
{
    static const QString program = psqlProgram();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), setup->passFile);
    environment.remove(QStringLiteral("PGOPTIONS"));
    const QStringList arguments{QStringLiteral("-X"), QStringLiteral("-q"),
                                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                QStringLiteral("-h"), setup->server.host,
                                QStringLiteral("-p"), setup->server.port,
                                QStringLiteral("-U"), QStringLiteral("pharm"),
                                QStringLiteral("-d"), QStringLiteral("VAELO_OFFICINE"),
                                QStringLiteral("-f"), file,
                                QStringLiteral("-o"), QStringLiteral("/dev/null")};
    QProcess psql;
    psql.setProcessEnvironment(environment);
    psql.start(program, arguments);
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        return QStringLiteral("psql a échoué : ") + QString::fromLocal8Bit(psql.readAllStandardError());
    return QString();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration runs the program's statements and psql's, in alternating order, so that both
// sides see the same load of the machine; the medians and their ratio are the result.
void paired(benchmark::State &state, bool withMonthly)
{
    DayAndBatchTiles tiles;
    Connection connection(QStringLiteral("FDConnection1"));
    configure(connection);
    const QString file = withMonthly ? setup->elevenFile : setup->nineFile;
    std::vector<double> programMs, psqlMs, psqlEmptyMs;
    QElapsedTimer timer;
    bool programFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool program = (side == 0) == programFirst;
            timer.start();
            if (program) {
                if (withMonthly)
                    monthlyStatements(connection);
                runRefresh(tiles, connection, [](const QString &) {});
                programMs.push_back(double(timer.nsecsElapsed()) / 1e6);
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
    if (tiles.dayCountLabel(0)->text().isEmpty())
        state.SkipWithError("la tuile du jour est restée vide");
    const double p = median(programMs), q = median(psqlMs);
    state.counters["programme_ms"] = p;
    state.counters["psql_ms"] = q;
    state.counters["psql_vide_ms"] = median(psqlEmptyMs);
    state.counters["rapport"] = q > 0 ? p / q : 0;
}

void BM_RefreshNine(benchmark::State &state)
{
    paired(state, false);
}
void BM_RefreshEleven(benchmark::State &state)
{
    paired(state, true);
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
            Medians &m = medians[run.run_name.function_name];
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
    {
        QFile pass(shared.passFile);
        if (!pass.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 3;
        pass.write(QStringLiteral("*:*:VAELO_OFFICINE:pharm:%1\n").arg(shared.server.password).toUtf8());
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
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
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "neuf requêtes (req120, 8 x req120_1)", "BM_RefreshNine");
    printRatio(reporter, "onze requêtes (+ req120_3, req120_6)", "BM_RefreshEleven");
    benchmark::Shutdown();
    return 0;
}
