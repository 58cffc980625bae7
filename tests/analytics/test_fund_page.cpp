// The three comparison pages against a real server: the period filters and their series, the
// fund pages leaving out centres outside the scheme, the annual sub-page with two, three and four
// years of history, the growth-rate marks, the point inspection and the distribution buttons.
#include "analytics/fund_page.h"
#include "core/clock.h"
#include "data/connection.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"

#include <QBarSet>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;
using charts::ChartView;

// Same printer as in the distribution test: failing QString values show as quoted text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Expected texts write French thousands groups with a blank; the locale uses a narrow no-break
// space.
QString fr(const char *text)
{
    // Takes a UTF-8 C string and, like the other fr, turns only blanks between two digits into
    // U+202F.
    QString s = QString::fromUtf8(text);
    for (qsizetype i = 1; i + 1 < s.size(); ++i)
        if (s.at(i) == QLatin1Char(' ') && s.at(i - 1).isDigit() && s.at(i + 1).isDigit())
            s[i] = QChar(0x202F);
    return s;
}

// Computed once, from the real date rather than the fixed clock. year(0) is this year and year(2)
// two years back, which matches the series titles and annual labels.
const int thisYear = QDate::currentDate().year();
QString year(int back)
{
    return QString::number(thisYear - back);
}

// One series as "label=value" items.
QStringList seriesOf(const ChartView *chart, int series)
{
    // QString::number uses a dot and no grouping, e.g. "1040.56", unlike the French mark texts.
    QStringList items;
    for (int i = 0; i < chart->pointCount(series); ++i)
        items << chart->point(series, i).label + QLatin1Char('=') +
                     QString::number(chart->point(series, i).value);
    return items;
}

class FundPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        writeSettingsForTestServer();
        loadFixture(QStringLiteral("analytics_periods"), QStringLiteral("analytics_periods.sql"));
        loadFixture(QStringLiteral("analytics_years"), QStringLiteral("analytics_years.sql"));
        loadFixture(QStringLiteral("analytics_two_years"), QStringLiteral("analytics_two_years.sql"));
    }
    void SetUp() override
    {
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run under LANG=fr_FR.UTF-8";
        connection.setServer(TestServer::get().host);
        connection.setPort(TestServer::get().port);
    }
    void TearDown() override { useSchema(QString()); }

    // Throwing instead of returning null makes a missing chart name fail with a message rather
    // than a crash.
    ChartView *chart(const FundPage &page, const char *name) const
    {
        auto *found = page.findChild<ChartView *>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no chart ") + name);
        return found;
    }

    Connection connection{QStringLiteral("FDConnection1")};
};

// selected is a combo box index: 0 to 3 pick one quarter (0 to 1 one half) and the last item picks
// all. expected[s] is series s, titled year(2 - s), so series 2 is this year.
struct PeriodCase
{
    Fund fund;
    Period period;
    int selected;
    const char *turnover;
    QStringList expected[3]; // of the turnover chart, series 0 to 2
};

