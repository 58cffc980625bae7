// Every chart of the monthly page and of the three comparison pages against its own statement,
// run directly on the demo data. The tables below name, chart by chart, the template and the
// column it shows and the years (with the fund, the month or the year-to-date cut) it covers,
// written here without the pages' own tables: a page pointing a chart at another column, another
// template or another year, or dividing by another number of days, shows other figures.
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"

#include <QComboBox>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;
using charts::ChartView;

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// What a chart covers, besides its years.
enum class Cut
{
    None,
    Month,     // the month compared
    YearToDate // each year from 1 January to today's day and month
};

// Years back from the server's current year, both ends included.
struct Years
{
    int from;
    int to;
};

QString condition(Years years, char fundDigit, Cut cut, int month)
{
    QString where = QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) BETWEEN EXTRACT(YEAR FROM CURRENT_DATE)-%1 "
                                   "AND EXTRACT(YEAR FROM CURRENT_DATE)-%2")
                        .arg(years.from)
                        .arg(years.to);
    if (fundDigit)
        where +=
            QStringLiteral(" AND SUBSTRING(CODE_CENTRE_AS FROM 1 FOR 1)='%1'").arg(QLatin1Char(fundDigit));
    if (cut == Cut::Month)
        where += QStringLiteral(" AND EXTRACT(MONTH FROM DATE_FACT)=%1").arg(month);
    if (cut == Cut::YearToDate)
        where += QStringLiteral(" AND (EXTRACT(MONTH FROM DATE_FACT), EXTRACT(DAY FROM DATE_FACT)) <= "
                                "(EXTRACT(MONTH FROM CURRENT_DATE), EXTRACT(DAY FROM CURRENT_DATE))");
    return where;
}

// The comparison with the year before keeps the three last years itself; its condition is only
// the fund and the cut, its divisor the days counted.
QString comparisonCondition(char fundDigit, Cut cut)
{
    QStringList parts;
    if (fundDigit)
        parts << QStringLiteral("SUBSTRING(CODE_CENTRE_AS FROM 1 FOR 1)='%1'").arg(QLatin1Char(fundDigit));
    if (cut == Cut::YearToDate)
        parts << QStringLiteral("(EXTRACT(MONTH FROM DATE_FACT), EXTRACT(DAY FROM DATE_FACT)) <= "
                                "(EXTRACT(MONTH FROM CURRENT_DATE), EXTRACT(DAY FROM CURRENT_DATE))");
    return parts.join(QStringLiteral(" AND "));
}

QString item(const QString &label, double value)
{
    return label + QLatin1Char('=') + QString::number(value, 'f', 4);
}

// One series as sorted "label=value" items.
QStringList seriesOf(const ChartView *chart, int series)
{
    QStringList items;
    for (int i = 0; i < chart->pointCount(series); ++i)
        items << item(chart->point(series, i).label, chart->point(series, i).value);
    items.sort();
    return items;
}

char digitOf(Fund fund)
{
    return fund == Fund::Cnas ? '1' : fund == Fund::Casnos ? '2' : 0;
}

const char *nameOf(Fund fund)
{
    return fund == Fund::Cnas ? "CNAS" : fund == Fund::Casnos ? "CASNOS" : "all funds";
}

class ChartSources : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { writeSettingsForTestServer(); }
    void SetUp() override
    {
        useSchema(QString()); // the demo data: every year, month, quarter and fund has invoices
        for (Connection *c : {&connection, &checking}) {
            c->setServer(TestServer::get().host);
            c->setPort(TestServer::get().port);
        }
        serverToday = QDate::fromString(
            queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE::text")).value(0), Qt::ISODate);
        // The workstation's day is the server's: both name the same years and days.
        clock::setFixed(QDateTime(serverToday, QTime(10, 0)));
    }
    void TearDown() override { clock::reset(); }

    // The statement as the test writes it, run on a connection of its own.
    QStringList expected(const char *templateName, const char *column, const char *labelColumn,
                         const QString &where, const QString &days = QString())
    {
        Query query(checking);
        query.loadTemplate(QLatin1String(templateName));
        query.setMacro(QStringLiteral("Where"), where);
        if (!days.isEmpty())
            query.setMacro(QStringLiteral("D"), days);
        query.open();
        QStringList items;
        for (query.first(); !query.eof(); query.next())
            items << item(query.fieldText(QLatin1String(labelColumn)),
                          query.fieldFloat(QLatin1String(column)));
        query.close();
        items.sort();
        return items;
    }

    template <class Page> static ChartView *chart(const Page &page, const char *name)
    {
        auto *found = page.template findChild<ChartView *>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no chart ") + name);
        return found;
    }

    Connection connection{QStringLiteral("FDConnection1")};
    Connection checking{QStringLiteral("checking")};
    QDate serverToday;
};

