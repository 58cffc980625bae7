#pragma once
// How a grid is drawn: its column titles (the title ground, titles on one or two lines, the sort
// mark) and its cells (ground, lines, the column's font and colour, the detail panel's expander).
#include "ui/grid/grid_column.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace ordilux::grid {

class DataGrid;

// The grid's font with a column's own family, size, weight and slant.
QFont cellFont(const QFont &base, const CellFont &font);

// The width a title needs, on the lines it is drawn on.
int titleWidth(const QString &title, const GridLook &look, const QFontMetrics &metrics);

// Column titles: the grid's (or the column's own) title ground, bold titles, a sort mark on the
// sorted column.
class GridHeader : public QHeaderView
{
public:
    GridHeader(const GridLook &look, const GridColumns &columns, QWidget *parent);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    const GridLook &m_look;
    const GridColumns &m_columns;
};

// Every cell: ground, horizontal line, text in the column's font, colour and alignment. A row
// that carries the detail panel is drawn in its top part only; the panel covers the rest.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(const DataGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    static void drawExpander(QPainter *painter, const QRect &cell, bool open, const QColor &pen);

    const DataGrid *m_grid;
};

} // namespace ordilux::grid
