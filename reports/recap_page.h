#pragma once
// The preview page of the main window (NxPageSheet626): a white tool strip with "Imprimer",
// "PDF" and "Fermer" over the preview of the recap last opened. The recap, with its PDF file
// name, stays here until the next one replaces it.
#include "reports/recap.h"
#include "ui/page_layout.h"

#include <QWidget>
#include <optional>

class QPushButton;
class QShortcut;

namespace ordilux {

namespace report {
class ReportPreview;
}

class RecapPage : public QWidget, public WheelTaker, public ClosingPage
{
    Q_OBJECT
public:
    explicit RecapPage(QWidget *parent = nullptr);
    ~RecapPage() override;

    // The recap operation. `countCaption` is what the kind's tile shows as its count: "0" does
    // nothing and gives false. Otherwise prepares the recap on the data module's recap query and
    // shows it, giving true; the caller then brings this page to the front. An error escapes and
    // leaves the previous recap in place.
    bool openRecap(const RecapKind &kind, const QString &countCaption);
    // Shows a report prepared elsewhere (the renewals list), with its PDF file name.
    void showRecap(Recap recap);

    void print();     // "Imprimer": the print dialog, then the chosen printer
    void exportPdf(); // "PDF": the file on the desktop, then the desktop's PDF viewer
    // Leaves the preview empty (the main window's close).
    void detachPreview();
    void windowClosing() override { detachPreview(); }
    // A wheel turn that no control used, over the window while this page shows: scrolls the recap.
    void takeWheel(QWheelEvent *event) override;

    report::ReportPreview *preview() const { return m_preview; }
    const Recap *recap() const { return m_recap ? &*m_recap : nullptr; }

Q_SIGNALS:
    void closeRequested(); // "Fermer", or Escape

protected:
    // Ctrl+P, Ctrl+Shift+S and Escape act for this page while it shows, and only then.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void enableShortcuts(bool enabled);
    QShortcut *m_printShortcut = nullptr;
    QShortcut *m_pdfShortcut = nullptr;
    QShortcut *m_escapeShortcut = nullptr;
    QPushButton *m_printButton = nullptr; // Imprimer
    QPushButton *m_pdfButton = nullptr;   // PDF
    QPushButton *m_closeButton = nullptr; // Fermer
    report::ReportPreview *m_preview = nullptr;
    std::optional<Recap> m_recap;
};

} // namespace ordilux