TEST_F(ChartSources, MonthlyPage)
{
    struct Source
    {
        const char *chart;
        const char *templateName;
        const char *column;
        const char *label;
        Years years;
        Cut cut;
    };
    const Source sources[] = {
        {"Chart1", "req120_3", "MT_GLOBAL", "M", {2, 0}, Cut::None},
        {"Chart4", "req120_3", "NB_ASS", "M", {2, 0}, Cut::None},
        {"Chart5", "req120_3", "NB_FACT", "M", {2, 0}, Cut::None},
        {"Chart9", "req120_6", "QUANT", "M", {1, 0}, Cut::None},
        {"Chart7", "req120_3", "MT_GLOBAL", "ANNEE", {3, 0}, Cut::Month},
        {"Chart8", "req120_3", "NB_ASS", "ANNEE", {3, 0}, Cut::Month},
        {"Chart10", "req120_3", "NB_FACT", "ANNEE", {3, 0}, Cut::Month},
        {"Chart11", "req120_3", "MT_MAJ", "ANNEE", {3, 0}, Cut::Month},
        {"Chart12", "req120_6", "QUANT", "ANNEE", {3, 0}, Cut::Month},
    };
    // The month of the comparison: the current one, and one long past.
    for (const int month : {serverToday.month(), serverToday.month() % 12 + 1}) {
        MonthlyCharts page(&connection);
        {
            Query query(connection);
            page.fillOverviewFirstHalf(query);
            page.fillOverviewSecondHalf(query);
        }
        page.selectMonth(month);
        page.compareMonth();
        for (const Source &s : sources) {
            const QStringList wanted =
                expected(s.templateName, s.column, s.label, condition(s.years, 0, s.cut, month));
            ASSERT_FALSE(wanted.isEmpty()) << s.chart << ": the demo data has no invoices there";
            EXPECT_EQ(seriesOf(chart(page, s.chart), 0), wanted)
                << s.chart << " should show " << s.column << " of " << s.templateName << ", month " << month;
        }
    }
}

TEST_F(ChartSources, QuarterAndHalfYearPages)
{
    // The five charts of a sub-page: turnover, insured, invoices, boxes, surcharges.
    struct SubPage
    {
        Fund fund;
        Period period;
        const char *charts[5];
    };
    const SubPage subPages[] = {
        {Fund::All, Period::Quarter, {"Chart3", "Chart2", "Chart13", "Chart6", "Chart14"}},
        {Fund::Cnas, Period::Quarter, {"Chart25", "Chart26", "Chart27", "Chart28", "Chart29"}},
        {Fund::Casnos, Period::Quarter, {"Chart40", "Chart41", "Chart42", "Chart43", "Chart44"}},
        {Fund::All, Period::HalfYear, {"Chart20", "Chart21", "Chart22", "Chart23", "Chart24"}},
        {Fund::Cnas, Period::HalfYear, {"Chart30", "Chart31", "Chart32", "Chart33", "Chart34"}},
        {Fund::Casnos, Period::HalfYear, {"Chart45", "Chart46", "Chart47", "Chart48", "Chart49"}},
    };
    struct Source
    {
        const char *quarterTemplate;
        const char *halfYearTemplate;
        const char *column;
    };
    const Source sources[5] = {
        {"req120_2", "req120_9", "MT_GLOBAL"}, {"req120_2", "req120_9", "NB_ASS"},
        {"req120_2", "req120_9", "NB_FACT"},   {"req120_4", "req120_10", "QUANT"},
        {"req120_2", "req120_9", "MT_MAJ"},
    };
    for (const SubPage &sub : subPages) {
        FundPage page(sub.fund, &connection);
        QComboBox *selector = page.periodSelector(sub.period);
        selector->setCurrentIndex(selector->count() - 1); // "<Tous>": every period stays
        page.refreshPeriod(sub.period);
        connection.close();
        const bool quarter = sub.period == Period::Quarter;
        for (int c = 0; c < 5; ++c) {
            const Source &s = sources[c];
            // Series 0, 1, 2: the year before last, last year, this year.
            for (int series = 0; series < 3; ++series) {
                const int back = 2 - series;
                const QStringList wanted =
                    expected(quarter ? s.quarterTemplate : s.halfYearTemplate, s.column, quarter ? "Q" : "S",
                             condition({back, back}, digitOf(sub.fund), Cut::None, 0));
                // The current year may not have begun for a fund in the first days of January.
                if (back > 0) {
                    ASSERT_FALSE(wanted.isEmpty())
                        << sub.charts[c] << ": the demo data has no invoices there";
                }
                EXPECT_EQ(seriesOf(chart(page, sub.charts[c]), series), wanted)
                    << sub.charts[c] << " (" << nameOf(sub.fund) << ") series " << series << " should show "
                    << s.column << " of the year " << serverToday.year() - back;
            }
        }
    }
}

