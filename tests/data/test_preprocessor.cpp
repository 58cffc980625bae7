// The statement preprocessor: macros, conditional blocks and parameters, on hand-written texts
// and on the stored templates themselves.
#include "core/desktop_services.h"
#include "core/errors.h"
#include "data/preprocessor.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Joins the list on one line, so a failing check on parameterNames shows both lists side by side.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

// One row of the expansion table: an input text, the macro values, the exact expected text, and
// the parameter names in the order their $n numbers were given.
struct Case
{
    // Also becomes the generated test's name through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must be unique and hold only letters, digits or underscores.
    const char *name;
    QString text;
    // A list of pairs rather than a map, so a case can spell a name in any case; macroValues folds
    // the spellings together.
    std::vector<std::pair<QString, QString>> macros;
    QString expected;
    QStringList parameters;
};

// Each name is keyed through macroKey, so "Where", "where" and "WHERE" reach one value, as the
// OrderByAndOrderbyAreOneMacro case requires.
MacroValues macroValues(const std::vector<std::pair<QString, QString>> &list)
{
    MacroValues values;
    for (const auto &[name, value] : list)
        values.insert(macroKey(name), value);
    return values;
}

// Prints only the case name, so a failing row is reported by name instead of by its whole text.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class ExpandTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(ExpandTable, ExpandsAsExpected)
{
    const Case &c = GetParam();
    // The result carries the text with each named parameter rewritten to $n, plus the names. For
    // example, ":A ... :a ... :AD" gives "$1 ... $1 ... $2" with names {"A", "AD"}.
    const ExpandedStatement result = expandStatement(c.text, macroValues(c.macros));
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.parameterNames, c.parameters);
}

