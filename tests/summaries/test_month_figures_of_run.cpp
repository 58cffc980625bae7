// The month's report reads the funds' figures and the thirteen months' turnover from the last
// refresh run when the run holds the month whole: for every such month of the demo and of the
// periods fixture, each figure equals what the statements the report sends otherwise return; and
// the months the run cannot answer for (the month going on, a month whose year before the run
// does not read, a month that ended after the run began) go to the statements.
#include "analytics/refresh_figures.h"
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "summaries/month_figures.h"
#include "tests/support/refresh_screen.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>
#include <memory>

namespace ordilux {
namespace {

// The server's date is used so that the run's day and the month bounds agree with what the
// statements see as today.
QDate serverToday()
{
    return QDate::fromString(test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE::text")).value(0),
                             Qt::ISODate);
}

void expectSameFigures(const PeriodFigures &run, const PeriodFigures &statements, const char *period)
{
    SCOPED_TRACE(period);
    EXPECT_DOUBLE_EQ(run.turnover, statements.turnover);
    EXPECT_EQ(run.invoices, statements.invoices);
    EXPECT_EQ(run.insured, statements.insured);
    EXPECT_EQ(run.boxes, statements.boxes);
    EXPECT_DOUBLE_EQ(run.surcharges, statements.surcharges);
    EXPECT_DOUBLE_EQ(run.averageInvoice, statements.averageInvoice);
}

class MonthFiguresOfRun : public ::testing::TestWithParam<const char *>, protected test::RefreshScreen
{
protected:
    // The fixtures are loaded once for the suite; each parameter only switches the schema in
    // SetUp.
    static void SetUpTestSuite()
    {
        test::writeSettingsForTestServer();
        test::loadRefreshFixtures(QStringLiteral("summaries"));
    }
    void SetUp() override
    {
        test::useSchema(QLatin1String(GetParam()));
        today = serverToday();
        // The clock is fixed at noon of the server's today, so the run's day equals today, as the
        // first test checks.
        clock::setFixed(QDateTime(today, QTime(12, 0)));
        RefreshOptions options;
        // The run hands its figures over through this callback; if it never does, run stays null
        // and the assertion stops the test.
        options.figuresKept = [this](std::shared_ptr<const RefreshFigures> kept) { run = std::move(kept); };
        runRefresh(targets(), connection, [](const QString &) {}, options);
        ASSERT_TRUE(run) << "a whole run that succeeded hands its figures over";
    }
    void TearDown() override
    {
        clock::reset();
        test::useSchema(QString());
    }

