// A paged chart refilled the way a refresh refills it (series cleared, points appended again)
// keeps the window the user left: the page chosen, or a position dragged to between pages.
#include "ui/charts/chart_view.h"

#include <QBarCategoryAxis>
#include <gtest/gtest.h>

using namespace ordilux::charts;

namespace {

QString monthLabel(int i)
{
    return QStringLiteral("%1/%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(2022 + i / 12);
}

void fill(ChartView &chart, int points)
{
    chart.clearSeries(0);
    for (int i = 0; i < points; ++i)
        chart.appendPoint(0, 10 + i, monthLabel(i));
}

TEST(ChartPaging, ARefillKeepsThePageOrPositionTheUserLeft)
{
    struct Case
    {
        ChartKind kind;
        int pageSize;
        int points;
        int page;     // chosen by the user
        int dragged;  // then dragged by this many positions
        int expected; // first position shown after each refill
    } cases[] = {
        {ChartKind::VerticalBars, 12, 30, 2, 0, 12}, {ChartKind::VerticalBars, 12, 30, 3, 0, 24},
        {ChartKind::Line, 16, 24, 1, 5, 5},          {ChartKind::Line, 16, 30, 2, -3, 13},
        {ChartKind::Line, 16, 30, 1, 0, 0},
    };
    for (const Case &c : cases) {
        ChartView chart(ChartDescription{.objectName = QStringLiteral("Chart9"),
                                         .kind = c.kind,
                                         .seriesNames = {QStringLiteral("LineSeries2")},
                                         .pageSize = c.pageSize});
        fill(chart, c.points);
        chart.setPage(c.page);
        chart.scrollBy(c.dragged);
        ASSERT_EQ(chart.firstVisible(), c.expected);
        for (int refill = 0; refill < 2; ++refill) {
            fill(chart, c.points);
            EXPECT_EQ(chart.firstVisible(), c.expected) << c.points << " points by " << c.pageSize
                                                        << ", page " << c.page << ", dragged " << c.dragged;
            EXPECT_EQ(chart.categoryAxis()->categories().value(0), monthLabel(c.expected));
        }
    }
}

} // namespace
