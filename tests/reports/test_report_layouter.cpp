// The report engine without a display: the two stored layouts read back, and the layouter's
// groups, row numbers, sums, page breaks and page footers on rows whose figures are worked out
// by hand.
#include "core/errors.h"
#include "reports/report_layout.h"
#include "reports/report_layouter.h"

#include <QDate>
#include <gtest/gtest.h>

// Lets gtest print a QString in a failed expectation as its UTF-8 text between quotes. Without it,
// gtest would print the object's bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace ordilux;
using namespace ordilux::report;

namespace {

// Passed to every layout and format call, so amounts come out with a decimal comma and the French
// grouping character, as in 2 600,00.
const QLocale french(QLocale::French, QLocale::France);
// The column names of the test table, in the order invoice() returns its values. The stored
// layouts look their fields up by these names, and a missing one is an error (see
// AFieldTheDataLacksIsAnError).
const QStringList fields = {"N_ASS",        "N_FACTURE", "DATE_FACTURE", "DATE_SOIN",   "ASSURE",
                            "BENEFICIAIRE", "SP",        "QUANT",        "MONT_FACT",   "MONT_ASS",
                            "MT_MAJ",       "MT_GLOBAL", "CENTRE",       "N_BOURDEREAU"};

// One invoice row: centre, batch, amounts; the rest is filled in.
QVariantList invoice(int number, const QString &centre, int batch, qint64 boxes, double ppa, double ass,
                     double maj, double global)
{
    // Padding the number to three digits makes invoice 6 end in "006-00". The values follow the
    // order of `fields`: boxes go to QUANT, ppa to MONT_FACT, ass to MONT_ASS, maj to MT_MAJ,
    // global to MT_GLOBAL, then CENTRE and N_BOURDEREAU. The dates and the speciality are fixed,
    // so only the figures differ from row to row.
    return {QStringLiteral("000000000%1-00").arg(number, 3, 10, QLatin1Char('0')),
            QStringLiteral("F%1").arg(number),
            QDate(2026, 3, 2),
            QDate(2026, 3, 1),
            QStringLiteral("HOLDER %1").arg(number),
            QStringLiteral("BENEFICIARY %1").arg(number),
            QStringLiteral("GENERALISTE"),
            boxes,
            ppa,
            ass,
            maj,
            global,
            centre,
            batch};
}

// The French amount text, with the locale's own grouping character.
QString amount(const char *digits)
{
    // The expected digits are written with plain spaces, and each space becomes the locale's own
    // group separator. This keeps the test independent of which separator character the locale
    // uses: "2 600,00" becomes "2", separator, "600,00".
    return QString::fromLatin1(digits).replace(u' ', french.groupSeparator());
}

// Returns the first box on the page whose text is exactly `text`, or nullptr if there is none.
// pages.at throws if the page index is out of range.
const PlacedBox *findBox(const PreparedReport &report, int page, const QString &text)
{
    for (const PlacedBox &box : report.pages.at(size_t(page)).boxes)
        if (box.text == text)
            return &box;
    return nullptr;
}

// Counts matching texts over every page, so a band repeated on a continuing page would be counted
// twice.
int countTexts(const PreparedReport &report, const QString &prefix)
{
    int count = 0;
    for (int page = 0; page < report.pageCount(); ++page)
        for (const QString &text : report.pageTexts(page))
            count += text.startsWith(prefix) ? 1 : 0;
    return count;
}

// The texts of the group footer strip that starts at `top`, left to right.
QStringList footerTexts(const PreparedReport &report, int page, double top)
{
    // Keeps only the boxes whose top is within 1e-6 mm of `top`, meaning the same strip. Empty
    // texts are skipped so frames and blank cells do not shift the columns.
    std::vector<const PlacedBox *> boxes;
    for (const PlacedBox &box : report.pages.at(size_t(page)).boxes)
        if (!box.text.isEmpty() && std::abs(box.rect.top() - top) < 1e-6)
            boxes.push_back(&box);
    // Sorting by left edge gives the columns in reading order, whatever order the layouter placed
    // them in.
    std::sort(boxes.begin(), boxes.end(), [](auto *a, auto *b) { return a->rect.left() < b->rect.left(); });
    QStringList texts;
    for (const PlacedBox *box : boxes)
        texts << box->text;
    return texts;
}

// Both stored layouts are A4 landscape with a 10 mm margin, so the content width is 297 − 2 × 10 =
// 277 mm.
TEST(StoredLayouts, BothReadWithTheirPageGroupsAndBands)
{
    // Only the fields that differ between the two layouts are listed per case; the header and
    // detail heights are the same for both.
    struct Case
    {
        const char *name;
        const char *groupField;
        bool newPage;
        RowNumbering numbering;
        double title;
        double footer;
    } cases[] = {{"report1", "N_BOURDEREAU", true, RowNumbering::Continuous, 12, 14},
                 {"REPORT2", "CENTRE", false, RowNumbering::PerGroup, 21, 15}};
    for (const Case &c : cases) {
        // The second case gives the name in capitals while the other tests load "report2", so
        // loading must not depend on letter case.
        const ReportLayout layout = ReportLayout::load(QLatin1String(c.name));
        EXPECT_EQ(layout.pageSizeMm(), QSizeF(297, 210)) << c.name;
        EXPECT_DOUBLE_EQ(layout.margin, 10) << c.name;
        EXPECT_DOUBLE_EQ(layout.contentWidth(), 277) << c.name;
        EXPECT_EQ(layout.fontFamily, QStringLiteral("Century Gothic")) << c.name;
        EXPECT_EQ(layout.groupField, QLatin1String(c.groupField)) << c.name;
        EXPECT_EQ(layout.newPageForEachGroupAfterFirst, c.newPage) << c.name;
        EXPECT_EQ(layout.numbering, c.numbering) << c.name;
        EXPECT_DOUBLE_EQ(layout.title.height, c.title) << c.name;
        EXPECT_DOUBLE_EQ(layout.groupHeader.height, 16.8) << c.name;
        EXPECT_DOUBLE_EQ(layout.detail.height, 6) << c.name;
        // The group footer height feeds the footer positions worked out by hand in the Layouter
        // tests below: 14 mm for report1 and 15 mm for report2.
        EXPECT_DOUBLE_EQ(layout.groupFooter.height, c.footer) << c.name;
        // Frame lines in sky are 4 px at 96 dots per inch.
        for (const BoxStyle &style : layout.styles) {
            // Only framed styles are checked. 4 px at 96 dpi is 4 × 25.4 / 96 ≈ 1.058 mm.
            if (style.frameSides) {
                EXPECT_NEAR(style.frameWidth, 4 * 25.4 / 96, 1e-9) << c.name;
            }
        }
    }
}

TEST(StoredLayouts, BrokenDescriptionsAreRefusedWithAFrenchMessage)
{
    // Each description fails a different check: text that is not JSON, a band without a height, a
    // fill colour name that is not known, a format that is not supported, and a detail band taller
    // than the 210 mm page.
    const char *broken[] = {
        "{ not json",
        R"({"page": {"size": "A4"}, "detail": {"items": []}})", // no height
        R"({"detail": {"height": 6, "items": [{"left": 0, "top": 0, "width": 1, "height": 1, "fill": "mauve"}]}})",
        R"({"detail": {"height": 6, "items": [{"left": 0, "top": 0, "width": 1, "height": 1, "format": "%5x"}]}})",
        R"({"detail": {"height": 300}})", // taller than the page
    };
    for (const char *json : broken) {
        try {
            // "essai" is the layout name that must appear in the message. ADD_FAILURE, unlike
            // FAIL, lets the loop go on to the remaining descriptions.
            ReportLayout::fromJson(QByteArray(json), QStringLiteral("essai"));
            ADD_FAILURE() << "accepted: " << json;
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("La mise en page « essai » est invalide")))
                << error.what();
        }
    }
}

