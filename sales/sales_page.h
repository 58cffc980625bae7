#pragma once
// The sales page (salesPage): what sold over a period, one row per medicine or molecule with its
// ABC class, the reconciliation of the lines with the invoices' turnover, a Pareto chart and,
// per molecule, the shares of its brands. Printed and saved as PDF through the report engine.
#include "pages/statement_page.h"
#include "sales/brand_panel.h"
#include "sales/sales_statement.h"

#include <QDate>
#include <QString>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace ordilux {

namespace charts {
class ParetoChart;
}

class SalesPage : public StatementPage
{
    Q_OBJECT
public:
    // As StatementPage's: the working connection (may be null), the refresh runs (may be null). A
    // wrong range is said beside the fields, and nothing runs.
    SalesPage(Connection *connection, RunState *runs, QWidget *parent = nullptr);
    ~SalesPage() override;

    // A month's products: the month as "Du … au …", the fund given ("" for every fund), no search.
    void showMonth(const QDate &anyDayOfMonth, const QString &fundDigit);

    // The report of the rows shown; VENTES_dd-mm-yyyy.pdf on the desktop.
    std::shared_ptr<const report::PreparedReport> prepareReport() const override;
    static QString pdfPath();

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
    grid::DataGrid *brandGrid() const { return m_brandPanel->grid(); }
    QLabel *brandSummary() const { return m_brandPanel->summary(); }
    QWidget *brandPanel() const { return m_brandPanel; }
    charts::ParetoChart *chart() const { return m_chart; }

Q_SIGNALS:
    // A double click on a medicine's row: its dispensings, by its designation in whole words.
    void dispensingsRequested(const QString &designation);

private:
    bool choicesReady() override;
    void bindChoices(Query &statement) override;
    void showRows() override;
    QString summaryLine() const override;
    void periodChanged();
    void showBrands();
    void showBrandsSoon();
    int brandRow(); // the row whose brands are shown; -1 hides the panel
    void showBrandTitle(int row);
    void openDispensings(const QModelIndex &index);

    SalesRange m_asked;      // the period of the computation under way
    SalesRange m_shownRange; // what the rows shown were computed for
    SalesGrouping m_shownGrouping = SalesGrouping::Medicine;
    QString m_shownFund;
    QString m_shownChoices;      // the choices, as the print's title says them
    bool m_selectingRow = false; // showRows() selects the first row and shows its brands itself
    int m_brandsAsked = 0;       // a deferred brand panel asked before the latest request is dropped
    QComboBox *m_period = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLabel *m_rangeMessage = nullptr;
    QComboBox *m_fund = nullptr;
    QComboBox *m_grouping = nullptr;
    QLineEdit *m_search = nullptr;
    BrandPanel *m_brandPanel = nullptr;
    charts::ParetoChart *m_chart = nullptr;
};

} // namespace ordilux
