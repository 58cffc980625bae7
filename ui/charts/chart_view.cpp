/*
 * Draws charts on Qt Charts from a ChartDescription. buildSeries creates the axes once, with
 * either one line series per series or a single bar series. Every change of points, window or mark
 * handler then goes through rebuild, which refills the category labels, series values and value
 * range for a window of slotCount positions starting at m_first. drawForeground paints line
 * markers and boxed mark texts at positions computed by sceneAnchor. beginFill/endFill, or a
 * ChartFill, hold rebuild back during a batch of appends. Dragging moves the window through
 * scrollBy, and clicks on series become pointClicked with the point's absolute index.
 */
#include "ui/charts/chart_view.h"

#include "ui/charts/chart_comforts.h"
#include "ui/charts/mark_texts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace ordilux::charts {

namespace {

// A long label on several lines: the axis draws its labels as rich text, so the words are
// escaped and the lines joined by a line break. A single word longer than a line stays whole.
QString brokenLabel(const QString &label, int lineLength)
{
    // Example with a line length of 10: "Crème hydratante visage" becomes
    // "Crème<br>hydratante<br>visage", since each added word would pass 10 characters.
    if (label.size() <= lineLength)
        return label.toHtmlEscaped();
    QStringList lines;
    QString line;
    for (const QString &word : label.split(u' ', Qt::SkipEmptyParts)) {
        // The emptiness test keeps a single word longer than the line from pushing an empty line
        // first.
        if (!line.isEmpty() && line.size() + 1 + word.size() > lineLength) {
            lines << line.toHtmlEscaped();
            line.clear();
        }
        line += line.isEmpty() ? word : u' ' + word;
    }
    if (!line.isEmpty())
        lines << line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// Bars and marks use this same fraction: setBarWidth gets it and setOffset centres each series'
// marks inside it.
constexpr double barWidth = 0.8; // of a slot
constexpr int markerRadius = 4;

QFont markFont()
{
    return QFont(QStringLiteral("Tahoma"), 7);
}

// Mark texts use CRLF between their lines; a text without one gives a single line.
QStringList markLines(const QString &text)
{
    return text.split(QStringLiteral("\r\n"));
}

} // namespace

const std::vector<QColor> &dashboardPalette()
{
    static const std::vector<QColor> palette = {
        QColor(0x82, 0x9B, 0xFE), QColor(0xFC, 0xD1, 0x24), QColor(0x7C, 0xBC, 0x0D),
        QColor(0xFD, 0x85, 0x2F), QColor(0xFD, 0xFE, 0xFC), QColor(0xE2, 0x4E, 0x21),
        QColor(0x29, 0x38, 0xD6), QColor(0xB7, 0x94, 0x00), QColor(0x5A, 0x86, 0x00),
        QColor(0xD2, 0x46, 0x00), QColor(0xD3, 0xE5, 0xFA), QColor(0xD8, 0xD8, 0xD8),
        QColor(0x5F, 0x71, 0x7B)};
    return palette;
}

QColor paletteColor(int position)
{
    const auto &palette = dashboardPalette();
    const int count = int(palette.size());
    // Wraps any position onto the 13 colours, negatives included: 14 gives colour 1 and -1 gives
    // colour 12.
    return palette.at(std::size_t(((position % count) + count) % count));
}

ChartView::ChartView(ChartDescription description, QWidget *parent)
    : QChartView(parent), m_description(std::move(description))
{
    setObjectName(m_description.objectName);
    // A description with no series names still gets one series, so index 0 exists. seriesColors is
    // resized to match, so seriesColor's at() stays in range.
    const std::size_t count = std::max<std::size_t>(1, m_description.seriesNames.size());
    m_points.resize(count);
    m_titles.resize(count);
    m_description.seriesColors.resize(count);

    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 4, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setVisible(m_description.legend);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(QFont(QStringLiteral("Tahoma"), 7));
    // The chart must be set before buildSeries, which reads chart(), and rebuild must come after
    // it so the axes hold categories before the first paint.
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::NoRubberBand);
    buildSeries();
    rebuild();
    addChartComforts(this);
}

