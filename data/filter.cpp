/*
 * Parses a filter text into a tree of And, Or, Not and Compare nodes, then tests rows against that
 * tree one at a time. The Parser keeps one token of lookahead through advance() and builds the
 * tree by recursive descent. OR binds looser than AND, and AND looser than NOT and parentheses.
 * Each comparison appends its column name to the expression's column list and remembers its slot
 * there. matches() walks the tree and asks the caller for each compared cell through the
 * slot-to-column index vector. A blank text builds no tree at all, so every row matches.
 */
#include "data/filter.h"

#include "core/errors.h"

#include <cmath>
#include <optional>

namespace ordilux {

namespace {

enum class Op
{
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Like
};

enum class TokenKind
{
    End,
    Name,
    Text,
    Number,
    Op,
    Open,
    Close
};

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text; // name as written, text value without quotes, number as written
    Op op = Op::Eq;
    // The index where the token starts in the text; messages show it plus one, so the first
    // character is position 1.
    qsizetype position = 0;
};

std::optional<double> toNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

struct FilterExpression::Node
{
    enum class Kind
    {
        And,
        Or,
        Not,
        Compare
    } kind = Kind::Compare;
    // And, Or: two or more operands, a whole chain "a AND b AND c" in one node, so that a long
    // chain costs no depth when it is evaluated or destroyed. Not: one operand.
    std::vector<std::unique_ptr<Node>> operands;
    // Compare
    int slot = 0; // index into columns()
    Op op = Op::Eq;
    // Set only for a bare number. A quoted literal that happens to read as a number fills
    // literalNumber alone, and evaluate treats the two cases differently.
    bool literalIsNumber = false;
    QString literal;
    std::optional<double> literalNumber;
};

namespace {

// Parentheses and NOT nest at most this deep; the parser, the evaluation and the destruction of
// the tree recurse once per level.
constexpr int kMaxNesting = 200;

class Parser
{
public:
    // Keeps references to the text and to the column list, so both must outlive the parser;
    // FilterExpression passes its own members. The first token is read at once, so every grammar
    // function finds its current token in m_token.
    explicit Parser(const QString &text, QStringList &columns) : m_text(text), m_columns(columns)
    {
        advance();
    }

    std::unique_ptr<FilterExpression::Node> parse()
    {
        auto node = expression();
        // After the top expression only End may remain. For example, "A=1 B=2" stops after A=1 and
        // fails at position 5, where B begins.
        if (m_token.kind != TokenKind::End)
            fail(QStringLiteral("texte inattendu à la position %1").arg(m_token.position + 1));
        return node;
    }

private:
    using Node = FilterExpression::Node;

    [[noreturn]] void fail(const QString &reason) const
    {
        // A very long text is shown by its beginning.
        const QString shown = m_text.size() > 120 ? m_text.left(117) + QStringLiteral("...") : m_text;
        // A text longer than 120 characters is cut to its first 117 plus "...", which makes
        // exactly 120 characters shown.
        throw AppError(QStringLiteral("Expression de filtre non reconnue : « %1 » (%2).").arg(shown, reason));
    }

