#pragma once
// What the benchmarks share: the server of scripts/pg.sh (DIR/env) read from their environment,
// psql to compare with, and the median of their measures.
#include "data/connection.h"
#include "data/query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace ordilux::bench {

// The variable's value; ends the benchmark with a hint when it is missing.
inline QString requiredEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "%s n'est pas défini : sourcez DIR/env (scripts/pg.sh, scripts/load-demo.sh)\n",
                     name);
        std::exit(2);
    }
    return value;
}

// A password file for pharm (any server, the demo database), readable by its owner alone; false
// when it cannot be written.
inline bool writePassFile(const QString &path, const QString &password)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("*:*:VAELO_OFFICINE:pharm:%1\n").arg(password).toUtf8());
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A file of one statement for psql at `path`: `text` with its parameters $1, $2... written in as
// quoted literals of `values`. Ends the benchmark when the file cannot be written.
inline QString writePsqlFile(const QString &path, QString text, const QStringList &values)
{
    for (qsizetype i = values.size(); i > 0; --i) {
        QString value = values.at(i - 1);
        value.replace(QLatin1Char('\''), QLatin1String("''"));
        text.replace(QStringLiteral("$%1").arg(i), QLatin1Char('\'') + value + QLatin1Char('\''));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(3);
    file.write((text.trimmed() + QStringLiteral(";\n")).toUtf8());
    return path;
}

// writePsqlFile() for a statement as the program sends it, its bound values written in, after
// `before` (session settings, for instance).
inline QString writePsqlFile(const QString &path, const SentStatement &sent, const QString &before = {})
{
    QStringList values;
    for (const QByteArray &value : sent.values)
        values << QString::fromUtf8(value);
    return writePsqlFile(path, before + QString::fromUtf8(sent.text), values);
}

// The psql program itself, newest version first: /usr/bin/psql is Debian's Perl wrapper, whose
// start would count against psql.
inline QString psqlProgram()
{
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
    for (const QString &version : versions) {
        const QString candidate = QStringLiteral("/usr/lib/postgresql/%1/bin/psql").arg(version);
        if (QFile::exists(candidate))
            return candidate;
    }
    return QStringLiteral("psql");
}

// One psql process as pharm on host:port with that password file: one connection, the statements
// of the file, results written to /dev/null. Returns the error text, empty on success.
inline QString runPsql(const QString &host, const QString &port, const QString &passFile, const QString &file)
{
    static const QString program = psqlProgram();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), passFile);
    environment.remove(QStringLiteral("PGOPTIONS"));
    QProcess psql;
    psql.setProcessEnvironment(environment);
    psql.start(program, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host, QStringLiteral("-p"),
                         port, QStringLiteral("-U"), QStringLiteral("pharm"), QStringLiteral("-d"),
                         QStringLiteral("VAELO_OFFICINE"), QStringLiteral("-f"), file, QStringLiteral("-o"),
                         QStringLiteral("/dev/null")});
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        return QStringLiteral("psql a échoué : ") + QString::fromLocal8Bit(psql.readAllStandardError());
    return QString();
}

// What the page benches share, made in main() before the QApplication: the offscreen platform
// unless another is asked for, a settings folder of their own (the pages remember their choices
// there), the server of DIR/env with a password file for pharm, and a folder for psql's files.
class PageBenchServer
{
public:
    PageBenchServer()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", m_settings.path().toLocal8Bit());
        QDir(m_settings.path()).mkpath(QStringLiteral("Ordilux"));
        host = requiredEnv("ORDILUX_TEST_PGHOST");
        port = requiredEnv("ORDILUX_TEST_PGPORT");
        passFile = m_files.filePath(QStringLiteral("pgpass.conf"));
        m_ready = writePassFile(passFile, requiredEnv("ORDILUX_TEST_PHARM_PASSWORD"));
    }

    bool ready() const { return m_ready; }

    // A connection of the program's pointed at this server.
    Connection *connect(Connection &connection) const
    {
        connection.setServer(host);
        connection.setPort(port);
        connection.setPassFile(passFile);
        return &connection;
    }

    // The statement as the program sends it, for psql, in a file `name` of the bench's folder.
    QString psqlFile(const QString &name, const SentStatement &sent, const QString &before = {}) const
    {
        return writePsqlFile(m_files.filePath(name), sent, before);
    }

    // A plain statement of a page's rule kept beside the benches (bench/plain_*.sql), for psql in
    // a file of the bench's folder, its parameters $1, $2... written in as literals of `values`.
    QString plainStatementFile(const QString &name, const QStringList &values) const
    {
        QFile file(QStringLiteral(ORDILUX_SOURCE_DIR "/bench/") + name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s introuvable\n", qPrintable(file.fileName()));
            std::exit(3);
        }
        QString text = QString::fromUtf8(file.readAll()).trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        return writePsqlFile(m_files.filePath(name), text, values);
    }

    QString runPsql(const QString &file) const { return bench::runPsql(host, port, passFile, file); }

    QString host;
    QString port;
    QString passFile;

