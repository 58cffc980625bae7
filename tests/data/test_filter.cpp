// Client-side filters: the expression parser on its own, and filters over a small real result.
#include "core/errors.h"
#include "data/connection.h"
#include "data/filter.h"
#include "data/query.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

// Lets gtest print a QString in assertion messages as its text in quotes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ordilux {
namespace {

// Each parameter is an expression text that the parser must reject.
class FilterNotUnderstood : public ::testing::TestWithParam<const char *>
{
};

TEST_P(FilterNotUnderstood, IsAnErrorNeverAllRows)
{
    try {
        // Parsing happens in the constructor, so a text that is accepted gets past this line and
        // fails the test here.
        FilterExpression expression{QString::fromUtf8(GetParam())};
        FAIL() << "accepted";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Expression de filtre non reconnue : « ")))
            << e.what();
    }
}

// Among the cases are a missing operand, an unclosed quote, a doubled operator, a dangling AND, an
// unknown operator, unbalanced parentheses, two comparisons with no joiner, a number with a
// trailing letter, an unquoted word, LIKE with no pattern, AND used as a column, and a number with
// two points.
INSTANTIATE_TEST_SUITE_P(Cases, FilterNotUnderstood,
                         ::testing::Values("CAISSE", "CAISSE=", "CAISSE='1", "='1'", "CAISSE=='1'",
                                           "CAISSE='1' AND", "CAISSE ~ '1'", "(CAISSE='1'", "CAISSE='1')",
                                           "CAISSE='1' Q=1", "Q=1x", "CAISSE=ABC", "N_ASSURE like", "AND='1'",
                                           "Q=1.2.3"));

// Deep nestings once overflowed the stack of the parser, the evaluation or the destruction of the
// parsed tree. Nesting now stops at 200 levels with the usual French error; long AND / OR chains,
// which nest nothing, parse and evaluate whatever their length.
TEST(FilterNesting, DeepNestingIsRefusedLongChainsWork)
{
    // Every case wraps this one comparison, so a valid expression's answer depends only on the
    // cell value.
    const QString q1 = QStringLiteral("Q=1");
    struct Case
    {
        const char *name;
        QString text;
        bool accepted;
    };
    // Each limit is tried on both sides: 200 levels are accepted and 201 are refused. Huge inputs
    // show that refusal comes before any deep recursion.
    const Case cases[] = {
        {"30,000 open parentheses", QString(30000, u'('), false},
        {"201 levels of parentheses", QString(201, u'(') + q1 + QString(201, u')'), false},
        {"100,000 NOT", QStringLiteral("NOT ").repeated(100000) + q1, false},
        {"201 NOT", QStringLiteral("NOT ").repeated(201) + q1, false},
        {"200 levels of parentheses", QString(200, u'(') + q1 + QString(200, u')'), true},
        {"200 NOT", QStringLiteral("NOT ").repeated(200) + q1, true},
        {"100,001 comparisons joined by AND", q1 + QStringLiteral(" AND Q=1").repeated(100000), true},
        {"100,001 comparisons joined by OR",
         QStringLiteral("Q=2") + QStringLiteral(" OR Q=1").repeated(100000), true},
    };
    // The getter ignores the column index and returns the same cell for every column. The view
    // points at a string literal, so it outlives the call.
    const auto cellWith = [](const char16_t *value) {
        return [value](int) { return FilterCell{false, true, QStringView(value)}; };
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const FilterExpression expression(c.text);
            ASSERT_TRUE(c.accepted) << "accepted";
            // One column index is given per column the expression names. All are zero because the
            // getter ignores them.
            const std::vector<int> columns(size_t(expression.columns().size()), 0);
            // An even count of NOT keeps the answer; every chain here holds on Q=1 only.
            EXPECT_TRUE(expression.matches(columns, cellWith(u"1")));
            // With the value 3, Q=1 fails, and so does the Q=2 that starts the OR chain. An even
            // count of NOT leaves the false unchanged, so every accepted case must answer false.
            EXPECT_FALSE(expression.matches(columns, cellWith(u"3")));
        } catch (const AppError &e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Expression de filtre non reconnue : « ")));
            EXPECT_TRUE(e.message().endsWith(
                QStringLiteral(" (plus de 200 niveaux de parenthèses ou de NOT imbriqués).")))
                << e.what();
            // The message quotes the expression, so a text of 30,000 or more characters must be
            // cut for the message to stay this short.
            EXPECT_LT(e.message().size(), 250) << "a long text is shown by its beginning";
        }
    }
}

