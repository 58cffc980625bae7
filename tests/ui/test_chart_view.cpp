// The chart toolkit on the offscreen platform: mark texts in the dashboard's number patterns,
// the growth-rate second line, colours, paging of the overview charts, sideways dragging and
// point clicks.
#include "ui/charts/chart_comforts.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/mark_texts.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <malloc.h>
#include <limits>
#include <ostream>

using namespace ordilux::charts;

// Declared in the global namespace beside QString, so that googletest finds it by argument lookup
// and prints failing values as quoted text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Passed to the mark functions explicitly, so these texts hold whatever the system locale is; the
// fixture below checks the system locale for the widget tests.
const QLocale french(QLocale::French, QLocale::France);

// Expected texts write French thousands groups with a blank; the locale uses a narrow no-break
// space.
QString fr(const char *text)
{
    QString s = QString::fromUtf8(text);
    // Only a blank between two digits becomes the narrow no-break space: "1 234,50\r\n (TAUX"
    // keeps the blank before the bracket, while "1 234 567" gets two replacements.
    for (qsizetype i = 1; i + 1 < s.size(); ++i)
        if (s.at(i) == QLatin1Char(' ') && s.at(i - 1).isDigit() && s.at(i + 1).isDigit())
            s[i] = QChar(0x202F);
    return s;
}

struct MarkCase
{
    // A reference to the named pattern globals, which outlive the case array.
    const QString &pattern;
    double value;
    const char *expected;
};

TEST(ValueMarks, FollowTheDashboardPatternsWithFrenchSeparators)
{
    // The patterns differ in their decimals: under monthlyTurnoverMark 1200 shows none and 0.125
    // rounds to "0,13", while amountMark shows at least two and up to four or five (98765.4321
    // keeps all four, 0.123456 rounds to five).
    const MarkCase cases[] = {
        {monthlyTurnoverMark, 1234567.5, "1 234 567,5"},
        {monthlyTurnoverMark, 1200.0, "1 200"},
        {monthlyTurnoverMark, 0.125, "0,13"},
        {amountMark, 1234.5, "1 234,50"},
        {amountMark, 0.123456, "0,12346"},
        {amountMark, 98765.4321, "98 765,4321"},
        {amountMark, 0, "0,00"},
        {halfYearSurchargeMark, 2.5, "2,5"},
        {halfYearSurchargeMark, 1234.56789, "1 234,568"},
        {averageMark, 4166.666, "4 166,67"},
        {wholeNumberMark, 1234567, "1 234 567"},
        {wholeNumberMark, 12, "12"},
    };
    // The pattern and value are printed with a failure, since several cases share a pattern.
    for (const MarkCase &c : cases)
        EXPECT_EQ(valueMark(c.pattern, c.value, french), fr(c.expected))
            << c.pattern.toStdString() << " " << c.value;
}

struct RateCase
{
    std::optional<float> rate;
    const char *secondLine; // nullptr: no second line
};

TEST(GrowthRateMarks, SecondLineByTheSignOfTheRate)
{
    const QString prepared = fr("1 234,50");
    // A positive rate gets a leading blank and a plus sign; zero, negatives and -0.004 (which
    // rounds to 0,00) get neither, and NaN shows as NAN after a blank.
    const RateCase cases[] = {
        {7.5f, " (TAUX = +7,50%)"},
        {-3.204f, "(TAUX = -3,20%)"},
        {0.0f, "(TAUX = 0,00%)"},
        {0.004f, " (TAUX = +0,00%)"},
        {-0.004f, "(TAUX = 0,00%)"},        // rounded to zero, no sign
        {1234.567f, " (TAUX = +1234,57%)"}, // no grouping in the rate
        {-100.0f, "(TAUX = -100,00%)"},
        {std::numeric_limits<float>::quiet_NaN(), " (TAUX = NAN)"},
        {std::nullopt, nullptr},
    };
    for (const RateCase &c : cases) {
        // A case with a second line expects the prepared text, CRLF, then that line; nullopt
        // expects the prepared text untouched.
        const QString expected =
            c.secondLine ? prepared + QStringLiteral("\r\n") + QString::fromUtf8(c.secondLine) : prepared;
        EXPECT_EQ(withGrowthRate(prepared, c.rate, french), expected)
            << (c.rate ? std::to_string(*c.rate) : std::string("no rate"));
    }
}

class ChartViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The widget tests compare texts formatted by the system locale, so each stops at once
        // with this hint when the process does not run in French.
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run under LANG=fr_FR.UTF-8";
    }
};

ChartDescription overviewBars(int pageSize)
{
    // One paged bar series as on the overview; page size 0 is used below for charts without
    // paging.
    return ChartDescription{.objectName = QStringLiteral("Chart1"),
                            .kind = ChartKind::VerticalBars,
                            .seriesNames = {QStringLiteral("Series1")},
                            .markPattern = monthlyTurnoverMark,
                            .labelAngle = 30,
                            .pageSize = pageSize};
}

QString monthLabel(int i)
{
    // Example: i = 0 gives "01/2022", i = 13 gives "02/2023", i = 29 gives "06/2024".
    return QStringLiteral("%1/%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(2022 + i / 12);
}

TEST_F(ChartViewTest, ThirtyPointsMakeThreePagesOfTwelveTheLastKeepingAFullWidth)
{
    ChartView chart(overviewBars(12));
    // 30 points in pages of 12 fill positions 0-11, 12-23 and 24-29.
    for (int i = 0; i < 30; ++i)
        chart.appendPoint(0, 100 + i, monthLabel(i));
    chart.showLastPage();
    EXPECT_EQ(chart.pageCount(), 3);
    EXPECT_EQ(chart.page(), 3);
    EXPECT_EQ(chart.firstVisible(), 24);
    // The last page starts at 24 and still has 12 slots though only 6 points remain.
    EXPECT_EQ(chart.slotCount(), 12);
    const QStringList categories = chart.categoryAxis()->categories();
    ASSERT_EQ(categories.size(), 12);
    EXPECT_EQ(categories.at(0), monthLabel(24));
    EXPECT_EQ(categories.at(5), monthLabel(29));
    // Slots 6 to 11 hold no label, at most that invisible character, which keeps the category
    // texts distinct.
    for (int slot = 6; slot < 12; ++slot)
        EXPECT_TRUE(QString(categories.at(slot)).remove(QChar(0x200B)).isEmpty()) << slot;
    auto *bars = static_cast<QBarSeries *>(chart.qtSeries(0));
    // The bar set holds only the 6 real points, the first being 100 + 24.
    EXPECT_EQ(bars->barSets().at(0)->count(), 6);
    EXPECT_EQ(bars->barSets().at(0)->at(0), 124);

    chart.setPage(1);
    EXPECT_EQ(chart.firstVisible(), 0);
    EXPECT_EQ(chart.categoryAxis()->categories().at(11), monthLabel(11));
    // A page past the end is clamped to the last.
    chart.setPage(9); // beyond the last: the last
    EXPECT_EQ(chart.page(), 3);
}

TEST_F(ChartViewTest, PagesOfSixteenAndASinglePage)
{
    ChartDescription description = overviewBars(16);
    description.kind = ChartKind::Line;
    ChartView chart(description);
    for (int i = 0; i < 30; ++i)
        chart.appendPoint(0, i, monthLabel(i));
    chart.showLastPage();
    // 30 points in pages of 16 make 2 pages, the last starting at 16.
    EXPECT_EQ(chart.pageCount(), 2);
    EXPECT_EQ(chart.firstVisible(), 16);

    ChartView shortChart(overviewBars(12));
    for (int i = 0; i < 12; ++i)
        shortChart.appendPoint(0, i, monthLabel(i));
    shortChart.showLastPage();
    // Exactly 12 points make one page; a chart with no points also counts one page starting at 0.
    EXPECT_EQ(shortChart.pageCount(), 1);
    EXPECT_EQ(shortChart.firstVisible(), 0);

    ChartView empty(overviewBars(12));
    empty.showLastPage();
    EXPECT_EQ(empty.pageCount(), 1);
    EXPECT_EQ(empty.firstVisible(), 0);
}

struct FillCase
{
    const char *name;
    ChartDescription description;
};

// A fill as the pages make one: the series cleared, then one point per row of the result.
void fill(ChartView &chart, int points, int round)
{
    // The whole fill runs while a ChartFill on this chart is alive, the way the pages fill their
    // charts, and the next test holds it to at most one redraw.
    const ChartFill held{&chart};
    for (int s = 0; s < chart.seriesCount(); ++s) {
        chart.clearSeries(s);
        // Values change with the round, (i * 7 + round) % 50 giving 100 to 149, so no two
        // consecutive fills are alike.
        for (int i = 0; i < points; ++i)
            chart.appendPoint(s, 100 + (i * 7 + round) % 50, monthLabel(i));
    }
    // Only paged charts jump to their last page; page size 0 leaves the window alone.
    if (chart.description().pageSize > 0)
        chart.showLastPage();
}

TEST_F(ChartViewTest, AFillRedrawsOnceAndAHundredFillsLeaveNoItemsBehind)
{
    ChartDescription colored = overviewBars(0);
    colored.colorPerPoint = true;
    ChartDescription horizontal = overviewBars(0);
    horizontal.kind = ChartKind::HorizontalBars;
    ChartDescription line = overviewBars(16);
    line.kind = ChartKind::Line;
    ChartDescription threeYears = overviewBars(0);
    threeYears.seriesNames = {QStringLiteral("Series2"), QStringLiteral("Series3"),
                              QStringLiteral("Series4")};
    threeYears.legend = true;
    const FillCase cases[] = {{"bars in pages of 12", overviewBars(12)},
                              {"one colour per bar", colored},
                              {"horizontal bars", horizontal},
                              {"line in pages of 16", line},
                              {"three series side by side", threeYears}};
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.name);
        ChartView chart(c.description);
        chart.resize(500, 300);
        chart.show();
        int redraws = 0;
        // A redraw is counted as one change of the category axis; the counter is reset before each
        // fill.
        QObject::connect(chart.categoryAxis(), &QBarCategoryAxis::categoriesChanged, [&] { ++redraws; });
        qsizetype afterSecond = 0;
        size_t heapAfterTwenty = 0;
        for (int round = 1; round <= 100; ++round) {
            // Odd rounds fill 24 points and even rounds 13.
            redraws = 0;
            // Fills of different lengths, as when a year turns.
            fill(chart, round % 2 ? 24 : 13, round);
            QApplication::processEvents();
            EXPECT_LE(redraws, 1) << "fill " << round;
            // The heap reference is taken after 20 fills, not the first, so growth during the
            // early fills is not counted; uordblks from glibc's mallinfo2 is the heap in use.
            if (round == 20)
                heapAfterTwenty = mallinfo2().uordblks;
            // Scene items are compared on even rounds only, against the second fill, because odd
            // rounds hold 24 points and draw a different number of items.
            if (round == 2)
                afterSecond = chart.scene()->items().size();
            if (round % 2 == 0) {
                EXPECT_EQ(chart.scene()->items().size(), afterSecond) << "fill " << round;
            }
        }
        EXPECT_GT(afterSecond, 0);
        // Nor anything the scene no longer lists: the heap in use after 80 more fills is what it
        // was, within 64 KiB (a chart that left its bars behind grew by several kilobytes a fill).
        const size_t heapAfterHundred = mallinfo2().uordblks;
        EXPECT_LT(heapAfterHundred, heapAfterTwenty + 64 * 1024)
            << heapAfterTwenty << " bytes in use after 20 fills, " << heapAfterHundred << " after 100";
        // The fill's points are shown.
        const int slots = chart.slotCount();
        // After round 100, a 13-point fill, the axis still has one category per slot and begins at
        // the first visible position.
        EXPECT_EQ(chart.categoryAxis()->categories().size(), slots);
        EXPECT_EQ(QString(chart.categoryAxis()->categories().at(0)).remove(QChar(0x200B)),
                  monthLabel(chart.firstVisible()));
    }
}

