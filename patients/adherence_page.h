#pragma once
// The observance page (adherencePage): over the last months, how well each chronic patient keeps
// up a treatment (the proportion of days covered), who has stopped, the molecules compared on a
// chart, and under the grid the coverage ends of the selected patient's whole household.
// Printed and saved as PDF through the report engine, grouped by status.
#include "reports/recap.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace ordilux {

class Connection;
class Query;
class ComputeSchedule;
class RunState;
class SearchBox;
namespace charts {
class ChartView;
}
namespace grid {
class DataGrid;
}
namespace report {
struct PreparedReport;
struct PdfProperties;
} // namespace report

// The strip's choices, as the statement's bound parameters take them.
struct AdherenceChoices
{
    int months = 12;
    QString fund;   // empty for every fund, else "CNAS" or "CASNOS"
    QString status; // empty for every status, else "Observant", "Partiel", "Faible" or "Interrompu"
    QString search; // as typed: a part of a DCI name or designation
};

// The observance statement's choices for the workstation's `today`, as bound parameters. The
// search text loses its control characters and its blanks at both ends; the rest is looked for
// as it is.
void setAdherenceChoices(Query &query, const QDate &today, const AdherenceChoices &choices);

// The figures of the summary line over the chosen treatments.
struct AdherenceSummary
{
    int treatments = 0;
    int observant = 0;
    int interrupted = 0;
    // The middle rate, or the mean of the two middle ones to the nearest tenth; none without a
    // treatment.
    std::optional<double> medianRate;
};
QString summaryText(const AdherenceSummary &summary);

// One bar of the chart: a molecule, its chronic patients and how many of them are observant.
struct MoleculeShare
{
    QString treatment; // the statement's molecule key
    QString molecule;
    int patients = 0;
    int observant = 0;
};

// The statement's rows read once: the chosen treatments (the grid), every row (the households).
class AdherenceRows
{
public:
    explicit AdherenceRows(const Query &rows);
    const Query &query() const { return m_rows; }
    const std::vector<int> &chosen() const { return m_chosen; }
    AdherenceSummary summary() const;
    // The molecules of the chosen treatments with the most patients (then by name), at most `limit`.
    std::vector<MoleculeShare> moleculeShares(int limit) const;
    // Every row of an insured number, soonest coverage end first (then beneficiary, molecule).
    std::vector<int> household(const QString &insuredNumber) const;

private:
    const Query &m_rows;
    std::vector<int> m_chosen;
};

class AdherencePage : public QWidget
{
    Q_OBJECT
public:
    // `connection` is the working connection (null in a window without database: every
    // computation then says so). `runs` tells whether a refresh run goes on (may be null): the
    // page never computes meanwhile, and does it once the run is over.
    AdherencePage(Connection *connection, RunState *runs, QWidget *parent = nullptr);
    ~AdherencePage() override;

    // Runs the statement with the strip's choices and shows its rows. A database error escapes;
    // the rows shown before stay.
    void compute();
    bool hasComputed() const;

    AdherenceChoices choices() const;
    // The chart's bar filter: the molecule whose rows alone the grid shows; empty for none.
    QString moleculeFilter() const { return m_moleculeFilter; }
    // A click on the chart's bar (numbered from the bottom): filters the grid to its molecule, or
    // clears the filter when it is the molecule already filtered.
    void toggleMoleculeFilter(int bar);

    void print();     // "Imprimer": the report of the rows shown, on the preview page
    void exportPdf(); // "PDF": OBSERVANCE_dd-mm-yyyy.pdf on the desktop, then opened
    std::shared_ptr<const report::PreparedReport> prepareReport() const;
    static QString pdfPath();
    static report::PdfProperties pdfProperties();

    QComboBox *monthsChoice() const { return m_months; }
    QComboBox *fundChoice() const { return m_fund; }
    QComboBox *statusChoice() const { return m_status; }
    SearchBox *searchBox() const { return m_search; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *householdTitle() const { return m_householdTitle; }
    charts::ChartView *chart() const { return m_chart; }
    grid::DataGrid *grid() const { return m_grid; }
    grid::DataGrid *householdGrid() const { return m_householdGrid; }

Q_SIGNALS:
    void previewRequested(const Recap &report);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RowsSource;
    class HouseholdSource;
    void choiceChanged();
    void showChart();
    void showHousehold();

    Connection *m_connection;
    ComputeSchedule *m_schedule = nullptr;
    std::unique_ptr<Query> m_query; // the rows shown; replaced only by a successful computation
    std::unique_ptr<AdherenceRows> m_rows;
    std::unique_ptr<RowsSource> m_rowsSource;
    std::unique_ptr<HouseholdSource> m_householdSource;
    std::vector<MoleculeShare> m_shares;
    QString m_moleculeFilter;
    QString m_searched; // the search text of the last computation
    QComboBox *m_months = nullptr;
    QComboBox *m_fund = nullptr;
    QComboBox *m_status = nullptr;
    SearchBox *m_search = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_householdTitle = nullptr;
    charts::ChartView *m_chart = nullptr;
    grid::DataGrid *m_grid = nullptr;
    grid::DataGrid *m_householdGrid = nullptr;
};

} // namespace ordilux
