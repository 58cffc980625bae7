#pragma once
// What every chart offers beyond its figures: the exact value of the point under the mouse as a
// tooltip, and a context menu to copy the picture or export the points as CSV.
#include <QByteArray>
#include <QPointF>
#include <QString>
#include <utility>

namespace ordilux::charts {

class ChartView;

// Adds the tooltip and the context menu to a chart; they live as long as it does.
void addChartComforts(ChartView *view);

// The tooltip of a point: the series' title (when it has one), the label and the value in the
// chart's own mark pattern.
QString pointTooltip(const ChartView &view, int series, int index);
// The point nearest to a viewport position, as (series, index); {-1, -1} when none is close.
std::pair<int, int> pointAt(const ChartView &view, const QPointF &viewportPosition);
// Every point of every series: "Série;Libellé;Valeur".
QByteArray chartCsv(const ChartView &view);

} // namespace ordilux::charts
