#pragma once
// The renewals page (renewalsPage): the long treatments that run out in the coming days, or ran
// out in the last ten, one row per beneficiary and treatment, and under them the boxes those
// renewals will take, per medicine. Printed and saved as PDF through the report engine.
#include "reports/recap.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace ordilux {

class Connection;
class ComputeSchedule;
class RunState;
class Query;
namespace grid {
class DataGrid;
}
namespace report {
struct PreparedReport;
struct PdfProperties;
} // namespace report

// What the shown renewals of one medicine take: its patients and the boxes served last time.
struct MedicineNeed
{
    QString designation;
    QString dci;
    int patients = 0;
    qint64 boxes = 0;
};

// The needs of the renewals statement's rows, by boxes (descending), then designation.
std::vector<MedicineNeed> medicineNeeds(const Query &renewals);

// The renewals statement's choices, as bound parameters. The days count from `today`, the server's
// own today when it is null (the page); a day given reads the dispensings up to it only.
void setRenewalsChoices(Query &query, int windowDays, bool includeOverdue, const QString &fund,
                        const QDate &today = {});

// The overdue treatments shown with the overdue box ticked: those that ran out in these last days.
inline constexpr int overdueDays = 10;

class RenewalsPage : public QWidget
{
    Q_OBJECT
public:
    // `connection` is the working connection (null in a window without database: every
    // computation then says so). `runs` tells whether a refresh run goes on (may be null): the
    // page never computes meanwhile, and does it once the run is over.
    RenewalsPage(Connection *connection, RunState *runs, QWidget *parent = nullptr);
    ~RenewalsPage() override;

    // Runs the statement with the strip's choices and shows its rows. A database error escapes;
    // the rows shown before stay.
    void compute();
    bool hasComputed() const;

    // "Imprimer": the report of the rows shown, handed to the preview page (previewRequested),
    // where it is printed or saved.
    void print();
    void exportPdf(); // "PDF": RENOUVELLEMENTS_dd-mm-yyyy.pdf on the desktop, then opened

    // The report of the rows shown: grouped by due date, the needs as a last band.
    std::shared_ptr<const report::PreparedReport> prepareReport() const;
    // The PDF file's full path for the workstation's today.
    static QString pdfPath();
    // The PDF's document information (its title also names the print job).
    static report::PdfProperties pdfProperties();

    int windowDays() const;
    QComboBox *windowChoice() const { return m_window; }
    QCheckBox *overdueBox() const { return m_overdue; }
    QComboBox *fundChoice() const { return m_fund; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }
    QLabel *rowCountLabel() const { return m_rowCount; }
    grid::DataGrid *grid() const { return m_grid; }
    grid::DataGrid *needsGrid() const { return m_needsGrid; }

Q_SIGNALS:
    // The report to show on the preview page, with its PDF file name and document information.
    void previewRequested(const Recap &report);

protected:
    void showEvent(QShowEvent *event) override;

private:
    class RowsSource;
    class NeedsSource;
    void choiceChanged();
    void showNeeds();

    Connection *m_connection;
    ComputeSchedule *m_schedule = nullptr;
    std::unique_ptr<Query> m_rows; // the rows shown; replaced only by a successful computation
    std::unique_ptr<RowsSource> m_rowsSource;
    std::unique_ptr<NeedsSource> m_needsSource;
    QComboBox *m_window = nullptr;
    QCheckBox *m_overdue = nullptr;
    QComboBox *m_fund = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QLabel *m_rowCount = nullptr;
    grid::DataGrid *m_grid = nullptr;
    grid::DataGrid *m_needsGrid = nullptr;
};

} // namespace ordilux
