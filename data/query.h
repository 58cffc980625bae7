#pragma once
// A query on a connection: a statement text (a stored template or a fixed text), macros, named
// text parameters and a client-side filter; opened, it holds the whole result on the client.
// NULL, a missing row or a row hidden by the filter reads as 0 / the empty text.
// Macros, parameters and the filter stay set when the text changes; the result does not.
// The fetched rows are the query's own: closing the connection afterwards leaves them readable.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace ordilux {

// A number in plain decimal form, as the server wrote it without a fractional part that is only
// zeros: "2024.000" -> "2024", "12.50" -> "12.5"; an exponent form stays as it is.
QString plainDecimalText(QString text);

class Connection;
class QueryResult; // the fetched rows (data/query.cpp)

// The text with every control character (NUL, tab, line break, ...) and the Unicode line and
// paragraph separators replaced by a blank. Every value bound to a statement goes through it: libpq
// takes values as C strings, which a NUL would cut short, and nothing typed may hide part of a
// value from the user who sees it.
QString withControlsAsBlanks(QString text);

// A statement exactly as it goes to the server: the expanded text and its parameters' values.
struct SentStatement
{
    QByteArray text;
    std::vector<QByteArray> values;
    bool operator==(const SentStatement &) const = default;
};

class Query;
// What an operation does to its query before opening one of its statements (template, macros).
using QueryStep = std::function<void(Query &)>;

class Query
{
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Connection &connection() const { return m_connection; }

    // A new text or macro value drops the previous result.
    void setText(const QString &sql);
    void loadTemplate(const QString &name); // resource text, name matched without regard to case
    const QString &text() const { return m_text; }
    void setMacro(const QString &name, const QString &rawValue);
    void setMacro(const QString &name, int value);
    void setParam(const QString &name, const QString &value);

    // Takes effect on the fetched rows when filtering is on; column names without regard to case.
    // An expression the evaluator does not understand throws AppError and leaves the previous
    // one in force. One that names a column the result lacks throws AppError when it is applied:
    // switching filtering on turns it off again; open() leaves the query closed.
    void setFilter(const QString &expression);
    QString filter() const;
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Expands the text, executes it (opening the connection when closed) and fetches the rows.
    // Throws DatabaseError with the database layer's message. Opening an open query runs its
    // statement again. A parameter of the statement that was never set throws AppError.
    void open();
    // Opens the statement (one that returns rows) as open() does, its rows fetched in two parts
    // through a cursor: the first `firstRows`; when they are that many, so that more may follow,
    // `firstPart` is called with the query open on them (a window paints them while the server
    // works out the rest); then the rest, added to them before this returns. For a statement that
    // gives its first rows long before its last. The same rows, order and errors as open(); a
    // failure after the first part (the rest, or `firstPart` itself) leaves the query closed and
    // propagates. With a statement pool attached to the connection, simply open().
    void openInParts(int firstRows, const std::function<void()> &firstPart);
    void close();
    bool isOpen() const;
    // The statement as it is sent to the server, with $n in place of the :Name parameters.
    QString expandedText() const;
    // That text with the values of its parameters, as open() would send it now (each value
    // withControlsAsBlanks). Throws what open() throws before it reaches the server (empty text,
    // a parameter without value).
    SentStatement statementToSend() const;

    // The current row (the first visible one after open or a filter change). Reading a field of
    // a closed query, or a column the result lacks, throws AppError.
    // Float: numbers as they are, a text column holding a number as that number.
    // Int: integers as they are, other numbers rounded to the nearest whole number.
    // Text: the server's text; numbers in plain decimal form ("2024", 12.50 reads "12.5"), dates
    // as yyyy-mm-dd.
    double fieldFloat(const QString &column) const;
    qint64 fieldInt(const QString &column) const;
    QString fieldText(const QString &column) const;
    bool fieldIsNull(const QString &column) const;
    // The server's own text of the field, unrounded ("12.50"): for sums that must stay exact.
    QString fieldRawText(const QString &column) const;
    void first();
    void next(); // past the last row: eof() becomes true and the last row stays current
    bool eof() const;
    int rowCount() const;        // visible rows
    int currentRow() const;      // visible index, -1 without a current row
    void setCurrentRow(int row); // ignored when out of range

    // Column access for grids and reports: visible row index, column index.
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int row,
                   int column) const; // typed: integer, double, QDate or text; null QVariant for NULL
    QString rawText(int row, int column) const; // the server's text; empty for NULL
    QMetaType columnType(int column) const;     // qlonglong, double, QDate or QString
    int columnIndex(const QString &name) const; // without regard to case; -1 when absent

    // Replaces the server's text of `column` in every row by `texts` (one per row, in the result's
    // order): a figure the program completes from another statement. The rows read through every
    // accessor afterwards, with the column's type. Throws AppError when the query is closed or lacks
    // the column, when a filter hides rows, or when the count of texts is not the count of rows.
    void replaceColumn(const QString &column, std::vector<QByteArray> texts);

private:
    // macros, parameters, result and cursor live in data/query.cpp
    struct State;
    Connection &m_connection;
    QString m_text;
    bool m_filtered = false;
    std::unique_ptr<State> m_state;
};

} // namespace ordilux
