/*
 * Draws a grid from its look and column table. GridHeader paints each title: its ground and
 * separator lines, then an icon or the title text on one or two lines, then a sort triangle.
 * CellDelegate paints each cell from the model's roles: the background and foreground roles fall
 * back to the look, and selection overrides both. titleWidth() uses the same two-line rule as the
 * painting, so column widths can be sized to the titles as they are drawn.
 */
#include "ui/grid/grid_drawing.h"

#include "ui/grid/data_grid.h"

#include <QPainter>
#include <QStringList>

namespace ordilux::grid {

namespace {

// A title strip tall enough for two lines takes a long title on two lines, split between words
// where the wider line is narrowest; a grid of many columns then keeps them all in sight.
bool titlesOnTwoLines(const GridLook &look, const QFontMetrics &metrics)
{
    // Two lines plus 4 pixels must fit. Example: with a line spacing of 15, the strip needs a
    // height of at least 34, so the default of 30 keeps titles on one line.
    return look.titleHeight >= 2 * metrics.lineSpacing() + 4;
}

// Tries each split between words and keeps the one whose wider line is narrowest. The title stays
// on one line when no split is narrower than it, for instance when it is a single word.
QString twoLineTitle(const QString &title, const QFontMetrics &metrics)
{
    const QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    QString best = title;
    int bestWidth = metrics.horizontalAdvance(title);
    for (qsizetype split = 1; split < words.size(); ++split) {
        const QString first = words.mid(0, split).join(u' ');
        const QString second = words.mid(split).join(u' ');
        const int width = qMax(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + u'\n' + second;
        }
    }
    return best;
}

} // namespace

// Family and size change only when the column gives them, but bold and italic are always set from
// the column, so a bold base font comes out regular unless the column asks for bold.
QFont cellFont(const QFont &base, const CellFont &font)
{
    QFont result = base;
    if (!font.family.isEmpty())
        result.setFamily(font.family);
    if (font.pointSize > 0)
        result.setPointSize(font.pointSize);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

int titleWidth(const QString &title, const GridLook &look, const QFontMetrics &metrics)
{
    if (!titlesOnTwoLines(look, metrics))
        return metrics.horizontalAdvance(title);
    int width = 0;
    for (const QString &line : twoLineTitle(title, metrics).split(u'\n'))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// m_look and m_columns are references, so the look and column table must outlive the header.
GridHeader::GridHeader(const GridLook &look, const GridColumns &columns, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_look(look), m_columns(columns)
{
    setHighlightSections(false);
    setSectionsClickable(true);
    setFixedHeight(look.titleHeight);
}

// Sections outside the column table are not painted. The fill comes first, then the right and
// bottom separators in a darker title ground, so the text is drawn on top of them.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= int(m_columns.size()))
        return;
    const GridColumn &column = m_columns[size_t(logicalIndex)];
    painter->save();
    painter->fillRect(rect, column.titleBackground.isValid() ? column.titleBackground : m_look.titleGround);
    painter->setPen(m_look.titleGround.darker(125));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QFont font = this->font();
    font.setPointSize(m_look.titlePointSize);
    font.setBold(m_look.titleBold);
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::WindowText));
    QRect textRect = rect.adjusted(3, 0, -3, 0);
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    // 10 pixels are kept free on the right so the title does not run under the sort triangle.
    if (sorted)
        textRect.setRight(textRect.right() - 10);
    if (!column.titleIcon.isNull()) {
        // The icon is at most 16 pixels square, and smaller in a low title strip.
        const int side = qMin(16, textRect.height() - 4);
        column.titleIcon.paint(painter, QRect(textRect.center().x() - side / 2 + 1,
                                              textRect.center().y() - side / 2 + 1, side, side));
    } else {
        const QFontMetrics metrics = painter->fontMetrics();
        QStringList lines{column.title};
        // A title goes on two lines only when the strip allows it and the title is too wide for
        // one line. Each line is then cut with an ellipsis if it is still too wide.
        if (titlesOnTwoLines(m_look, metrics) && metrics.horizontalAdvance(column.title) > textRect.width())
            lines = twoLineTitle(column.title, metrics).split(u'\n');
        for (QString &line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignCenter, lines.join(u'\n'));
    }
    if (sorted) {
        // A small triangle: up for ascending, down for descending.
        const int x = rect.right() - 10;
        const int y = rect.center().y();
        QPolygon mark;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            mark << QPoint(x, y + 2) << QPoint(x + 6, y + 2) << QPoint(x + 3, y - 2);
        else
            mark << QPoint(x, y - 2) << QPoint(x + 6, y - 2) << QPoint(x + 3, y + 2);
        painter->setBrush(QColor(90, 90, 90));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(mark);
    }
    painter->restore();
}

CellDelegate::CellDelegate(const DataGrid *grid)
    : QStyledItemDelegate(const_cast<DataGrid *>(grid)), m_grid(grid)
{
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const GridLook &look = m_grid->look();
    const GridColumn &column = m_grid->gridModel()->columns()[size_t(index.column())];
    QRect rect = option.rect;
    // Only the top rowHeight pixels are painted. Example: a 145-pixel row enlarged for the detail
    // panel is drawn in its top 25 pixels, and the panel covers the rest.
    rect.setHeight(qMin(rect.height(), look.rowHeight));
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    const QVariant background = index.data(Qt::BackgroundRole);
    QColor ground = background.isValid() ? background.value<QColor>() : look.ground;
    if (selected)
        ground = look.selection;
    painter->fillRect(rect, ground);
    if (look.horizontalLines.isValid()) {
        painter->setPen(look.horizontalLines);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    if (look.verticalLines) {
        painter->setPen(look.horizontalLines.isValid() ? look.horizontalLines : QColor(Qt::lightGray));
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }

    QFont font = cellFont(option.font, column.font);
    painter->setFont(font);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    QColor pen = foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text);
    // Selected cells always use white text on the selection colour, whatever colour the rules
    // give.
    if (selected)
        pen = Qt::white;
    painter->setPen(pen);

    QRect textRect = rect.adjusted(3, 0, -3, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The expander is drawn only in the row-number column and only when the grid has a detail
    // panel. The number then starts 14 pixels in, past the 9-pixel box at 3 pixels.
    if (column.rule == CellRule::RowNumber && m_grid->rowDetailPanel()) {
        drawExpander(painter, rect, m_grid->rowDetailShownRow() == index.row(), pen);
        textRect.setLeft(rect.left() + 14);
    }
    // Vertical centring is always added to the column's horizontal alignment.
    const Qt::Alignment alignment =
        Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) | Qt::AlignVCenter;
    painter->drawText(textRect, int(alignment),
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

// The box is 9 by 9 pixels with a horizontal bar. The vertical bar is added only when the panel is
// closed, so a closed row shows a plus and an open row shows a minus.
void CellDelegate::drawExpander(QPainter *painter, const QRect &cell, bool open, const QColor &pen)
{
    const QRect box(cell.left() + 3, cell.center().y() - 4, 9, 9);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    if (!open)
        painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
}

} // namespace ordilux::grid
