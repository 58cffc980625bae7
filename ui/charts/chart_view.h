#pragma once
// The dashboard's chart toolkit on Qt Charts. A page says what a chart is in one ChartDescription row
// (kind, series, colours, mark pattern, label angle, paging, legend, dragging); the view keeps
// the points, draws them through Qt Charts and writes the value marks itself, so that a mark
// text follows the program's number patterns and can be rewritten by a handler at drawing time.
//
// Points are kept per series in the order they were added. The view shows a window of
// consecutive positions: a page of `pageSize` positions for paged charts (the last page keeps
// a full page's width), every point otherwise; dragging with the left mouse button moves the
// window sideways by whole positions. Within the window the series are laid out by position:
// the n-th point of each series stands in the n-th slot, whatever their labels.
#include <QChartView>
#include <QColor>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QAbstractAxis;
class QAbstractSeries;
class QBarCategoryAxis;
class QValueAxis;

namespace ordilux::charts {

// The thirteen colours of the comparison charts; a series or point without a colour of its own
// takes the colour of its position.
const std::vector<QColor> &dashboardPalette();
QColor paletteColor(int position);
inline const QColor yearBeforeLastGreen{0x7C, 0xBC, 0x0D}; // #7CBC0D, the palette's third
inline const QColor currentYearOrange{0xFD, 0x85, 0x2F};   // #FD852F, the palette's fourth

enum class ChartKind
{
    VerticalBars,
    HorizontalBars,
    Line
};

enum class MarkerShape
{
    Circle,
    Square
};

struct ChartDescription
{
    QString objectName; // Chart1, Chart25, ...
    ChartKind kind = ChartKind::VerticalBars;
    std::vector<QString> seriesNames; // object names of the series, one per series
    // Fixed colour per series; a series without one takes the palette colour of its index.
    std::vector<std::optional<QColor>> seriesColors = {};
    bool colorPerPoint = false; // each point its own colour (its own, else the palette's by index)
    QString markPattern = QStringLiteral("#,##0"); // number pattern of the value marks
    int labelAngle = 0;                            // category labels tilted by this many degrees
    int labelLineLength = 0; // category labels broken at blanks into lines of about this many characters
    int pageSize = 0;                              // 0: no paging, every point shown
    bool legend = false;                           // below the chart, the series titles
    bool draggable = true;                         // sideways with the left mouse button
    MarkerShape marker = MarkerShape::Circle;      // lines only
    int lineWidth = 2;                             // lines only, pixels
    QString clickHint = {}; // a last line of every point's tooltip: what a click on it does
};

struct ChartPoint
{
    double value = 0;
    QString label;
    std::optional<QColor> color;
};

class ChartView : public QChartView
{
    Q_OBJECT
public:
    // Given the point's series, its index in that series and the text prepared from the mark
    // pattern; returns the text to draw.
    using MarkTextHandler = std::function<QString(int series, int index, const QString &prepared)>;

    explicit ChartView(ChartDescription description, QWidget *parent = nullptr);
    ~ChartView() override;

    const ChartDescription &description() const { return m_description; }
    int seriesCount() const { return int(m_points.size()); }

    void clearSeries(int series);
    void appendPoint(int series, double value, const QString &label, std::optional<QColor> color = {});
    void setSeriesTitle(int series, const QString &title); // shown in the legend
    QString seriesTitle(int series) const;

    int pointCount(int series) const;
    const ChartPoint &point(int series, int index) const;
    QColor pointColor(int series, int index) const; // what the point is drawn in
    QColor seriesColor(int series) const;

    // The mark of a point as drawn: the value in the mark pattern, then the handler's say.
    QString markText(int series, int index) const;
    void setMarkTextHandler(MarkTextHandler handler);

    // Pages, numbered from 1. A chart without paging has one page.
    int pageCount() const;
    int page() const;
    void setPage(int page);
    void showLastPage();
    int slotCount() const;    // positions the window shows
    int firstVisible() const; // position in the first slot
    void scrollBy(int positions);

    // A fill (see ChartFill): while one lasts the chart is not redrawn; at its end it is redrawn
    // once, its window first moved back onto the points when it holds none of them.
    void beginFill();
    void endFill();

    QAbstractSeries *qtSeries(int series) const;
    // A series or bar set of this chart by its object name (the chart's items are children of
    // the chart, not of the view); nullptr when there is none.
    QObject *seriesNamed(const QString &name) const;
    QBarCategoryAxis *categoryAxis() const { return m_categories; }
    QValueAxis *valueAxis() const { return m_values; }
    // Where the point's mark is anchored, in viewport coordinates (the top of a vertical bar,
    // the end of a horizontal bar, the centre of a line point).
    QPointF anchorOf(int series, int index) const;

Q_SIGNALS:
    void pointClicked(int series, int index);

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildSeries();
    void rebuild();
    void keepWindowOnPoints();
    int longestSeries() const;
    QPointF sceneAnchor(int series, int slot, double value) const;
    double setOffset(int series) const;

    ChartDescription m_description;
    std::vector<std::vector<ChartPoint>> m_points;
    std::vector<QString> m_titles;
    std::vector<QAbstractSeries *> m_series; // one Qt series per series (bars share one)
    QAbstractSeries *m_barSeries = nullptr;
    QBarCategoryAxis *m_categories = nullptr;
    QValueAxis *m_values = nullptr;
    MarkTextHandler m_markHandler;
    int m_first = 0;
    int m_fills = 0; // fills under way: no redraw until the last ends
    std::optional<int> m_dragStartX;
    int m_dragStartFirst = 0;
};

// The charts filled from one result: each is redrawn once when the fill ends, not once per
// point added (Qt Charts rebuilds its items at each change of categories or range).
class ChartFill
{
public:
    ChartFill(std::initializer_list<ChartView *> charts);
    ~ChartFill();
    ChartFill(const ChartFill &) = delete;
    ChartFill &operator=(const ChartFill &) = delete;

private:
    std::vector<ChartView *> m_charts;
};

} // namespace ordilux::charts
