#include "data/statement_pool.h"

#include "core/errors.h"

#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <future>
#include <libpq-fe.h>
#include <system_error>

namespace ordilux {

namespace {

using namespace std::chrono_literals;

// How often a waiting run lets the window paint.
constexpr auto tickInterval = 40ms;

} // namespace

pg_result *executeStatement(pg_conn *connection, const SentStatement &statement)
{
    std::vector<const char *> values;
    values.reserve(statement.values.size());
    for (const QByteArray &value : statement.values)
        values.push_back(value.constData());
    // Parameters travel as text values of unknown type: the server types them from their use,
    // as it would a quoted literal, and they never become part of the statement text.
    return PQexecParams(connection, statement.text.constData(), int(values.size()), nullptr, values.data(),
                        nullptr, nullptr, 0);
}

StatementPool::StatementPool(Connection &working, std::vector<SentStatement> plan, int sessions,
                             Progress progress, std::span<const SettingValue> statementSettings)
    : m_working(working), m_progress(std::move(progress))
{
    m_jobs.reserve(plan.size());
    for (SentStatement &statement : plan)
        m_jobs.push_back(Job{std::move(statement)});
    m_working.setStatementPool(this);
    if (sessions < 2 || m_jobs.empty())
        return;
    const int extra = std::min({sessions, maximumSessions, int(m_jobs.size())});
    SessionParameters parameters;
    try {
        parameters = working.sessionParameters();
    } catch (const std::exception &) {
        // Settings the working connection cannot open with either: it says so itself, at the
        // first statement, as without a pool.
        return;
    }
    std::vector<SettingValue> settings(std::begin(extraSessionSettings), std::end(extraSessionSettings));
    settings.insert(settings.end(), statementSettings.begin(), statementSettings.end());
    m_sessions.resize(size_t(extra));
    m_liveSessions = extra;
    m_openingSessions = extra;
    for (int i = 0; i < extra; ++i) {
        try {
            m_sessions[size_t(i)].thread =
                std::thread([this, i, parameters, settings] { runSession(i, parameters, settings); });
        } catch (const std::system_error &) {
            // No thread to be had: the sessions that started, or the working connection, do it all.
            const std::lock_guard lock(m_mutex);
            m_liveSessions -= extra - i;
            m_openingSessions -= extra - i;
            break;
        }
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_openingSessions == 0; });
}

StatementPool::~StatementPool()
{
    m_working.setStatementPool(nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        char message[256];
        for (Session &session : m_sessions)
            if (session.cancel)
                PQcancel(static_cast<PGcancel *>(session.cancel), message, int(sizeof message));
    }
    m_changed.notify_all();
    for (Session &session : m_sessions)
        if (session.thread.joinable())
            session.thread.join();
    for (Job &job : m_jobs)
        if (job.result)
            PQclear(job.result);
}

int StatementPool::sessionsOpened() const
{
    const std::lock_guard lock(m_mutex);
    int opened = 0;
    for (const Session &session : m_sessions)
        opened += session.opened ? 1 : 0;
    return opened;
}

int StatementPool::nextJobForSession()
{
    // In the run's order: the run uses the answers as they come and its progress moves steadily.
    // (Taking the heaviest first saved nothing measurable: the run's last statements are its
    // heaviest anyway.)
    for (int i = 0; i < int(m_jobs.size()); ++i)
        if (m_jobs[size_t(i)].state == JobState::Waiting)
            return i;
    return -1;
}

void StatementPool::runSession(int index, const SessionParameters &parameters,
                               std::vector<SettingValue> settings)
{
    QString error;
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> conn(openSession(parameters, error), PQfinish);
    if (!conn) {
        const std::lock_guard lock(m_mutex);
        --m_liveSessions;
        --m_openingSessions;
        m_changed.notify_all();
        return; // the run's own connection runs this session's share
    }
    for (const SettingValue &setting : settings) {
        if (!sendSessionSetting(conn.get(), setting).isEmpty()) {
            // A session that would not run as asked is not used: the others, or the working
            // connection, do its share.
            const std::lock_guard lock(m_mutex);
            --m_liveSessions;
            --m_openingSessions;
            m_changed.notify_all();
            return;
        }
    }
    std::unique_lock lock(m_mutex);
    Session &session = m_sessions[size_t(index)];
    session.opened = true;
    --m_openingSessions;
    m_changed.notify_all();
    session.cancel = PQgetCancel(conn.get());
    while (!m_stopping) {
        const int next = nextJobForSession();
        if (next < 0)
            break;
        Job &job = m_jobs[size_t(next)];
        job.state = JobState::Running;
        const SentStatement &statement = job.statement; // never moves: m_jobs keeps its size
        lock.unlock();
        PGresult *result = executeStatement(conn.get(), statement);
        lock.lock();
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (!m_stopping && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
            job.state = JobState::Answered;
            job.result = result;
        } else {
            if (result)
                PQclear(result);
            job.state = JobState::Failed;
        }
        m_changed.notify_all();
        if (PQstatus(conn.get()) != CONNECTION_OK)
            break;
    }
    PQfreeCancel(static_cast<PGcancel *>(session.cancel));
    session.cancel = nullptr;
    --m_liveSessions;
    lock.unlock();
    m_changed.notify_all();
}

pg_result *StatementPool::resultFor(pg_conn *connection, const SentStatement &statement)
{
    // The window handles events while the run waits; nothing it does then may use the working
    // connection, which may be busy on the helper thread.
    if (m_answering)
        throw AppError(QStringLiteral("Une analyse est en cours : réessayez dans un instant."));
    m_answering = true;
    const auto leaving = qScopeGuard([this] { m_answering = false; });
    std::unique_lock lock(m_mutex);
    Job *job = nullptr;
    for (Job &candidate : m_jobs)
        if (candidate.state != JobState::Claimed && candidate.statement == statement) {
            job = &candidate;
            break;
        }
    if (job) {
        // A session will take it: the working connection, with the server's own settings, would
        // only compete with the sessions for the server's processors.
        while (job->state == JobState::Waiting && m_liveSessions > 0) {
            m_changed.wait_for(lock, tickInterval);
            if (job->state == JobState::Waiting) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
    }
    if (job) {
        while (job->state == JobState::Running) {
            m_changed.wait_for(lock, tickInterval);
            if (job->state == JobState::Running) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
        const bool answered = job->state == JobState::Answered;
        pg_result *result = job->result;
        job->result = nullptr;
        job->state = JobState::Claimed;
        if (answered) {
            ++m_done;
            ++m_answeredAhead;
            lock.unlock();
            tick();
            return result;
        }
    }
    lock.unlock();
    pg_result *result = runHere(connection, statement);
    ++m_done;
    tick();
    return result;
}

// The working connection runs the statement on a helper thread, so that the run's own thread
// keeps letting the window paint; the connection is not used by anything else meanwhile.
pg_result *StatementPool::runHere(pg_conn *connection, const SentStatement &statement)
{
    if (!m_progress)
        return executeStatement(connection, statement); // nobody to tell meanwhile
    std::future<pg_result *> answer = std::async(
        std::launch::async, [connection, &statement] { return executeStatement(connection, statement); });
    while (answer.wait_for(tickInterval) != std::future_status::ready)
        tick();
    return answer.get();
}

void StatementPool::tick()
{
    if (m_progress)
        m_progress(std::min(m_done, planned()), planned());
}

} // namespace ordilux
