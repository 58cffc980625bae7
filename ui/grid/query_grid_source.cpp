/*
 * Turns a filter expression into a row predicate over a query's fetched rows. Column names are
 * resolved to indexes, and columns are sorted into numeric or not, once and up front. Each later
 * call then builds the cells the filter asks for from that row's raw texts. quotedFilterText
 * escapes a text as a filter literal, so that "it's" becomes 'it''s'.
 */
#include "ui/grid/query_grid_source.h"

#include "core/errors.h"
#include "data/filter.h"
#include "data/query.h"

#include <memory>

namespace ordilux {

grid::RowFilter queryRowFilter(const Query &query, const QString &expression)
{
    // Shared so that every copy of the returned predicate uses the one parsed expression.
    auto filter = std::make_shared<FilterExpression>(expression);
    std::vector<int> indexes;
    for (const QString &column : filter->columns()) {
        const int index = query.columnIndex(column);
        if (index < 0)
            throw AppError(QStringLiteral("Filtre « %1 » : le champ « %2 » n'existe pas dans le résultat.")
                               .arg(expression, column));
        indexes.push_back(index);
    }
    std::vector<bool> numeric;
    for (int c = 0; c < query.columnCount(); ++c) {
        const QMetaType type = query.columnType(c);
        numeric.push_back(type == QMetaType::fromType<double>() || type == QMetaType::fromType<qlonglong>());
    }
    // The query is held by reference, so it must outlive the predicate.
    return [&query, filter, indexes = std::move(indexes), numeric = std::move(numeric)](int row) {
        // One text per column, kept for the whole matches() call, so that each cell's text has
        // storage that lasts while the filter reads it.
        std::vector<QString> texts(numeric.size());
        return filter->matches(indexes, [&](int c) {
            FilterCell cell;
            const QString raw = query.rawText(row, c);
            // An empty text is NULL only when the typed value says so.
            cell.isNull = raw.isEmpty() && !query.value(row, c).isValid();
            cell.isNumeric = numeric[size_t(c)];
            texts[size_t(c)] = cell.isNumeric ? plainDecimalText(raw) : raw;
            cell.text = texts[size_t(c)];
            return cell;
        });
    };
}

QString quotedFilterText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace ordilux
