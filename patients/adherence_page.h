#pragma once
// The observance page (adherencePage): over the last months, how well each chronic patient keeps
// up a treatment (the proportion of days covered), who has stopped, the molecules compared on a
// chart, and under the grid the coverage ends of the selected patient's whole household.
// Printed and saved as PDF through the report engine, grouped by status.
#include "pages/statement_page.h"
#include "patients/adherence_statement.h"

#include <QString>
#include <memory>
#include <vector>

class QComboBox;

namespace ordilux {

class SearchBox;
namespace charts {
class ChartView;
}

class AdherencePage : public StatementPage
{
    Q_OBJECT
public:
    // As StatementPage's: the working connection (may be null), the refresh runs (may be null).
    AdherencePage(Connection *connection, RunState *runs, QWidget *parent = nullptr);
    ~AdherencePage() override;

    AdherenceChoices choices() const;
    // The chart's bar filter: the molecule whose rows alone the grid shows; empty for none.
    QString moleculeFilter() const { return m_moleculeFilter; }
    // A click on the chart's bar (numbered from the bottom): filters the grid to its molecule, or
    // clears the filter when it is the molecule already filtered.
    void toggleMoleculeFilter(int bar);

    // The report of the rows shown, as the grid shows them, grouped by status;
    // OBSERVANCE_dd-mm-yyyy.pdf on the desktop.
    std::shared_ptr<const report::PreparedReport> prepareReport() const override;
    static QString pdfPath();

    QComboBox *monthsChoice() const { return m_months; }
    QComboBox *fundChoice() const { return m_fund; }
    QComboBox *statusChoice() const { return m_status; }
    SearchBox *searchBox() const { return m_search; }
    QLabel *householdTitle() const { return m_householdTitle; }
    charts::ChartView *chart() const { return m_chart; }
    grid::DataGrid *householdGrid() const { return m_householdGrid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindChoices(Query &statement) override;
    void openRows(Query &statement) override;
    void showRows() override;
    QString summaryLine() const override;
    void filterGrid();
    void showChart();
    void showHousehold();

    std::unique_ptr<AdherenceRows> m_treatments; // the rows shown, read once
    std::unique_ptr<HeldRows> m_householdRows;
    std::vector<MoleculeShare> m_shares;
    QString m_moleculeFilter;
    AdherenceChoices m_asked; // the choices of the computation under way
    QDate m_askedDay;         // and the day it is computed for
    QString m_searched;       // the search text of the last computation
    QComboBox *m_months = nullptr;
    QComboBox *m_fund = nullptr;
    QComboBox *m_status = nullptr;
    SearchBox *m_search = nullptr;
    QLabel *m_householdTitle = nullptr;
    charts::ChartView *m_chart = nullptr;
    grid::DataGrid *m_householdGrid = nullptr;
};

} // namespace ordilux