private:
    QTemporaryDir m_settings;
    QTemporaryDir m_files;
    bool m_ready = false;
};

// The machine's load average over the last minute (/proc/loadavg); 0 where there is none.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A page's three sides measured in turn, each iteration starting one side further on so that
// every side meets the same load of the machine: the statement alone, the page painted after
// "Actualiser", and psql running the same statement from `psqlFile`. The medians and their
// ratios to psql become the state's counters; a psql failure skips the bench with its message.
template <class State>
void measurePageSides(State &state, const std::function<void()> &statementAlone,
                      const std::function<void()> &pagePainted, const PageBenchServer &server,
                      const QString &psqlFile)
{
    std::vector<double> statementMs, pageMs, psqlMs;
    QElapsedTimer timer;
    int turn = 0;
    for (auto _ : state) {
        for (int side = 0; side < 3; ++side) {
            const int which = (side + turn) % 3;
            timer.start();
            if (which == 0) {
                statementAlone();
                statementMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            } else if (which == 1) {
                pagePainted();
                pageMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            } else {
                const QString error = server.runPsql(psqlFile);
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
    state.counters["requete_ms"] = s;
    state.counters["page_ms"] = p;
    state.counters["psql_ms"] = q;
    state.counters["rapport_requete"] = q > 0 ? s / q : 0;
    state.counters["rapport_page"] = q > 0 ? p / q : 0;
}

// The turns of a bench: ORDILUX_BENCH_TURNS when set, else `fallback`.
inline int turns(int fallback)
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ORDILUX_BENCH_TURNS", &ok);
    return ok && asked > 0 ? asked : fallback;
}

// When a page is measured against a plain statement of its rule: on a server that has just
// answered the same (warm), or as the pharmacist meets the page, right after the login's refresh
// run (`beforeEachSide`: a whole run of the program, which ends with the working connection
// closed and leaves the server's buffers filled with other pages).
enum class Moment
{
    Warm,
    AsMet
};

// The page against psql running a plain statement of its rule, and the page's statement alone
// through the program's query, in turns (each turn starts one side further on, all of a turn's
// sides within the same minute or two), each side after `beforeEachSide` when one is given.
// Counters: the medians, the ratio page ÷ plain statement (of the medians and turn by turn), the
// lowest and highest of each side and the load average around the sides; each turn is also
// printed on the error output.
template <class State>
void measureAgainstPlain(State &state, const char *label, const std::function<void()> &beforeEachSide,
                         const std::function<void()> &statementAlone, const std::function<void()> &pagePainted,
                         const PageBenchServer &server, const QString &plainFile)
{
    std::vector<double> statementMs, pageMs, plainMs, loads;
    QElapsedTimer timer;
    int turn = 0;
    for (auto _ : state) {
        double turnMs[3] = {0, 0, 0};
        for (int side = 0; side < 3; ++side) {
            const int which = (side + turn) % 3;
            if (beforeEachSide)
                beforeEachSide();
            loads.push_back(loadAverage());
            timer.start();
            if (which == 0) {
                statementAlone();
            } else if (which == 1) {
                pagePainted();
            } else {
                const QString error = server.runPsql(plainFile);
                if (!error.isEmpty()) {
                    state.SkipWithError(error.toStdString().c_str());
                    return;
                }
            }
            turnMs[which] = double(timer.nsecsElapsed()) / 1e6;
        }
        statementMs.push_back(turnMs[0]);
        pageMs.push_back(turnMs[1]);
        plainMs.push_back(turnMs[2]);
        std::fprintf(stderr, "%s, tour %d : page %.0f ms, requête seule %.0f ms, énoncé simple (psql) %.0f ms, "
                             "page / énoncé simple %.2f, charge %.1f\n",
                     label, turn + 1, turnMs[1], turnMs[0], turnMs[2], turnMs[2] > 0 ? turnMs[1] / turnMs[2] : 0,
                     loads.back());
        ++turn;
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < pageMs.size(); ++i)
        ratios.push_back(plainMs[i] > 0 ? pageMs[i] / plainMs[i] : 0);
    const double p = median(pageMs), q = median(plainMs);
    state.counters["page_ms"] = p;
    state.counters["requete_ms"] = median(statementMs);
    state.counters["simple_psql_ms"] = q;
    state.counters["page_sur_simple"] = q > 0 ? p / q : 0;
    state.counters["page_sur_simple_par_tour"] = median(ratios);
    state.counters["page_min_ms"] = *std::min_element(pageMs.begin(), pageMs.end());
    state.counters["page_max_ms"] = *std::max_element(pageMs.begin(), pageMs.end());
    state.counters["simple_min_ms"] = *std::min_element(plainMs.begin(), plainMs.end());
    state.counters["simple_max_ms"] = *std::max_element(plainMs.begin(), plainMs.end());
    state.counters["charge_min"] = *std::min_element(loads.begin(), loads.end());
    state.counters["charge_max"] = *std::max_element(loads.begin(), loads.end());
}

} // namespace ordilux::bench