ChartView::~ChartView() = default;

QColor ChartView::seriesColor(int series) const
{
    const auto &fixed = m_description.seriesColors.at(std::size_t(series));
    // An unset fixed colour falls back to the palette by series index.
    return fixed ? *fixed : paletteColor(series);
}

QColor ChartView::pointColor(int series, int index) const
{
    const ChartPoint &p = point(series, index);
    if (p.color)
        return *p.color;
    // A colour stored with the point wins; otherwise per-point charts colour by position in the
    // series.
    return m_description.colorPerPoint ? paletteColor(index) : seriesColor(series);
}

void ChartView::buildSeries()
{
    QChart *c = chart();
    m_categories = new QBarCategoryAxis(c);
    m_categories->setGridLineVisible(false);
    m_categories->setLabelsFont(QFont(QStringLiteral("Tahoma"), 7));
    // The labels are turned by the opposite of labelAngle.
    if (m_description.labelAngle != 0)
        m_categories->setLabelsAngle(-m_description.labelAngle);
    m_values = new QValueAxis(c);
    // The value axis stays hidden; the drawn marks give the values instead.
    m_values->setVisible(false);

    const bool horizontal = m_description.kind == ChartKind::HorizontalBars;
    // Horizontal bars swap the axes: categories run up the left side and values along the bottom.
    c->addAxis(m_categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    c->addAxis(m_values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);

    const int count = seriesCount();
    if (m_description.kind == ChartKind::Line) {
        for (int s = 0; s < count; ++s) {
            auto *line = new QLineSeries(c);
            line->setObjectName(
                m_description.seriesNames.empty() ? QString() : m_description.seriesNames.at(std::size_t(s)));
            QPen pen(seriesColor(s));
            pen.setWidth(m_description.lineWidth);
            line->setPen(pen);
            line->setPointsVisible(false); // the view draws the markers, one colour per point
            c->addSeries(line);
            line->attachAxis(m_categories);
            line->attachAxis(m_values);
            connect(line, &QLineSeries::clicked, this, [this, s](const QPointF &at) {
                // rebuild places line points at x equal to their slot, so the rounded x plus
                // m_first is the index in the series.
                const int position = m_first + int(std::lround(at.x()));
                if (position >= 0 && position < pointCount(s))
                    Q_EMIT pointClicked(s, position);
            });
            m_series.push_back(line);
        }
        // Line charts leave m_barSeries null; the bar paths below never run for them.
        return;
    }

    QAbstractBarSeries *bars = nullptr;
    if (m_description.colorPerPoint) {
        // One set per slot, stacked on zeros elsewhere: each bar its own colour.
        bars = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries(c))
                          : static_cast<QAbstractBarSeries *>(new QStackedBarSeries(c));
    } else {
        bars = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries(c))
                          : static_cast<QAbstractBarSeries *>(new QBarSeries(c));
        for (int s = 0; s < count; ++s) {
            auto *set = new QBarSet(QString(), bars);
            set->setObjectName(
                m_description.seriesNames.empty() ? QString() : m_description.seriesNames.at(std::size_t(s)));
            set->setColor(seriesColor(s));
            set->setBorderColor(seriesColor(s).darker(130));
            connect(set, &QBarSet::clicked, this, [this, s](int slot) {
                // The bar set reports its slot in the visible window; adding m_first gives the
                // stored index.
                const int position = m_first + slot;
                if (position >= 0 && position < pointCount(s))
                    Q_EMIT pointClicked(s, position);
            });
            bars->append(set);
        }
    }
    // With a single series, the bar series takes its name so seriesNamed can find it.
    if (count == 1 && !m_description.seriesNames.empty())
        bars->setObjectName(m_description.seriesNames.front());
    bars->setBarWidth(barWidth);
    c->addSeries(bars);
    bars->attachAxis(m_categories);
    bars->attachAxis(m_values);
    m_barSeries = bars;
    // The same bar series is stored once per series, so qtSeries answers for every series index.
    for (int s = 0; s < count; ++s)
        m_series.push_back(bars);
}

