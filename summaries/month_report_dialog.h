#pragma once
// The small dialog of the month's activity report (monthlyReportDialog): the month among the
// data's months (monthlyReportMonth), "Aperçu" (monthlyReportPreview: the report on the preview
// page) and "PDF" (monthlyReportPdf: RAPPORT_mm-yyyy.pdf on the desktop at once).
#include <QDate>
#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QPushButton;

namespace ordilux {

class MonthReportDialog : public QDialog
{
    Q_OBJECT
public:
    using MonthAction = std::function<void(const QDate &month)>;

    // `months` newest first, each its first day; the month before `today`'s is chosen when offered,
    // else the newest. Each button runs its action for the chosen month and closes the dialog;
    // an action that fails shows its error and leaves the dialog open.
    MonthReportDialog(const std::vector<QDate> &months, const QDate &today, MonthAction preview,
                      MonthAction savePdf, QWidget *parent = nullptr);

    QDate chosenMonth() const; // null without a month
    QComboBox *monthChoice() const { return m_month; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *pdfButton() const { return m_pdf; }

private:
    void act(const MonthAction &action);

    QComboBox *m_month = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
    MonthAction m_previewAction;
    MonthAction m_pdfAction;
};

} // namespace ordilux