struct LikeCase
{
    const char *text;
    const char *pattern;
    bool matches;
};

TEST(LikeMatch, PercentAnyRunUnderscoreOneCharacter)
{
    // % matches any run, including an empty one, and _ matches exactly one character. Letter case
    // counts, so ABC does not match abc. A literal % in the text is simply one character that %
    // can match. The mississippi cases need the matcher to try a later position after a first
    // partial match.
    const LikeCase cases[] = {
        {"123456789012-01", "123456789012%", true},
        {"123456789012", "123456789012%", true},
        {"12345678901-01", "123456789012%", false},
        {"abc", "%", true},
        {"", "%", true},
        {"", "", true},
        {"abc", "a_c", true},
        {"abc", "a_", false},
        {"abc", "%c", true},
        {"abcd", "%c", false},
        {"a%b", "a%b", true},
        {"ABC", "abc", false},
        {"aXbXc", "a%b%c", true},
        {"acb", "a%b%c", false},
        {"mississippi", "%iss%pi", true},
        {"mississippi", "m%ss_s%", true},
    };
    for (const LikeCase &c : cases)
        EXPECT_EQ(likeMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.matches)
            << c.text << " LIKE " << c.pattern;
}

// A small result with a text fund, a text half-year, an integer, an amount and an insured number.
class FilterOnResult : public ::testing::Test
{
protected:
    // Runs once for the suite, before any test opens a connection.
    static void SetUpTestSuite()
    {
        test::useSchema(QString());
        test::writeSettingsForTestServer();
    }
    void SetUp() override
    {
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        // Three rows, ordered so that Q is 1, 2 and 3 and serves as each row's identity. The third
        // row has S '01', a NULL amount and a NULL name.
        query.setText(QStringLiteral(
            "SELECT * FROM (VALUES ('1', '1', 1, 10.50::numeric(12,2), '123456789012-00', 'O''BRIEN'),\n"
            "                      ('2', '2', 2, 20.00, '123456789012-01', 'X'),\n"
            "                      ('9', '01', 3, NULL, '999999999999-00', NULL)) v(CAISSE, S, Q, MT, "
            "num_ass, NOM)\n"
            "ORDER BY Q"));
    }
    // The Q of every visible row, in order, walking the rows as the handlers do.
    QList<qint64> visibleRows()
    {
        QList<qint64> rows;
        // Only visible rows are walked once a filter is on. fieldInt reads the current row.
        for (query.first(); !query.eof(); query.next())
            rows << query.fieldInt(QStringLiteral("Q"));
        return rows;
    }
    // Declared before query, so the connection is built first and destroyed after the query that
    // holds it.
    Connection connection{QStringLiteral("FDConnection1")};
    Query query{connection};
};

TEST_F(FilterOnResult, ExpressionsKeepTheirRows)
{
    const struct
    {
        const char *expression;
        QList<qint64> rows;
    } cases[] = {
        {"CAISSE='1'", {1}},
        {"caisse='9'", {3}},
        {"CAISSE='5'", {}},
        {"S=1", {1, 3}}, // a text column compared as a number: '1' and '01'
        {"S='1'", {1}},  // quoted: compared as text
        {"S=2", {2}},
        {"Q=2", {2}},
        {"Q<>2", {1, 3}},
        {"Q>=2", {2, 3}},
        {"MT=10.5", {1}},
        {"MT='10.50'", {1}},
        {"MT>15", {2}},
        {"MT<>0", {1, 2}}, // NULL matches no comparison
        {"num_ass='123456789012-01'", {2}},
        {"NUM_ASS like '123456789012%'", {1, 2}},
        {"NUM_ASS LIKE '%-00'", {1, 3}},
        {"num_ass like '99999999999_-0_'", {3}},
        {"NOM='O''BRIEN'", {1}},
        {"NOM<>'X'", {1}},
        {"MT>15 OR Q=3", {2, 3}},
        {"CAISSE='1' AND Q=2", {}},
        {"NOT (CAISSE='1') AND (Q=2 OR Q=3)", {2, 3}},
        {"", {1, 2, 3}},
    };
    query.open();
    for (const auto &c : cases) {
        const QString expression = QString::fromUtf8(c.expression);
        // Filtering is turned off while the expression changes and back on afterwards, so each
        // case is applied to all three rows.
        query.setFiltered(false);
        query.setFilter(expression);
        query.setFiltered(true);
        EXPECT_EQ(visibleRows(), c.rows) << c.expression;
        // rowCount counts only the visible rows, so it must agree with the walk.
        EXPECT_EQ(query.rowCount(), c.rows.size()) << c.expression;
    }
}

