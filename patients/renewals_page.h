#pragma once
// The renewals page (renewalsPage): the long treatments that run out in the coming days, or ran
// out in the last ten, one row per beneficiary and treatment, and under them the boxes those
// renewals will take, per medicine. Printed and saved as PDF through the report engine.
#include "pages/statement_page.h"
#include "patients/renewals_statement.h"

#include <QString>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;

namespace ordilux {

class RenewalsPage : public StatementPage
{
    Q_OBJECT
public:
    // As StatementPage's: the working connection (may be null), the refresh runs (may be null).
    RenewalsPage(Connection *connection, RunState *runs, QWidget *parent = nullptr);
    ~RenewalsPage() override;

    // The report of the rows shown: grouped by due date, the needs as a last band.
    std::shared_ptr<const report::PreparedReport> prepareReport() const override;
    // RENOUVELLEMENTS_dd-mm-yyyy.pdf on the desktop, for the workstation's today.
    static QString pdfPath();

    int windowDays() const;
    QComboBox *windowChoice() const { return m_window; }
    QCheckBox *overdueBox() const { return m_overdue; }
    QComboBox *fundChoice() const { return m_fund; }
    QLabel *rowCountLabel() const { return summaryLabel(); }
    grid::DataGrid *needsGrid() const { return m_needsGrid; }

private:
    class NeedsSource;
    void bindChoices(Query &statement) override;
    void showRows() override;
    QString summaryLine() const override;

    std::unique_ptr<NeedsSource> m_needsSource;
    QComboBox *m_window = nullptr;
    QCheckBox *m_overdue = nullptr;
    QComboBox *m_fund = nullptr;
    grid::DataGrid *m_needsGrid = nullptr;
};

} // namespace ordilux
