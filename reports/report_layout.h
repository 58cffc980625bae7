#pragma once
// A report layout: the page, the bands from top to bottom and the boxes they hold, in millimetres,
// as a stored layout resource describes them (resources/text/report1.json, report2.json).
// Nothing here draws: the layouter places the boxes on pages, the painter draws them.
//
// Box texts mix plain text with bracketed values: [FIELD] (a report field of the current row),
// [variable] (declared in "variables"), [Line] (the row number; in a group footer, the number of
// the last row printed), [Count] (rows of the group), [Sum(FIELD)] (over the group's rows),
// [Page] and [Pages]. A box's "format" applies to its values: "%2.2n" (two decimals, regional
// thousands and decimal separators) or "plain" (a number without grouping). Texts are cut at
// their box's edges, except in boxes marked "fit": "shrink" (the rows' values and the sums),
// drawn smaller instead so that no number or name loses a character.
#include <QByteArray>
#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace ordilux::report {

enum FrameSide : unsigned
{
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8
};

enum class ValueFormat
{
    Natural, // texts as they are, dates dd/mm/yyyy, numbers in their shortest form
    Amount,  // "%2.2n"
    Plain    // a whole number without grouping
};

// How a box looks; shared by every box placed from the same layout box.
struct BoxStyle
{
    double pointSize = 8;
    bool bold = false;
    QColor textColour = Qt::black;
    QColor fill; // invalid: no ground
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    unsigned frameSides = 0; // FrameSide bits
    QColor frameColour = Qt::black;
    double frameWidth = 0.2;  // mm
    bool clip = true;         // texts wider than the box are cut at its edges
    bool shrinkToFit = false; // texts wider than the box are drawn smaller, never cut
};

struct LayoutBox
{
    QRectF rect;  // mm: left from the left margin, top from the band's top
    QString text; // empty for a ground or a rule
    ValueFormat format = ValueFormat::Natural;
    int style = 0; // index into ReportLayout::styles
};

struct Band
{
    double height = 0; // mm; 0 = the band is absent
    std::vector<LayoutBox> boxes;
};

enum class RowNumbering
{
    PerGroup,  // 1, 2, 3 ... again in every group
    Continuous // through the whole document
};

struct ReportLayout
{
    QString name;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    double margin = 10; // mm, every side
    QString fontFamily;
    QStringList variables;
    QString groupField;
    bool newPageForEachGroupAfterFirst = false;
    RowNumbering numbering = RowNumbering::PerGroup;
    Band title;       // first page only
    Band groupHeader; // before the rows of each group
    Band detail;      // one per row
    Band groupFooter; // after the rows of each group
    Band pageFooter;  // at the bottom of every page
    Band summaryHeader; // once after the last group, over the summary rows (when given)
    Band summary;       // one per summary row
    std::vector<BoxStyle> styles;

    QSizeF pageSizeMm() const; // oriented
    double contentWidth() const { return pageSizeMm().width() - 2 * margin; }

    // Reads a layout description. Throws AppError (French text naming the layout) when it is not
    // one: broken JSON, a missing band height, an unknown colour, alignment or format.
    static ReportLayout fromJson(const QByteArray &json, const QString &nameForErrors);
    // The stored layout resource of that name (report1, report2), found without regard to case.
    static ReportLayout load(const QString &resourceName);
};

} // namespace ordilux::report
