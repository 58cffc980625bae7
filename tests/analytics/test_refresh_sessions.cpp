// The refresh run over extra sessions fills exactly what the run over the working connection alone
// fills: every chart, tile, caption and selector, on the demo database and when a statement fails
// in the middle of the run; and the settings key that chooses the number of sessions.
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/settings.h"
#include "tests/support/refresh_screen.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString applicationName;

// Everything the whole run fills, and how many of its runs completed.
struct Screen : RefreshScreen
{
    void run(int sessions)
    {
        runRefresh(
            targets(), connection, [this](const QString &) { ++completedRuns; },
            RefreshOptions{sessions, {}});
    }
    QStringList lines() const
    {
        QStringList all;
        for (const QWidget *page :
             std::initializer_list<const QWidget *>{&tiles, &monthly, &allFunds, &cnas, &casnos})
            all += screenLines(*page);
        return all;
    }
    int completedRuns = 0;
};

// The first line where two screens differ, to say what differs rather than that something does.
void expectSameScreen(const QStringList &alone, const QStringList &pooled)
{
    ASSERT_EQ(alone.size(), pooled.size());
    for (qsizetype i = 0; i < alone.size(); ++i)
        ASSERT_EQ(alone.at(i), pooled.at(i));
}

class RefreshOverSessions : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        applicationName = nameThisProgramsSessions(QStringLiteral("ordilux-sessions-test"));
        writeSettingsForTestServer();
        loadRefreshFixtures(QStringLiteral("sessions"));
    }
    void SetUp() override
    {
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run under LANG=fr_FR.UTF-8";
    }
    void TearDown() override
    {
        clock::reset();
        useSchema(QString());
    }
};

// The demo database, today: every figure of the run, the year-to-date option on one page.
TEST_P(RefreshOverSessions, FillsEveryControlAsTheWorkingConnectionAloneDoes)
{
    useSchema(QString());
    Screen alone, pooled;
    for (Screen *screen : {&alone, &pooled}) {
        screen->cnas.yearToDateOption()->setChecked(true);
        screen->allFunds.periodSelector(Period::Quarter)->setCurrentIndex(4);
    }
    alone.run(1);
    pooled.run(GetParam());
    EXPECT_EQ(alone.completedRuns, 1);
    EXPECT_EQ(pooled.completedRuns, 1);
    expectSameScreen(alone.lines(), pooled.lines());
    EXPECT_FALSE(pooled.connection.isOpen());
    EXPECT_EQ(sessionsNamed(applicationName, 0), 0);
}

// The boxes' table unreadable in the middle of the run (month comparison): what came before shows
// the new figures, what comes after keeps the old ones, with the same error, and no session stays.
TEST_P(RefreshOverSessions, AFailureInTheMiddleLeavesTheSameScreenAndTheSameError)
{
    clock::setFixed(QDateTime(QDate(QDate::currentDate().year(), 12, 1), QTime(9, 0)));
    Screen alone, pooled;
    useSchema(QStringLiteral("sessions_periods"));
    alone.run(1);
    pooled.run(GetParam());
    useSchema(QStringLiteral("sessions_run_fails"));
    QString errors[2];
    int index = 0;
    for (auto [screen, sessions] : {std::pair{&alone, 1}, std::pair{&pooled, GetParam()}}) {
        try {
            screen->run(sessions);
            ADD_FAILURE() << "the run did not fail with " << sessions << " session(s)";
        } catch (const DatabaseError &error) {
            errors[index] = error.message();
        }
        ++index;
    }
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(pooled.completedRuns, 1);
    expectSameScreen(alone.lines(), pooled.lines());
    EXPECT_EQ(alone.connection.isOpen(), pooled.connection.isOpen());
    EXPECT_EQ(sessionsNamed(applicationName, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, RefreshOverSessions, ::testing::Values(2, 3, 8));

// A role that may hold two connections, three extra sessions asked: the working connection opens
// first and keeps its slot, one session takes the other, the two left without one leave their
// share to the others. Several runs: the order of the openings was a race. Each run has a role of
// its own, so that the server processes of the run before, still ending, take none of its slots.
TEST(RefreshWithFewSlots, TheWorkingConnectionKeepsItsSlotAndTheRunCompletes)
{
    constexpr int runs = 10;
    const QString name = nameThisProgramsSessions(QStringLiteral("ordilux-sessions-test"));
    writeSettingsForTestServer();
    useSchema(QString());
    const QString password = TestServer::get().pharmPassword;
    execAsSuperuser(
        QStringLiteral("DO $$BEGIN FOR run IN 1..%1 LOOP "
                       "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ordilux_two_slots_' || run) "
                       "THEN EXECUTE format('CREATE ROLE %I', 'ordilux_two_slots_' || run); END IF; "
                       "EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L CONNECTION LIMIT 2', "
                       "'ordilux_two_slots_' || run, '%2'); "
                       "EXECUTE format('ALTER ROLE %I SET default_transaction_read_only = on', "
                       "'ordilux_two_slots_' || run); "
                       "EXECUTE format('GRANT pharm TO %I', 'ordilux_two_slots_' || run); "
                       "END LOOP; END$$;")
            .arg(runs)
            .arg(password));
    QFile passFile(settingsFolder() + QStringLiteral("/pgpass.conf"));
    ASSERT_TRUE(passFile.open(QIODevice::Append));
    passFile.write(QStringLiteral("*:*:VAELO_OFFICINE:*:%1\n").arg(password).toUtf8());
    passFile.close();

    Screen alone, few;
    alone.run(1);
    for (int run = 1; run <= runs; ++run) {
        few.connection.setUser(QStringLiteral("ordilux_two_slots_%1").arg(run));
        try {
            few.run(3);
        } catch (const std::exception &error) {
            ADD_FAILURE() << "run " << run << ": " << error.what();
        }
    }
    EXPECT_EQ(few.completedRuns, runs);
    expectSameScreen(alone.lines(), few.lines());
    EXPECT_EQ(sessionsNamed(name, 0), 0) << "every session of the runs closed";
}

// [DASHBOARD] SESSIONS_ANALYSE as the user may leave it.
TEST(RefreshSessionSetting, MissingWrongAndOutOfRangeValues)
{
    writeSettingsForTestServer();
    const struct
    {
        const char *line; // nullptr: no such key
        int sessions;
    } cases[] = {{nullptr, 1},
                 {"SESSIONS_ANALYSE=1", 1},
                 {"SESSIONS_ANALYSE=3", 3},
                 {"SESSIONS_ANALYSE= 5 ", 5},
                 {"SESSIONS_ANALYSE=deux", 1},
                 {"SESSIONS_ANALYSE=", 1},
                 {"SESSIONS_ANALYSE=0", 1},
                 {"SESSIONS_ANALYSE=-4", 1},
                 {"SESSIONS_ANALYSE=100", 8}};
    for (const auto &c : cases) {
        QByteArray file = "[DASHBOARD]\r\nFIRST=0\r\n";
        if (c.line)
            file += QByteArray(c.line) + "\r\n";
        writeConfigFile(file);
        EXPECT_EQ(refreshSessionCount(), c.sessions) << (c.line ? c.line : "(absent)");
    }
}

} // namespace
