/*
 * Sends a prepared report to paper or to a PDF file. printReport builds a margin-free printer page
 * matching the report's size and orientation, lets the user pick a printer and a page range in the
 * print dialog, and paints the chosen pages through paintPages. savePdfAndOpen creates the target
 * folder, writes the file through exportPdf and then passes the path to the desktop.
 */
#include "reports/report_output.h"

#include "core/desktop_services.h"
#include "core/file_saving.h"
#include "core/wait_cursor.h"
#include "reports/report_painter.h"
#include "ui/prompter.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace ordilux::report {

void printReport(const PreparedReport &report, const QString &documentName, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Zero margins are needed because the boxes' rectangles already count from the paper's
    // top-left corner, margins included.
    printer.setPageLayout(QPageLayout(report.pageSize, report.orientation, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(documentName);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    // The dialog's page numbers are 1-based, from the first page to pageCount().
    dialog.setMinMax(1, report.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (prompter().execModal(dialog) != QDialog::Accepted)
        return;
    WaitCursor wait;
    printer.setFullPage(true);
    const bool range = printer.printRange() == QPrinter::PageRange;
    // A chosen range is 1-based and inclusive, which is what paintPages expects; passing 0 and 0
    // prints every page.
    paintPages(printer, report, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

void savePdfAndOpen(const PreparedReport &report, const PdfProperties &properties, const QString &path)
{
    {
        WaitCursor wait;
        // An account may have no desktop folder yet: it is made, for its owner alone.
        createOwnerOnlyFolder(QFileInfo(path).absolutePath());
        exportPdf(report, properties, path);
    }
    // The wait cursor's block has ended by this point, so the normal cursor is back before the
    // viewer starts.
    openWithShell(path);
}

} // namespace ordilux::report