TEST_F(FundPageTest, PeriodSeriesFollowTheSelectorTheFundAndThePeriodOrder)
{
    useSchema(QStringLiteral("analytics_periods"));
    // With quarter index 1, only points labelled 2 remain, e.g. "2=356". The All rows add up the
    // two funds: this year's "1=410" is CNAS 400 plus CASNOS 10.
    const PeriodCase cases[] = {
        {Fund::All,
         Period::Quarter,
         4,
         "Chart3",
         {{"1=110", "3=200", "4=1000"}, {"2=356", "4=70"}, {"1=410"}}},
        {Fund::All, Period::Quarter, 1, "Chart3", {{}, {"2=356"}, {}}},
        {Fund::All, Period::Quarter, 0, "Chart3", {{"1=110"}, {}, {"1=410"}}},
        {Fund::Cnas, Period::Quarter, 4, "Chart25", {{"1=110"}, {"2=356", "4=70"}, {"1=400"}}},
        {Fund::Casnos, Period::Quarter, 4, "Chart40", {{"3=200"}, {}, {"1=10"}}},
        {Fund::Casnos, Period::Quarter, 3, "Chart40", {{}, {}, {}}},
        {Fund::All, Period::HalfYear, 2, "Chart20", {{"1=110", "2=1200"}, {"1=356", "2=70"}, {"1=410"}}},
        {Fund::All, Period::HalfYear, 1, "Chart20", {{"2=1200"}, {"2=70"}, {}}},
        {Fund::Cnas, Period::HalfYear, 0, "Chart30", {{"1=110"}, {"1=356"}, {"1=400"}}},
        {Fund::Casnos, Period::HalfYear, 2, "Chart45", {{"2=200"}, {}, {"1=10"}}},
    };
    for (const PeriodCase &c : cases) {
        FundPage page(c.fund, &connection);
        page.periodSelector(c.period)->setCurrentIndex(c.selected);
        page.refreshPeriod(c.period);
        const ChartView *turnover = chart(page, c.turnover);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(seriesOf(turnover, s), c.expected[s])
                << c.turnover << " item " << c.selected << " series " << s;
            EXPECT_EQ(turnover->seriesTitle(s), year(2 - s));
        }
        // The period refresh leaves the connection open, so each case closes it and the next one
        // starts closed.
        EXPECT_TRUE(connection.isOpen()) << "the period operations leave the connection open";
        connection.close();
    }
}

TEST_F(FundPageTest, TheFourOtherPeriodChartsOfOneSubPage)
{
    useSchema(QStringLiteral("analytics_periods"));
    FundPage page(Fund::All, &connection);
    page.periodSelector(Period::Quarter)->setCurrentIndex(4);
    page.refreshPeriod(Period::Quarter);
    EXPECT_EQ(seriesOf(chart(page, "Chart2"), 1), QStringList({"2=2", "4=1"}));          // insured
    EXPECT_EQ(seriesOf(chart(page, "Chart13"), 1), QStringList({"2=2", "4=1"}));         // invoices
    // Zero-valued points such as "3=0" are kept as points, not dropped.
    EXPECT_EQ(seriesOf(chart(page, "Chart14"), 0), QStringList({"1=10", "3=0", "4=0"})); // surcharges
    EXPECT_EQ(seriesOf(chart(page, "Chart14"), 1), QStringList({"2=5", "4=0"}));
    EXPECT_EQ(seriesOf(chart(page, "Chart6"), 0), QStringList({"1=2", "3=3", "4=5"})); // boxes
    EXPECT_EQ(seriesOf(chart(page, "Chart6"), 1), QStringList({"2=5", "4=1"}));
    EXPECT_EQ(seriesOf(chart(page, "Chart6"), 2), QStringList({"1=7"}));
    EXPECT_EQ(chart(page, "Chart6")->seriesTitle(0), year(2));
    // Marks use French formatting with two decimals and thousands groups, while the point values
    // are plain numbers.
    EXPECT_EQ(chart(page, "Chart3")->markText(0, 2), fr("1 000,00"));
    EXPECT_EQ(chart(page, "Chart2")->markText(1, 0), QStringLiteral("2"));

    page.periodSelector(Period::HalfYear)->setCurrentIndex(2);
    page.refreshPeriod(Period::HalfYear);
    EXPECT_EQ(seriesOf(chart(page, "Chart23"), 0), QStringList({"1=2", "2=8"}));
    EXPECT_EQ(chart(page, "Chart24")->description().markPattern, QStringLiteral("#,##0.###"));
    EXPECT_EQ(chart(page, "Chart14")->description().markPattern, QStringLiteral("#,##0.00###"));
}