// Sums worked by hand. For 16001, boxes 2+3=5, PPA 1000+1600=2600, ASS 800+1200.50=2000.50, global
// 955+1500.25=2455.25. For 26001, boxes 1+4+10=15, PPA 10.10+20.20+0.05=30.35, ASS
// 8.08+16.16+0.04=24.28, global 10.10+21.20+0.05=31.35.
TEST(Layouter, DayRecapGroupsByCentreWithItsOwnNumbersCountsAndSums)
{
    TableData data(fields);
    // Centre 16001: 2 invoices; 26001: 3 invoices; 96001: 1 invoice (rows sorted by centre).
    data.addRow(invoice(1, "16001", 101, 2, 1000.00, 800.00, 50.00, 955.00));
    data.addRow(invoice(2, "16001", 101, 3, 1600.00, 1200.50, 0, 1500.25));
    data.addRow(invoice(3, "26001", 202, 1, 10.10, 8.08, 0.00, 10.10));
    data.addRow(invoice(4, "26001", 202, 4, 20.20, 16.16, 1.00, 21.20));
    data.addRow(invoice(5, "26001", 202, 10, 0.05, 0.04, 0.00, 0.05));
    data.addRow(invoice(6, "96001", 909, 7, 999999.99, 0, 0.50, 1000000.49));

    // Variable values are passed in single quotes and printed without them, as the next check on
    // "Lundi, 02/03/2026" shows.
    const PreparedReport report =
        layOut(ReportLayout::load(QStringLiteral("report2")), data,
               {{"Journee", "'Lundi, 02/03/2026'"}, {"WebAddress", "ordilux.test"}}, french);
    // The title, three headers, six rows and three footers end at 10+21+3×16.8+6×6+3×15 = 162.4
    // mm, so one page is enough.
    ASSERT_EQ(report.pageCount(), 1);
    const QStringList texts = report.pageTexts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Lundi, 02/03/2026")));
    EXPECT_TRUE(texts.contains(QStringLiteral(" • Récapitulatif des Factures")));

    // One header per centre, in the order the rows came.
    QStringList centres;
    for (const QString &text : texts)
        if (text.startsWith(QStringLiteral("CP : ")))
            centres << text;
    EXPECT_EQ(centres, (QStringList{"CP : 16001", "CP : 26001", "CP : 96001"}));

    // Row numbers start again at 1 in every centre.
    QStringList numbers;
    for (const QString &text : texts)
        if (text.endsWith(QStringLiteral(")-")))
            numbers << text;
    EXPECT_EQ(numbers, (QStringList{"1)-", "2)-", "1)-", "2)-", "3)-", "1)-"}));

    // Footers: count, boxes (plain), PPA, ASS, MAJ, global; the strip starts 3 mm into the band.
    // Title 21 mm, header 16.8 mm, rows 6 mm, footer 15 mm, from the 10 mm margin.
    const double firstFooter = 10 + 21 + 16.8 + 2 * 6 + 3;
    EXPECT_EQ(footerTexts(report, 0, firstFooter),
              (QStringList{"2", "5", amount("2 600,00"), amount("2 000,50"), "50,00", amount("2 455,25")}));
    // Subtracting 3 goes back to the top of the first footer band. Then come the 15 mm footer, the
    // next header, three rows and the 3 mm offset: 112.6 mm.
    const double secondFooter = firstFooter - 3 + 15 + 16.8 + 3 * 6 + 3;
    EXPECT_EQ(footerTexts(report, 0, secondFooter),
              (QStringList{"3", "15", "30,35", "24,28", "1,00", "31,35"}));
    // One row in the third centre: 109.6 + 15 + 16.8 + 6 + 3 = 150.4 mm.
    const double thirdFooter = secondFooter - 3 + 15 + 16.8 + 6 + 3;
    EXPECT_EQ(footerTexts(report, 0, thirdFooter),
              (QStringList{"1", "7", amount("999 999,99"), "0,00", "0,50", amount("1 000 000,49")}));

    // A detail row prints its values in their formats: dates dd/mm/yyyy, the box count plain.
    EXPECT_TRUE(texts.contains(QStringLiteral("02/03/2026")));
    EXPECT_TRUE(texts.contains(QStringLiteral("01/03/2026")));
    // "10" is invoice 5's box count, printed plain with no decimals.
    EXPECT_TRUE(texts.contains(QStringLiteral("10")));
    // The page footer prints the total page count, so pages are counted before the footers are
    // filled in.
    EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 / 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ordilux.test")));
}

