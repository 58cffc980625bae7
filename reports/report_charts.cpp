/*
 * Lays a chart out as composer boxes and polylines in millimetres. axisStep picks a round grid
 * step, and the plot spans from the axis labels to the composer's right edge. Values map linearly
 * from 0 at the bottom to a rounded ceiling at the top, and each point gets an equal-width slot.
 * Styles are registered with the composer on each call.
 */
#include "reports/report_charts.h"

#include <algorithm>
#include <cmath>

namespace ordilux::report {

namespace {

constexpr double axisWidth = 20;  // the value axis's labels, left of the plot
constexpr double labelHeight = 4; // the points' labels, under the plot
constexpr double markHeight = 3.5;
constexpr int gridLines = 5;
const QColor gridColour(215, 215, 215);
const QColor labelColour(90, 90, 90);

BoxStyle textStyle(double pointSize, Qt::Alignment alignment, const QColor &colour)
{
    BoxStyle style;
    style.pointSize = pointSize;
    style.alignment = alignment;
    style.textColour = colour;
    style.clip = false;
    return style;
}

BoxStyle groundStyle(const QColor &colour)
{
    BoxStyle style;
    style.fill = colour;
    return style;
}

} // namespace

double axisStep(double highest, int lines)
{
    // A highest value that is zero, negative or NaN, or fewer than one line, falls back to a step
    // of 1.
    if (!(highest > 0) || lines < 1)
        return 1;
    const double raw = highest / lines;
    // For example, highest 37 over 5 lines gives raw 7.4 and magnitude 1; no factor up to 5
    // reaches 7.4, so the step is 10. Highest 120 gives raw 24 and magnitude 10, and 2.5 × 10 = 25
    // is the first to reach it.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0})
        if (factor * magnitude >= raw)
            return factor * magnitude;
    return 10 * magnitude;
}

void placeChart(Composer &composer, double height, const std::vector<ChartPoint> &points,
                const ChartLook &look)
{
    composer.keep(height);
    const int axisLabel = composer.addStyle(textStyle(6, Qt::AlignRight | Qt::AlignVCenter, labelColour));
    const int pointLabel = composer.addStyle(textStyle(6, Qt::AlignHCenter | Qt::AlignTop, labelColour));
    const int mark = composer.addStyle(textStyle(5.5, Qt::AlignHCenter | Qt::AlignBottom, Qt::black));
    const int grid = composer.addStyle(groundStyle(gridColour));
    const int bar = composer.addStyle(groundStyle(look.colour));
    const int highlightedBar = composer.addStyle(groundStyle(look.highlight));
    BoxStyle curve;
    curve.frameColour = look.colour;
    curve.frameWidth = 0.5;
    const int line = composer.addStyle(curve);
    BoxStyle highlightedDot = curve;
    highlightedDot.frameColour = look.highlight;
    const int dot = composer.addStyle(highlightedDot);

    const double left = axisWidth + 2;
    const double plotWidth = composer.width() - left;
    const double top = look.markText ? markHeight : 1.5;
    const double bottom = height - labelHeight;
    const double plotHeight = bottom - top;

    double highest = 0;
    for (const ChartPoint &point : points)
        highest = std::max(highest, point.value);
    const double step = axisStep(highest, gridLines);
    // The ceiling is a whole number of steps, at least one: 37 with step 10 gives 40, and all-zero
    // values give 1.
    const double ceiling = step * std::max(1.0, std::ceil(highest / step));
    // Negative values are drawn at the baseline.
    const auto yOf = [&](double value) { return bottom - plotHeight * std::max(0.0, value) / ceiling; };

    // The half-step tolerance keeps the top grid line despite floating-point drift in the summed
    // steps.
    for (double value = 0; value <= ceiling + step / 2; value += step) {
        const double y = yOf(value);
        composer.box(QRectF(left, y - 0.1, plotWidth, 0.2), QString(), grid);
        if (look.axisText)
            composer.box(QRectF(0, y - 2, axisWidth, 4), look.axisText(value), axisLabel);
    }

    const double slot = points.empty() ? plotWidth : plotWidth / double(points.size());
    QPolygonF curvePoints;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ChartPoint &point = points[i];
        const double centre = left + slot * (double(i) + 0.5);
        const double y = yOf(point.value);
        if (look.shape == ChartShape::Bars) {
            // Bars fill 70% of their slot, centred in it, and grow up from the baseline.
            const double barWidth = slot * 0.7;
            composer.box(QRectF(centre - barWidth / 2, y, barWidth, bottom - y), QString(),
                         point.highlighted ? highlightedBar : bar);
        } else {
            curvePoints << QPointF(centre, y);
        }
        if (!point.label.isEmpty())
            composer.box(QRectF(centre - slot / 2, bottom + 0.8, slot, labelHeight - 0.8), point.label,
                         pointLabel);
    }
    if (!curvePoints.isEmpty()) {
        composer.line(curvePoints, line, 1.2);
        // Only line charts fill curvePoints, one per point in order, so index i here matches
        // points[i]. A highlighted point is redrawn as a single-point line in the highlight
        // colour, at 2.2 rather than the curve's 1.2.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].highlighted)
                composer.line(QPolygonF{curvePoints[qsizetype(i)]}, dot, 2.2);
    }
    if (look.markText)
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double centre = left + slot * (double(i) + 0.5);
            // The mark text box sits just above the point, lifted further on a curve to clear its
            // dot. It spans two slots and is unclipped, so a long text can spread over its
            // neighbours.
            const double y = yOf(points[i].value) - (look.shape == ChartShape::Line ? 1.2 : 0.4);
            composer.box(QRectF(centre - slot, y - markHeight, 2 * slot, markHeight),
                         look.markText(points[i].value), mark);
        }
    composer.advance(height);
}

} // namespace ordilux::report
