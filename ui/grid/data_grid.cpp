/*
 * Builds and drives the DataGrid. The constructor places a GridModel under a GridProxy and applies
 * the look: font, palette, row height, and column widths and visibility. It also connects the
 * export action, the find shortcut and the header clicks. The proxy's layout, insert and remove
 * signals restore row heights and move the detail panel, so the panel stays with its row through
 * sorting and filtering. Rows are addressed as shown (proxy rows) for selection and as source rows
 * for values.
 */
#include "ui/grid/data_grid.h"

#include "ui/grid/grid_drawing.h"
#include "ui/slot_guard.h"

#include <QAction>
#include <QHeaderView>
#include <QShortcut>

namespace ordilux::grid {

DataGrid::DataGrid(GridColumns columns, GridLook look, const GridSource &source, QWidget *parent)
    : QTableView(parent), m_look(std::move(look))
{
    m_model = new GridModel(std::move(columns), source, this);
    m_proxy = new GridProxy(m_model, this);
    setModel(m_proxy);
    const GridColumns &table = m_model->columns();

    m_exportAction = new QAction(QStringLiteral("Exporter (CSV)…"), this);
    m_exportAction->setObjectName(QStringLiteral("exportCsv"));
    connect(m_exportAction, &QAction::triggered, this, guardedSlot([this] { exportShownRows(); }));
    addAction(m_exportAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The font is changed only when the look names a family or a positive size, and each of the
    // two is set on its own.
    if (!m_look.fontFamily.isEmpty() || m_look.fontPointSize > 0) {
        QFont f = font();
        if (!m_look.fontFamily.isEmpty())
            f.setFamily(m_look.fontFamily);
        if (m_look.fontPointSize > 0)
            f.setPointSize(m_look.fontPointSize);
        setFont(f);
    }
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new CellDelegate(this));

    // The selection keeps its colour when the grid loses the focus.
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, m_look.selection);
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
        colours.setColor(group, QPalette::Base, m_look.ground);
    }
    setPalette(colours);

    auto *header = new GridHeader(m_look, table, this);
    setHorizontalHeader(header);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(8);
    // Columns are set up by their position in the column table; a width of 0 or less keeps the
    // header's default width.
    for (size_t c = 0; c < table.size(); ++c) {
        const int column = int(c);
        header->setSectionResizeMode(column, m_look.userResizesColumns ? QHeaderView::Interactive
                                                                       : QHeaderView::Fixed);
        if (table[c].width > 0)
            header->resizeSection(column, table[c].width);
        setColumnHidden(column, table[c].hidden);
    }
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::headerClicked);

    verticalHeader()->hide();
    // A minimum section size of 1 keeps a small rowHeight from being raised to a larger default
    // minimum.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_look.rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    m_findBar = new FindBar(this);
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Ctrl+F reaches the grid only while it or one of its children has the focus.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::openFindBar);

    // A sort or a filter moves or removes the row of the panel.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] {
        restoreRowHeights();
        placeRowDetail();
    });
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, [this] {
        // When the open row is removed its persistent index becomes invalid; with the panel's
        // height still on a shown row, the panel is closed rather than moved.
        if (m_detailPanel && !m_detailRow.isValid() && m_sizedRow >= 0)
            closeRowDetail();
        else {
            restoreRowHeights();
            placeRowDetail();
        }
    });
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this] {
        restoreRowHeights();
        placeRowDetail();
    });
}

void DataGrid::reload()
{
    // The panel is closed first, since its row may not exist after the reload.
    closeRowDetail();
    m_model->reload();
    // Columns are only widened after each load, never narrowed.
    fitColumns();
}

void DataGrid::fitColumns()
{
    // Only the first 500 shown rows are measured, which keeps large loads quick; a longer text
    // further down may be clipped.
    constexpr int sampledRows = 500;
    constexpr int padding = 8;
    const GridColumns &table = m_model->columns();
    QFont titleFont = font();
    titleFont.setPointSize(m_look.titlePointSize);
    titleFont.setBold(m_look.titleBold);
    const QFontMetrics titleMetrics(titleFont);
    for (size_t c = 0; c < table.size(); ++c) {
        const GridColumn &column = table[c];
        // Columns without fitText, hidden columns and columns with no set width are left as they
        // are.
        if (!column.fitText || column.hidden || column.width <= 0)
            continue;
        // Starts from the larger of the set width and the title width plus padding, with 10 more
        // pixels for a sortable column. For example, width 60, a title 70 wide and sortable gives
        // 70 + 8 + 10 = 88.
        int needed = qMax(column.width, titleWidth(column.title, m_look, titleMetrics) + padding +
                                            (column.sortable ? 10 : 0));
        const QFontMetrics metrics(cellFont(font(), column.font));
        const int rows = qMin(m_proxy->rowCount(), sampledRows);
        for (int r = 0; r < rows; ++r)
            needed = qMax(needed,
                          metrics.horizontalAdvance(m_proxy->index(r, int(c)).data().toString()) + padding);
        if (needed > columnWidth(int(c)))
            setColumnWidth(int(c), needed);
    }
}

void DataGrid::setRowFilter(RowFilter filter)
{
    // The current row is kept as a source row because proxy rows are renumbered when the filter
    // changes.
    const int current = currentSourceRow();
    if (filter)
        m_proxy->setRowFilter(std::move(filter));
    else
        m_proxy->clearRowFilter();
    // Same test as the rowsRemoved handler: a panel whose row was filtered out is closed.
    if (m_detailPanel && !m_detailRow.isValid() && m_sizedRow >= 0)
        closeRowDetail();
    // The current row stays current when the filter keeps it.
    if (current >= 0) {
        const QModelIndex shown = m_proxy->mapFromSource(m_model->index(current, 0));
        if (shown.isValid())
            selectShownRow(shown.row());
    }
}

int DataGrid::shownRowCount() const
{
    return m_proxy->rowCount();
}

int DataGrid::currentSourceRow() const
{
    const QModelIndex current = currentIndex();
    // Gives -1 when nothing is current, and currentValue passes that on to GridModel::value.
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return m_model->value(currentSourceRow(), field);
}

void DataGrid::selectShownRow(int row)
{
    // Out-of-range rows, -1 included, are ignored.
    if (row < 0 || row >= m_proxy->rowCount())
        return;
    int column = 0;
    // The current index goes on the first visible column, so the current cell is not a hidden one.
    while (column < m_proxy->columnCount() && isColumnHidden(column))
        ++column;
    const QModelIndex index = m_proxy->index(row, column);
    setCurrentIndex(index);
    selectRow(row);
    scrollTo(index);
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The panel is placed again after the base resize, since the viewport and the stretched last
    // column may have changed.
    placeRowDetail();
    // The find bar stays at the top right, 4 pixels from the edge and just under the header, and
    // is never pushed left of 0.
    if (m_findBar->isVisible())
        m_findBar->move(qMax(0, width() - m_findBar->width() - 4), horizontalHeader()->height() + 2);
}

} // namespace ordilux::grid
