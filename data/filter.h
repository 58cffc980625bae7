#pragma once
// Client-side filter expressions over the rows of a fetched result.
//
// Grammar (keywords and column names without regard to case):
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | '(' expression ')' | column operator value
// Parentheses and NOT nest at most 200 levels deep; a deeper text is refused like any other.
//   operator   := = | <> | != | < | <= | > | >= | LIKE
//   value      := 'quoted text' ('' inside for one quote) | number (e.g. 1, -2, 3.5)
// A quoted value is compared with the column's text (numbers in their plain decimal form; when
// both sides read as numbers they are compared as numbers). A bare number compares the column
// as a number, also a text column: S=1 matches the text '1'; a text that is no number matches
// nothing. LIKE matches the whole text, case-sensitively, with % for any run of characters and
// _ for one character. A NULL matches no comparison.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <vector>

namespace ordilux {

// One cell as the filter sees it.
struct FilterCell
{
    bool isNull = true;
    bool isNumeric = false; // a number column (integer, numeric, floating)
    QStringView text;       // the value as text, numbers in plain decimal form
};

class FilterExpression
{
public:
    FilterExpression(); // the empty filter: every row matches
    // Throws AppError with a French message when the text is not understood.
    explicit FilterExpression(const QString &text);
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    bool isEmpty() const { return !m_root; }
    const QString &text() const { return m_text; }

    // The column names the expression reads, as written, one per comparison.
    const QStringList &columns() const { return m_columns; }

    // Whether a row matches. columnIndexes[i] is the result column of columns()[i]; cell(c) gives
    // the row's cell of result column c.
    bool matches(const std::vector<int> &columnIndexes, const std::function<FilterCell(int)> &cell) const;

    struct Node;

private:
    QString m_text;
    QStringList m_columns;
    std::unique_ptr<Node> m_root;
};

// SQL LIKE on whole texts: % any run, _ one character, everything else literal.
bool likeMatch(QStringView text, QStringView pattern);

} // namespace ordilux
