/*
 * Gives a ChartView its tooltip and its context menu. An event filter on the viewport answers
 * tooltip requests: pointAt picks the nearest visible point and pointTooltip formats it. Two
 * actions, shown as the view's context menu, copy the chart's picture to the clipboard or save
 * chartCsv's output through a file dialog. Filter and actions are QObject children of the view, so
 * they are destroyed with it.
 */
#include "ui/charts/chart_comforts.h"

#include "core/formats.h"
#include "ui/charts/chart_view.h"
#include "ui/csv_export.h"
#include "ui/slot_guard.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <cmath>
#include <limits>

namespace ordilux::charts {

namespace {

// Shows the tooltip of the point under the mouse when the viewport asks for one.
class TooltipFilter : public QObject
{
public:
    // Parenting to the view ties the filter's lifetime to the chart it reads.
    TooltipFilter(ChartView *view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other events pass through untouched; returning true for tooltip events keeps the
        // viewport's own tooltip handling from running.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const auto [series, index] = pointAt(*m_view, QPointF(help->pos()));
        // Away from every point, any tooltip still shown is hidden rather than left stale.
        if (series < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), pointTooltip(*m_view, series, index), m_view->viewport());
        return true;
    }

private:
    ChartView *m_view;
};

// Prefers a title set at run time, then the name from the description, else an empty string. A
// negative series becomes a huge size_t and also gives an empty string.
QString seriesName(const ChartView &view, int series)
{
    const QString title = view.seriesTitle(series);
    if (!title.isEmpty())
        return title;
    if (size_t(series) < view.description().seriesNames.size())
        return view.description().seriesNames.at(size_t(series));
    return QString();
}

} // namespace

QString pointTooltip(const ChartView &view, int series, int index)
{
    const ChartPoint &point = view.point(series, index);
    const QString value = formats::formatFloat(view.description().markPattern, point.value);
    QString text = view.seriesTitle(series);
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    // With title "CA", label "Lundi" and a pattern giving "12,5", the text is "CA", a line break,
    // then "Lundi : 12,5"; an unlabelled point shows the value alone.
    text += point.label.isEmpty() ? value : point.label + QStringLiteral(" : ") + value;
    if (!view.description().clickHint.isEmpty())
        text += QLatin1Char('\n') + view.description().clickHint;
    return text;
}

std::pair<int, int> pointAt(const ChartView &view, const QPointF &position)
{
    const bool horizontal = view.description().kind == ChartKind::HorizontalBars;
    const bool line = view.description().kind == ChartKind::Line;
    std::pair<int, int> best{-1, -1};
    double bestDistance = std::numeric_limits<double>::max();
    // Only the visible window is searched: positions from firstVisible up to slotCount further. A
    // window scrolled before the start gives a negative first, hence the max with 0.
    const int first = view.firstVisible();
    for (int series = 0; series < view.seriesCount(); ++series) {
        const int last = std::min(view.pointCount(series), first + view.slotCount());
        for (int index = std::max(0, first); index < last; ++index) {
            const QPointF anchor = view.anchorOf(series, index);
            // Bars are found along their category axis, line points by their distance.
            const double distance =
                line ? std::hypot(anchor.x() - position.x(), anchor.y() - position.y())
                     : std::abs(horizontal ? anchor.y() - position.y() : anchor.x() - position.x());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = {series, index};
            }
        }
    }
    // Near enough: within half a slot of the bars, or close to a line point.
    const int slots = std::max(1, view.slotCount());
    // A slot spans the viewport's height for horizontal bars and its width otherwise. The max with
    // 1 keeps the division safe on an empty chart.
    const double slotSize =
        (horizontal ? view.viewport()->height() : view.viewport()->width()) / double(slots);
    // Example: an 800-pixel viewport with 8 slots gives 100-pixel slots, so a bar is found within
    // 50 pixels of its centre. Line points must lie within 20 pixels.
    const double reach = line ? 20.0 : slotSize / 2.0;
    if (bestDistance > reach)
        return {-1, -1};
    return best;
}

QByteArray chartCsv(const ChartView &view)
{
    // Every stored point is written, including those scrolled out of the window.
    QList<QVariantList> rows;
    for (int series = 0; series < view.seriesCount(); ++series)
        for (int index = 0; index < view.pointCount(series); ++index) {
            const ChartPoint &point = view.point(series, index);
            rows << QVariantList{seriesName(view, series), point.label, point.value};
        }
    return csv::document({QStringLiteral("Série"), QStringLiteral("Libellé"), QStringLiteral("Valeur")},
                         rows);
}

void addChartComforts(ChartView *view)
{
    view->viewport()->installEventFilter(new TooltipFilter(view));
    // ActionsContextMenu turns the actions added below into the right-click menu.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *copy = new QAction(QStringLiteral("Copier l'image"), view);
    copy->setObjectName(QStringLiteral("copyChartPicture"));
    QObject::connect(copy, &QAction::triggered, view,
                     guardedSlot([view] { QGuiApplication::clipboard()->setPixmap(view->grab()); }));
    view->addAction(copy);

    auto *exportData = new QAction(QStringLiteral("Exporter les données (CSV)…"), view);
    exportData->setObjectName(QStringLiteral("exportChartData"));
    QObject::connect(exportData, &QAction::triggered, view, guardedSlot([view] {
                         // The suggested file name is the chart's object name, which the ChartView
                         // constructor copies from its description.
                         csv::saveWithDialog(view, view->objectName() + QStringLiteral(".csv"),
                                             chartCsv(*view));
                     }));
    view->addAction(exportData);
}

} // namespace ordilux::charts