QAbstractSeries *ChartView::qtSeries(int series) const
{
    return m_series.at(std::size_t(series));
}

QObject *ChartView::seriesNamed(const QString &name) const
{
    // Searches all of the chart's descendants by object name, which buildSeries gives to line
    // series, named bar sets and a single-series bar series.
    return chart()->findChild<QObject *>(name);
}

void ChartView::clearSeries(int series)
{
    m_points.at(std::size_t(series)).clear();
    // An unpaged chart starts again at its first point; a paged chart keeps its page.
    if (m_description.pageSize == 0)
        m_first = 0;
    rebuild();
}

void ChartView::appendPoint(int series, double value, const QString &label, std::optional<QColor> color)
{
    m_points.at(std::size_t(series)).push_back(ChartPoint{value, label, color});
    // Each append rebuilds the whole chart unless a fill is open, so long appends belong inside
    // beginFill/endFill.
    rebuild();
}

void ChartView::setSeriesTitle(int series, const QString &title)
{
    m_titles.at(std::size_t(series)) = title;
    // In grouped bar charts each bar set is one series and carries the title for the legend.
    // Per-point charts have one set per slot, so the title is only stored there. Line series take
    // the title as their name.
    if (auto *bars = qobject_cast<QAbstractBarSeries *>(m_barSeries); bars && !m_description.colorPerPoint)
        bars->barSets().at(series)->setLabel(title);
    else if (auto *line = qobject_cast<QLineSeries *>(m_series.at(std::size_t(series))))
        line->setName(title);
}

QString ChartView::seriesTitle(int series) const
{
    return m_titles.at(std::size_t(series));
}

int ChartView::pointCount(int series) const
{
    return int(m_points.at(std::size_t(series)).size());
}

const ChartPoint &ChartView::point(int series, int index) const
{
    return m_points.at(std::size_t(series)).at(std::size_t(index));
}

QString ChartView::markText(int series, int index) const
{
    const QString prepared = valueMark(m_description.markPattern, point(series, index).value);
    // The handler receives the pattern-formatted text and may replace it.
    return m_markHandler ? m_markHandler(series, index, prepared) : prepared;
}

void ChartView::setMarkTextHandler(MarkTextHandler handler)
{
    m_markHandler = std::move(handler);
    rebuild();
}

int ChartView::longestSeries() const
{
    int longest = 0;
    for (const auto &points : m_points)
        longest = std::max(longest, int(points.size()));
    return longest;
}

int ChartView::slotCount() const
{
    // A paged chart always shows pageSize slots; an unpaged one shows every position of its
    // longest series, and at least one.
    return m_description.pageSize > 0 ? m_description.pageSize : std::max(1, longestSeries());
}

int ChartView::pageCount() const
{
    if (m_description.pageSize <= 0)
        return 1;
    // Rounds up: 25 points in pages of 10 give 3 pages; no points still give 1.
    return std::max(1, (longestSeries() + m_description.pageSize - 1) / m_description.pageSize);
}

int ChartView::page() const
{
    if (m_description.pageSize <= 0)
        return 1;
    // With pages of 10, m_first 20 gives page 3. The clamp covers a window that dragging left
    // before the start or past the last page.
    return std::clamp(m_first / m_description.pageSize + 1, 1, pageCount());
}

void ChartView::setPage(int page)
{
    if (m_description.pageSize <= 0)
        return;
    // Out-of-range pages are clamped, so setPage(0) shows page 1.
    m_first = (std::clamp(page, 1, pageCount()) - 1) * m_description.pageSize;
    rebuild();
}

void ChartView::showLastPage()
{
    setPage(pageCount());
}

int ChartView::firstVisible() const
{
    return m_first;
}