TEST_F(ChartViewTest, AFillWithFewerPointsBringsAWindowLeftPastThemBack)
{
    ChartDescription boxes = overviewBars(16);
    boxes.kind = ChartKind::Line;
    ChartView chart(boxes);
    fill(chart, 24, 0);
    // With 24 points, page 2 starts at position 16.
    chart.setPage(2); // positions 16 to 31: the last 8 points
    {
        // After New Year the two years hold 13 months: the window would start past the last point.
        const ChartFill held{&chart};
        chart.clearSeries(0);
        for (int i = 0; i < 13; ++i)
            chart.appendPoint(0, i, monthLabel(i));
    }
    // The 13 new points end at position 12, before the old start at 16, so the window returns to 0
    // and category 12 is the thirteenth month.
    EXPECT_EQ(chart.firstVisible(), 0);
    EXPECT_EQ(chart.categoryAxis()->categories().at(12), monthLabel(12));
    EXPECT_EQ(static_cast<QLineSeries *>(chart.qtSeries(0))->count(), 13);

    // A window that still holds some of the new points stays where the user left it.
    fill(chart, 40, 0);
    // 40 points, page 2 from 16, then 3 positions on gives 19.
    chart.setPage(2);
    chart.scrollBy(3); // positions 19 to 34
    {
        const ChartFill held{&chart};
        chart.clearSeries(0);
        for (int i = 0; i < 30; ++i)
            chart.appendPoint(0, i, monthLabel(i));
    }
    // After the 30-point refill, positions 19 to 29 still hold points, so the start stays at 19.
    EXPECT_EQ(chart.firstVisible(), 19);
    // Past the end of a longer chart: the window ends at the last point.
    chart.scrollBy(10); // 29: the last point alone
    {
        // Scrolling 10 more starts at 29; the 20-point refill ends at 19, so a window of 16 ending
        // there starts at 19 - 15 = 4, and its slot 15 shows month 19.
        const ChartFill held{&chart};
        chart.clearSeries(0);
        for (int i = 0; i < 20; ++i)
            chart.appendPoint(0, i, monthLabel(i));
    }
    EXPECT_EQ(chart.firstVisible(), 4);
    EXPECT_EQ(chart.categoryAxis()->categories().at(15), monthLabel(19));
}

