// A grid's detail panel: opened under the current row, one row at a time, following it through
// sorting, filtering and scrolling.
#include "ui/grid/data_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ordilux::grid {

namespace {

// Returns the index of the first column whose rule is RowNumber, or -1 when there is none. With
// -1, a click never toggles the panel, and a double-click on any valid cell does, because no
// column index equals -1.
int firstRowNumberColumn(const GridColumns &columns)
{
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].rule == CellRule::RowNumber)
            return int(c);
    return -1;
}

} // namespace

// The panel becomes a child of the viewport, so its geometry uses the same coordinates as
// rowViewportPosition() and it lies over the cells. It stays hidden until openRowDetail() shows
// it.
void DataGrid::enableRowDetail(QWidget *panel, int height)
{
    m_detailPanel = panel;
    m_detailHeight = height;
    panel->setParent(viewport());
    panel->setAutoFillBackground(true);
    panel->hide();
}

int DataGrid::rowDetailShownRow() const
{
    return m_detailRow.isValid() ? m_detailRow.row() : -1;
}

// m_detailRow is a persistent proxy index, so it follows its row through sorting and filtering;
// mapping it back gives the model's row whatever the order shown.
int DataGrid::rowDetailSourceRow() const
{
    return m_detailRow.isValid() ? m_proxy->mapToSource(m_detailRow).row() : -1;
}

// Out-of-range rows and a grid without a panel are ignored. An open panel is closed first, so its
// row gets its height back and rowDetailClosed is emitted before the new opening.
void DataGrid::openRowDetail(int shownRow)
{
    if (!m_detailPanel || shownRow < 0 || shownRow >= m_proxy->rowCount())
        return;
    if (m_detailRow.isValid())
        closeRowDetail();
    selectShownRow(shownRow);
    // m_detailRow is set only after the row is selected, so a current-row change caused by the
    // selection finds no open panel for currentChanged() to close.
    m_detailRow = m_proxy->index(shownRow, 0);
    restoreRowHeights();
    m_detailPanel->show();
    placeRowDetail();
    scrollTo(m_detailRow);
    // The signal carries the source row, which does not depend on the sort or filter in force.
    Q_EMIT rowDetailOpened(rowDetailSourceRow());
}

void DataGrid::closeRowDetail()
{
    // wasOpen is read before m_detailRow is cleared. m_sizedRow >= 0 still counts as open when the
    // persistent index has become invalid (its row filtered out or removed) while a row is still
    // enlarged.
    const bool wasOpen = m_detailPanel && (m_detailRow.isValid() || m_sizedRow >= 0);
    m_detailRow = QPersistentModelIndex();
    restoreRowHeights();
    if (m_detailPanel)
        m_detailPanel->hide();
    if (wasOpen)
        Q_EMIT rowDetailClosed();
}

// With no panel open, rowDetailShownRow() is -1, so a row of -1 only closes, and closing emits
// nothing.
void DataGrid::toggleRowDetail(int shownRow)
{
    if (rowDetailShownRow() == shownRow)
        closeRowDetail();
    else
        openRowDetail(shownRow);
}

// Gives the last enlarged row back its normal height, if that row still exists, then enlarges the
// open row. Example: rowHeight 25 and detail height 120 give a 145-pixel section whose bottom 120
// pixels the panel covers. The open row may have moved since it was enlarged.
void DataGrid::restoreRowHeights()
{
    QHeaderView *rows = verticalHeader();
    if (m_sizedRow >= 0 && m_sizedRow < m_proxy->rowCount())
        rows->resizeSection(m_sizedRow, m_look.rowHeight);
    m_sizedRow = -1;
    if (m_detailRow.isValid()) {
        m_sizedRow = m_detailRow.row();
        rows->resizeSection(m_sizedRow, m_look.rowHeight + m_detailHeight);
    }
}

void DataGrid::placeRowDetail()
{
    if (!m_detailPanel)
        return;
    if (!m_detailRow.isValid()) {
        m_detailPanel->hide();
        return;
    }
    // The panel starts just under the row's top band. Example: a row at viewport y 50 with
    // rowHeight 25 gives a panel from y 75, as wide as the viewport.
    const int top = rowViewportPosition(m_detailRow.row()) + m_look.rowHeight;
    m_detailPanel->setGeometry(0, top, viewport()->width(), m_detailHeight);
    m_detailPanel->show();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Runs after every scroll, so the panel moves with its row.
    placeRowDetail();
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // Plus opens the current row's panel and Minus closes any open panel. Both keys are consumed
    // whenever a panel is enabled and a current index exists, so the table never sees them.
    if (m_detailPanel && currentIndex().isValid()) {
        if (event->key() == Qt::Key_Plus) {
            openRowDetail(currentIndex().row());
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            if (isRowDetailOpen())
                closeRowDetail();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler runs first, so the selection and current row change before the panel is
    // toggled.
    QTableView::mousePressEvent(event);
    // A click on the row-number cell opens or closes the row's panel.
    if (m_detailPanel && index.isValid() && event->button() == Qt::LeftButton &&
        index.column() == firstRowNumberColumn(m_model->columns()))
        toggleRowDetail(index.row());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click on the row-number column goes to the base handler; the press on that column
    // has already toggled the panel.
    if (m_detailPanel && index.isValid() && index.column() != firstRowNumberColumn(m_model->columns())) {
        toggleRowDetail(index.row());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The panel also closes when the current index becomes invalid.
    QTableView::currentChanged(current, previous);
    // Only the current row has an open panel.
    if (m_detailRow.isValid() && (!current.isValid() || current.row() != m_detailRow.row()))
        closeRowDetail();
}

} // namespace ordilux::grid
