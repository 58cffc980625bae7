#pragma once
// A query on a connection: a statement text (a stored template or a fixed text), macros, named
// text parameters and a client-side filter; opened, it holds the whole result on the client.
// NULL, a missing row or a row hidden by the filter reads as 0 / the empty text.
#include <QString>
#include <QVariant>
#include <memory>

namespace ordilux {

class Connection;
class QueryResult; // the fetched rows (data/query.cpp)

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
    void setFilter(const QString &expression);
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Expands the text, executes it (opening the connection when closed) and fetches the rows.
    // Throws DatabaseError with the database layer's message.
    void open();
    void close();
    bool isOpen() const;
    // The statement as it is sent to the server, with $n in place of the :Name parameters.
    QString expandedText() const;

    // The current row (the first visible one after open or a filter change).
    double fieldFloat(const QString &column) const;
    qint64 fieldInt(const QString &column) const;
    QString fieldText(const QString &column) const;
    bool fieldIsNull(const QString &column) const;
    void first();
    void next();
    bool eof() const;
    int rowCount() const; // visible rows

    // Column access for grids and reports: visible row index, column index.
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int row, int column) const; // typed: integer, double, QDate or text; null QVariant for NULL

private:
    // macros, parameters, result and cursor live in data/query.cpp
    struct State;
    Connection &m_connection;
    QString m_text;
    bool m_filtered = false;
    std::unique_ptr<State> m_state;
};

} // namespace ordilux
