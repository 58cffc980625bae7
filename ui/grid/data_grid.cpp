#include "ui/grid/data_grid.h"

#include "ui/csv_export.h"
#include "ui/slot_guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QAction>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace ordilux::grid {

namespace {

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

// A title strip tall enough for two lines takes a long title on two lines, split between words
// where the wider line is narrowest; a grid of many columns then keeps them all in sight.
bool titlesOnTwoLines(const GridLook &look, const QFontMetrics &metrics)
{
    return look.titleHeight >= 2 * metrics.lineSpacing() + 4;
}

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

// The width a title needs, on the lines it is drawn on.
int titleWidth(const QString &title, const GridLook &look, const QFontMetrics &metrics)
{
    if (!titlesOnTwoLines(look, metrics))
        return metrics.horizontalAdvance(title);
    int width = 0;
    for (const QString &line : twoLineTitle(title, metrics).split(u'\n'))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// Column titles: the grid's (or the column's own) title ground, bold titles, a sort mark on the
// sorted column.
class GridHeader : public QHeaderView
{
public:
    GridHeader(const GridLook &look, const GridColumns &columns, QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent), m_look(look), m_columns(columns)
    {
        setHighlightSections(false);
        setSectionsClickable(true);
        setFixedHeight(look.titleHeight);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= int(m_columns.size()))
            return;
        const GridColumn &column = m_columns[size_t(logicalIndex)];
        painter->save();
        painter->fillRect(rect,
                          column.titleBackground.isValid() ? column.titleBackground : m_look.titleGround);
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
        if (sorted)
            textRect.setRight(textRect.right() - 10);
        if (!column.titleIcon.isNull()) {
            const int side = qMin(16, textRect.height() - 4);
            column.titleIcon.paint(painter, QRect(textRect.center().x() - side / 2 + 1,
                                                  textRect.center().y() - side / 2 + 1, side, side));
        } else {
            const QFontMetrics metrics = painter->fontMetrics();
            QStringList lines{column.title};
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

private:
    const GridLook &m_look;
    const GridColumns &m_columns;
};

// Every cell: ground, horizontal line, text in the column's font, colour and alignment. A row
// that carries the detail panel is drawn in its top part only; the panel covers the rest.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(const DataGrid *grid) : QStyledItemDelegate(const_cast<DataGrid *>(grid)), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GridLook &look = m_grid->look();
        const GridColumn &column = m_grid->gridModel()->columns()[size_t(index.column())];
        QRect rect = option.rect;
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
        if (selected)
            pen = Qt::white;
        painter->setPen(pen);

        QRect textRect = rect.adjusted(3, 0, -3, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (column.rule == CellRule::RowNumber && m_grid->rowDetailPanel()) {
            drawExpander(painter, rect, m_grid->rowDetailShownRow() == index.row(), pen);
            textRect.setLeft(rect.left() + 14);
        }
        const Qt::Alignment alignment =
            Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) | Qt::AlignVCenter;
        painter->drawText(textRect, int(alignment),
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

private:
    static void drawExpander(QPainter *painter, const QRect &cell, bool open, const QColor &pen)
    {
        const QRect box(cell.left() + 3, cell.center().y() - 4, 9, 9);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        if (!open)
            painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }

    const DataGrid *m_grid;
};

int firstRowNumberColumn(const GridColumns &columns)
{
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].rule == CellRule::RowNumber)
            return int(c);
    return -1;
}

} // namespace

FindBar::FindBar(DataGrid *grid) : QFrame(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 3, 3);
    row->addWidget(new QLabel(QStringLiteral("Rechercher :"), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setMinimumWidth(160);
    row->addWidget(m_field);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("findNext"));
    next->setText(QStringLiteral("Suivant"));
    row->addWidget(next);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    row->addWidget(m_status);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("Fermer"));
    close->setAutoRaise(true);
    row->addWidget(close);
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_grid->setFocus();
    });
    hide();
}

void FindBar::findNext()
{
    const QString text = m_field->text();
    if (text.isEmpty()) {
        m_status->clear();
        return;
    }
    m_status->setText(m_grid->findNext(text) ? QString()
                                             : QStringLiteral("Aucune ligne ne contient « %1 ».").arg(text));
    adjustSize();
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        m_grid->setFocus();
        return;
    }
    QFrame::keyPressEvent(event);
}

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
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_look.rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    m_findBar = new FindBar(this);
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::openFindBar);

    // A sort or a filter moves or removes the row of the panel.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] {
        restoreRowHeights();
        placeRowDetail();
    });
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, [this] {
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
    closeRowDetail();
    m_model->reload();
    fitColumns();
}