// Shared by several cases. The CRLF endings let the expected texts show that dropping the block
// keeps its surrounding line breaks: an empty Where leaves "FACTURE\r\n\r\nGROUP BY".
const QString block =
    QStringLiteral("SELECT * FROM FACTURE\r\n{IF !Where} WHERE !Where {FI}\r\nGROUP BY 1\r\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTable,
    ::testing::Values(
        Case{"EmptyWhereRemovesTheWholeBlock",
             block,
             {{"Where", ""}},
             "SELECT * FROM FACTURE\r\n\r\nGROUP BY 1\r\n",
             {}},
        Case{"UnsetWhereRemovesTheWholeBlock", block, {}, "SELECT * FROM FACTURE\r\n\r\nGROUP BY 1\r\n", {}},
        Case{"WhereKeepsTheBlockAndCastsAreNoParameters",
             block,
             {{"where", "DATE_FACT::date  = CURRENT_DATE-1"}},
             "SELECT * FROM FACTURE\r\n WHERE DATE_FACT::date  = CURRENT_DATE-1 \r\nGROUP BY 1\r\n",
             {}},
        Case{"MultiLineValueKeepsItsLineBreaks",
             block,
             {{"Where", "A=1\r\nAND B=2\r\nAND C='1'"}},
             "SELECT * FROM FACTURE\r\n WHERE A=1\r\nAND B=2\r\nAND C='1' \r\nGROUP BY 1\r\n",
             {}},
        Case{"OrderByAndOrderbyAreOneMacro",
             "X {IF !OrderBy} ORDER BY !Orderby{FI}\r\n",
             {{"ORDERBY", "CODE_CENTRE ,1 ,4"}},
             "X  ORDER BY CODE_CENTRE ,1 ,4\r\n",
             {}},
        Case{"MacroReplacedAtEveryOccurrence", "!Where|!WHERE|&where", {{"Where", "W"}}, "W|W|W", {}},
        Case{"IntegerMacroAsDigits", "SUM(CA)/!D  M", {{"D", "365"}}, "SUM(CA)/365  M", {}},
        Case{"MacroWithoutValueGivesNothing", "SELECT 1\r\n&L", {}, "SELECT 1\r\n", {}},
        Case{"LiteralsAndCommentsAreCopiedUntouched",
             "SELECT '!Where :A {IF !Where}', 'it''s :B &L' -- !Where :C {FI}\r\n/* &L :D\r\n*/ FROM T",
             {{"Where", "X"}, {"L", "LIMIT 1"}},
             "SELECT '!Where :A {IF !Where}', 'it''s :B &L' -- !Where :C {FI}\r\n/* &L :D\r\n*/ FROM T",
             {}},
        Case{"ParameterOnlyInACommentIsNoParameter",
             "SELECT 1 -- :A\r\nFROM T /* :B */",
             {},
             "SELECT 1 -- :A\r\nFROM T /* :B */",
             {}},
        Case{"ParameterInsideAMacroValueIsFound",
             "WHERE X    &SEARCH\r\nGROUP BY 1",
             {{"SEARCH", "ILIKE :A"}},
             "WHERE X    ILIKE $1\r\nGROUP BY 1",
             {"A"}},
        Case{"OneNumberPerNameWithoutRegardToCase",
             "WHERE (N iLIKE :A) OR (M ILIKE :a) OR P = :AD",
             {},
             "WHERE (N iLIKE $1) OR (M ILIKE $1) OR P = $2",
             {"A", "AD"}},
        Case{"OperatorsThatLookLikeMarkersStay",
             "a != b AND c & d AND e && f AND g !! h AND i &< j AND k:=1 AND x[1:2]",
             {{"d", "NO"}, {"b", "NO"}},
             "a != b AND c & d AND e && f AND g !! h AND i &< j AND k:=1 AND x[1:2]",
             {}},
        Case{"MarkerRightBeforeANameIsAMacro", "a&Name !Name", {{"name", "1"}}, "a1 1", {}},
        Case{"LineCommentInAValueEndsAtItsOwnLineBreak",
             block + ":P",
             {{"Where", "X=1 -- :Q\r\nAND Y=:R"}},
             "SELECT * FROM FACTURE\r\n WHERE X=1 -- :Q\r\nAND Y=$1 \r\nGROUP BY 1\r\n$2",
             {"R", "P"}},
        Case{"BlockOnAnEmptyMacroDropsItsParameters", "{IF !W} AND X=:A {FI}:B", {}, "$1", {"B"}},
        Case{"UnterminatedLiteralRunsToTheEnd", "SELECT 'abc :A", {}, "SELECT 'abc :A", {}},
        Case{"AccentsPassUnchanged", "SELECT 'é' || !V", {{"V", "'à :X'"}}, "SELECT 'é' || 'à :X'", {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// An {IF} with no closing {FI} must throw an AppError whose message names the missing {FI};
// returning normally reaches FAIL.
TEST(Preprocessor, UnterminatedBlockIsAnError)
{
    try {
        expandStatement(QStringLiteral("SELECT 1 {IF !Where} WHERE !Where"),
                        {{QStringLiteral("where"), QStringLiteral("X")}});
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("{FI}"))) << e.what();
    }
}

// The stored templates, expanded as the handlers expand them.
TEST(PreprocessorOnTemplates, DayConditionOnTheDayTemplate)
{
    // With a where value the block stays at the very end of the template; with an empty value the
    // whole block goes and only its CRLF pair is left.
    const QString text = loadResourceText(QStringLiteral("req120_1"));
    const ExpandedStatement withDay = expandStatement(
        text, {{QStringLiteral("where"), QStringLiteral("DATE_FACT::date  = CURRENT_DATE-1")}});
    EXPECT_TRUE(withDay.text.endsWith(
        QStringLiteral("FROM FACTURE\r\n WHERE DATE_FACT::date  = CURRENT_DATE-1 \r\n")))
        << qPrintable(withDay.text);
    // "::date" is a cast and not a parameter, so no names are collected.
    EXPECT_TRUE(withDay.parameterNames.isEmpty());

    const ExpandedStatement empty = expandStatement(text, {{QStringLiteral("where"), QString()}});
    EXPECT_TRUE(empty.text.endsWith(QStringLiteral("FROM FACTURE\r\n\r\n"))) << qPrintable(empty.text);
    EXPECT_FALSE(empty.text.contains(QStringLiteral("WHERE")));
}

TEST(PreprocessorOnTemplates, ThreeLineFragmentAndDivisor)
{
    // The fragment has exactly three line breaks, so the count below checks that a multi-line
    // value is inserted whole, with its breaks.
    const QString cond2 = loadResourceText(QStringLiteral("cond2"));
    ASSERT_EQ(cond2.count(QStringLiteral("\r\n")), 3);
    const ExpandedStatement s =
        expandStatement(loadResourceText(QStringLiteral("req122")),
                        {{QStringLiteral("where"), cond2}, {QStringLiteral("d"), QStringLiteral("365")}});
    // req122 holds both the where block and the !D divisor twice; no '!' left afterwards means
    // every macro in it was expanded.
    EXPECT_EQ(s.text.count(QStringLiteral(" WHERE ") + cond2 + QStringLiteral(" \r\n")), 2);
    EXPECT_EQ(s.text.count(QStringLiteral("SUM(CA_JOUR)/365")), 2);
    EXPECT_FALSE(s.text.contains(QLatin1Char('!')));
    EXPECT_TRUE(s.parameterNames.isEmpty());
}

TEST(PreprocessorOnTemplates, RecapQueryTakesWhereTwiceAndOneOrderBy)
{
    // FDQUERY1 takes where in two places and orderby once at the end; no '{' left means every
    // {IF}/{FI} marker was consumed.
    const ExpandedStatement s =
        expandStatement(loadResourceText(QStringLiteral("FDQUERY1")),
                        {{QStringLiteral("where"), QStringLiteral("DATE_FACT::date = CURRENT_DATE")},
                         {QStringLiteral("orderby"), QStringLiteral("CODE_CENTRE ,1 ,4")}});
    EXPECT_EQ(s.text.count(QStringLiteral(" WHERE DATE_FACT::date = CURRENT_DATE ")), 2);
    EXPECT_TRUE(s.text.endsWith(QStringLiteral(" ORDER BY CODE_CENTRE ,1 ,4\r\n"))) << qPrintable(s.text);
    EXPECT_FALSE(s.text.contains(QLatin1Char('{')));
}

TEST(PreprocessorOnTemplates, LookUpQueriesBindTheirParameters)
{
    // With no macros given, fdquery2's parameters are numbered by first appearance: NUMBER is $1,
    // A is $2, RANK is $3. NUMBER and A appear twice and RANK once, and &L expands to nothing,
    // leaving the final empty line.
    const ExpandedStatement list = expandStatement(loadResourceText(QStringLiteral("fdquery2")), {});
    EXPECT_EQ(list.parameterNames,
              (QStringList{QStringLiteral("NUMBER"), QStringLiteral("A"), QStringLiteral("RANK")}));
    EXPECT_EQ(list.text.count(QStringLiteral("$1")), 2);
    EXPECT_EQ(list.text.count(QStringLiteral("$2")), 2);
    EXPECT_EQ(list.text.count(QStringLiteral("$3")), 1);
    EXPECT_TRUE(list.text.endsWith(QStringLiteral("ORDER BY 2, 1, 6, 7\r\n\r\n"))); // &L expands to nothing

    // The history template binds its single AD parameter.
    const ExpandedStatement history = expandStatement(loadResourceText(QStringLiteral("fdquery4")), {});
    EXPECT_EQ(history.parameterNames, QStringList{QStringLiteral("AD")});

    // Both SEARCH forms the dispensings use bind only A. No '&' left means the SEARCH macro was
    // substituted in either form.
    for (const char *search : {"ILIKE :A", "@@ to_tsquery(:A)"}) {
        const ExpandedStatement s =
            expandStatement(loadResourceText(QStringLiteral("fdquery3")),
                            {{QStringLiteral("search"), QString::fromLatin1(search)}});
        EXPECT_EQ(s.parameterNames, QStringList{QStringLiteral("A")}) << search;
        EXPECT_FALSE(s.text.contains(QLatin1Char('&'))) << search;
    }
}

} // namespace
} // namespace ordilux