// report1 groups by batch and numbers rows continuously. Batch 55 holds rows 1–3 and batch 101
// holds rows 4–5, so the second group opens page 2.
TEST(Layouter, BatchRecapNumbersThroughTheDocumentAndStartsEachBatchOnANewPage)
{
    TableData data(fields);
    for (int i = 1; i <= 3; ++i)
        data.addRow(invoice(i, "16001", 55, 1, 1.00, 1.00, 0, 1.00));
    for (int i = 4; i <= 5; ++i)
        data.addRow(invoice(i, "16001", 101, 2, 2.00, 2.00, 0, 2.00));

    const PreparedReport report =
        layOut(ReportLayout::load(QStringLiteral("report1")), data, {{"caisse", "'HORS-VAELO'"}}, french);
    ASSERT_EQ(report.pageCount(), 2);
    const QStringList first = report.pageTexts(0), second = report.pageTexts(1);
    EXPECT_TRUE(first.contains(QStringLiteral(" • BORDEREAU EN COURS")));
    EXPECT_TRUE(first.contains(QStringLiteral("HORS-VAELO")));
    EXPECT_TRUE(first.contains(QStringLiteral("   • N° BORD : 55")));
    EXPECT_TRUE(first.contains(QStringLiteral("CP : 16001")));
    EXPECT_FALSE(second.contains(QStringLiteral(" • BORDEREAU EN COURS")))
        << "the title is on the first page only";
    EXPECT_TRUE(second.contains(QStringLiteral("   • N° BORD : 101")));
    EXPECT_TRUE(second.contains(QStringLiteral("4)-")));
    EXPECT_TRUE(second.contains(QStringLiteral("5)-")));
    // Numbering does not restart with the new batch, so no "1)-" appears on page 2.
    EXPECT_FALSE(second.contains(QStringLiteral("1)-")));

    // The second batch's header stands at the top of its page; its footer's count is the last
    // row number printed (5), with its own sums.
    EXPECT_DOUBLE_EQ(findBox(report, 1, QStringLiteral("   • N° BORD : 101"))->rect.top(), 10.0);
    // report1's footer strip sits 7 mm into its band (report2's sits 3 mm): 10 + 16.8 + 12 + 7 =
    // 45.8 mm.
    const double footer = 10 + 16.8 + 2 * 6 + 7;
    // The count column shows 5, the last row number printed, not the group's two rows. The boxes
    // are 2 + 2 = 4, and each amount is 2,00 + 2,00.
    EXPECT_EQ(footerTexts(report, 1, footer), (QStringList{"5", "4", "4,00", "4,00", "0,00", "4,00"}));
    EXPECT_TRUE(second.contains(QStringLiteral("Page 2 / 2")));
}

