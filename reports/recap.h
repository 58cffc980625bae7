#pragma once
// The invoice recaps behind the day and batch tiles: the eleven kinds as one table, the recap
// dataset read under the report field names, and the preparation of a recap from it.
#include "reports/pdf_export.h"
#include "reports/report_layouter.h"

#include <QDate>
#include <QLocale>
#include <array>
#include <memory>

namespace ordilux {

class Query;

// One member of the recap operation: what a tile's click opens.
struct RecapKind
{
    const char *countControl; // the tile control that shows the count deciding the recap ("0": none)
    const char *otherSources; // further controls of the tile that open the same recap
    const char *layout;       // report1 (batch) or report2 (day)
    const char *where;
    const char *orderBy;
    const char *variable;  // the report variable set
    const char *fundLabel; // batch recaps: its quoted value; day recaps: nullptr (the day text)
    const char *pdfName;   // batch recaps: the file on the desktop; day recaps: nullptr
    int daysBack;          // day recaps: 0 (today) to 7; batch recaps: -1

    bool isDay() const { return daysBack >= 0; }
};

// The eleven kinds: the three batch tiles (CNAS, CASNOS, outside the scheme) then the eight day
// tiles from today back.
const std::array<RecapKind, 11> &recapKinds();
const RecapKind &recapKindForFund(QChar fundDigit); // '1', '2' or '9'
const RecapKind &recapKindForDay(int daysBack);     // 0 to 7

// "dddd, dd/mm/yyyy" in the locale's day names, its first letter made a capital only when it is
// an ASCII lower-case letter.
QString recapDayText(const QDate &day, const QLocale &locale = QLocale::system());
// The file name of a day recap: RECAP_FACTURES_dd-mm-yyyy.pdf
QString recapDayFileName(const QDate &day);

// The recap dataset under the report field names; the first query field that carries a report
// name wins (SP is the speciality's label, never CODE_SP).
class RecapData final : public report::ReportData
{
public:
    explicit RecapData(const Query &query);
    int rowCount() const override;
    int fieldIndex(const QString &reportField) const override;
    QVariant value(int row, int field) const override;

private:
    const Query &m_query;
    QStringList m_reportFields;
    std::vector<int> m_columns; // query column per report field, -1 when the result lacks it
};

// A recap ready to show, print and write.
struct Recap
{
    std::shared_ptr<const report::PreparedReport> report;
    QString pdfPath;
    report::PdfProperties pdfProperties;
};

// Opens the recap query with the kind's macros, lays its rows out with the kind's layout and
// variable, and names its PDF file on the desktop. The query and its connection are closed
// afterwards, also when an error (database, layout) escapes. `today` is the workstation's date.
Recap prepareRecap(Query &query, const RecapKind &kind, const QDate &today,
                   const QLocale &locale = QLocale::system());

} // namespace ordilux