TEST_F(FilterOnResult, NoVisibleRowReadsAsZero)
{
    // With no visible row, the readers give zero, empty or null instead of failing.
    query.open();
    query.setFilter(QStringLiteral("CAISSE='5'"));
    query.setFiltered(true);
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.fieldFloat(QStringLiteral("MT")), 0.0);
    EXPECT_EQ(query.fieldInt(QStringLiteral("Q")), 0);
    EXPECT_EQ(query.fieldText(QStringLiteral("CAISSE")), QString());
    EXPECT_TRUE(query.value(0, 0).isNull());
}

TEST_F(FilterOnResult, SwitchingOffShowsAllRowsAndTheFirstIsCurrent)
{
    query.open();
    // Two next calls make the third row (Q=3) current before the filter is set.
    query.next();
    query.next();
    query.setFilter(QStringLiteral("Q>=2"));
    query.setFiltered(true);
    // Filtering makes the first visible row current, and grid row 0 now reads Q of that row.
    EXPECT_EQ(query.fieldInt(QStringLiteral("Q")), 2);
    EXPECT_EQ(query.value(0, 2), QVariant(qlonglong(2))); // grid rows are the visible rows
    query.setFiltered(false);
    EXPECT_EQ(query.rowCount(), 3);
    EXPECT_EQ(query.fieldInt(QStringLiteral("Q")), 1);
}

TEST_F(FilterOnResult, FilterSetBeforeOpenTakesEffectWhenTheRowsArrive)
{
    // Set and switched on while the query is closed, the filter is held until open delivers the
    // rows: only one of the three rows stays visible.
    query.setFilter(QStringLiteral("CAISSE='2'"));
    query.setFiltered(true);
    query.open();
    EXPECT_EQ(query.rowCount(), 1);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT")), 20.0);

    // The filter stays for the next statement of the same query.
    query.setText(QStringLiteral("SELECT '2' AS caisse, 5 AS q UNION ALL SELECT '1', 6"));
    // The new result names its column caisse in lower case. CAISSE='2' still finds it, and only
    // the row with q 5 stays.
    query.open();
    EXPECT_EQ(visibleRows(), QList<qint64>{5});
}

TEST_F(FilterOnResult, ChangingTheExpressionWhileFilteredAppliesIt)
{
    query.open();
    query.setFilter(QStringLiteral("Q=1"));
    query.setFiltered(true);
    query.setFilter(QStringLiteral("Q=3"));
    EXPECT_EQ(visibleRows(), QList<qint64>{3});
}

TEST_F(FilterOnResult, ExpressionNotUnderstoodLeavesThePreviousFilter)
{
    query.open();
    query.setFilter(QStringLiteral("Q=2"));
    query.setFiltered(true);
    // The rejected text throws from setFilter itself, so the previous expression and its visible
    // rows are kept.
    EXPECT_THROW(query.setFilter(QStringLiteral("Q==3")), AppError);
    EXPECT_EQ(query.filter(), QStringLiteral("Q=2"));
    EXPECT_EQ(visibleRows(), QList<qint64>{2});
}

TEST_F(FilterOnResult, UnknownColumnIsAnErrorAndFilteringStaysOff)
{
    query.open();
    // The result has num_ass, not N_ASSURE. The expression parses here, and the column is looked
    // up only when filtering is turned on.
    query.setFilter(QStringLiteral("N_ASSURE like '1234%'"));
    try {
        query.setFiltered(true);
        FAIL() << "filtered on a column the result lacks";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("N_ASSURE"))) << e.what();
    }
    // After the failure, filtering stays off and all three rows are visible.
    EXPECT_FALSE(query.isFiltered());
    EXPECT_EQ(query.rowCount(), 3);

    // On a closed query the filter waits for the rows; opening then fails the same way.
    query.close();
    // A closed query has no columns to check, so this call succeeds. The lookup happens at open,
    // which throws and leaves the query closed.
    query.setFiltered(true);
    EXPECT_THROW(query.open(), AppError);
    EXPECT_FALSE(query.isOpen());
}

} // namespace
} // namespace ordilux