TEST(Layouter, LongRecapBreaksPagesWithoutSplittingRowsOrRepeatingHeaders)
{
    TableData data(fields);
    // 40 + 1 + 70 = 111 rows. report2 starts no new page per group, so page breaks come only from
    // running out of height.
    const int perCentre[] = {40, 1, 70};
    int number = 0;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < perCentre[c]; ++i)
            data.addRow(invoice(++number, QStringLiteral("1600%1").arg(c), 1, 1, 1.0, 1.0, 0, 1.0));

    const ReportLayout layout = ReportLayout::load(QStringLiteral("report2"));
    const PreparedReport report = layOut(layout, data, {}, french);
    ASSERT_GT(report.pageCount(), 3);
    // The body ends above the page footer, which sits on the bottom margin.
    const double bottom = 210 - 10 - layout.pageFooter.height;
    int rows = 0;
    for (int page = 0; page < report.pageCount(); ++page) {
        for (const PlacedBox &box : report.pages[size_t(page)].boxes) {
            if (box.text.endsWith(QStringLiteral(")-"))) {
                ++rows;
                // The whole 6 mm row lies in the page's body.
                EXPECT_GE(box.rect.top() - 1, 10 - 1e-9);
                EXPECT_LE(box.rect.top() - 1 + 6, bottom + 1e-9) << "page " << page + 1;
            }
            // A group header is followed on its page by a row.
            if (box.text.startsWith(QStringLiteral("CP : "))) {
                // Room for the 16.8 mm header plus one 6 mm row must remain below the header's
                // top.
                EXPECT_LE(box.rect.top() + 16.8 + 6, bottom + 1e-9);
            }
        }
        EXPECT_TRUE(report.pageTexts(page).contains(
            QStringLiteral("Page %1 / %2").arg(page + 1).arg(report.pageCount())));
    }
    EXPECT_EQ(rows, 111);
    EXPECT_EQ(countTexts(report, QStringLiteral("CP : ")), 3)
        << "headers are not repeated on continuing pages";
    // "N° ASSURANCE" belongs to the group header, so it appears once per group, like "CP : ".
    EXPECT_EQ(countTexts(report, QStringLiteral("N° ASSURANCE")), 3);
    EXPECT_EQ(countTexts(report, QStringLiteral(" • Récapitulatif")), 1);
}

