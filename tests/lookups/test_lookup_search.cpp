// The search texts the two look-ups build from what the user typed.
#include "lookups/lookup_frame.h"
#include "lookups/lookup_search.h"

#include <QLocale>
#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux::lookup {
namespace {

TEST(LookupSearch, InsuredSearches)
{
    struct Case
    {
        const char *typed;
        const char *pattern; // nullptr: no search
        const char *number = "";
        const char *rank = "";
    };
    const Case cases[] = {
        {"BE", nullptr},
        {"  BE  ", nullptr},
        {"", nullptr},
        {"12", nullptr},
        {"100", "100%"}, // a number prefix
        {"10000000000100", "10000000000100%"},
        // As the grid shows it: that number, and the ranks that begin so; never the two glued.
        {"100000000001-00", "", "100000000001", "00%"},
        {"100000000001-0", "", "100000000001", "0%"},
        {"100000000001-", "", "100000000001", "%"},
        {"811-6", "", "811", "6%"},
        {" 811-6", "", " 811", "6%"},              // the blank stays: nobody
        {"100000000001-001", "100000000001-001%"}, // a rank has two digits: left as typed
        {"100-00-1", "100-00-1%"},                 // not a number and rank: left as typed
        {" 100", " 100%"},                         // digit test on the cut text, blank kept
        {"ALI", "%ALI%"},                          // anywhere
        {"ben ali", "%BEN ALI%"},
        {" ALI ", "% ALI %"},
        {"A%B", "%A%B%"},  // typed wildcards stay wildcards
        {"A\tB", "%A B%"}, // control characters are blanks
        {"\t\nAB", nullptr},
        {"DOL\rI", "%DOL I%"},
    };
    for (const Case &c : cases) {
        const std::optional<InsuredSearch> search = insuredSearch(QString::fromUtf8(c.typed));
        if (!c.pattern) {
            EXPECT_FALSE(search) << c.typed;
            continue;
        }
        ASSERT_TRUE(search) << c.typed;
        EXPECT_EQ(search->pattern, QString::fromUtf8(c.pattern)) << c.typed;
        EXPECT_EQ(search->number, QString::fromUtf8(c.number)) << c.typed;
        EXPECT_EQ(search->rank, QString::fromUtf8(c.rank)) << c.typed;
    }
}

TEST(LookupSearch, MedicinePatterns)
{
    struct Case
    {
        const char *typed;
        bool wholeWords;
        const char *pattern; // nullptr: no search
    };
    const Case cases[] = {
        {"DO", false, nullptr},
        {" DO ", true, nullptr},
        {"DOLI", false, "%DOLI%"},
        {" DOLI 500 ", false, "%DOLI%500%"},
        {"DOLI  500", false, "%DOLI%%500%"},
        {"A_B%", false, "%A_B%%"},
        {"DOLIPRANE 500", true, "DOLIPRANE&500"},
        {"DOLIPRANE  500", true, "DOLIPRANE&500"},    // two blanks: no empty word
        {"DOLIPRANE & | ! ( ) :", true, "DOLIPRANE"}, // syntax characters only separate
        {"PARA:CETAMOL!", true, "PARA&CETAMOL"},
        {"B/16 L'EAU", true, "B/16&L&EAU"}, // "/" stays inside its word, the quote separates
        {"SIROP 2.4 %", true, "SIROP&2.4&%"},
        {"A<->B*\\C", true, "A&-&B&C"},
        {"ÉLÉVÉ", true, "ÉLÉVÉ"},
        {"&&&", true, ""}, // no word at all: the database finds nothing
        {"DOLI\tPRANE", true, "DOLI&PRANE"},
        {"DOLIPRANE\nB/16", false, "%DOLIPRANE%B/16%"},
    };
    for (const Case &c : cases) {
        const std::optional<MedicineSearch> search = medicineSearch(QString::fromUtf8(c.typed), c.wholeWords);
        if (!c.pattern) {
            EXPECT_FALSE(search) << c.typed;
            continue;
        }
        ASSERT_TRUE(search) << c.typed;
        EXPECT_EQ(search->pattern, QString::fromUtf8(c.pattern)) << c.typed;
        EXPECT_EQ(search->match, c.wholeWords ? "@@ to_tsquery(:A)" : "ILIKE :A") << c.typed;
    }
}

TEST(LookupSearch, PastedNulIsABlankNotTheEndOfTheText)
{
    const QString typed = QStringLiteral("DOL") + QChar(0) + QStringLiteral("I");
    EXPECT_EQ(insuredSearch(typed).value_or(InsuredSearch{}).pattern, "%DOL I%");
    EXPECT_EQ(medicineSearch(typed, false).value_or(MedicineSearch{}).pattern, "%DOL%I%");
    EXPECT_EQ(medicineSearch(typed, true).value_or(MedicineSearch{}).pattern, "DOL&I");
    EXPECT_TRUE(isTooShort(QStringLiteral("\t") + QChar(0) + QStringLiteral("AB") + QChar(0x2028)));
}

TEST(LookupSearch, RowCountText)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(rowCountText(0, false), "");
    EXPECT_EQ(rowCountText(0, true), "0 ligne");
    EXPECT_EQ(rowCountText(1, true), "1 ligne");
    EXPECT_EQ(rowCountText(2, true), "2 lignes");
    EXPECT_EQ(rowCountText(90000, true), QStringLiteral("90") + QLocale().groupSeparator() + "000 lignes");
}

} // namespace
} // namespace ordilux::lookup
