#pragma once
// Charts placed into a composed document as boxes and lines (bars, a curve, the value axis and its
// grid, the labels), so that on paper and in the PDF they are drawings, not pictures.
#include "reports/report_composer.h"

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

namespace ordilux::report {

struct ChartPoint
{
    QString label; // under the point; empty for none
    double value = 0;
    bool highlighted = false; // drawn in the highlight colour
};

enum class ChartShape
{
    Bars,
    Line
};

struct ChartLook
{
    ChartShape shape = ChartShape::Bars;
    QColor colour;
    QColor highlight;
    std::function<QString(double)> axisText; // a label of the value axis
    std::function<QString(double)> markText; // the text over a point; none when not given
};

// The steps of a value axis from 0 that reach `highest` in at most `lines` steps of 1, 2, 2.5 or 5
// times a power of ten.
double axisStep(double highest, int lines);

// Places the chart `height` millimetres high across the composer's width at its cursor (a new
// page first when it does not fit) and moves the cursor below it. The values start from 0.
void placeChart(Composer &composer, double height, const std::vector<ChartPoint> &points,
                const ChartLook &look);

} // namespace ordilux::report
