// The day conditions shared by the day tiles and their recaps: every row against the texts the
// tile's and the recap's statements send, and the two texts of a row picking the same day.
#include "data/day_conditions.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux {
namespace {

struct ExpectedDay
{
    const char *tile;
    const char *recap;
};

// Today first, then one day further back a row.
const ExpectedDay expectedDays[] = {
    {"DATE_FACT::date = CURRENT_DATE", "DATE_FACT::date  = CURRENT_DATE"},
    {"DATE_FACT::date  = CURRENT_DATE-1", "DATE_FACT::date  = CURRENT_DATE-1"},
    {"DATE_FACT::date  = CURRENT_DATE-2", "DATE_FACT::date  = CURRENT_DATE-2"},
    {"DATE_FACT::date  = CURRENT_DATE-3", "DATE_FACT::date  = CURRENT_DATE-3"},
    {"DATE_FACT::date  = CURRENT_DATE-4", "DATE_FACT::date  = CURRENT_DATE-4"},
    {"DATE_FACT::date  = CURRENT_DATE-5", "DATE_FACT::date  = CURRENT_DATE-5"},
    {"DATE_FACT::date  = CURRENT_DATE-6", "DATE_FACT::date  = CURRENT_DATE-6"},
    {"DATE_FACT::date  = CURRENT_DATE-7", "DATE_FACT::date  = CURRENT_DATE-7"},
};

QString withoutBlanks(const char *text)
{
    return QString::fromLatin1(text).remove(QRegularExpression(QStringLiteral("\\s")));
}

TEST(DayConditions, EachRowGivesTheTextsOfItsDayForTheTileAndTheRecap)
{
    ASSERT_EQ(std::size(expectedDays), std::size_t(dayConditionCount));
    for (int back = 0; back < dayConditionCount; ++back) {
        SCOPED_TRACE("days back: " + std::to_string(back));
        const DayCondition &row = dayConditions()[std::size_t(back)];
        EXPECT_EQ(row.daysBack, back);
        EXPECT_EQ(&dayCondition(back), &row);
        EXPECT_EQ(QLatin1String(row.tileWhere), QLatin1String(expectedDays[back].tile));
        EXPECT_EQ(QLatin1String(row.recapWhere), QLatin1String(expectedDays[back].recap));
        // Blanks aside, the tile and its recap send one condition, naming this row's day.
        EXPECT_EQ(withoutBlanks(row.tileWhere), withoutBlanks(row.recapWhere));
        EXPECT_EQ(withoutBlanks(row.tileWhere),
                  back == 0 ? QStringLiteral("DATE_FACT::date=CURRENT_DATE")
                            : QStringLiteral("DATE_FACT::date=CURRENT_DATE-%1").arg(back));
    }
}

TEST(DayConditions, ADayOutsideTheTableGivesTheNearestRow)
{
    EXPECT_EQ(dayCondition(-1).daysBack, 0);
    EXPECT_EQ(dayCondition(8).daysBack, 7);
    EXPECT_EQ(dayCondition(365).daysBack, 7);
}

} // namespace
} // namespace ordilux