TEST_F(ChartSources, AnnualPages)
{
    // The seven charts of a sub-page: turnover, average per day, average invoice, insured,
    // invoices, boxes, surcharges.
    struct SubPage
    {
        Fund fund;
        const char *charts[7];
    };
    const SubPage subPages[] = {
        {Fund::All, {"Chart15", "Chart55", "Chart58", "Chart16", "Chart17", "Chart18", "Chart19"}},
        {Fund::Cnas, {"Chart35", "Chart56", "Chart59", "Chart36", "Chart37", "Chart38", "Chart39"}},
        {Fund::Casnos, {"Chart50", "Chart57", "Chart60", "Chart51", "Chart52", "Chart53", "Chart54"}},
    };
    struct Source
    {
        const char *templateName;
        const char *column;
        bool comparison; // the comparison with the year before: its own condition and divisor
    };
    const Source sources[7] = {
        {"req122", "CA_ANNEE", true},  {"req122", "CA_JOUR", true},    {"req126", "M_FACT", false},
        {"req120_7", "NB_ASS", false}, {"req120_7", "NB_FACT", false}, {"req120_8", "QUANT", false},
        {"req120_7", "MT_MAJ", false},
    };
    for (const SubPage &sub : subPages) {
        FundPage page(sub.fund, &connection);
        for (const Cut cut : {Cut::None, Cut::YearToDate}) {
            const bool wholeYear = cut == Cut::None;
            (wholeYear ? page.wholeYearOption() : page.yearToDateOption())->setChecked(true);
            page.refreshAnnual();
            // The divisor of the average per day: 365 for whole years, else today's day of the year.
            const QString days =
                wholeYear ? QStringLiteral("365") : QStringLiteral("EXTRACT(DOY FROM CURRENT_DATE)");
            for (int c = 0; c < 7; ++c) {
                const Source &s = sources[c];
                const QStringList wanted = s.comparison
                                               ? expected(s.templateName, s.column, "Y",
                                                          comparisonCondition(digitOf(sub.fund), cut), days)
                                               : expected(s.templateName, s.column, "Y",
                                                          condition({2, 0}, digitOf(sub.fund), cut, 0));
                ASSERT_GE(wanted.size(), 2) << sub.charts[c] << ": the demo data lacks a year";
                EXPECT_EQ(seriesOf(chart(page, sub.charts[c]), 0), wanted)
                    << sub.charts[c] << " (" << nameOf(sub.fund)
                    << (wholeYear ? ", whole years" : ", year to date") << ") should show " << s.column
                    << " of " << s.templateName;
            }
        }
    }
}

TEST_F(ChartSources, MonthlyBoxesKeepTheWindowTheUserLeftOverARefresh)
{
    MonthlyCharts page(&connection);
    ChartView *boxes = chart(page, "Chart9");
    Query query(connection);
    page.fillOverviewSecondHalf(query);
    ASSERT_GT(boxes->pointCount(0), 16) << "the demo data spans two pages of months";
    EXPECT_EQ(boxes->page(), boxes->pageCount()) << "the first fill shows the latest months";
    boxes->setPage(1);
    boxes->scrollBy(3);
    page.fillOverviewSecondHalf(query);
    EXPECT_EQ(boxes->firstVisible(), 3);
}

} // namespace
