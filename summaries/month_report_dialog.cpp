/*
 * Builds the month-choice dialog: a combo box shows each month's title and keeps its date as item
 * data, and the preview and PDF buttons both go through act, which runs the caller's action for
 * the chosen month. The dialog is accepted only when that action returns without throwing; Cancel
 * rejects it.
 */
#include "summaries/month_report_dialog.h"

#include "summaries/month_report.h"
#include "ui/slot_guard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ordilux {

MonthReportDialog::MonthReportDialog(const std::vector<QDate> &months, const QDate &today,
                                     MonthAction preview, MonthAction savePdf, QWidget *parent)
    : QDialog(parent), m_previewAction(std::move(preview)), m_pdfAction(std::move(savePdf))
{
    setObjectName(QStringLiteral("monthlyReportDialog"));
    setWindowTitle(QStringLiteral("Rapport d'activité du mois"));

    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("monthlyReportMonth"));
    for (const QDate &month : months)
        m_month->addItem(monthTitle(month), month);
    // The previous month's first day matches the first-day dates stored as item data, which
    // findData needs exactly: on 15 January 2026 this gives 1 December 2025.
    const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
    const int chosen = m_month->findData(previous);
    // When that month isn't offered, index 0 is used, the newest month.
    m_month->setCurrentIndex(chosen >= 0 ? chosen : 0);

    auto *buttons = new QDialogButtonBox(this);
    m_preview = buttons->addButton(QStringLiteral("Aperçu"), QDialogButtonBox::ActionRole);
    m_preview->setObjectName(QStringLiteral("monthlyReportPreview"));
    m_pdf = buttons->addButton(QStringLiteral("PDF"), QDialogButtonBox::ActionRole);
    m_pdf->setObjectName(QStringLiteral("monthlyReportPdf"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("monthlyReportCancel"));
    m_preview->setDefault(true);
    // With no months, both action buttons stay disabled and only Cancel works.
    m_preview->setEnabled(!months.empty());
    m_pdf->setEnabled(!months.empty());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Mois :"), m_month);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Le rapport d'activité d'un mois, graphiques compris."), this));
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_preview, &QPushButton::clicked, this, [this] { act(m_previewAction); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { act(m_pdfAction); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QDate MonthReportDialog::chosenMonth() const
{
    // With no current item, currentData is an invalid QVariant and toDate returns a null date.
    return m_month->currentData().toDate();
}

void MonthReportDialog::act(const MonthAction &action)
{
    const QDate month = chosenMonth();
    // A null month or an empty action does nothing and leaves the dialog open.
    if (!month.isValid() || !action)
        return;
    try {
        action(month);
    } catch (const std::exception &error) {
        // A failing action shows its error and returns before accept, so the dialog stays open to
        // try again.
        showGeneralError(error);
        return;
    }
    accept();
}

} // namespace ordilux
