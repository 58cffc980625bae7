/*
 * Turns an open query's visible rows into StatementRows and reads their fields back as numbers or
 * text. rowsOf keeps each field as the server's raw text, or nullopt for NULL, with a kind taken
 * from the column's type. The accessors find the column by name, then parse that text
 * independently of the workstation's locale. Malformed numbers raise AppError.
 */
#include "analytics/statement_rows.h"

#include "core/errors.h"
#include "data/query.h"

#include <QMetaType>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ordilux {

namespace {

// The server's text of a number, read without regard to the workstation's locale.
template <class Value> std::optional<Value> parsed(const QString &text)
{
    std::string digits = text.trimmed().toStdString();
    // std::from_chars rejects a leading plus sign, so "+12" is stripped to "12" first.
    if (!digits.empty() && digits.front() == '+')
        digits.erase(0, 1);
    Value value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The parse must consume the whole text: "12abc" and the empty text both give nullopt.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

AppError notANumber(const QString &text, const QString &column)
{
    return AppError(QStringLiteral("« %1 » n'est pas un nombre valide (champ « %2 »).").arg(text, column));
}

} // namespace

// A linear scan; with duplicate names the first column matching without regard to case wins.
std::size_t StatementRows::column(const QString &name) const
{
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw AppError(QStringLiteral("Champ « %1 » introuvable.").arg(name));
}

bool StatementRows::isNull(std::size_t row, const QString &name) const
{
    return !rows.at(row).at(column(name)).has_value();
}

double StatementRows::number(std::size_t row, const QString &name) const
{
    const std::optional<QString> &value = rows.at(row).at(column(name));
    // A NULL or blank field reads 0.0 rather than failing.
    if (!value || value->trimmed().isEmpty())
        return 0.0;
    if (const std::optional<double> number = parsed<double>(*value))
        return *number;
    throw notANumber(*value, name);
}

qint64 StatementRows::whole(std::size_t row, const QString &name) const
{
    const std::size_t c = column(name);
    const std::optional<QString> &value = rows.at(row).at(c);
    if (!value || value->trimmed().isEmpty())
        return 0;
    if (const std::optional<qint64> whole = parsed<qint64>(*value))
        return *whole;
    // A fractional text is rounded only outside Text columns. "12.5" in a numeric column gives
    // qRound64 = 13, while in a Text column it throws.
    if (columns[c].kind != ValueKind::Text)
        if (const std::optional<double> number = parsed<double>(*value)) {
            if (std::isnan(*number))
                return 0;
            // Values beyond about 9.2e18 would overflow qint64 when rounded, so they clamp to its
            // max or min.
            if (std::abs(*number) >= 9.2e18)
                return *number > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
            return qRound64(*number);
        }
    throw notANumber(*value, name);
}

QString StatementRows::text(std::size_t row, const QString &name) const
{
    const std::size_t c = column(name);
    const std::optional<QString> &value = rows.at(row).at(c);
    if (!value)
        return {};
    return columns[c].kind == ValueKind::Text ? *value : plainDecimalText(*value);
}

StatementRows rowsOf(const Query &query)
{
    StatementRows rows;
    for (int c = 0; c < query.columnCount(); ++c) {
        const QMetaType type = query.columnType(c);
        // Only qlonglong maps to Integer and only double to Number; every other type is Text.
        const ValueKind kind = type == QMetaType::fromType<qlonglong>() ? ValueKind::Integer
                               : type == QMetaType::fromType<double>()  ? ValueKind::Number
                                                                        : ValueKind::Text;
        rows.columns.push_back({query.columnName(c), kind});
    }
    for (int r = 0; r < query.rowCount(); ++r) {
        StatementRows::Row row;
        for (int c = 0; c < query.columnCount(); ++c) {
            // NULL is judged from value(), but the kept text comes from rawText(), the server's
            // own spelling.
            if (query.value(r, c).isNull())
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(query.rawText(r, c));
        }
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace ordilux
