/*
 * Places free-standing blocks one after another down a PreparedReport's pages, for documents that
 * are not driven by one data set. A caller adds styles, calls keep with a block's height, adds
 * boxes and lines at offsets from the left margin and the cursor, and then calls advance by that
 * height. Positions are stored already translated into page millimetres. The report starts with
 * one empty page, so page() always has a page to append to. finish stamps the footers once the
 * page count is known.
 */
#include "reports/report_composer.h"

namespace ordilux::report {

Composer::Composer(QString name, QPageSize pageSize, QPageLayout::Orientation orientation, double margin,
                   QString fontFamily, double footerHeight)
    : m_margin(margin), m_footerHeight(footerHeight)
{
    m_report.name = std::move(name);
    m_report.pageSize = pageSize;
    m_report.orientation = orientation;
    const QSizeF size = pageSize.size(QPageSize::Millimeter);
    // QPageSize sizes are portrait, so landscape swaps them: A4 210 × 297 mm becomes 297 × 210.
    m_report.pageSizeMm = orientation == QPageLayout::Landscape ? size.transposed() : size;
    m_report.fontFamily = std::move(fontFamily);
    m_report.pages.emplace_back();
}

int Composer::addStyle(const BoxStyle &style)
{
    m_report.styles.push_back(style);
    // Styles are only ever appended, so the returned index stays valid for every box placed later.
    return int(m_report.styles.size()) - 1;
}

double Composer::width() const
{
    return m_report.pageSizeMm.width() - 2 * m_margin;
}

double Composer::cursor() const
{
    return m_cursor;
}

double Composer::room() const
{
    // With an A4 portrait page, a margin of 10 and a footer of 8, an empty page has 297 − 20 − 8 =
    // 269 mm of room, and the cursor's depth is taken off that.
    return m_report.pageSizeMm.height() - 2 * m_margin - m_footerHeight - m_cursor;
}

void Composer::keep(double height)
{
    // A block taller than a whole page goes on anyway: breaking again would not help it.
    if (height > room() && m_cursor > 0)
        newPage();
}

void Composer::newPage()
{
    m_report.pages.emplace_back();
    m_cursor = 0;
}

void Composer::advance(double height)
{
    m_cursor += height;
}

QPointF Composer::origin() const
{
    return QPointF(m_margin, m_margin + m_cursor);
}

void Composer::box(const QRectF &rect, const QString &text, int style)
{
    page().boxes.push_back(PlacedBox{rect.translated(origin()), text, style});
}

void Composer::line(const QPolygonF &points, int style, double dot)
{
    // Records how many boxes the page already holds when the line is added, which ties the line's
    // position to the box order.
    page().lines.push_back(PlacedLine{points.translated(origin()), style, dot, page().boxes.size()});
}

PreparedReport Composer::finish(const QString &footerLeft, int footerStyle, int ruleStyle)
{
    const int pages = m_report.pageCount();
    // The footer's top edge in page coordinates, so finish needs no cursor.
    const double top = m_report.pageSizeMm.height() - m_margin - m_footerHeight;
    const double half = width() / 2;
    BoxStyle right = m_report.styles[size_t(footerStyle)];
    right.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The right-hand page number needs its own right-aligned copy of the footer style, so
    // footerStyle keeps its alignment for the left text.
    const int rightStyle = addStyle(right);
    for (int number = 1; number <= pages; ++number) {
        PreparedPage &placed = m_report.pages[size_t(number - 1)];
        // A 0.3 mm rule 1 mm under the footer's top, with the two texts starting half a millimetre
        // below it.
        placed.boxes.push_back(PlacedBox{QRectF(m_margin, top + 1, width(), 0.3), QString(), ruleStyle});
        placed.boxes.push_back(
            PlacedBox{QRectF(m_margin, top + 1.5, half, m_footerHeight - 1.5), footerLeft, footerStyle});
        placed.boxes.push_back(PlacedBox{QRectF(m_margin + half, top + 1.5, half, m_footerHeight - 1.5),
                                         QStringLiteral("Page %1 / %2").arg(number).arg(pages), rightStyle});
    }
    return m_report;
}

} // namespace ordilux::report