    QDate today;
    std::shared_ptr<const RefreshFigures> run;
};

TEST_P(MonthFiguresOfRun, EveryMonthTheRunHoldsGivesTheFiguresOfTheStatements)
{
    EXPECT_EQ(run->day, today);
    // From January two years back (its year before is the run's oldest) to last month.
    const QDate current(today.year(), today.month(), 1);
    int months = 0;
    // From January two years back up to the month before the current one gives 24 plus the number
    // of months already begun this year, hence at least 24.
    for (QDate month(today.year() - 2, 1, 1); month < current; month = month.addMonths(1), ++months) {
        SCOPED_TRACE(month.toString(Qt::ISODate).toStdString());
        const ReportPeriods periods = reportPeriods(month, today);
        const std::optional<RunMonthFigures> ofRun = monthFiguresOfRun(*run, month, periods);
        ASSERT_TRUE(ofRun.has_value());
        // Without a run the report gathers every figure by its own statements, which is the
        // reference for the run's figures.
        const MonthFigures sent = gatherMonthFigures(connection, month, today);
        for (std::size_t i = 0; i < sent.funds.size(); ++i) {
            SCOPED_TRACE(int(i));
            EXPECT_EQ(ofRun->funds[i].fund, sent.funds[i].fund);
            expectSameFigures(ofRun->funds[i].month, sent.funds[i].month, "month");
            expectSameFigures(ofRun->funds[i].monthBefore, sent.funds[i].monthBefore, "month before");
            expectSameFigures(ofRun->funds[i].yearToDate, sent.funds[i].yearToDate, "year to date");
            expectSameFigures(ofRun->funds[i].yearToDateBefore, sent.funds[i].yearToDateBefore,
                              "year to date before");
        }
        ASSERT_EQ(ofRun->months.size(), sent.months.size());
        for (std::size_t m = 0; m < sent.months.size(); ++m) {
            EXPECT_EQ(ofRun->months[m].month, sent.months[m].month);
            EXPECT_DOUBLE_EQ(ofRun->months[m].turnover, sent.months[m].turnover)
                << sent.months[m].month.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_GE(months, 24);
}

TEST_P(MonthFiguresOfRun, TheReportTakesTheRunsFiguresAndTheStatementsForTheRest)
{
    const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    // The same month is gathered once with the run's figures available and once from the
    // statements alone; every figure compared must match.
    const MonthFigures withRun = gatherMonthFigures(connection, lastMonth, today, run.get());
    const MonthFigures without = gatherMonthFigures(connection, lastMonth, today);
    // Both gatherings leave the working connection closed.
    EXPECT_FALSE(connection.isOpen());
    for (std::size_t i = 0; i < without.funds.size(); ++i) {
        SCOPED_TRACE(int(i));
        expectSameFigures(withRun.funds[i].month, without.funds[i].month, "month");
        expectSameFigures(withRun.funds[i].yearToDateBefore, without.funds[i].yearToDateBefore,
                          "year to date before");
    }
    ASSERT_EQ(withRun.days.size(), without.days.size());
    for (std::size_t d = 0; d < without.days.size(); ++d)
        EXPECT_DOUBLE_EQ(withRun.days[d].turnover, without.days[d].turnover);
    EXPECT_EQ(withRun.sales.summary, without.sales.summary);
    EXPECT_EQ(withRun.chronic.adherenceText, without.chronic.adherenceText);
    EXPECT_EQ(withRun.chronic.renewals, without.chronic.renewals);
}

TEST_P(MonthFiguresOfRun, MonthsTheRunCannotAnswerForGoToTheStatements)
{
    const QDate current(today.year(), today.month(), 1);
    // A copy of the run dated on the last day of last month: that month was still going on when
    // such a run was made, so it cannot answer for it.
    RefreshFigures madeOnTheMonthsLastDay = *run;
    madeOnTheMonthsLastDay.day = current.addDays(-1);
    struct Case
    {
        const char *what;
        const RefreshFigures &run;
        QDate month;
    };
    const Case cases[] = {
        {"the month going on", *run, current},
        {"a month whose year before the run does not read", *run, QDate(today.year() - 3, 12, 1)},
        {"the month the run was made in, ended since", madeOnTheMonthsLastDay, current.addMonths(-1)},
        {"a month after the run's year", *run, QDate(today.year() + 1, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(monthFiguresOfRun(c.run, c.month, reportPeriods(c.month, today)).has_value());
    }
    // The same run one day later holds that month.
    RefreshFigures madeTheNextDay = *run;
    // Dated on the first of the current month, the run was made after last month ended, so it
    // holds that month whole.
    madeTheNextDay.day = current;
    EXPECT_TRUE(monthFiguresOfRun(madeTheNextDay, current.addMonths(-1),
                                  reportPeriods(current.addMonths(-1), today))
                    .has_value());
}

INSTANTIATE_TEST_SUITE_P(DemoAndPeriodsFixture, MonthFiguresOfRun, ::testing::Values("", "summaries_periods"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The parameter with no characters is named Demo and the other
                             // PeriodsFixture, so each instance of the suite gets a readable name.
                             return std::string(*info.param ? "PeriodsFixture" : "Demo");
                         });

} // namespace
} // namespace ordilux