TEST_F(FundPageTest, PreselectionFollowsTheMonthWithoutRunningTheHandlers)
{
    useSchema(QStringLiteral("analytics_periods"));
    FundPage page(Fund::Cnas, &connection);
    const struct
    {
        int month;
        const char *quarter;
        const char *half;
    } cases[] = {{1, "Trim 1", "Semestre 1"}, {3, "Trim 1", "Semestre 1"}, {4, "Trim 2", "Semestre 1"},
                 {6, "Trim 2", "Semestre 1"}, {7, "Trim 3", "Semestre 2"}, {12, "Trim 4", "Semestre 2"}};
    for (const auto &c : cases) {
        // Months 1 to 3 map to Trim 1, 4 to 6 to Trim 2, and so on; months 1 to 6 map to Semestre
        // 1 and the rest to Semestre 2.
        page.preselectPeriods(c.month);
        EXPECT_EQ(page.periodSelector(Period::Quarter)->currentText(), QLatin1String(c.quarter)) << c.month;
        EXPECT_EQ(page.periodSelector(Period::HalfYear)->currentText(), QLatin1String(c.half)) << c.month;
    }
    // The empty chart and the closed connection show that preselection changed the selectors
    // without running a refresh.
    EXPECT_EQ(chart(page, "Chart25")->pointCount(2), 0);
    EXPECT_FALSE(connection.isOpen());
}

// Each mark carries the growth rate against the previous year: 1075 against 1075 gives 0,00 %, and
// 1040,56 against 1075 gives -3,20 %. The first shown year's +7,50 % compares it with an earlier
// year outside the series. Positive rates carry a leading blank and a plus sign.
TEST_F(FundPageTest, AnnualPageWithFourYearsShowsTheComparisonAndItsRates)
{
    useSchema(QStringLiteral("analytics_years"));
    FundPage cnas(Fund::Cnas, &connection);
    cnas.refreshAnnual();
    EXPECT_FALSE(connection.isOpen());
    const ChartView *turnover = chart(cnas, "Chart35");
    EXPECT_EQ(seriesOf(turnover, 0),
              QStringList({year(2) + "=1075", year(1) + "=1075", year(0) + "=1040.56"}));
    EXPECT_EQ(turnover->pointColor(0, 0), QColor(0x82, 0x9B, 0xFE));
    EXPECT_EQ(turnover->pointColor(0, 2), QColor(0x7C, 0xBC, 0x0D));
    EXPECT_EQ(turnover->markText(0, 0), fr("1 075,00\r\n (TAUX = +7,50%)"));
    EXPECT_EQ(turnover->markText(0, 1), fr("1 075,00\r\n(TAUX = 0,00%)"));
    EXPECT_EQ(turnover->markText(0, 2), fr("1 040,56\r\n(TAUX = -3,20%)"));
    EXPECT_EQ(chart(cnas, "Chart56")->markText(0, 0), QStringLiteral("2,95")); // 1075 / 365
    EXPECT_EQ(chart(cnas, "Chart59")->markText(0, 2), fr("1 040,56"));
    EXPECT_EQ(seriesOf(chart(cnas, "Chart38"), 0),
              QStringList({year(2) + "=2", year(1) + "=3", year(0) + "=4"}));
    EXPECT_EQ(seriesOf(chart(cnas, "Chart39"), 0),
              QStringList({year(2) + "=70", year(1) + "=0", year(0) + "=0"}));

    FundPage all(Fund::All, &connection);
    all.refreshAnnual();
    EXPECT_EQ(seriesOf(chart(all, "Chart15"), 0),
              QStringList({year(2) + "=1175", year(1) + "=1695", year(0) + "=1130.56"}));
    // 1695 against 1175 gives +44,26 %.
    EXPECT_EQ(chart(all, "Chart15")->markText(0, 1), fr("1 695,00\r\n (TAUX = +44,26%)"));
    EXPECT_EQ(seriesOf(chart(all, "Chart18"), 0),
              QStringList({year(2) + "=12", year(1) + "=123", year(0) + "=34"}));
}

