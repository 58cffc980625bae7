#pragma once
// The sales page (salesPage): what sold over a period, one row per medicine or molecule with its
// ABC class, the reconciliation of the lines with the invoices' turnover, a Pareto chart and,
// per molecule, the shares of its brands. Printed and saved as PDF through the report engine.
#include "data/session_setting.h"
#include "reports/recap.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ordilux {

// What the sales statements set for themselves, speed only: no just-in-time compilation, and
// room to sort a year's lines in memory.
inline constexpr SettingValue salesSpeedSettings[] = {{"jit", "off"}, {"work_mem", "128MB"}};

class Connection;
class Query;
class ComputeSchedule;
class RunState;
namespace grid {
class DataGrid;
}
namespace charts {
class ParetoChart;
}
namespace report {
struct PreparedReport;
struct PdfProperties;
} // namespace report

// The period choices, in the order of the list.
enum class SalesPeriod
{
    CurrentMonth,     // "Mois en cours": the 1st of this month to today
    PreviousMonth,    // "Mois précédent": the whole previous calendar month
    SinceJanuary,     // "Depuis le 1er janvier"
    LastTwelveMonths, // "12 derniers mois": the same day a year ago, included, to today
    Range             // "Du … au …": both days included
};

enum class SalesGrouping
{
    Medicine, // NUM_ENR
    Molecule  // CODE_DCI, the medicine itself when it has none
};

struct SalesRange
{
    QDate first;
    QDate last;
    bool operator==(const SalesRange &) const = default;
};

// The days a period covers on `today`; `from` and `to` serve the range only.
SalesRange salesPeriodRange(SalesPeriod period, const QDate &today, const QDate &from = {},
                            const QDate &to = {});
// Why a range cannot be asked for (first day after the last, more than five years), or nothing.
QString salesRangeError(const SalesRange &range);

// The statements' choices, as bound parameters. `fundDigit` is empty for every fund, else "1"
// (CNAS) or "2" (CASNOS); `product` is a row's product key (column `produit`).
void setSalesChoices(Query &query, const SalesRange &range, const QString &fundDigit, SalesGrouping grouping,
                     const QString &search);
void setBrandChoices(Query &query, const SalesRange &range, const QString &fundDigit, const QString &product);

// Opens a sales or brand statement with the session settings that keep it fast; an error leaves
// the query closed and propagates.
void openSalesQuery(Query &query);

// The period's figures that every row of the sales statement carries, amounts in cents.
struct SalesTotals
{
    qint64 products = 0;
    qint64 classA = 0;
    qint64 boxes = 0;
    qint64 lineCents = 0;
    qint64 surchargeCents = 0;
    qint64 turnoverCents = 0;
};
SalesTotals salesTotals(const Query &sales);
// "Montant des lignes X + majorations Y = C.A Z", with the gap between the lines and their
// invoices as "écart" when they do not add up.
QString reconciliationText(const SalesTotals &totals);
// The summary line: products, amount, boxes, class A, then the reconciliation.
QString salesSummaryText(const SalesTotals &totals);
// The brand panel's summary: the share of boxes at the lowest PPA, once for each dosage and form
// of the molecule ("Part au PPA le plus bas : 13,04 % (850 MG COMPRIME) – 100,00 % (1000 MG
// COMPRIME)"); empty without a brand.
QString lowestPriceShareText(const Query &brands);

class SalesPage : public QWidget
{
    Q_OBJECT
public:
    // `connection` is the working connection (null in a window without database: every
    // computation then says so). `runs` tells whether a refresh run goes on (may be null): the
    // page never computes meanwhile, and does it once the run is over.
    SalesPage(Connection *connection, RunState *runs, QWidget *parent = nullptr);
    ~SalesPage() override;

    // Runs the statement with the strip's choices and shows its rows. A database error escapes;
    // the rows shown before stay. A wrong range is said beside the fields, and nothing runs.
    void compute();
    bool hasComputed() const;
    // A month's products: the month as "Du … au …", the fund given ("" for every fund), no search.
    void showMonth(const QDate &anyDayOfMonth, const QString &fundDigit);

    void print();
    void exportPdf(); // "PDF": VENTES_dd-mm-yyyy.pdf on the desktop, then opened
    std::shared_ptr<const report::PreparedReport> prepareReport() const;
    static QString pdfPath();
    static report::PdfProperties pdfProperties();

    SalesRange range() const; // the period the strip describes
    SalesGrouping grouping() const;
    QString fundDigit() const;

    QComboBox *periodChoice() const { return m_period; }
    QDateEdit *fromField() const { return m_from; }
    QDateEdit *toField() const { return m_to; }
    QLabel *rangeMessage() const { return m_rangeMessage; }
    QComboBox *fundChoice() const { return m_fund; }
    QComboBox *groupingChoice() const { return m_grouping; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }
    QLabel *summaryLabel() const { return m_summary; }
    grid::DataGrid *grid() const { return m_grid; }
    grid::DataGrid *brandGrid() const { return m_brandGrid; }
    QLabel *brandSummary() const { return m_brandSummary; }
    QWidget *brandPanel() const { return m_brandPanel; }
    charts::ParetoChart *chart() const { return m_chart; }
    const Query *rows() const { return m_rows.get(); }

Q_SIGNALS:
    void previewRequested(const Recap &report);
    // A double click on a medicine's row: its dispensings, by its designation in whole words.
    void dispensingsRequested(const QString &designation);

protected:
    void showEvent(QShowEvent *event) override;

private:
    class RowsSource;
    void choiceChanged();
    void periodChanged();
    void showBrands();
    void showBrandsSoon();
    int brandRow(); // the row whose brands are shown; -1 hides the panel
    void showBrandTitle(int row);
    void openDispensings(const QModelIndex &index);

    Connection *m_connection;
    ComputeSchedule *m_schedule = nullptr;
    std::unique_ptr<Query> m_rows;   // the rows shown; replaced only by a successful computation
    std::unique_ptr<Query> m_brands; // the brand panel's rows
    std::unique_ptr<RowsSource> m_rowsSource;
    std::unique_ptr<RowsSource> m_brandsSource;
    SalesRange m_shownRange; // what the rows shown were computed for
    SalesGrouping m_shownGrouping = SalesGrouping::Medicine;
    QString m_shownFund;
    QString m_shownChoices; // the choices, as the print's title says them
    bool m_settingPeriod = false;
    bool m_selectingRow = false; // compute() selects the first row and shows its brands itself
    int m_brandsAsked = 0;       // a deferred brand panel asked before the latest request is dropped
    QComboBox *m_period = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLabel *m_rangeMessage = nullptr;
    QComboBox *m_fund = nullptr;
    QComboBox *m_grouping = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QLabel *m_summary = nullptr;
    grid::DataGrid *m_grid = nullptr;
    QWidget *m_brandPanel = nullptr;
    QLabel *m_brandTitle = nullptr;
    grid::DataGrid *m_brandGrid = nullptr;
    QLabel *m_brandSummary = nullptr;
    charts::ParetoChart *m_chart = nullptr;
};

} // namespace ordilux
