// The query layer's own cost: the preprocessor and the filter on the stored templates, and what
// Connection/Query add to a libpq round trip for a month-by-month result (req120_3, about 60
// rows on a demo database of five years). Reads the server from the ORDILUX_TEST_* variables of
// scripts/pg.sh and scripts/load-demo.sh.
#include "core/desktop_services.h"
#include "data/connection.h"
#include "data/filter.h"
#include "data/preprocessor.h"
#include "data/query.h"

#include "bench/bench_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

using namespace ordilux;

namespace {

// A password file for the role pharm, and a connection that uses it.
struct Server
{
    QTemporaryDir folder;
    QString passFile;
    Server()
    {
        passFile = folder.path() + QStringLiteral("/pgpass.conf");
        QFile file(passFile);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("*:*:VAELO_OFFICINE:pharm:%1\n")
                       .arg(bench::requiredEnv("ORDILUX_TEST_PHARM_PASSWORD"))
                       .toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void configure(Connection &c) const
    {
        c.setServer(bench::requiredEnv("ORDILUX_TEST_PGHOST"));
        c.setPort(bench::requiredEnv("ORDILUX_TEST_PGPORT"));
        c.setPassFile(passFile);
    }
    static const Server &get()
    {
        static const Server server;
        return server;
    }
};

const char *const monthColumns[] = {"M",      "ANNEE",  "MOIS",   "NB_FACT",
                                    "NB_ASS", "MT_PPA", "MT_MAJ", "MT_GLOBAL"};

MacroValues macros(std::initializer_list<std::pair<const char *, QString>> list)
{
    MacroValues values;
    for (const auto &[name, value] : list)
        values.insert(macroKey(QString::fromLatin1(name)), value);
    return values;
}

void BM_ExpandDayTemplate(benchmark::State &state)
{
    const QString text = loadResourceText(QStringLiteral("req120_1"));
    const MacroValues m = macros({{"Where", QStringLiteral("DATE_FACT::date  = CURRENT_DATE-1")}});
    for (auto _ : state)
        benchmark::DoNotOptimize(expandStatement(text, m));
}
BENCHMARK(BM_ExpandDayTemplate);

void BM_ExpandGrowthTemplateWithFragment(benchmark::State &state)
{
    const QString text = loadResourceText(QStringLiteral("req122"));
    const MacroValues m =
        macros({{"Where", loadResourceText(QStringLiteral("cond2"))}, {"D", QStringLiteral("60")}});
    for (auto _ : state)
        benchmark::DoNotOptimize(expandStatement(text, m));
}
BENCHMARK(BM_ExpandGrowthTemplateWithFragment);

void BM_ExpandTraceabilityQuery(benchmark::State &state)
{
    const QString text = loadResourceText(QStringLiteral("fdquery3"));
    const MacroValues m = macros({{"SEARCH", QStringLiteral("ILIKE :A")}});
    for (auto _ : state)
        benchmark::DoNotOptimize(expandStatement(text, m));
}
BENCHMARK(BM_ExpandTraceabilityQuery);

void BM_ParseFilter(benchmark::State &state)
{
    const QString expression = QStringLiteral("N_ASSURE like '123456789012%'");
    for (auto _ : state)
        benchmark::DoNotOptimize(FilterExpression(expression));
}
BENCHMARK(BM_ParseFilter);

// Filtering the fetched month rows on and off, as the comparison pages do with their selectors.
void BM_FilterMonthRows(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    Server::get().configure(connection);
    Query query(connection);
    query.loadTemplate(QStringLiteral("req120_3"));
    query.setMacro(QStringLiteral("Where"), QString());
    query.open();
    query.setFilter(QStringLiteral("MOIS=3"));
    for (auto _ : state) {
        query.setFiltered(true);
        benchmark::DoNotOptimize(query.fieldFloat(QStringLiteral("MT_GLOBAL")));
        query.setFiltered(false);
    }
    state.counters["rows"] = query.rowCount();
}
BENCHMARK(BM_FilterMonthRows);

// Reading every column of the 60 fetched rows by name, as the monthly handlers do.
void BM_ReadMonthFields(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    Server::get().configure(connection);
    Query query(connection);
    query.loadTemplate(QStringLiteral("req120_3"));
    query.setMacro(QStringLiteral("Where"), QString());
    query.open();
    for (auto _ : state) {
        double sum = 0;
        for (query.first(); !query.eof(); query.next()) {
            sum += query.fieldText(QStringLiteral("M")).size();
            for (const char *column : monthColumns)
                if (column[0] != 'M' || column[1] != '\0')
                    sum += query.fieldFloat(QString::fromLatin1(column));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadMonthFields);

void BM_LoadTemplate(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(loadResourceText(QStringLiteral("req120_3")));
}
BENCHMARK(BM_LoadTemplate);

// One round trip through libpq alone: execute, then read every column of every row by name.
double rawRoundTrip(PGconn *conn, const QByteArray &sql)
{
    std::unique_ptr<PGresult, void (*)(PGresult *)> result(
        PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0), PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(result.get()));
        std::exit(1);
    }
    double sum = 0;
    const int rows = PQntuples(result.get());
    for (int r = 0; r < rows; ++r) {
        for (const char *column : monthColumns) {
            const int c = PQfnumber(result.get(), column);
            const char *value = PQgetvalue(result.get(), r, c);
            double number = 0;
            if (c == 0)
                number = double(QString::fromUtf8(value).size());
            else
                std::from_chars(value, value + std::strlen(value), number);
            sum += number;
        }
    }
    return sum;
}

// The same through the query layer, as a handler writes it.
double queryRoundTrip(Query &query)
{
    query.loadTemplate(QStringLiteral("req120_3"));
    query.setMacro(QStringLiteral("Where"), QString());
    query.open();
    double sum = 0;
    for (; !query.eof(); query.next()) {
        sum += query.fieldText(QStringLiteral("M")).size();
        for (const char *column : monthColumns)
            if (column[0] != 'M' || column[1] != '\0')
                sum += query.fieldFloat(QString::fromLatin1(column));
    }
    query.close();
    return sum;
}

QByteArray expandedMonthStatement()
{
    return expandStatement(loadResourceText(QStringLiteral("req120_3")), macros({{"Where", QString()}}))
        .text.toUtf8();
}

void BM_RoundTripLibpq(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    Server::get().configure(connection);
    PGconn *conn = connection.handle();
    const QByteArray sql = expandedMonthStatement();
    for (auto _ : state)
        benchmark::DoNotOptimize(rawRoundTrip(conn, sql));
}
BENCHMARK(BM_RoundTripLibpq)->Unit(benchmark::kMicrosecond);

void BM_RoundTripQuery(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    Server::get().configure(connection);
    Query query(connection);
    for (auto _ : state)
        benchmark::DoNotOptimize(queryRoundTrip(query));
}
BENCHMARK(BM_RoundTripQuery)->Unit(benchmark::kMicrosecond);

// Both, interleaved on one connection so that drifts of the server hit them alike; the counter
// overhead_pct is what the query layer adds to the libpq round trip.
void BM_QueryLayerOverhead(benchmark::State &state)
{
    Connection connection(QStringLiteral("FDConnection1"));
    Server::get().configure(connection);
    Query query(connection);
    const QByteArray sql = expandedMonthStatement();
    PGconn *conn = connection.handle();
    qint64 rawNs = 0, layerNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(rawRoundTrip(conn, sql));
        rawNs += timer.nsecsElapsed();
        timer.start();
        benchmark::DoNotOptimize(queryRoundTrip(query));
        layerNs += timer.nsecsElapsed();
    }
    query.loadTemplate(QStringLiteral("req120_3"));
    query.setMacro(QStringLiteral("Where"), QString());
    query.open();
    state.counters["rows"] = query.rowCount();
    state.counters["libpq_us"] = double(rawNs) / 1000.0 / double(state.iterations());
    state.counters["query_us"] = double(layerNs) / 1000.0 / double(state.iterations());
    state.counters["overhead_pct"] = rawNs > 0 ? 100.0 * double(layerNs - rawNs) / double(rawNs) : 0.0;
}
BENCHMARK(BM_QueryLayerOverhead)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    // The program runs its statements under a QGuiApplication (the hour-glass cursor is part of
    // the cost); no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
