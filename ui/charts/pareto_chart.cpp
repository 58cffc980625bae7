#include "ui/charts/pareto_chart.h"

#include "core/formats.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

namespace ordilux::charts {

namespace {

const QColor barColour(0x82, 0x9B, 0xFE);  // the palette's first
const QColor lineColour(0xE2, 0x4E, 0x21); // the palette's sixth
const QColor limitColour(0x5F, 0x71, 0x7B);

} // namespace

ParetoChart::ParetoChart(int maxItems, std::vector<double> limits, QWidget *parent)
    : QChartView(parent), m_maxItems(maxItems), m_limits(std::move(limits))
{
    setRenderHint(QPainter::Antialiasing);
    setItems({});
}

void ParetoChart::setItems(std::vector<ParetoItem> items)
{
    if (int(items.size()) > m_maxItems)
        items.resize(size_t(m_maxItems));
    m_items = std::move(items);

    // A new chart each time: Qt Charts keeps stale bar items when sets change size.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    // Amounts in the millions read with the user's thousands separator ("15 947 445").
    chart->setLocalizeNumbers(true);

    auto *barSeries = new QBarSeries(chart);
    m_bars = new QBarSet(QStringLiteral("Montant"), barSeries);
    m_bars->setColor(barColour);
    m_bars->setBorderColor(barColour.darker(130));
    m_cumulative = new QLineSeries(chart);
    m_cumulative->setName(QStringLiteral("Cumul (%)"));
    m_cumulative->setPen(QPen(lineColour, 2));
    m_cumulative->setPointsVisible(true);
    QStringList ranks;
    double highest = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_bars->append(m_items[i].amount);
        m_cumulative->append(double(i), m_items[i].cumulativeShare);
        ranks << QString::number(i + 1);
        highest = std::max(highest, m_items[i].amount);
    }
    barSeries->append(m_bars);
    barSeries->setBarWidth(0.8);
    chart->addSeries(barSeries);
    chart->addSeries(m_cumulative);

    // Thirty ranks do not fit under narrow bars: the bars follow the grid's ranks, and their
    // tooltips say which product each one is.
    auto *categories = new QBarCategoryAxis(chart);
    categories->append(ranks.isEmpty() ? QStringList{QString()} : ranks);
    categories->setLabelsVisible(false);
    QFont small = categories->labelsFont();
    small.setPointSize(7);
    auto *amounts = new QValueAxis(chart);
    amounts->setRange(0, highest > 0 ? highest * 1.05 : 1);
    amounts->applyNiceNumbers(); // ticks on round amounts
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    amounts->setLabelsFont(small);
    auto *shares = new QValueAxis(chart);
    shares->setRange(0, 100);
    shares->setTickCount(6);
    shares->setLabelFormat(QStringLiteral("%.0f %")); // localized labels take the rest as it stands
    shares->setLabelsFont(small);
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(amounts, Qt::AlignLeft);
    chart->addAxis(shares, Qt::AlignRight);
    barSeries->attachAxis(categories);
    barSeries->attachAxis(amounts);
    // The line's x runs over the bar slots: 0 .. n-1, on a hidden axis of the same span.
    auto *slots = new QValueAxis(chart);
    slots->setRange(-0.5, std::max<double>(0.5, double(m_items.size()) - 0.5));
    slots->setVisible(false);
    chart->addAxis(slots, Qt::AlignBottom);
    m_cumulative->attachAxis(slots);
    m_cumulative->attachAxis(shares);

    for (const double limit : m_limits) {
        auto *line = new QLineSeries(chart);
        line->setName(QStringLiteral("%1 %").arg(limit));
        QPen pen(limitColour, 1, Qt::DashLine);
        line->setPen(pen);
        line->append(-0.5, limit);
        line->append(std::max<double>(0.5, double(m_items.size()) - 0.5), limit);
        chart->addSeries(line);
        line->attachAxis(slots);
        line->attachAxis(shares);
    }

    connect(m_bars, &QBarSet::hovered, this, [this](bool on, int index) {
        if (on)
            QToolTip::showText(QCursor::pos(), itemTooltip(index), this);
        else
            QToolTip::hideText();
    });

    QChart *old = this->chart();
    setChart(chart);
    delete old;
}

QString ParetoChart::itemTooltip(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return {};
    const ParetoItem &item = m_items.at(size_t(index));
    const QLocale locale;
    return QStringLiteral("%1. %2\nMontant %3 - cumul %4 %")
        .arg(index + 1)
        .arg(item.label, formats::amountText(item.amount, locale),
             formats::formatFloat(QStringLiteral("#,#0.00"), item.cumulativeShare, locale));
}

} // namespace ordilux::charts
