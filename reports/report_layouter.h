#pragma once
// The layouter: rows in, positioned pages out. It groups the rows, numbers them, sums per group,
// breaks pages (a row is never split; a group header never ends a page without its first row)
// and writes the page footers once the page count is known. It draws nothing, so it runs and is
// tested without any display.
#include "reports/report_layout.h"

#include <QHash>
#include <QLocale>
#include <QPolygonF>
#include <QVariant>
#include <memory>
#include <vector>

namespace ordilux::report {

// The rows a report is laid out from, by report field name.
class ReportData
{
public:
    virtual ~ReportData() = default;
    virtual int rowCount() const = 0;
    // The column of a report field, -1 when the data has none (names without regard to case).
    virtual int fieldIndex(const QString &reportField) const = 0;
    // Integer, double, QDate or text; a null QVariant for NULL.
    virtual QVariant value(int row, int field) const = 0;
};

// Rows held in memory: for reports built from values rather than from a query.
class TableData final : public ReportData
{
public:
    explicit TableData(QStringList fields) : m_fields(std::move(fields)) {}
    void addRow(QVariantList row) { m_rows.push_back(std::move(row)); }
    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString &reportField) const override;
    QVariant value(int row, int field) const override { return m_rows.at(row).value(field); }

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
};

// One box placed on a page: its rectangle in millimetres from the page's top-left corner (the
// margins included), its final text and its style in PreparedReport::styles.
struct PlacedBox
{
    QRectF rect;
    QString text;
    int style = 0;
};

// A line through points in millimetres from the page's top-left corner (a chart's curve), drawn
// in its style's frame colour and width, with a dot of `dot` millimetres at each point when given.
// It is drawn once the first `afterBoxes` boxes of its page are drawn, before the others.
struct PlacedLine
{
    QPolygonF points;
    int style = 0;
    double dot = 0;
    std::size_t afterBoxes = 0;
};

struct PreparedPage
{
    std::vector<PlacedBox> boxes;  // in drawing order
    std::vector<PlacedLine> lines; // by afterBoxes
};

// The pages of a report, ready for the painter; they no longer need the rows.
struct PreparedReport
{
    QString name;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QSizeF pageSizeMm;
    QString fontFamily;
    std::vector<BoxStyle> styles;
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    // Every text of a page, in drawing order (for look-ups and tests).
    QStringList pageTexts(int page) const;
};

// Report variables are given as report expressions: a quoted text literal ("'CNAS'") prints the
// text between the quotes (a doubled quote inside stands for one); any other value prints as is.
// Names are matched without regard to case.
using Variables = QHash<QString, QString>;

// Lays the rows out. Throws AppError when the layout names a field the data lacks or an
// undeclared value.
PreparedReport layOut(const ReportLayout &layout, const ReportData &data, const Variables &variables,
                      const QLocale &locale = QLocale::system());
// The same, followed by a last band: the summary header once, then one summary band per row of
// `summary` (a second set of rows, such as totals per item of the rows above).
PreparedReport layOut(const ReportLayout &layout, const ReportData &data, const ReportData &summary,
                      const Variables &variables, const QLocale &locale = QLocale::system());

// The text of a value in a format: amounts "%2.2n" with the locale's separators, plain numbers
// without grouping, dates dd/mm/yyyy.
QString formatValue(const QVariant &value, ValueFormat format, const QLocale &locale);

} // namespace ordilux::report