TEST_F(ChartViewTest, ColoursByPositionFixedAndOwn)
{
    ChartView perPoint(ChartDescription{.objectName = QStringLiteral("Chart7"),
                                        .kind = ChartKind::VerticalBars,
                                        .seriesNames = {QStringLiteral("BarSeries2")},
                                        .colorPerPoint = true,
                                        .markPattern = amountMark,
                                        .draggable = false});
    // Fifteen points take their colours by position, and a sixteenth gets an explicit red.
    for (int i = 0; i < 15; ++i)
        perPoint.appendPoint(0, i, QString::number(2010 + i));
    perPoint.appendPoint(0, 1, QStringLiteral("own"), QColor(Qt::red));
    EXPECT_EQ(perPoint.pointColor(0, 0), QColor(0x82, 0x9B, 0xFE));
    EXPECT_EQ(perPoint.pointColor(0, 3), QColor(0xFD, 0x85, 0x2F));
    EXPECT_EQ(perPoint.pointColor(0, 12), QColor(0x5F, 0x71, 0x7B));
    // Position 13 repeats position 0, so positions run through a palette of 13 colours.
    EXPECT_EQ(perPoint.pointColor(0, 13), QColor(0x82, 0x9B, 0xFE)); // the palette starts again
    EXPECT_EQ(perPoint.pointColor(0, 15), QColor(Qt::red));
    auto *bars = static_cast<QAbstractBarSeries *>(perPoint.qtSeries(0));
    // With one colour per point, each point is its own bar set: 16 sets.
    ASSERT_EQ(bars->count(), 16);
    EXPECT_EQ(bars->barSets().at(3)->color(), QColor(0xFD, 0x85, 0x2F));
    EXPECT_EQ(bars->objectName(), QStringLiteral("BarSeries2"));

    ChartView years(
        ChartDescription{.objectName = QStringLiteral("Chart3"),
                         .kind = ChartKind::VerticalBars,
                         .seriesNames = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Series2")},
                         .seriesColors = {yearBeforeLastGreen, std::nullopt, currentYearOrange},
                         .markPattern = amountMark,
                         .legend = true});
    // Series with a colour given keep it; the nullopt one falls back to a default colour.
    EXPECT_EQ(years.seriesColor(0), QColor(0x7C, 0xBC, 0x0D));
    EXPECT_EQ(years.seriesColor(1), QColor(0xFC, 0xD1, 0x24));
    EXPECT_EQ(years.seriesColor(2), QColor(0xFD, 0x85, 0x2F));
    // Retitling changes the bar set's label shown in the legend, while the series is still found
    // by its object name.
    years.setSeriesTitle(2, QStringLiteral("2026"));
    EXPECT_EQ(qobject_cast<QBarSet *>(years.seriesNamed(QStringLiteral("Series2")))->label(),
              QStringLiteral("2026"));
    EXPECT_TRUE(years.chart()->legend()->isVisible());
    EXPECT_EQ(years.chart()->legend()->alignment(), Qt::AlignBottom);
    EXPECT_FALSE(perPoint.chart()->legend()->isVisible());
}