void ChartView::scrollBy(int positions)
{
    // At least one position of the points stays in the window.
    const int lowest = -(slotCount() - 1);
    const int highest = std::max(0, longestSeries() - 1);
    const int first = std::clamp(m_first + positions, lowest, highest);
    // An unchanged window skips the costly rebuild.
    if (first == m_first)
        return;
    m_first = first;
    rebuild();
}

void ChartView::beginFill()
{
    ++m_fills;
}

void ChartView::endFill()
{
    // An unmatched endFill is ignored, and only the outermost endFill goes on to rebuild.
    if (m_fills == 0 || --m_fills > 0)
        return;
    keepWindowOnPoints();
    rebuild();
}

void ChartView::keepWindowOnPoints()
{
    // A window left past the last point (a later fill holding fewer points) would show an empty
    // chart until dragged: it ends at the last point instead.
    const int longest = longestSeries();
    // With 30 points, 10 slots and m_first 40, the window moves to 20. With 5 points it moves to
    // 0.
    if (longest > 0 && m_first >= longest)
        m_first = std::max(0, longest - slotCount());
}

double ChartView::setOffset(int series) const
{
    // Line charts and per-point bars draw one mark per slot centre. Grouped bars shift each
    // series' mark onto its own bar: with two series the offsets are -0.2 and +0.2 of a slot.
    if (m_description.kind == ChartKind::Line || m_description.colorPerPoint)
        return 0;
    const int count = seriesCount();
    return -barWidth / 2 + (series + 0.5) * barWidth / count;
}

void ChartView::rebuild()
{
    // While a fill is open, the chart keeps showing its last state.
    if (m_fills > 0)
        return;
    const int slots = slotCount();
    const int count = seriesCount();

    // Category labels: the label of the first series holding a point at the position. The axis
    // keeps its categories unique, so repeated or empty labels are told apart by zero-width
    // spaces that draw nothing.
    QStringList labels;
    QSet<QString> seen;
    for (int slot = 0; slot < slots; ++slot) {
        const int position = m_first + slot;
        QString label;
        for (int s = 0; s < count; ++s)
            if (position >= 0 && position < pointCount(s)) {
                label = point(s, position).label;
                break;
            }
        if (m_description.labelLineLength > 0)
            label = brokenLabel(label, m_description.labelLineLength);
        // Two empty labels become one and two zero-width spaces, so the axis keeps both
        // categories.
        while (label.isEmpty() || seen.contains(label))
            label += QChar(0x200B);
        seen.insert(label);
        labels << label;
    }
    m_categories->setCategories(labels);

    double lowest = 0;
    double highest = 0;
    bool any = false;
    int markLineCount = 1;
    for (int s = 0; s < count; ++s)
        for (int slot = 0; slot < slots; ++slot) {
            const int position = m_first + slot;
            if (position < 0 || position >= pointCount(s))
                continue;
            const double v = point(s, position).value;
            // The range and the tallest mark come from visible points only, so the scale follows
            // the window.
            lowest = any ? std::min(lowest, v) : v;
            highest = any ? std::max(highest, v) : v;
            any = true;
            markLineCount = std::max(markLineCount, int(markLines(markText(s, position)).size()));
        }

    if (m_description.kind == ChartKind::Line) {
        for (int s = 0; s < count; ++s) {
            auto *line = static_cast<QLineSeries *>(m_series.at(std::size_t(s)));
            QList<QPointF> points;
            for (int slot = 0; slot < slots; ++slot) {
                const int position = m_first + slot;
                if (position >= 0 && position < pointCount(s))
                    points << QPointF(slot, point(s, position).value);
            }
            line->replace(points);
        }
    } else if (m_description.colorPerPoint) {
        // One set per slot, kept from fill to fill and given its new values: a set removed from a
        // bar series leaves the chart's bar items behind it, so a chart refilled a hundred times
        // would grow a hundred times. A fill with fewer slots leaves the extra sets empty and
        // invisible (the series stacks them on zeros).
        auto *bars = static_cast<QAbstractBarSeries *>(m_barSeries);
        // Sets are only ever added here; a set index equals the slot it draws.
        while (bars->count() < slots) {
            const int slot = bars->count();
            auto *set = new QBarSet(QString());
            connect(set, &QBarSet::clicked, this, [this, slot](int) {
                const int position = m_first + slot;
                // Kept sets beyond the current slot count can still be clicked, so the slot is
                // checked against slotCount.
                if (slot < slotCount() && position >= 0 && position < pointCount(0))
                    Q_EMIT pointClicked(0, position);
            });
            bars->append(set);
        }
        for (int slot = 0; slot < bars->count(); ++slot) {
            const int position = m_first + slot;
            QBarSet *set = bars->barSets().at(slot);
            // Each set holds its value at its own slot and zeros elsewhere, so stacking gives each
            // slot one coloured bar.
            QList<qreal> values(slots, 0.0);
            if (slot < slots && position >= 0 && position < pointCount(0)) {
                values[slot] = point(0, position).value;
                set->setColor(pointColor(0, position));
                set->setBorderColor(pointColor(0, position).darker(130));
            } else {
                set->setColor(Qt::transparent);
                set->setBorderColor(Qt::transparent);
            }
            set->remove(0, set->count());
            set->append(values);
        }
    } else {
        auto *bars = static_cast<QAbstractBarSeries *>(m_barSeries);
        for (int s = 0; s < count; ++s) {
            QBarSet *set = bars->barSets().at(s);
            QList<qreal> values;
            for (int slot = 0; slot < slots; ++slot) {
                const int position = m_first + slot;
                // A set ends at the series' last point. Slots before the first point, in a window
                // scrolled before the start, get 0.
                if (position >= pointCount(s))
                    break;
                values << (position >= 0 ? point(s, position).value : 0.0);
            }
            set->remove(0, set->count());
            set->append(values);
        }
    }

    // Room for the marks beyond the points; bars start at zero.
    if (!any) {
        lowest = 0;
        highest = 1;
    }
    const bool bars = m_description.kind != ChartKind::Line;
    if (bars) {
        lowest = std::min(0.0, lowest);
        highest = std::max(0.0, highest);
    }
    double span = highest - lowest;
    // Equal values give a span of at least 1 or of the value itself: a line with every point at 50
    // gets a span of 50.
    if (span <= 0)
        span = std::max(1.0, std::abs(highest));
    const double markRoom =
        m_description.kind == ChartKind::HorizontalBars ? 0.45 : 0.08 + 0.1 * markLineCount;
    const double floorRoom = bars ? (lowest < 0 ? 0.1 : 0.0) : 0.12;
    m_values->setRange(lowest - span * floorRoom, highest + span * markRoom);
    viewport()->update();
}

