#pragma once
// A run's statements sent ahead over more sessions, while the run itself reads the results on its
// own thread, in its own order, through the queries of its working connection.
//
// The run knows every statement it will send before it starts (its plan). Extra read-only
// sessions, opened with the working connection's parameters, take the plan's statements in its
// order, one at a time each. When a query of the working connection opens a statement of the
// plan:
//  - answered by a session: the query receives that result;
//  - waiting for a session or running in one: the query waits for it;
//  - failed in a session, left because no session could open, or not in the plan at all: the
//    working connection runs it, exactly as without a pool (so an error is its own).
// Every wait calls the progress function about every 40 ms, and once after each statement, so
// that a window can paint meanwhile. Destroying the pool cancels what still runs (PQcancel),
// discards what nobody took, and closes its sessions before it returns.
#include "data/connection.h"
#include "data/query.h"
#include "data/session_setting.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

struct pg_conn;
struct pg_result;

namespace ordilux {

// What the extra sessions change for themselves, none of it about results: they never write, and
// each statement runs on its session's one server process. The sessions already keep the
// server's processors busy side by side; helper processes for a statement would only compete
// with them (bench/README.md gives the figures).
inline constexpr SettingValue extraSessionSettings[] = {{"default_transaction_read_only", "on"},
                                                        {"max_parallel_workers_per_gather", "0"}};

// PQexecParams with the statement's values as text parameters of unknown type.
pg_result *executeStatement(pg_conn *connection, const SentStatement &statement);

class StatementPool
{
public:
    // How many statements are done out of how many the plan holds.
    using Progress = std::function<void(int done, int planned)>;

    // The most extra sessions a run may open.
    static constexpr int maximumSessions = 8;

    // `sessions`: 1 (or less), the working connection alone runs the plan, one statement after
    // the other; 2 or more, that many extra sessions (at most maximumSessions, and never more than
    // the plan has statements) run it side by side while the working connection waits for their
    // answers or runs statements of its own. Attaches itself to the working connection; the
    // sessions open in the background. Open the working connection first: on a server with few
    // free slots, the sessions then take only what it leaves. `statementSettings` are set on each
    // session after its own (the speed settings the plan's statements are written for).
    StatementPool(Connection &working, std::vector<SentStatement> plan, int sessions, Progress progress = {},
                  std::span<const SettingValue> statementSettings = {});
    ~StatementPool();
    StatementPool(const StatementPool &) = delete;
    StatementPool &operator=(const StatementPool &) = delete;

    // The result of `statement` for a query of the working connection `connection` (owned by the
    // caller; nullptr when libpq could not even send it, the error in PQerrorMessage(connection)).
    pg_result *resultFor(pg_conn *connection, const SentStatement &statement);

    int planned() const { return int(m_jobs.size()); }
    // Statements a session answered and the run used; for measurements and tests.
    int answeredAhead() const { return m_answeredAhead; }
    // Extra sessions that opened (after the run: how many did).
    int sessionsOpened() const;

private:
    enum class JobState
    {
        Waiting,  // nobody has taken it yet
        Running,  // a session is running it
        Answered, // a session has its result
        Failed,   // a session could not run it: the working connection will
        Claimed   // the run took it (used, or run on the working connection)
    };
    struct Job
    {
        SentStatement statement;
        JobState state = JobState::Waiting;
        pg_result *result = nullptr;
    };
    struct Session
    {
        std::thread thread;
        void *cancel = nullptr; // PGcancel of the session while it runs statements
        bool opened = false;
    };

    void runSession(int index, const SessionParameters &parameters, std::vector<SettingValue> settings);
    int nextJobForSession(); // under m_mutex; -1 when none is left
    pg_result *runHere(pg_conn *connection, const SentStatement &statement);
    void tick();

    Connection &m_working;
    std::vector<Job> m_jobs;
    Progress m_progress;
    int m_done = 0;
    bool m_answering = false; // resultFor is on its way
    int m_answeredAhead = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    int m_liveSessions = 0; // opening or running statements
    // Sessions still trying to open. The run starts once every one has its slot or has given up,
    // so that none takes a slot later, while the working connection is closed between two of its
    // operations and about to open again.
    int m_openingSessions = 0;
    std::vector<Session> m_sessions;
};

} // namespace ordilux
