#pragma once
// The preview page of the main window (NxPageSheet626): a white tool strip with "Imprimer",
// "PDF" and "Fermer" over the preview of the recap last opened. The recap, with its PDF file
// name, stays here until the next one replaces it.
#include "reports/recap.h"

#include <QWidget>
#include <optional>

class QPushButton;

namespace ordilux {

namespace report {
class ReportPreview;
}

class RecapPage : public QWidget
{
    Q_OBJECT
public:
    explicit RecapPage(QWidget *parent = nullptr);
    ~RecapPage() override;

    // The recap operation. Reads the count control of the kind among `tiles`' children: "0"
    // does nothing and gives false. Otherwise prepares the recap on the data module's recap
    // query and shows it, giving true; the caller then brings this page to the front. An error
    // escapes and leaves the previous recap in place.
    bool openRecap(const RecapKind &kind, const QWidget &tiles);
    // Shows a report prepared elsewhere (the renewals list), with its PDF file name.
    void showRecap(Recap recap);

    void print();     // "Imprimer": the print dialog, then the chosen printer
    void exportPdf(); // "PDF": the file on the desktop, then the desktop's PDF viewer
    // Leaves the preview empty (the main window's close).
    void detachPreview();

    report::ReportPreview *preview() const { return m_preview; }
    const Recap *recap() const { return m_recap ? &*m_recap : nullptr; }

    // The caption of a tile's count control: a batch tile's caption, a day label's text.
    static QString countCaption(const QWidget &tiles, const RecapKind &kind);

Q_SIGNALS:
    void closeRequested(); // "Fermer"

private:
    QPushButton *m_printButton = nullptr; // Imprimer
    QPushButton *m_pdfButton = nullptr;   // PDF
    QPushButton *m_closeButton = nullptr; // Fermer
    report::ReportPreview *m_preview = nullptr;
    std::optional<Recap> m_recap;
};

} // namespace ordilux
