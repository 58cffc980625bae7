#pragma once
// The rows of one statement as the server writes them: the columns with their kinds, and each
// value as its text or NULL. The pages fill from these rows, whether they come from a query of
// their own or were put together from a refresh run's figures, and read them as a query reads
// its fields.
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace ordilux {

class Query;

// What a column holds: a text, a whole number (count, integer) or another number (numeric, float).
enum class ValueKind
{
    Text,
    Integer,
    Number
};

struct StatementRows
{
    struct Column
    {
        QString name; // as the server names it (lower case)
        ValueKind kind = ValueKind::Text;
        bool operator==(const Column &) const = default;
    };
    using Row = std::vector<std::optional<QString>>; // nullopt: NULL

    std::vector<Column> columns;
    std::vector<Row> rows;

    bool operator==(const StatementRows &) const = default;

    // The column's index, its name matched without regard to case; AppError when there is none.
    std::size_t column(const QString &name) const;

    // As a query reads a field: NULL reads 0 or the empty text; a number's text reads in plain
    // decimal form ("2024", 12.50 reads "12.5"). AppError for a value that is not a number.
    double number(std::size_t row, const QString &column) const;
    qint64 whole(std::size_t row, const QString &column) const;
    QString text(std::size_t row, const QString &column) const;
    bool isNull(std::size_t row, const QString &column) const;
};

// The visible rows of an open query, every column.
StatementRows rowsOf(const Query &query);

} // namespace ordilux