TEST_F(ChartViewTest, SeriesStandSideBySideByPositionNotByLabel)
{
    ChartView chart(
        ChartDescription{.objectName = QStringLiteral("Chart2"),
                         .kind = ChartKind::HorizontalBars,
                         .seriesNames = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}});
    // Series 0 has labels 1 and 2, series 1 only 3, and series 2 has 2, 3 and 4.
    chart.appendPoint(0, 10, QStringLiteral("1"));
    chart.appendPoint(0, 11, QStringLiteral("2"));
    chart.appendPoint(1, 20, QStringLiteral("3"));
    chart.appendPoint(2, 30, QStringLiteral("2"));
    chart.appendPoint(2, 31, QStringLiteral("3"));
    chart.appendPoint(2, 32, QStringLiteral("4"));
    const QStringList categories = chart.categoryAxis()->categories();
    // One category per position up to the longest series, named by the first series that reaches
    // it: "1" and "2" from series 0, "4" from series 2; series 1's "3" and series 2's "2" and "3"
    // go unused.
    ASSERT_EQ(categories.size(), 3);
    EXPECT_EQ(categories.at(0), QStringLiteral("1"));
    EXPECT_EQ(categories.at(1), QStringLiteral("2"));
    EXPECT_EQ(categories.at(2), QStringLiteral("4"));
    auto *bars = static_cast<QAbstractBarSeries *>(chart.qtSeries(0));
    EXPECT_EQ(bars->barSets().at(1)->count(), 1);
    EXPECT_EQ(bars->barSets().at(2)->at(2), 32);

    // Clearing the longest series shrinks the axis to the longest remaining series, 2 positions.
    chart.clearSeries(2);
    EXPECT_EQ(chart.pointCount(2), 0);
    EXPECT_EQ(chart.categoryAxis()->categories().size(), 2);
}

// Long category labels on several lines instead of cut: the axis draws rich text, so the words
// are escaped; the points keep their plain labels.
TEST_F(ChartViewTest, LongLabelsAreBrokenAtBlanksIntoEscapedLines)
{
    // Lines break at a blank once the next word would pass 18 characters of plain text:
    // "AMOXICILLINE ACIDE" is exactly 18 and stays, a single longer word stays whole, runs of
    // blanks collapse to one, and the length is counted before escaping, as the "FER &" case
    // shows.
    ChartView chart(ChartDescription{.objectName = QStringLiteral("adherenceChart"),
                                     .kind = ChartKind::HorizontalBars,
                                     .seriesNames = {QStringLiteral("a")},
                                     .labelLineLength = 18});
    const struct
    {
        const char *label, *category;
    } cases[] = {
        {"METFORMINE", "METFORMINE"},
        {"AMOXICILLINE ACIDE CLAVULANIQUE", "AMOXICILLINE ACIDE<br>CLAVULANIQUE"},
        {"ACIDE ACETYLSALICYLIQUE", "ACIDE<br>ACETYLSALICYLIQUE"},
        {"DEXTROPROPOXYPHENEPARACETAMOL", "DEXTROPROPOXYPHENEPARACETAMOL"},
        {"FER & ACIDE <FOLIQUE> 5 MG", "FER &amp; ACIDE<br>&lt;FOLIQUE&gt; 5 MG"},
        {"SEL  DE  SODIUM  ET  POTASSIUM", "SEL DE SODIUM ET<br>POTASSIUM"},
    };
    for (const auto &c : cases)
        chart.appendPoint(0, 1, QString::fromUtf8(c.label));
    const QStringList categories = chart.categoryAxis()->categories();
    ASSERT_EQ(categories.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(categories.at(i), QString::fromUtf8(cases[i].category));
        EXPECT_EQ(chart.point(0, i).label, QString::fromUtf8(cases[i].label));
    }
}