// A previous year with a turnover of zero leaves rate(0) empty, and that mark then shows the value
// alone. The refresh still goes on to the later statements.
TEST_F(FundPageTest, AYearBeforeWithATurnoverOfZeroGivesNoRateInsteadOfFailing)
{
    useSchema(QStringLiteral("analytics_years"));
    FundPage casnos(Fund::Casnos, &connection);
    casnos.refreshAnnual();
    const ChartView *turnover = chart(casnos, "Chart50");
    EXPECT_EQ(seriesOf(turnover, 0), QStringList({year(2) + "=100", year(1) + "=120", year(0) + "=90"}));
    EXPECT_EQ(casnos.rate(0), std::nullopt);
    EXPECT_EQ(turnover->markText(0, 0), QStringLiteral("100,00"));
    // 120 against 100 gives +20,00 %, and 90 against 120 gives -25,00 %.
    EXPECT_EQ(turnover->markText(0, 1), QStringLiteral("120,00\r\n (TAUX = +20,00%)"));
    EXPECT_EQ(turnover->markText(0, 2), QStringLiteral("90,00\r\n(TAUX = -25,00%)"));
    // The later statements ran: average invoice filled.
    EXPECT_EQ(chart(casnos, "Chart60")->pointCount(0), 3);
}

// With two years of data, the turnover chart has two points in one colour, and the first has no
// rate: 365 against 730 gives -50,00 % on the second. CASNOS has a single year, so it shows one
// point in another colour.
TEST_F(FundPageTest, AnnualPageWithTwoYearsShowsOnlyTheYearsThatExist)
{
    useSchema(QStringLiteral("analytics_two_years"));
    FundPage all(Fund::All, &connection);
    all.refreshAnnual();
    const ChartView *turnover = chart(all, "Chart15");
    EXPECT_EQ(seriesOf(turnover, 0), QStringList({year(1) + "=730", year(0) + "=365"}));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(turnover->pointColor(0, i), QColor(0xFD, 0x85, 0x2F));
    EXPECT_EQ(turnover->markText(0, 0), QStringLiteral("730,00")); // no year before it: no rate
    EXPECT_EQ(turnover->markText(0, 1), QStringLiteral("365,00\r\n(TAUX = -50,00%)"));
    EXPECT_EQ(seriesOf(chart(all, "Chart55"), 0), QStringList({year(0) + "=1"}));
    EXPECT_EQ(seriesOf(chart(all, "Chart58"), 0), QStringList({year(1) + "=365", year(0) + "=365"}));
    EXPECT_EQ(seriesOf(chart(all, "Chart16"), 0), QStringList({year(1) + "=2", year(0) + "=1"}));

    FundPage casnos(Fund::Casnos, &connection);
    casnos.refreshAnnual();
    const ChartView *casnosTurnover = chart(casnos, "Chart50");
    EXPECT_EQ(seriesOf(casnosTurnover, 0), QStringList({year(0) + "=365"}));
    EXPECT_EQ(casnosTurnover->pointColor(0, 0), QColor(0x82, 0x9B, 0xFE));
    EXPECT_EQ(casnosTurnover->markText(0, 0), QStringLiteral("365,00"));
    EXPECT_EQ(chart(casnos, "Chart57")->pointCount(0), 0);
}

TEST_F(FundPageTest, ThreeYearsOfTotalsAndAShorterComparisonDrawTheTotals)
{
    useSchema(QStringLiteral("analytics_periods"));
    FundPage all(Fund::All, &connection);
    ChartView *turnover = chart(all, "Chart15");
    // The stale point must be replaced by the refresh, not kept: three items remain, not four.
    turnover->appendPoint(0, 1, QStringLiteral("earlier run"));
    all.refreshAnnual();
    EXPECT_EQ(seriesOf(turnover, 0), QStringList({year(2) + "=1310", year(1) + "=426", year(0) + "=410"}));
    EXPECT_EQ(turnover->pointColor(0, 1), QColor(0xFD, 0x85, 0x2F));
    EXPECT_EQ(turnover->markText(0, 0), fr("1 310,00"));
    // 426 against 1310 gives -67,48 %, and 410 against 426 gives -3,76 %.
    EXPECT_EQ(turnover->markText(0, 1), QStringLiteral("426,00\r\n(TAUX = -67,48%)"));
    EXPECT_EQ(turnover->markText(0, 2), QStringLiteral("410,00\r\n(TAUX = -3,76%)"));
    EXPECT_EQ(chart(all, "Chart55")->pointCount(0), 2);
}

