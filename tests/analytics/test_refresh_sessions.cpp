// The refresh run over extra sessions fills exactly what the run over the working connection alone
// fills: every chart, tile, caption and selector, on the demo database and when a statement fails
// in the middle of the run; and the settings key that chooses the number of sessions.
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/settings.h"
#include "tests/support/refresh_screen.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;
using charts::ChartView;

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString applicationName;

// Everything a run can write into a page, one line per control, in a stable order.
QStringList screenOf(const QWidget &root)
{
    QStringList lines;
    const auto named = [](const QObject *object) { return object->objectName(); };
    for (const ChartView *chart : root.findChildren<ChartView *>()) {
        for (int series = 0; series < chart->seriesCount(); ++series) {
            QString line =
                named(chart) + QStringLiteral("[%1] ").arg(series) + chart->seriesTitle(series) + u':';
            for (int i = 0; i < chart->pointCount(series); ++i)
                line += u' ' + chart->point(series, i).label + u'=' +
                        QString::number(chart->point(series, i).value, 'g', 17) + u'@' +
                        chart->pointColor(series, i).name();
            line += QStringLiteral(" (from %1)").arg(chart->firstVisible());
            lines << line;
        }
    }
    for (const QLabel *label : root.findChildren<QLabel *>())
        lines << named(label) + QStringLiteral(" label: ") + label->text();
    for (const QComboBox *box : root.findChildren<QComboBox *>())
        lines << named(box) + QStringLiteral(" choice: ") + box->currentText();
    for (const QAbstractButton *button : root.findChildren<QAbstractButton *>())
        lines << named(button) + QStringLiteral(" button: ") + button->text() +
                     (button->isChecked() ? u'*' : u' ');
    return lines;
}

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
            all += screenOf(*page);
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

// [DASHBOARD] SESSIONS_ANALYSE as the user may leave it.
TEST(RefreshSessionSetting, MissingWrongAndOutOfRangeValues)
{
    writeSettingsForTestServer();
    const struct
    {
        const char *line; // nullptr: no such key
        int sessions;
    } cases[] = {{nullptr, 3},
                 {"SESSIONS_ANALYSE=1", 1},
                 {"SESSIONS_ANALYSE=3", 3},
                 {"SESSIONS_ANALYSE= 5 ", 5},
                 {"SESSIONS_ANALYSE=deux", 3},
                 {"SESSIONS_ANALYSE=", 3},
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
