/*
 * Runs a query's statement on its connection and keeps the whole answer on the client. open() and
 * openInParts() expand the text with its macros, bind the named parameters as $n values, and hand
 * libpq's results to a QueryResult. The QueryResult owns those results and adds a list of visible
 * row indexes and a cursor over that list. The filter only rewrites the list, so every read goes
 * from a visible index to a result row and then to the part that holds it. Field reads by name use
 * the cursor's row, while the grid accessors take a visible index. close(), setText() and
 * setMacro() drop the result, but the macros, parameters and filter outlive it.
 */
#include "data/query.h"

#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/wait_cursor.h"
#include "data/connection.h"
#include "data/filter.h"
#include "data/preprocessor.h"
#include "data/statement_pool.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <cctype>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ordilux {

namespace {

// How a column's values are read, chosen by kindOf from the column's type OID; any type it does
// not list reads as Text.
enum class ColumnKind
{
    Integer,
    Numeric,
    Float,
    Date,
    Text
};

ColumnKind kindOf(Oid type)
{
    switch (type) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid: a plain integer, never a large object
        return ColumnKind::Integer;
    case 1700: // numeric
        return ColumnKind::Numeric;
    case 700: // float4
    case 701: // float8
        return ColumnKind::Float;
    case 1082: // date
        return ColumnKind::Date;
    default:
        return ColumnKind::Text;
    }
}

// Sets a filter cell's numeric flag; dates and text are not numbers.
bool isNumber(ColumnKind kind)
{
    return kind == ColumnKind::Integer || kind == ColumnKind::Numeric || kind == ColumnKind::Float;
}

// qRound64 on a value outside the qint64 range (about ±9.22e18) overflows, so values beyond
// ±9.2e18 are clamped first. NaN reads as 0, and an infinity clamps to the matching end of the
// range.
qint64 roundToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qRound64(value);
}

// The server's text of a number, read without regard to the workstation's locale. Blanks around
// it (a text column holding " 42") are allowed.
std::string_view trimmedView(const char *raw)
{
    // A view into the result's own buffer, valid only while that PGresult is held.
    std::string_view text(raw);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// std::from_chars refuses a leading '+', so it is stripped here. The whole text must be consumed:
// "12.5" read as qint64 stops after "12" and gives nullopt. It reads the same on any locale.
template <class Number> std::optional<Number> parseNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Lets unique_ptr free a libpq result with PQclear on every way out, exceptions included.
struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};

} // namespace