TEST_F(ChartViewTest, TheMarkHandlerRewritesTheTextEachTimeTheChartDraws)
{
    ChartView chart(ChartDescription{.objectName = QStringLiteral("Chart15"),
                                     .kind = ChartKind::VerticalBars,
                                     .seriesNames = {QStringLiteral("HorizBarSeries15")},
                                     .colorPerPoint = true,
                                     .markPattern = amountMark});
    std::optional<float> rate = 7.5f;
    QList<int> asked;
    // The handler receives series, index and the prepared text, and its return value is what the
    // mark shows; asked records which points it was called for.
    chart.setMarkTextHandler([&](int, int index, const QString &prepared) {
        asked << index;
        return index == 0 ? withGrowthRate(prepared, rate) : prepared;
    });
    chart.appendPoint(0, 1234.5, QStringLiteral("2024"));
    chart.appendPoint(0, 99, QStringLiteral("2025"));
    // markText asks the handler on every call, so changing rate changes the next text with no
    // refill.
    EXPECT_EQ(chart.markText(0, 0), fr("1 234,50\r\n (TAUX = +7,50%)"));
    rate = -1.0f;
    EXPECT_EQ(chart.markText(0, 0), fr("1 234,50\r\n(TAUX = -1,00%)"));
    EXPECT_EQ(chart.markText(0, 1), fr("99,00"));

    chart.resize(400, 300);
    asked.clear();
    // grab() renders the chart, which asks the handler for both points.
    chart.grab();
    EXPECT_TRUE(asked.contains(0));
    EXPECT_TRUE(asked.contains(1));
}