void DataGrid::fitColumns()
{
    constexpr int sampledRows = 500;
    constexpr int padding = 8;
    const GridColumns &table = m_model->columns();
    QFont titleFont = font();
    titleFont.setPointSize(m_look.titlePointSize);
    titleFont.setBold(m_look.titleBold);
    const QFontMetrics titleMetrics(titleFont);
    for (size_t c = 0; c < table.size(); ++c) {
        const GridColumn &column = table[c];
        if (!column.fitText || column.hidden || column.width <= 0)
            continue;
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
    const int current = currentSourceRow();
    if (filter)
        m_proxy->setRowFilter(std::move(filter));
    else
        m_proxy->clearRowFilter();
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
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return m_model->value(currentSourceRow(), field);
}

void DataGrid::selectShownRow(int row)
{
    if (row < 0 || row >= m_proxy->rowCount())
        return;
    int column = 0;
    while (column < m_proxy->columnCount() && isColumnHidden(column))
        ++column;
    const QModelIndex index = m_proxy->index(row, column);
    setCurrentIndex(index);
    selectRow(row);
    scrollTo(index);
}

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

bool DataGrid::findNext(const QString &text)
{
    const int rows = m_proxy->rowCount();
    if (rows == 0 || text.isEmpty())
        return false;
    const GridColumns &table = m_model->columns();
    const int start = currentIndex().isValid() ? currentIndex().row() : -1;
    for (int step = 1; step <= rows; ++step) {
        const int row = (start + step) % rows;
        for (int c = 0; c < int(table.size()); ++c) {
            if (table[size_t(c)].hidden || m_model->fieldOf(c) < 0)
                continue;
            if (m_proxy->index(row, c).data().toString().contains(text, Qt::CaseInsensitive)) {
                selectShownRow(row);
                return true;
            }
        }
    }
    return false;
}

void DataGrid::openFindBar()
{
    m_findBar->adjustSize();
    m_findBar->move(qMax(0, width() - m_findBar->width() - 4), horizontalHeader()->height() + 2);
    m_findBar->show();
    m_findBar->raise();
    m_findBar->field()->selectAll();
    m_findBar->field()->setFocus();
}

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

int DataGrid::rowDetailSourceRow() const
{
    return m_detailRow.isValid() ? m_proxy->mapToSource(m_detailRow).row() : -1;
}

void DataGrid::openRowDetail(int shownRow)
{
    if (!m_detailPanel || shownRow < 0 || shownRow >= m_proxy->rowCount())
        return;
    if (m_detailRow.isValid())
        closeRowDetail();
    selectShownRow(shownRow);
    m_detailRow = m_proxy->index(shownRow, 0);
    restoreRowHeights();
    m_detailPanel->show();
    placeRowDetail();
    scrollTo(m_detailRow);
    Q_EMIT rowDetailOpened(rowDetailSourceRow());
}

void DataGrid::closeRowDetail()
{
    const bool wasOpen = m_detailPanel && (m_detailRow.isValid() || m_sizedRow >= 0);
    m_detailRow = QPersistentModelIndex();
    restoreRowHeights();
    if (m_detailPanel)
        m_detailPanel->hide();
    if (wasOpen)
        Q_EMIT rowDetailClosed();
}

void DataGrid::toggleRowDetail(int shownRow)
{
    if (rowDetailShownRow() == shownRow)
        closeRowDetail();
    else
        openRowDetail(shownRow);
}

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
    const int top = rowViewportPosition(m_detailRow.row()) + m_look.rowHeight;
    m_detailPanel->setGeometry(0, top, viewport()->width(), m_detailHeight);
    m_detailPanel->show();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeRowDetail();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeRowDetail();
    if (m_findBar->isVisible())
        m_findBar->move(qMax(0, width() - m_findBar->width() - 4), horizontalHeader()->height() + 2);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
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
    QTableView::mousePressEvent(event);
    // A click on the row-number cell opens or closes the row's panel.
    if (m_detailPanel && index.isValid() && event->button() == Qt::LeftButton &&
        index.column() == firstRowNumberColumn(m_model->columns()))
        toggleRowDetail(index.row());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_detailPanel && index.isValid() && index.column() != firstRowNumberColumn(m_model->columns())) {
        toggleRowDetail(index.row());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Only the current row has an open panel.
    if (m_detailRow.isValid() && (!current.isValid() || current.row() != m_detailRow.row()))
        closeRowDetail();
}

QByteArray DataGrid::shownRowsAsCsv() const
{
    // The visible columns in the order shown; the blank filler column has no title and stays out.
    const QHeaderView *header = horizontalHeader();
    QList<int> columns;
    QStringList titles;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString title = m_proxy->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (isColumnHidden(logical) || title.trimmed().isEmpty())
            continue;
        columns << logical;
        titles << title;
    }
    QList<QVariantList> rows;
    rows.reserve(m_proxy->rowCount());
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        QVariantList values;
        for (int column : columns) {
            const QModelIndex index = m_proxy->index(row, column);
            if (CellRule(index.data(RuleRole).toInt()) == CellRule::RowNumber) {
                values << row + 1; // numbered as shown
                continue;
            }
            const QVariant value = index.data(ValueRole);
            values << (value.isValid() ? value : index.data(Qt::DisplayRole));
        }
        rows << values;
    }
    return csv::document(titles, rows);
}

void DataGrid::exportShownRows()
{
    const QString name = m_exportName.isEmpty() ? objectName() + QStringLiteral(".csv") : m_exportName;
    csv::saveWithDialog(this, name, shownRowsAsCsv());
}

} // namespace ordilux::grid
