// A grid's local sort: by a sortable column, the header's mark showing it.
#include "ui/grid/data_grid.h"

#include <QHeaderView>

namespace ordilux::grid {

void DataGrid::sortByGridColumn(int column, Qt::SortOrder order)
{
    const GridColumns &table = m_model->columns();
    if (column < 0 || column >= int(table.size()) || !table[size_t(column)].sortable)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    m_proxy->sort(column, order);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DataGrid::headerClicked(int column)
{
    const GridColumns &table = m_model->columns();
    if (column < 0 || column >= int(table.size()) || !table[size_t(column)].sortable) {
        // The header moves its mark on every click: put it back where the rows are sorted.
        if (m_sortColumn >= 0)
            horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    sortByGridColumn(column, m_sortColumn == column && m_sortOrder == Qt::AscendingOrder
                                 ? Qt::DescendingOrder
                                 : Qt::AscendingOrder);
}

} // namespace ordilux::grid
