#pragma once
// Where a prepared report goes from a page's strip: the print dialog then the chosen printer, or
// a PDF file written atomically (its folder made for its owner when missing) then opened with the
// desktop's PDF viewer.
#include "reports/pdf_export.h"
#include "reports/report_layouter.h"

class QWidget;

namespace ordilux::report {

// The print dialog (page range from 1 to the report's pages), then the chosen printer.
void printReport(const PreparedReport &report, const QString &documentName, QWidget *parent);

// The PDF file at `path`, then the desktop's viewer on it.
void savePdfAndOpen(const PreparedReport &report, const PdfProperties &properties, const QString &path);

} // namespace ordilux::report
