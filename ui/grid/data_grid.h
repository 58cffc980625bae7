#pragma once
// A read-only grid over fetched rows, built from a column table and a look: whole-row selection
// that stays visible without focus, local sorting on the sortable columns with a sort mark, a
// find bar over the loaded rows (Ctrl+F), a local row filter, and optionally an expandable
// detail panel under the current row.
#include "ui/grid/find_bar.h"
#include "ui/grid/grid_model.h"

#include <QPersistentModelIndex>
#include <QTableView>

class QAction;

namespace ordilux::grid {

class DataGrid : public QTableView
{
    Q_OBJECT
public:
    DataGrid(GridColumns columns, GridLook look, const GridSource &source, QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }
    GridProxy *proxy() const { return m_proxy; }
    const GridLook &look() const { return m_look; }

    // The source's rows changed: reads them again, closes the detail panel, keeps the sort.
    void reload();
    // Local filter on the loaded rows; nullptr shows them all again.
    void setRowFilter(RowFilter filter);
    int shownRowCount() const;
    // The source row of the current row; -1 without one.
    int currentSourceRow() const;
    QVariant currentValue(const QString &field) const;
    // Makes a shown row current and selected.
    void selectShownRow(int row);
    // Sorts the shown rows by a sortable column (a column that is not sortable is ignored).
    void sortByGridColumn(int column, Qt::SortOrder order);

    // Finds the next shown row after the current one, wrapping around, whose shown text holds
    // `text` without regard to case; makes it current. False when no row holds it.
    bool findNext(const QString &text);
    FindBar *findBar() const { return m_findBar; }

    // "Exporter (CSV)…": the rows as shown (after sorting and filtering), the visible columns with
    // their titles, saved where the user says. In the grid's own context menu unless its owner
    // puts it in a menu of its own.
    QAction *exportAction() const { return m_exportAction; }
    void setExportName(const QString &proposedFileName) { m_exportName = proposedFileName; }
    QByteArray shownRowsAsCsv() const;
    void exportShownRows();
    void openFindBar();

    // The detail panel: `panel` (owned by the grid from now on) opens `height` pixels high
    // under the current row, one row at a time, and follows it through sorting and scrolling.
    void enableRowDetail(QWidget *panel, int height);
    bool isRowDetailOpen() const { return m_detailRow.isValid(); }
    int rowDetailSourceRow() const;
    int rowDetailShownRow() const;
    QWidget *rowDetailPanel() const { return m_detailPanel; }
    void openRowDetail(int shownRow);
    void closeRowDetail();
    void toggleRowDetail(int shownRow);

Q_SIGNALS:
    void rowDetailOpened(int sourceRow);
    void rowDetailClosed();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void headerClicked(int column);
    void placeRowDetail();
    void restoreRowHeights();
    void fitColumns();

    GridLook m_look;
    GridModel *m_model;
    GridProxy *m_proxy;
    FindBar *m_findBar = nullptr;
    QAction *m_exportAction = nullptr;
    QString m_exportName;
    QWidget *m_detailPanel = nullptr;
    int m_detailHeight = 0;
    QPersistentModelIndex m_detailRow; // proxy index of the row whose panel is open
    int m_sizedRow = -1;               // shown row that carries the panel's height
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace ordilux::grid
