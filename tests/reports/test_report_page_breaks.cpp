// Page breaks of the layouter wherever a group begins or ends near the foot of a page: the bands
// of both stored layouts (their heights, margins, page footers and group rules) with one marker
// box each, over first groups of every length up to several pages, so that a group's header,
// rows and footer meet the page's end at every possible place. On every page each band lies
// wholly in the page's body, a group header is followed on its page by its first row, and every
// group's footer comes once, after its last row.
#include "reports/report_layout.h"
#include "reports/report_layouter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ordilux::report;

namespace {

// The stored layout with each band holding one box as high as the band, its text naming the band
// ("H<group>", "D<row>", "F<group>", "T", "P<page>").
ReportLayout markedLayout(const QString &name)
{
    ReportLayout layout = ReportLayout::load(name);
    layout.groupField = QStringLiteral("G");
    const auto mark = [&](Band &band, const char *text) {
        band.boxes = {LayoutBox{QRectF(0, 0, layout.contentWidth(), band.height), QLatin1String(text)}};
    };
    mark(layout.title, "T");
    mark(layout.groupHeader, "H[G]");
    mark(layout.detail, "D[N]");
    mark(layout.groupFooter, "F[G]");
    mark(layout.pageFooter, "P[Page]");
    return layout;
}

TEST(PageBreaks, GroupHeadersRowsAndFootersStayInThePageBodyAndTogether)
{
    for (const char *name : {"report1", "report2"}) {
        const ReportLayout layout = markedLayout(QLatin1String(name));
        const double pageHeight = layout.pageSizeMm().height();
        const double bodyTop = layout.margin;
        const double bodyBottom = pageHeight - layout.margin - layout.pageFooter.height;
        ASSERT_GT(layout.groupFooter.height, 0) << name;
        ASSERT_GT(layout.groupHeader.height, 0) << name;
        constexpr double tolerance = 1e-6;

        for (int first = 1; first <= 70; ++first) {
            for (int second : {1, 2, 3}) {
                // Groups 1, 2, 3 of `first`, `second` and one row.
                TableData data({QStringLiteral("G"), QStringLiteral("N")});
                int n = 0;
                for (int i = 0; i < first; ++i)
                    data.addRow({1, ++n});
                for (int i = 0; i < second; ++i)
                    data.addRow({2, ++n});
                data.addRow({3, ++n});
                const PreparedReport report = layOut(layout, data, {});
                const std::string where = std::string(name) + ", groups of " + std::to_string(first) + ", " +
                                          std::to_string(second) + " and 1 row";

                QStringList order; // the band texts through the document, page footers left out
                for (int page = 0; page < report.pageCount(); ++page) {
                    const auto &boxes = report.pages[size_t(page)].boxes;
                    for (size_t b = 0; b < boxes.size(); ++b) {
                        const PlacedBox &box = boxes[b];
                        if (box.text.startsWith(u'P')) {
                            EXPECT_NEAR(box.rect.top(), bodyBottom, tolerance) << where;
                            continue;
                        }
                        order << box.text;
                        EXPECT_GE(box.rect.top(), bodyTop - tolerance)
                            << where << ": " << box.text.toStdString();
                        EXPECT_LE(box.rect.bottom(), bodyBottom + tolerance)
                            << where << ": " << box.text.toStdString() << " past the body of page "
                            << page + 1;
                        if (box.text.startsWith(u'H')) {
                            const bool rowFollows =
                                b + 1 < boxes.size() && boxes[b + 1].text.startsWith(u'D');
                            EXPECT_TRUE(rowFollows) << where << ": header " << box.text.toStdString()
                                                    << " alone at the foot of page " << page + 1;
                        }
                    }
                }
                QStringList wanted{QStringLiteral("T")};
                n = 0;
                for (const auto &[group, rows] :
                     {std::pair{1, first}, std::pair{2, second}, std::pair{3, 1}}) {
                    wanted << QStringLiteral("H%1").arg(group);
                    for (int i = 0; i < rows; ++i)
                        wanted << QStringLiteral("D%1").arg(++n);
                    wanted << QStringLiteral("F%1").arg(group);
                }
                EXPECT_EQ(order, wanted) << where;
            }
        }
    }
}

} // namespace

// The last band over a second set of rows (report3's medicine needs): it follows the last group,
// its header never ends a page without its first row, and its rows run on over the next pages.
TEST(PageBreaks, SummaryComesAfterTheLastGroupWithItsHeaderAndFirstRowTogether)
{
    ReportLayout layout = markedLayout(QStringLiteral("report3"));
    ASSERT_GT(layout.summaryHeader.height, 0);
    ASSERT_GT(layout.summary.height, 0);
    layout.summaryHeader.boxes = {
        LayoutBox{QRectF(0, 0, layout.contentWidth(), layout.summaryHeader.height), QStringLiteral("S")}};
    layout.summary.boxes = {
        LayoutBox{QRectF(0, 0, layout.contentWidth(), layout.summary.height), QStringLiteral("R[M]")}};
    const double bodyBottom = layout.pageSizeMm().height() - layout.margin - layout.pageFooter.height;
    constexpr double tolerance = 1e-6;
    for (int rows = 1; rows <= 40; ++rows) {
        for (int needs : {1, 2, 30}) {
            TableData data({QStringLiteral("G"), QStringLiteral("N")});
            for (int i = 1; i <= rows; ++i)
                data.addRow({1, i});
            TableData summary({QStringLiteral("M")});
            for (int i = 1; i <= needs; ++i)
                summary.addRow({i});
            const PreparedReport report = layOut(layout, data, summary, {});
            const std::string where = std::to_string(rows) + " rows, " + std::to_string(needs) + " needs";
            QStringList order;
            for (int page = 0; page < report.pageCount(); ++page) {
                const auto &boxes = report.pages[size_t(page)].boxes;
                for (size_t b = 0; b < boxes.size(); ++b) {
                    if (boxes[b].text.startsWith(u'P'))
                        continue;
                    order << boxes[b].text;
                    EXPECT_LE(boxes[b].rect.bottom(), bodyBottom + tolerance) << where;
                    if (boxes[b].text == u'S') {
                        EXPECT_TRUE(b + 1 < boxes.size() && boxes[b + 1].text == QLatin1String("R1"))
                            << where << ": summary header alone at the foot of page " << page + 1;
                    }
                }
            }
            QStringList expected{QStringLiteral("T"), QStringLiteral("H1")};
            for (int i = 1; i <= rows; ++i)
                expected << QStringLiteral("D%1").arg(i);
            expected << QStringLiteral("F1") << QStringLiteral("S");
            for (int i = 1; i <= needs; ++i)
                expected << QStringLiteral("R%1").arg(i);
            EXPECT_EQ(order, expected) << where;
        }
    }
}