TEST_F(FundPageTest, YearToDateOptionRunsTheCutStatements)
{
    useSchema(QStringLiteral("analytics_years"));
    FundPage cnas(Fund::Cnas, &connection);
    cnas.yearToDateOption()->setChecked(true);
    cnas.refreshAnnual();
    // The invoices of the earlier years are dated 1 June, this year's 1 January: before 1 June
    // only this year's count.
    const QDate today = QDate::currentDate();
    const bool pastJune = today >= QDate(today.year(), 6, 1);
    // The expected count depends on the real date, so it is read from QDate::currentDate and not
    // from the fixed clock.
    EXPECT_EQ(chart(cnas, "Chart35")->pointCount(0), pastJune ? 3 : 1);
    EXPECT_EQ(seriesOf(chart(cnas, "Chart36"), 0).size(), pastJune ? 3 : 1);
}

// This test only builds pages and needs no schema. Captions are collected from every descendant
// that has a "caption" property.
TEST_F(FundPageTest, CaptionsHeadingsAndOptionsAsDesigned)
{
    FundPage all(Fund::All, &connection);
    FundPage cnas(Fund::Cnas, &connection);
    FundPage casnos(Fund::Casnos, &connection);
    EXPECT_EQ(all.objectName(), QStringLiteral("NxPageSheet62"));
    EXPECT_EQ(cnas.subPages()->objectName(), QStringLiteral("NxPageControl64"));
    EXPECT_EQ(all.subPages()->currentIndex(), 0);
    EXPECT_EQ(casnos.subPages()->currentIndex(), 2);
    const auto captions = [](const QWidget &page) {
        QStringList texts;
        for (const QObject *bar : page.findChildren<QObject *>())
            if (bar->property("caption").isValid())
                texts << bar->property("caption").toString();
        return texts;
    };
    const QStringList allCaptions = captions(all);
    EXPECT_TRUE(allCaptions.contains(QStringLiteral("Quantités servies  (comparaison trimestrielle)")));
    EXPECT_TRUE(allCaptions.contains(QStringLiteral("Nombre de Factures (comparaison semstrielle)")));
    EXPECT_TRUE(
        allCaptions.contains(QStringLiteral("          Chiffres d'affaires semestrielle (comparaison)")));
    EXPECT_TRUE(allCaptions.contains(QStringLiteral("Moyenne-Facture (comparaison annuelle)")));
    EXPECT_TRUE(captions(cnas).contains(QStringLiteral("Quantités servies (comparaison semestrielle)")));
    EXPECT_TRUE(captions(casnos).contains(QStringLiteral("MOYENNE-FACTURE CASNOS  (comparaison annuelle)")));
    EXPECT_EQ(casnos.wholeYearOption()->objectName(), QStringLiteral("sRadioButton5"));
    EXPECT_TRUE(casnos.wholeYearOption()->isChecked());
    EXPECT_EQ(casnos.wholeYearOption()->text(), QStringLiteral("Toute l'année (365 jours)"));
    EXPECT_EQ(casnos.yearToDateOption()->text(), QStringLiteral("du 1er Janv"));
    QStringList items;
    for (int i = 0; i < all.periodSelector(Period::Quarter)->count(); ++i)
        items << all.periodSelector(Period::Quarter)->itemText(i);
    EXPECT_EQ(items, QStringList({"Trim 1", "Trim 2", "Trim 3", "Trim 4", "<Tous>"}));
    EXPECT_EQ(all.findChild<QToolButton *>(QStringLiteral("sSpeedButton2"))->toolTip(),
              QStringLiteral("Distribution Semestrielle du Chiffre d'Affaires"));
    // The CNAS page has no sSpeedButton1.
    EXPECT_EQ(cnas.findChild<QToolButton *>(QStringLiteral("sSpeedButton1")), nullptr);
    for (const char *name : {"Chart15", "sRadioButton2", "ComboBox5", "NxPanel37", "Panel3"})
        EXPECT_NE(all.findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    for (const char *name : {"Chart50", "Chart60", "NxPanel165", "Panel18", "ComboBox7"})
        EXPECT_NE(casnos.findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(chart(all, "Chart15")->seriesNamed(QStringLiteral("HorizBarSeries15")), nullptr);
    EXPECT_NE(chart(casnos, "Chart50")->seriesNamed(QStringLiteral("BarSeries19")), nullptr);
    EXPECT_NE(chart(cnas, "Chart25")->seriesNamed(QStringLiteral("Series2")), nullptr);
}

// The day count includes the given date: 13 December of a non-leap year is day 334 + 13 = 347, and
// 1 March of a leap year is 31 + 29 + 1 = 61. 1 January gives "1 jours", with the plural kept. The
// given date's month is written in lower case.
TEST_F(FundPageTest, YearToDateCaptionNamesTodayAndItsDayOfTheYear)
{
    EXPECT_EQ(yearToDateCaption(QDate(2026, 12, 13)),
              QStringLiteral("du \"01 Janvier\" au \"13 décembre\" de chaque année (347 jours)"));
    EXPECT_EQ(yearToDateCaption(QDate(2025, 1, 1)),
              QStringLiteral("du \"01 Janvier\" au \"01 janvier\" de chaque année (1 jours)"));
    EXPECT_EQ(yearToDateCaption(QDate(2024, 3, 1)),
              QStringLiteral("du \"01 Janvier\" au \"01 mars\" de chaque année (61 jours)"));
}

TEST_F(FundPageTest, AClickOnAThisYearQuarterBarShowsItsIndexAndValue)
{
    useSchema(QStringLiteral("analytics_periods"));
    FundPage page(Fund::All, &connection);
    page.periodSelector(Period::Quarter)->setCurrentIndex(4);
    page.refreshPeriod(Period::Quarter);
    ChartView *turnover = chart(page, "Chart3");
    // Adding a point at index 1 of series 2 gives the clicked index a known value, which is shown
    // with a French decimal comma.
    turnover->appendPoint(2, 1234.5, QStringLiteral("2"));
    RecordingPrompter prompter;
    Q_EMIT qobject_cast<QBarSet *>(turnover->seriesNamed(QStringLiteral("Series2")))->clicked(1);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages.at(0).text, QStringLiteral("ValueIndex is: 1"));
    EXPECT_EQ(prompter.messages.at(1).text, QStringLiteral("Point's Y value is: 1234,5"));
    EXPECT_EQ(prompter.messages.at(1).title, QStringLiteral("Ordilux®2023"));

    // A click on the previous year's set must add no message.
    Q_EMIT qobject_cast<QBarSet *>(turnover->seriesNamed(QStringLiteral("Chart3LastYear")))->clicked(0);
    EXPECT_EQ(prompter.messages.size(), 2) << "only the this-year series answers";
}

TEST_F(FundPageTest, DistributionButtonsAskForTheirKind)
{
    FundPage all(Fund::All, &connection);
    QList<DistributionKind> asked;
    QObject::connect(&all, &FundPage::distributionRequested, [&](DistributionKind kind) { asked << kind; });
    // Buttons 1, 2 and 3 must request Quarter, HalfYear and Funds, in that order.
    for (const char *name : {"sSpeedButton1", "sSpeedButton2", "sSpeedButton3"})
        all.findChild<QToolButton *>(QLatin1String(name))->click();
    EXPECT_EQ(asked, (QList<DistributionKind>{DistributionKind::Quarter, DistributionKind::HalfYear,
                                              DistributionKind::Funds}));
}

} // namespace