// Tab, NUL and the line breaks fall under Other_Control; U+2028 and U+2029 are tested separately
// because their category is not Other_Control.
QString withControlsAsBlanks(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

QString plainDecimalText(QString text)
{
    // Only a text with a point and no exponent is trimmed. Without the point test, "100" would
    // lose its zeros and become "1".
    if (!text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return text;
    qsizetype end = text.size();
    // "2024.000" loses its zeros to "2024." and then its point, giving "2024"; "12.50" stops at
    // "12.5".
    while (end > 0 && text[end - 1] == QLatin1Char('0'))
        --end;
    if (end > 0 && text[end - 1] == QLatin1Char('.'))
        --end;
    text.truncate(end);
    return text;
}

// The rows of one execution, held on the client, with the visible rows and the cursor.
class QueryResult
{
public:
    // Takes ownership of `result` through m_parts. A command without rows gives zero rows, and
    // showAll then leaves eof() true.
    explicit QueryResult(PGresult *result)
    {
        m_parts.emplace_back(result);
        m_rows = PQntuples(result);
        const int columns = PQnfields(result);
        m_kinds.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            m_kinds.push_back(kindOf(PQftype(result, c)));
            m_names.push_back(QString::fromUtf8(PQfname(result, c)));
        }
        showAll();
    }

    // The next rows of the same statement (the same columns), after those held. The visible rows
    // are for the caller to work out again.
    void append(PGresult *rest)
    {
        // With 100 rows held and 250 more arriving, m_partStarts becomes {100} and m_rows becomes
        // 350.
        m_parts.emplace_back(rest);
        m_partStarts.push_back(m_rows);
        m_rows += PQntuples(rest);
    }

    // Every row's text of `column` replaced, in the result's order: a figure the program completes
    // from another statement.
    void replaceColumn(int column, std::vector<QByteArray> texts)
    {
        // m_replaced is indexed by result row, not by visible index.
        m_replacedColumn = column;
        m_replaced = std::move(texts);
    }

    int rows() const { return m_rows; }
    int columns() const { return int(m_kinds.size()); }
    QString name(int column) const { return m_names[size_t(column)]; }
    // The first of two equally named columns answers to the name. A plain scan: results have a
    // few dozen columns at most, and it needs no lower-cased copy of the name per read.
    int indexOf(const QString &name) const
    {
        for (size_t c = 0; c < m_names.size(); ++c)
            if (m_names[c].compare(name, Qt::CaseInsensitive) == 0)
                return int(c);
        return -1;
    }
    ColumnKind kind(int column) const { return m_kinds[size_t(column)]; }
    bool isNull(int row, int column) const
    {
        // A replaced column never reads as NULL, whatever the server sent.
        if (column == m_replacedColumn)
            return false;
        const auto [part, partRow] = locate(row);
        return PQgetisnull(part, partRow, column);
    }
    // `row` is a result row; callers map visible indexes through visibleRow first.
    const char *raw(int row, int column) const
    {
        if (column == m_replacedColumn)
            return m_replaced[size_t(row)].constData();
        const auto [part, partRow] = locate(row);
        return PQgetvalue(part, partRow, column);
    }

    QString text(int row, int column) const
    {
        if (isNull(row, column))
            return {};
        // The server writes numbers in ASCII, so Latin-1 suffices. Integer columns skip
        // plainDecimalText because they never carry a point.
        if (kind(column) == ColumnKind::Numeric || kind(column) == ColumnKind::Float)
            return plainDecimalText(QString::fromLatin1(raw(row, column)));
        return QString::fromUtf8(raw(row, column));
    }

    void showAll()
    {
        // Every result row visible in its own order; the cursor returns to the first row.
        m_visible.resize(size_t(rows()));
        for (int r = 0; r < rows(); ++r)
            m_visible[size_t(r)] = r;
        first();
    }

    // Throws AppError for a column the result lacks; the visible rows are then unchanged.
    void showMatching(const FilterExpression &filter)
    {
        // All column names are resolved before any row is tested, so a missing one throws while
        // m_visible is still untouched.
        std::vector<int> indexes;
        for (const QString &column : filter.columns()) {
            const int index = indexOf(column);
            if (index < 0)
                throw AppError(
                    QStringLiteral("Filtre « %1 » : le champ « %2 » n'existe pas dans le résultat.")
                        .arg(filter.text(), column));
            indexes.push_back(index);
        }
        // One text slot per column, overwritten for each row, holding the cell text the filter
        // reads.
        std::vector<QString> buffer(static_cast<size_t>(columns()));
        std::vector<int> visible;
        for (int r = 0; r < rows(); ++r) {
            const bool match = filter.matches(indexes, [&](int c) {
                FilterCell cell;
                cell.isNull = isNull(r, c);
                cell.isNumeric = isNumber(kind(c));
                buffer[size_t(c)] = text(r, c);
                cell.text = buffer[size_t(c)];
                return cell;
            });
            if (match)
                visible.push_back(r);
        }
        // The result rows kept, in ascending order; the cursor returns to the first of them.
        m_visible = std::move(visible);
        first();
    }

    int visibleCount() const { return int(m_visible.size()); }
    int visibleRow(int index) const
    {
        return index >= 0 && index < visibleCount() ? m_visible[size_t(index)] : -1;
    }

    void first()
    {
        m_current = 0;
        // An empty visible list starts at eof.
        m_eof = m_visible.empty();
    }
    void next()
    {
        // At the last visible row, next() only sets eof, so the last row stays current and field
        // reads still see it.
        if (m_current + 1 < visibleCount())
            ++m_current;
        else
            m_eof = true;
    }
    bool eof() const { return m_eof; }
    // -1 when nothing is visible, which field reads treat as NULL.
    int current() const { return m_visible.empty() ? -1 : m_current; }
    void setCurrent(int index)
    {
        // An out-of-range index changes nothing; a valid one also clears eof.
        if (index >= 0 && index < visibleCount()) {
            m_current = index;
            m_eof = false;
        }
    }
    int currentRow() const { return visibleRow(current()); } // -1: reads as NULL

private:
    // The part holding a row and the row's index in it. Results come in one part, or in two when
    // opened in parts: a plain scan from the last part.
    std::pair<const PGresult *, int> locate(int row) const
    {
        // With m_partStarts {100}: row 150 stays in part 1 as its row 50, and row 40 steps back to
        // part 0 as row 40.
        size_t part = m_partStarts.size();
        while (part > 0 && row < m_partStarts[part - 1])
            --part;
        return {m_parts[part].get(), part == 0 ? row : row - m_partStarts[part - 1]};
    }

    std::vector<std::unique_ptr<PGresult, ResultDeleter>> m_parts;
    std::vector<int> m_partStarts; // the first row of each part after the first
    int m_rows = 0;
    std::vector<ColumnKind> m_kinds;
    std::vector<QString> m_names;
    // Result row of each visible index, ascending.
    std::vector<int> m_visible;
    // -1 while no column is replaced.
    int m_replacedColumn = -1;
    std::vector<QByteArray> m_replaced;
    int m_current = 0;
    // True until showAll or showMatching puts the cursor on a row.
    bool m_eof = true;
};

// Everything a query keeps apart from its text and filter switch. The parameters are keyed in
// lower case, so setParam("Id") and ":ID" in the text meet.
struct Query::State
{
    MacroValues macros;
    QHash<QString, QString> params; // by lower-case name
    FilterExpression filter;
    std::unique_ptr<QueryResult> result;
};

Query::Query(Connection &connection) : m_connection(connection), m_state(std::make_unique<State>()) {}

Query::~Query() = default;

void Query::setText(const QString &sql)
{
    // The old rows belong to the old text, so they are dropped even when the new text is the same.
    close();
    m_text = sql;
}

void Query::loadTemplate(const QString &name)
{
    setText(loadResourceText(name));
}

void Query::setMacro(const QString &name, const QString &rawValue)
{
    // The macro value shapes the statement text, so a held result no longer matches it.
    close();
    m_state->macros.insert(macroKey(name), rawValue);
}

void Query::setMacro(const QString &name, int value)
{
    setMacro(name, QString::number(value));
}

void Query::setParam(const QString &name, const QString &value)
{
    // Unlike a macro, a parameter keeps the current result; the value is read at the next open().
    m_state->params.insert(name.toLower(), value);
}

QString Query::filter() const
{
    return m_state->filter.text();
}

void Query::setFilter(const QString &expression)
{
    FilterExpression parsed(expression); // a text not understood leaves everything as it was
    m_state->filter = std::move(parsed);
    // Re-applies the new expression to held rows. If it names a missing column, setFiltered turns
    // filtering off, but this expression stays the stored one.
    if (m_filtered)
        setFiltered(true);
}

void Query::setFiltered(bool on)
{
    m_filtered = on;
    QueryResult *result = m_state->result.get();
    if (!result)
        return; // takes effect when the rows arrive
    // An empty expression shows all rows even with filtering on.
    if (!on || m_state->filter.isEmpty()) {
        result->showAll();
        return;
    }
    try {
        result->showMatching(m_state->filter);
    } catch (...) {
        // Filtering is switched off and every row shown before rethrowing, so isFiltered() agrees
        // with the rows seen.
        m_filtered = false;
        result->showAll();
        throw;
    }
}

QString Query::expandedText() const
{
    return expandStatement(m_text, m_state->macros).text;
}

SentStatement Query::statementToSend() const
{
    // May throw AppError for an {IF} block without its {FI}.
    const ExpandedStatement statement = expandStatement(m_text, m_state->macros);
    // Blocks removed by empty macros can leave only blanks; that is refused before anything
    // reaches the server.
    if (statement.text.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("La requête est vide."));
    SentStatement sent{statement.text.toUtf8(), {}};
    sent.values.reserve(size_t(statement.parameterNames.size()));
    // values[i] binds $(i+1), in the order expandStatement first met each name.
    for (const QString &name : statement.parameterNames) {
        const auto it = m_state->params.constFind(name.toLower());
        if (it == m_state->params.constEnd())
            throw AppError(QStringLiteral("Le paramètre :%1 de la requête n'a pas de valeur.").arg(name));
        sent.values.push_back(withControlsAsBlanks(*it).toUtf8());
    }
    return sent;
}

void Query::open()
{
    // Closed first, so any failure below leaves the query closed rather than holding the previous
    // rows.
    close();
    const SentStatement statement = statementToSend();
    std::unique_ptr<PGresult, ResultDeleter> result;
    QElapsedTimer answered;
    answered.start();
    {
        // Scoped to the round trip only; the observer and the row setup run with the normal
        // cursor.
        WaitCursor wait;
        result.reset(m_connection.send([this, &statement](pg_conn *conn) {
            if (StatementPool *pool = m_connection.statementPool())
                return pool->resultFor(conn, statement);
            return executeStatement(conn, statement);
        }));
    }
    // Called for each statement the connection answered, failed or not, with the time measured
    // from before the send.
    if (const auto &observer = m_connection.statementObserver())
        observer(statement, answered.nsecsElapsed());
    // A null result (nothing came back) is handled as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw DatabaseError(m_connection.failureText(result.get()));

    auto fetched = std::make_unique<QueryResult>(result.release());
    // If the filter names a missing column, showMatching throws here and `fetched` is destroyed,
    // so the query stays closed.
    if (m_filtered && !m_state->filter.isEmpty())
        fetched->showMatching(m_state->filter);
    m_state->result = std::move(fetched);
}

namespace {

bool succeeded(const PGresult *result)
{
    // A null result counts as failed.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// The transaction a statement opened in parts reads its cursor in: ended on every way out, so
// that the session is never left inside it (rolled back unless every row came).
class PartsTransaction
{
public:
    explicit PartsTransaction(Connection &connection) : m_connection(connection) {}
    ~PartsTransaction()
    {
        // The handle is asked for only while the connection is open.
        pg_conn *conn = m_connection.isOpen() ? m_connection.handle() : nullptr;
        // Idle after COMMIT, so only a transaction still open (a failed step, or an exception
        // before COMMIT) is rolled back.
        if (conn && PQtransactionStatus(conn) != PQTRANS_IDLE)
            PQclear(PQexec(conn, "ROLLBACK"));
    }
    PartsTransaction(const PartsTransaction &) = delete;
    PartsTransaction &operator=(const PartsTransaction &) = delete;

private:
    Connection &m_connection;
};

} // namespace

void Query::openInParts(int firstRows, const std::function<void()> &firstPart)
{
    if (m_connection.statementPool()) {
        open(); // a run's statements come whole from its sessions
        return;
    }
    close();
    const SentStatement statement = statementToSend();
    // A cursor of the statement, read in a read-only transaction of its own. The statement keeps
    // its own lines, so that an error's position names its line.
    const SentStatement declare{"DECLARE ordilux_parts NO SCROLL CURSOR FOR\n" + statement.text,
                                statement.values};
    // At least one row, so that `whole` below can be true. With firstRows 200, 150 rows make the
    // result whole; exactly 200 leads to a second fetch, which may bring none.
    firstRows = qMax(firstRows, 1);
    const QByteArray fetchFirst = "FETCH " + QByteArray::number(firstRows) + " FROM ordilux_parts";
    QElapsedTimer answered;
    answered.start();
    WaitCursor wait;
    // Declared after the wait cursor, so it is destroyed first and a rollback still runs under
    // that cursor.
    PartsTransaction transaction(m_connection);
    std::unique_ptr<PGresult, ResultDeleter> first(m_connection.send([&](pg_conn *conn) {
        // Each step's result is cleared only once it has succeeded. The lambda therefore returns
        // the first failing result, and failureText reports that step.
        PGresult *step = PQexec(conn, "BEGIN READ ONLY");
        if (succeeded(step)) {
            PQclear(step);
            step = executeStatement(conn, declare);
        }
        if (succeeded(step)) {
            PQclear(step);
            step = PQexec(conn, fetchFirst.constData());
        }
        return step;
    }));
    if (!succeeded(first.get()))
        throw DatabaseError(m_connection.failureText(first.get()));
    // Fewer rows than asked means the cursor is exhausted: no callback and no second fetch.
    const bool whole = PQntuples(first.get()) < firstRows;
    auto fetched = std::make_unique<QueryResult>(first.release());
    if (m_filtered && !m_state->filter.isEmpty())
        fetched->showMatching(m_state->filter);
    m_state->result = std::move(fetched);

    try {
        pg_conn *conn = m_connection.handle();
        if (!whole) {
            // The query is already open on the first rows here, so the callback can read them.
            if (firstPart)
                firstPart();
            // Read again, because the callback runs caller code between the two fetches.
            conn = m_connection.handle();
            std::unique_ptr<PGresult, ResultDeleter> rest(PQexec(conn, "FETCH ALL FROM ordilux_parts"));
            if (!succeeded(rest.get()))
                throw DatabaseError(m_connection.failureText(rest.get()));
            m_state->result->append(rest.release());
            // Re-applied over all the rows, which also moves the cursor back to the first visible
            // row whatever the callback chose.
            if (m_filtered && !m_state->filter.isEmpty())
                m_state->result->showMatching(m_state->filter);
            else
                m_state->result->showAll();
        }
        // Also ends the cursor; it was declared without HOLD, so it does not outlive the
        // transaction.
        const std::unique_ptr<PGresult, ResultDeleter> done(PQexec(conn, "COMMIT"));
        if (!succeeded(done.get()))
            throw DatabaseError(m_connection.failureText(done.get()));
    } catch (...) {
        // Drops the first part's rows; PartsTransaction then rolls back while unwinding.
        close();
        throw;
    }
    // Unlike open(), reached only on success.
    if (const auto &observer = m_connection.statementObserver())
        observer(statement, answered.nsecsElapsed());
}

void Query::close()
{
    // The libpq results go with the QueryResult through ResultDeleter.
    m_state->result.reset();
}

bool Query::isOpen() const
{
    return m_state->result != nullptr;
}

namespace {

struct FieldRef
{
    const QueryResult *result;
    int row; // -1: no current row
    int column;
    // row -1 (no visible row) reads as NULL without touching the result.
    bool isNull() const { return row < 0 || result->isNull(row, column); }
};

FieldRef field(const QueryResult *result, const QString &column)
{
    if (!result)
        throw AppError(
            QStringLiteral("La requête est fermée : le champ « %1 » n'est pas disponible.").arg(column));
    const int index = result->indexOf(column);
    if (index < 0)
        throw AppError(QStringLiteral("Champ « %1 » introuvable.").arg(column));
    // An empty or fully filtered result gives row -1, so a field read there yields 0 or the empty
    // text instead of throwing.
    return {result, result->currentRow(), index};
}

// The trimmed text a numeric read parses; nothing when the field reads as 0 (NULL, no visible
// row, or an empty text).
std::optional<std::string_view> numberText(const FieldRef &f)
{
    if (f.isNull())
        return std::nullopt;
    const std::string_view text = trimmedView(f.result->raw(f.row, f.column));
    // An empty text column reads as 0. A number column's text is never empty, and a date's text
    // goes on to be refused.
    if (f.result->kind(f.column) == ColumnKind::Text && text.empty())
        return std::nullopt;
    return text;
}

} // namespace

double Query::fieldFloat(const QString &column) const
{
    const FieldRef f = field(m_state->result.get(), column);
    const std::optional<std::string_view> number = numberText(f);
    if (!number)
        return 0.0;
    const std::string_view text = *number;
    const ColumnKind kind = f.result->kind(f.column);
    // A non-NULL date always throws.
    const std::optional<double> value = kind == ColumnKind::Date ? std::nullopt : parseNumber<double>(text);
    if (!value)
        throw AppError(QStringLiteral("« %1 » n'est pas un nombre valide (champ « %2 »).")
                           .arg(QString::fromUtf8(text.data(), qsizetype(text.size())), column));
    return *value;
}

qint64 Query::fieldInt(const QString &column) const
{
    const FieldRef f = field(m_state->result.get(), column);
    const std::optional<std::string_view> number = numberText(f);
    if (!number)
        return 0;
    const std::string_view text = *number;
    const ColumnKind kind = f.result->kind(f.column);
    // A whole number comes first, so an int8 keeps every digit. Only number columns fall back to
    // rounding: numeric "12.5" reads 13, while the same text in a text column throws.
    if (kind != ColumnKind::Date) {
        if (const std::optional<qint64> whole = parseNumber<qint64>(text))
            return *whole;
        if (kind != ColumnKind::Text)
            if (const std::optional<double> value = parseNumber<double>(text))
                return roundToInt64(*value);
    }
    throw AppError(QStringLiteral("« %1 » n'est pas un nombre entier valide (champ « %2 »).")
                       .arg(QString::fromUtf8(text.data(), qsizetype(text.size())), column));
}

QString Query::fieldText(const QString &column) const
{
    const FieldRef f = field(m_state->result.get(), column);
    // text() handles NULL itself; only the missing row needs this test.
    return f.row < 0 ? QString() : f.result->text(f.row, f.column);
}

bool Query::fieldIsNull(const QString &column) const
{
    return field(m_state->result.get(), column).isNull();
}

QString Query::fieldRawText(const QString &column) const
{
    const FieldRef f = field(m_state->result.get(), column);
    // No plainDecimalText here: "12.50" stays "12.50".
    return f.isNull() ? QString() : QString::fromUtf8(f.result->raw(f.row, f.column));
}

void Query::first()
{
    if (m_state->result)
        m_state->result->first();
}

void Query::next()
{
    if (m_state->result)
        m_state->result->next();
}

bool Query::eof() const
{
    // A closed query reads as past its end.
    return !m_state->result || m_state->result->eof();
}

int Query::rowCount() const
{
    return m_state->result ? m_state->result->visibleCount() : 0;
}

int Query::currentRow() const
{
    return m_state->result ? m_state->result->current() : -1;
}

void Query::setCurrentRow(int row)
{
    if (m_state->result)
        m_state->result->setCurrent(row);
}

int Query::columnCount() const
{
    return m_state->result ? m_state->result->columns() : 0;
}

QString Query::columnName(int column) const
{
    const QueryResult *r = m_state->result.get();
    // An index out of range gives the empty text.
    return r && column >= 0 && column < r->columns() ? r->name(column) : QString();
}

int Query::columnIndex(const QString &name) const
{
    return m_state->result ? m_state->result->indexOf(name) : -1;
}

QMetaType Query::columnType(int column) const
{
    const QueryResult *r = m_state->result.get();
    if (!r || column < 0 || column >= r->columns())
        return QMetaType();
    switch (r->kind(column)) {
    case ColumnKind::Integer:
        return QMetaType::fromType<qlonglong>();
    case ColumnKind::Numeric:
    case ColumnKind::Float:
        return QMetaType::fromType<double>();
    case ColumnKind::Date:
        return QMetaType::fromType<QDate>();
    case ColumnKind::Text:
        break;
    }
    return QMetaType::fromType<QString>();
}

QVariant Query::value(int row, int column) const
{
    const QueryResult *r = m_state->result.get();
    if (!r || column < 0 || column >= r->columns())
        return {};
    // `row` is a visible index; one out of range, or one naming a hidden row, gives a null
    // QVariant.
    const int source = r->visibleRow(row);
    if (source < 0 || r->isNull(source, column))
        return {};
    const char *raw = r->raw(source, column);
    switch (r->kind(column)) {
    case ColumnKind::Integer:
        // A replaced Integer column is parsed from its replacement text the same way.
        return QVariant(qlonglong(QByteArray(raw).toLongLong()));
    case ColumnKind::Numeric:
    case ColumnKind::Float:
        return QVariant(QByteArray(raw).toDouble());
    case ColumnKind::Date: {
        // Only yyyy-mm-dd parses as ISO; any other text falls through to the string below.
        const QDate date = QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
        if (date.isValid())
            return date;
        break; // 'infinity' and the like stay text
    }
    case ColumnKind::Text:
        break;
    }
    return QString::fromUtf8(raw);
}

void Query::replaceColumn(const QString &column, std::vector<QByteArray> texts)
{
    QueryResult *r = m_state->result.get();
    const int index = r ? r->indexOf(column) : -1;
    if (index < 0)
        throw AppError(QStringLiteral("Le champ « %1 » n'existe pas dans le résultat.").arg(column));
    // The texts follow result rows, so a filter hiding any row refuses them: 10 rows with 4 shown
    // throws even with 10 texts.
    if (int(texts.size()) != r->rows() || r->visibleCount() != r->rows())
        throw AppError(
            QStringLiteral("Le champ « %1 » ne peut être complété que sur toutes les lignes du résultat.")
                .arg(column));
    r->replaceColumn(index, std::move(texts));
}

QString Query::rawText(int row, int column) const
{
    const QueryResult *r = m_state->result.get();
    if (!r || column < 0 || column >= r->columns())
        return {};
    // The same mapping as value(), but without conversion or decimal trimming.
    const int source = r->visibleRow(row);
    if (source < 0 || r->isNull(source, column))
        return {};
    return QString::fromUtf8(r->raw(source, column));
}

} // namespace ordilux