QPointF ChartView::sceneAnchor(int series, int slot, double value) const
{
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    const double lo = m_values->min();
    const double hi = m_values->max();
    // The fraction of the category axis at the slot centre plus the series offset: slot 2 of 8
    // with no offset sits at 2.5/8, or 0.3125.
    const double along = (slot + 0.5 + setOffset(series)) / slotCount();
    // The value's fraction of the value axis range, taken from the range rebuild set.
    const double across = hi > lo ? (value - lo) / (hi - lo) : 0;
    if (m_description.kind == ChartKind::HorizontalBars)
        return {plot.left() + across * plot.width(), plot.bottom() - along * plot.height()};
    return {plot.left() + along * plot.width(), plot.bottom() - across * plot.height()};
}

QPointF ChartView::anchorOf(int series, int index) const
{
    // Converts the index to a window slot, then maps the scene point into view coordinates, the
    // ones pointAt compares against.
    return mapFromScene(sceneAnchor(series, index - m_first, point(series, index).value));
}

void ChartView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(markFont());
    const QFontMetricsF metrics(markFont());
    const QRectF bounds = chart()->mapRectToScene(chart()->rect());
    const int slots = slotCount();

    for (int s = 0; s < seriesCount(); ++s)
        for (int slot = 0; slot < slots; ++slot) {
            const int position = m_first + slot;
            if (position < 0 || position >= pointCount(s))
                continue;
            const QPointF anchor = sceneAnchor(s, slot, point(s, position).value);
            if (m_description.kind == ChartKind::Line) {
                painter->setPen(QPen(pointColor(s, position).darker(150), 1));
                painter->setBrush(pointColor(s, position));
                // The marker radius is at least 4 and grows with the pen: a line width of 4 gives
                // 5.
                const double radius = std::max<double>(markerRadius, m_description.lineWidth / 2.0 + 3);
                const QRectF marker(anchor.x() - radius, anchor.y() - radius, 2 * radius, 2 * radius);
                if (m_description.marker == MarkerShape::Square)
                    painter->drawRect(marker);
                else
                    painter->drawEllipse(marker);
            }

            const QStringList lines = markLines(markText(s, position));
            double width = 0;
            for (const QString &line : lines)
                width = std::max(width, metrics.horizontalAdvance(line));
            const double lineHeight = metrics.height();
            // Six pixels of horizontal padding, plus one line height per mark line and two pixels.
            QSizeF size(width + 6, lineHeight * lines.size() + 2);
            QRectF box;
            if (m_description.kind == ChartKind::HorizontalBars)
                box = QRectF(QPointF(anchor.x() + 4, anchor.y() - size.height() / 2), size);
            else {
                // Line marks clear the marker by 3 pixels; bar marks sit 3 pixels beyond the bar
                // end.
                const double gap = m_description.kind == ChartKind::Line
                                       ? std::max<double>(markerRadius, m_description.lineWidth / 2.0 + 3) + 3
                                       : 3;
                box = QRectF(QPointF(anchor.x() - size.width() / 2, anchor.y() - gap - size.height()), size);
            }
            // Kept inside the chart, so that a mark at the edge stays readable.
            if (box.right() > bounds.right())
                box.moveRight(bounds.right() - 1);
            if (box.left() < bounds.left())
                box.moveLeft(bounds.left() + 1);
            if (box.top() < bounds.top())
                box.moveTop(bounds.top() + 1);

            painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
            painter->setBrush(QColor(0xFF, 0xFF, 0xE1));
            painter->drawRect(box);
            painter->setPen(Qt::black);
            for (int i = 0; i < lines.size(); ++i)
                painter->drawText(QRectF(box.left(), box.top() + 1 + i * lineHeight, box.width(), lineHeight),
                                  Qt::AlignCenter, lines.at(i));
        }
    painter->restore();
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (m_description.draggable && event->button() == Qt::LeftButton) {
        // Drag state is only recorded for draggable charts; mouseMoveEvent acts only while it is
        // set.
        m_dragStartX = int(event->position().x());
        m_dragStartFirst = m_first;
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    // Horizontal-bar charts have their categories upright: only the vertical kinds move sideways.
    if (m_dragStartX && (event->buttons() & Qt::LeftButton) &&
        m_description.kind != ChartKind::HorizontalBars) {
        const double slotWidth = chart()->plotArea().width() / slotCount();
        if (slotWidth > 0) {
            const double moved = event->position().x() - *m_dragStartX;
            // The target is measured from where the drag began, which avoids drift between moves.
            // With 50-pixel slots, moving 120 pixels left gives lround(2.4), so the window moves 2
            // positions forward and shows later points.
            scrollBy(m_dragStartFirst + int(std::lround(-moved / slotWidth)) - m_first);
        }
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // Any left release ends a drag; the reset does nothing when none began.
    if (event->button() == Qt::LeftButton)
        m_dragStartX.reset();
    QChartView::mouseReleaseEvent(event);
}

// Opens a fill on each non-null chart; the destructor closes them, so each chart rebuilds once
// when the ChartFill leaves scope.
ChartFill::ChartFill(std::initializer_list<ChartView *> charts)
{
    for (ChartView *chart : charts)
        if (chart) {
            chart->beginFill();
            m_charts.push_back(chart);
        }
}

ChartFill::~ChartFill()
{
    for (ChartView *chart : m_charts)
        chart->endFill();
}

} // namespace ordilux::charts
