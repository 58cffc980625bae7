#pragma once
// A Pareto chart: the amounts of ranked items as bars, their cumulative share as a line on a
// second axis in %, and horizontal lines at chosen shares (the class limits). The items come
// ranked; the chart keeps them as given and shows the first `maxItems`.
#include <QChartView>
#include <QString>
#include <vector>

class QBarSet;
class QLineSeries;

namespace ordilux::charts {

struct ParetoItem
{
    QString label;     // the axis shows the rank; the label goes into the tooltip
    double amount = 0; // the bar
    double cumulativeShare = 0; // the line, in % of the whole
};

class ParetoChart : public QChartView
{
    Q_OBJECT
public:
    // `limits` are shares in % drawn across the chart (80 and 95 for the ABC classes).
    ParetoChart(int maxItems, std::vector<double> limits, QWidget *parent = nullptr);

    void setItems(std::vector<ParetoItem> items);
    const std::vector<ParetoItem> &items() const { return m_items; } // those shown
    int maxItems() const { return m_maxItems; }
    QBarSet *bars() const { return m_bars; }
    QLineSeries *cumulative() const { return m_cumulative; }
    // What the tooltip of the n-th bar says: rank, label, amount and cumulative share.
    QString itemTooltip(int index) const;

private:
    int m_maxItems;
    std::vector<double> m_limits;
    std::vector<ParetoItem> m_items;
    QBarSet *m_bars = nullptr;
    QLineSeries *m_cumulative = nullptr;
};

} // namespace ordilux::charts