// With an empty table there are no groups, so no headers or footers; the title and page footer
// still make a single page.
TEST(Layouter, NoRowsGiveTitleAndPageFooterOnly)
{
    TableData data(fields);
    for (const char *name : {"report1", "report2"}) {
        const PreparedReport report =
            layOut(ReportLayout::load(QLatin1String(name)), data,
                   {{"caisse", "'CNAS'"}, {"journee", "'Mardi, 03/03/2026'"}, {"WebAddress", "ordilux.test"}},
                   french);
        ASSERT_EQ(report.pageCount(), 1) << name;
        const QStringList texts = report.pageTexts(0);
        EXPECT_EQ(countTexts(report, QStringLiteral("CP : ")), 0) << name;
        EXPECT_EQ(countTexts(report, QStringLiteral("N° ASSURANCE")), 0) << name;
        EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 / 1"))) << name;
        EXPECT_TRUE(texts.contains(QStringLiteral("ordilux.test"))) << name;
    }
}

// Single quotes around a value are removed, a doubled quote inside becomes one, '' prints empty,
// and an unquoted value prints as given.
TEST(Layouter, VariablesPrintTheTextBetweenTheirQuotes)
{
    const struct
    {
        const char *given, *printed;
    } cases[] = {
        {"'CNAS'", "CNAS"}, {"'L''OUEST'", "L'OUEST"}, {"''", ""}, {"SANS GUILLEMETS", "SANS GUILLEMETS"}};
    TableData data(fields);
    for (const auto &c : cases) {
        const PreparedReport report =
            layOut(ReportLayout::load(QStringLiteral("report1")), data, {{"CAISSE", c.given}}, french);
        const PlacedBox *box = nullptr;
        // The box is found by its position (left 248, top 10) rather than its text, because one
        // expected text is empty. It is found with the key given in capitals, while another test
        // passes "caisse", so variable names match without regard to letter case.
        for (const PlacedBox &placed : report.pages[0].boxes)
            if (std::abs(placed.rect.left() - 248) < 1e-9 && std::abs(placed.rect.top() - 10) < 1e-9)
                box = &placed;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, QLatin1String(c.printed)) << c.given;
    }
}

TEST(Layouter, AFieldTheDataLacksIsAnError)
{
    // Only two of the fields the layout uses are present, so layOut throws before placing
    // anything.
    TableData data({"N_ASS", "CENTRE"});
    try {
        layOut(ReportLayout::load(QStringLiteral("report2")), data, {}, french);
        FAIL() << "laid out without its fields";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("report2"))) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("n'existe pas"))) << error.what();
    }
}

// -0.004 rounds to zero and prints without a minus sign. A null value prints empty. 12.0 in plain
// format drops its decimals. A date-and-time text shows only its date, and text that is not a date
// comes back unchanged.
TEST(ValueFormats, AmountsPlainNumbersDatesAndTimeStamps)
{
    const struct
    {
        QVariant value;
        ValueFormat format;
        QString expected;
    } cases[] = {
        {1234.5, ValueFormat::Amount, amount("1 234,50")},
        {-0.004, ValueFormat::Amount, "0,00"},
        {QVariant(), ValueFormat::Amount, ""},
        {qint64(12345), ValueFormat::Plain, "12345"},
        {12.0, ValueFormat::Plain, "12"},
        {QDate(2026, 1, 5), ValueFormat::Natural, "05/01/2026"},
        {QStringLiteral("2026-01-05 10:30:00"), ValueFormat::Natural, "05/01/2026"},
        {QStringLiteral("F-2026-01"), ValueFormat::Natural, "F-2026-01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatValue(c.value, c.format, french), c.expected) << c.value.toString().toStdString();
}

} // namespace
