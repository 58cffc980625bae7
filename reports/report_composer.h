#pragma once
// A document placed block by block from the top of its first page, for documents whose parts are
// not rows of one data set (headings, tables of figures, charts): the composer keeps a cursor
// down the page, starts a new page when a block does not fit in what is left above the footer,
// and once every block is placed writes each page's footer with its number ("Page n / N").
// It draws nothing: its pages go to the report painter like a layout's.
#include "reports/report_layouter.h"

#include <QString>

namespace ordilux::report {

class Composer
{
public:
    // A page of `pageSize` and `orientation`, `margin` millimetres on every side, texts in
    // `fontFamily`; the last `footerHeight` millimetres above the bottom margin hold the footer.
    Composer(QString name, QPageSize pageSize, QPageLayout::Orientation orientation, double margin,
             QString fontFamily, double footerHeight);

    // A style for the boxes and lines to come; its index.
    int addStyle(const BoxStyle &style);

    double width() const;  // between the margins
    double cursor() const; // from the top margin of the current page
    // What is left of the current page above its footer.
    double room() const;
    // Starts a new page when less than `height` is left, so that a block of that height stays whole.
    void keep(double height);
    void newPage();
    // Moves the cursor down.
    void advance(double height);

    // A box whose rectangle is given from the left margin and from the cursor.
    void box(const QRectF &rect, const QString &text, int style);
    // A line through points given from the left margin and from the cursor.
    void line(const QPolygonF &points, int style, double dot = 0);

    // The pages with their footers: `footerLeft` at the left, "Page n / N" at the right, both in
    // `footerStyle`, over a rule in `ruleStyle` (a box of that style, without text).
    PreparedReport finish(const QString &footerLeft, int footerStyle, int ruleStyle);

private:
    PreparedPage &page() { return m_report.pages.back(); }
    QPointF origin() const; // of the cursor, on the page

    PreparedReport m_report;
    double m_margin;
    double m_footerHeight;
    double m_cursor = 0;
};

} // namespace ordilux::report
