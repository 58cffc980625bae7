// A grid's rows as shown, written as CSV.
#include "ui/grid/data_grid.h"

#include "ui/csv_export.h"

#include <QHeaderView>

namespace ordilux::grid {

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