    bool isKeyword(const char *word) const
    {
        return m_token.kind == TokenKind::Name &&
               m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<Node> expression()
    {
        auto first = term();
        // A lone term is returned as it is, so no Or node ever holds a single operand.
        if (!isKeyword("OR"))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Or;
        node->operands.push_back(std::move(first));
        while (isKeyword("OR")) {
            advance();
            node->operands.push_back(term());
        }
        return node;
    }

    std::unique_ptr<Node> term()
    {
        auto first = factor();
        // Same shape as expression(): "a AND b AND c" becomes one And node with three operands,
        // while a lone factor is returned unwrapped.
        if (!isKeyword("AND"))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::And;
        node->operands.push_back(std::move(first));
        while (isKeyword("AND")) {
            advance();
            node->operands.push_back(factor());
        }
        return node;
    }

    // One more level of parentheses or NOT, for as long as it lives.
    class Nesting
    {
    public:
        explicit Nesting(Parser &parser) : m_parser(parser)
        {
            // The counter is raised before the check. So 200 nested levels pass and the 201st
            // fails.
            if (++m_parser.m_depth > kMaxNesting)
                m_parser.fail(
                    QStringLiteral("plus de %1 niveaux de parenthèses ou de NOT imbriqués").arg(kMaxNesting));
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
    };

    std::unique_ptr<Node> factor()
    {
        if (isKeyword("NOT")) {
            // The guard lives until the operand below it is parsed, so it counts levels on the
            // current path only. "NOT NOT A=1" is two levels deep, but two separate parenthesised
            // groups side by side are one level each.
            const Nesting nesting(*this);
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->operands.push_back(factor());
            return node;
        }
        if (m_token.kind == TokenKind::Open) {
            const Nesting nesting(*this);
            advance();
            auto node = expression();
            if (m_token.kind != TokenKind::Close)
                fail(QStringLiteral("parenthèse fermante attendue"));
            advance();
            return node;
        }
        // LIKE, AND and OR are refused here and NOT is taken above, so a column whose name is one
        // of these keywords cannot be named in a filter.
        if (m_token.kind != TokenKind::Name || isKeyword("AND") || isKeyword("OR") || isKeyword("LIKE"))
            fail(QStringLiteral("nom de champ attendu à la position %1").arg(m_token.position + 1));
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Compare;
        // The slot is this comparison's own index in m_columns. A column named twice in the text
        // gets two slots, and the caller must resolve both.
        node->slot = int(m_columns.size());
        m_columns << m_token.text;
        advance();
        // LIKE is a word, so the lexer returns it as a Name token; it has to be tested before the
        // operator tokens.
        if (isKeyword("LIKE"))
            node->op = Op::Like;
        else if (m_token.kind == TokenKind::Op)
            node->op = m_token.op;
        else
            fail(QStringLiteral("opérateur attendu après « %1 »").arg(m_columns.back()));
        advance();
        if (m_token.kind == TokenKind::Text) {
            node->literal = m_token.text;
            // A quoted value keeps its text and may also get a number: '12' stores the text "12"
            // and the number 12. That number lets a number column compare it numerically.
            node->literalNumber = toNumber(node->literal);
        } else if (m_token.kind == TokenKind::Number) {
            node->literal = m_token.text;
            node->literalIsNumber = true;
            // The lexer already refused unreadable numbers, so literalNumber is always set on this
            // path.
            node->literalNumber = toNumber(node->literal);
        } else {
            fail(QStringLiteral("valeur attendue après « %1 »").arg(m_columns.back()));
        }
        advance();
        return node;
    }

    void advance()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        m_token = Token{};
        // The position is taken after the blanks are skipped, so messages point at the token
        // itself. At the end of the text the token is left as End.
        m_token.position = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < n && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
            m_token.kind = TokenKind::Name;
            m_token.text = m_text.mid(start, m_pos - start);
            return;
        }
        // A number starts with a digit, or with a sign or dot that is followed by a digit or dot.
        // "A>-2" therefore lexes as A, >, -2, while a lone "-" followed by a blank reaches the
        // operator table and fails there.
        if (c.isDigit() ||
            ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) && m_pos + 1 < n &&
             (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == QLatin1Char('.')))) {
            const qsizetype start = m_pos++;
            // Only digits and dots are gathered. "1.2.3" is taken whole and then refused by
            // toNumber, and "1e5" stops at the e and is refused by the letter check below.
            while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_token.kind = TokenKind::Number;
            m_token.text = m_text.mid(start, m_pos - start);
            if (!toNumber(m_token.text))
                fail(QStringLiteral("nombre incorrect « %1 »").arg(m_token.text));
            // A number glued to a name, as in 12abc, fails instead of splitting into two tokens.
            if (m_pos < n && (m_text[m_pos].isLetter() || m_text[m_pos] == QLatin1Char('_')))
                fail(QStringLiteral("nombre incorrect à la position %1").arg(start + 1));
            return;
        }
        if (c == QLatin1Char('\'')) {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= n)
                    fail(QStringLiteral("apostrophe fermante manquante"));
                if (m_text[m_pos] == QLatin1Char('\'')) {
                    // Two quotes in a row inside quoted text stand for one quote: 'l''eau' gives
                    // l'eau.
                    if (m_pos + 1 < n && m_text[m_pos + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text[m_pos++];
            }
            m_token.kind = TokenKind::Text;
            m_token.text = value;
            return;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_token.kind = c == QLatin1Char('(') ? TokenKind::Open : TokenKind::Close;
            ++m_pos;
            return;
        }
        const QStringView rest = QStringView(m_text).mid(m_pos);
        static const struct
        {
            const char *text;
            Op op;
        } ops[] = {{"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                   {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto &o : ops) {
            const QLatin1String s(o.text);
            if (rest.startsWith(s)) {
                m_token.kind = TokenKind::Op;
                m_token.op = o.op;
                m_pos += s.size();
                return;
            }
        }
        fail(QStringLiteral("caractère « %1 » inattendu à la position %2").arg(c).arg(m_pos + 1));
    }

    const QString &m_text;
    QStringList &m_columns;
    qsizetype m_pos = 0;
    int m_depth = 0;
    Token m_token;
};

bool compareResult(Op op, int cmp)
{
    switch (op) {
    case Op::Eq:
        return cmp == 0;
    case Op::Ne:
        return cmp != 0;
    case Op::Lt:
        return cmp < 0;
    case Op::Le:
        return cmp <= 0;
    case Op::Gt:
        return cmp > 0;
    case Op::Ge:
        return cmp >= 0;
    // evaluate handles LIKE before calling this function, so the Like case only falls through to
    // the final false.
    case Op::Like:
        break;
    }
    return false;
}

bool evaluate(const FilterExpression::Node &node, const std::vector<int> &columnIndexes,
              const std::function<FilterCell(int)> &cellOf)
{
    using Kind = FilterExpression::Node::Kind;
    // And and Or test their operands from left to right and stop at the first one that decides the
    // result.
    switch (node.kind) {
    case Kind::And:
        for (const auto &operand : node.operands)
            if (!evaluate(*operand, columnIndexes, cellOf))
                return false;
        return true;
    case Kind::Or:
        for (const auto &operand : node.operands)
            if (evaluate(*operand, columnIndexes, cellOf))
                return true;
        return false;
    case Kind::Not:
        return !evaluate(*node.operands.front(), columnIndexes, cellOf);
    case Kind::Compare:
        break;
    }
    // columnIndexes needs an entry for every slot of columns(); at() throws std::out_of_range when
    // one is missing.
    const FilterCell cell = cellOf(columnIndexes.at(size_t(node.slot)));
    // A NULL cell makes the comparison false for every operator, <> included. A NOT above that
    // comparison then turns the result into true.
    if (cell.isNull)
        return false;
    if (node.op == Op::Like)
        return likeMatch(cell.text, node.literal);
    // A bare number always compares numerically. A quoted literal compares numerically only on a
    // number column, and only when it reads as a number. On a text column, S=1 matches a cell
    // "01", but S='1' compares text and does not match it.
    const bool numeric = node.literalIsNumber || (cell.isNumeric && node.literalNumber);
    if (numeric) {
        const std::optional<double> value = toNumber(cell.text);
        // A cell whose text is not a number fails every numeric comparison, <> included.
        if (!value || !node.literalNumber)
            return false;
        const double a = *value, b = *node.literalNumber;
        return compareResult(node.op, a < b ? -1 : (a > b ? 1 : 0));
    }
    // QString::compare is case-sensitive and orders by UTF-16 code units, not by locale.
    return compareResult(node.op, cell.text.compare(node.literal));
}

} // namespace

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

FilterExpression::FilterExpression(const QString &text) : m_text(text)
{
    // A blank text leaves the tree null and the column list empty, which gives the empty filter.
    // If parsing fails, the AppError escapes and the object is never constructed.
    if (text.trimmed().isEmpty())
        return;
    Parser parser(m_text, m_columns);
    m_root = parser.parse();
}

bool FilterExpression::matches(const std::vector<int> &columnIndexes,
                               const std::function<FilterCell(int)> &cell) const
{
    // With no tree, the row matches and cell is never called.
    return !m_root || evaluate(*m_root, columnIndexes, cell);
}

bool likeMatch(QStringView text, QStringView pattern)
{
    // Iterative wildcard match with back-tracking to the last %.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    // Traced on "abcd" against "a%d": a matches. The % records pattern position 1 and text
    // position 1. The d then fails against b and c, and each failure moves the retry start one
    // text character on. Finally d matches d, and the pattern is used up.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('_') || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing % signs match the empty rest, so "ab" matches "ab%%". An empty text matches only a
    // pattern made of % signs or an empty one.
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

} // namespace ordilux