// Presses at `from`, moves to `to` with the left button held, releases.
void mouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The event carries the position both in viewport coordinates and mapped to the screen.
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void drag(QWidget *viewport, QPoint from, QPoint to)
{
    mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The move changes no button but reports the left one held, as a drag does.
    mouse(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void showAndLayOut(QWidget &widget)
{
    widget.show();
    QApplication::processEvents();
}

TEST_F(ChartViewTest, DraggingMovesTheWindowByWholePositionsUnlessTheChartIsFixed)
{
    ChartView chart(overviewBars(12));
    for (int i = 0; i < 30; ++i)
        chart.appendPoint(0, 100 + i, monthLabel(i));
    chart.resize(600, 300);
    showAndLayOut(chart);
    chart.setPage(2);
    // One position is a twelfth of the plot width: dragging left by 2 slots moves the start from
    // 12 to 14, then right by 3 brings it to 11.
    const double slot = chart.chart()->plotArea().width() / 12;
    const QPoint middle = chart.viewport()->rect().center();
    drag(chart.viewport(), middle, middle - QPoint(int(std::lround(2 * slot)), 0));
    EXPECT_EQ(chart.firstVisible(), 14);
    drag(chart.viewport(), middle, middle + QPoint(int(std::lround(3 * slot)), 0));
    EXPECT_EQ(chart.firstVisible(), 11);
    // The window of 12 may start at most 11 before position 0, so position 0 stays in the last
    // slot.
    chart.scrollBy(-100); // one position at least stays in sight
    EXPECT_EQ(chart.firstVisible(), -11);

    ChartDescription fixedDescription = overviewBars(0);
    fixedDescription.draggable = false;
    // A chart that is not draggable ignores the drag and keeps position 0; it has the same size as
    // the chart above, so the same middle point is reused.
    ChartView fixed(fixedDescription);
    for (int i = 0; i < 4; ++i)
        fixed.appendPoint(0, i, QString::number(2023 + i));
    fixed.resize(600, 300);
    showAndLayOut(fixed);
    drag(fixed.viewport(), middle, middle - QPoint(200, 0));
    EXPECT_EQ(fixed.firstVisible(), 0);
}

TEST_F(ChartViewTest, AClickOnABarNamesItsSeriesAndIndex)
{
    ChartView chart(
        ChartDescription{.objectName = QStringLiteral("Chart3"),
                         .kind = ChartKind::VerticalBars,
                         .seriesNames = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Series2")},
                         .markPattern = amountMark});
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 4; ++i)
            chart.appendPoint(s, 1000 * (s + 1) + i, QString::number(i + 1));
    chart.resize(600, 400);
    showAndLayOut(chart);
    QList<std::pair<int, int>> clicks;
    QObject::connect(&chart, &ChartView::pointClicked, [&](int series, int index) {
        clicks << std::pair{series, index};
    });
    // 10 pixels below the anchor of series 2, point 1, lies inside that bar.
    const QPoint inside = (chart.anchorOf(2, 1) + QPointF(0, 10)).toPoint();
    mouse(chart.viewport(), QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    // A press and a release at the same spot make one click and emit pointClicked once.
    mouse(chart.viewport(), QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first(), (std::pair{2, 1}));
}

TEST_F(ChartViewTest, HoverShowsTheExactValueAndTheMenuExportsEveryPoint)
{
    ChartView chart(ChartDescription{.objectName = QStringLiteral("Chart25"),
                                     .kind = ChartKind::VerticalBars,
                                     .seriesNames = {QStringLiteral("Series1"), QStringLiteral("Series2")},
                                     .markPattern = QStringLiteral("#,##0.00###"),
                                     .legend = true});
    chart.setSeriesTitle(0, QStringLiteral("2025"));
    chart.setSeriesTitle(1, QStringLiteral("2026"));
    chart.appendPoint(0, 1234.5, QStringLiteral("TRIM 1"));
    chart.appendPoint(0, 0.125, QStringLiteral("TRIM 2"));
    chart.appendPoint(1, 1500000, QStringLiteral("TRIM 1"));
    chart.resize(600, 400);
    chart.show();
    QApplication::processEvents();

    // A tooltip is the series title, a line break, then label and value; this pattern keeps 2 to 5
    // decimals, so 0.125 shows as "0,125" and 1234.5 as "1 234,50".
    EXPECT_EQ(pointTooltip(chart, 0, 0), QString::fromUtf8("2025\nTRIM 1 : 1\u202F234,50"));
    EXPECT_EQ(pointTooltip(chart, 0, 1), QStringLiteral("2025\nTRIM 2 : 0,125"));
    EXPECT_EQ(pointTooltip(chart, 1, 0), QString::fromUtf8("2026\nTRIM 1 : 1\u202F500\u202F000,00"));
    // The mouse over a bar, level with its top, finds that bar; far off to the side, none.
    for (const auto &[series, index] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
        const QPointF anchor = chart.anchorOf(series, index);
        EXPECT_EQ(pointAt(chart, anchor + QPointF(0, 5)), (std::pair{series, index}));
    }

    // The first three bytes are skipped before decoding; rows end in CRLF, fields are separated by
    // ';', and values use a decimal comma with no grouping and no fixed decimals.
    const QStringList lines =
        QString::fromUtf8(chartCsv(chart).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"Série;Libellé;Valeur", "2025;TRIM 1;1234,5", "2025;TRIM 2;0,125",
                                  "2026;TRIM 1;1500000"}));
    QStringList menu;
    for (const QAction *action : chart.actions())
        menu << action->text();
    // With ActionsContextMenu, a right click shows exactly these two actions of the widget.
    EXPECT_EQ(menu, QStringList({"Copier l'image", "Exporter les données (CSV)…"}));
    EXPECT_EQ(chart.contextMenuPolicy(), Qt::ActionsContextMenu);
}

} // namespace
