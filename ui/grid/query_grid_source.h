#pragma once
// A query's fetched rows as a grid reads them, in place, and the local filters of a grid
// written as the query's filter expressions.
#include "data/query.h"
#include "ui/grid/grid_model.h"

namespace ordilux {

class QueryGridSource final : public grid::GridSource
{
public:
    explicit QueryGridSource(const Query &query) : m_query(query) {}
    int rowCount() const override { return m_query.rowCount(); }
    int fieldIndex(const QString &name) const override { return m_query.columnIndex(name); }
    QVariant value(int row, int field) const override { return m_query.value(row, field); }

private:
    const Query &m_query;
};

// Keeps the query's rows that match a filter expression (data/filter.h), by row index. Throws
// AppError when the expression is not understood, or names a column the rows lack; a closed
// query has no columns.
grid::RowFilter queryRowFilter(const Query &query, const QString &expression);

// A text as a quoted filter literal: single quotes around it, inner quotes doubled.
QString quotedFilterText(const QString &text);

} // namespace ordilux
