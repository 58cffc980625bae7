#pragma once
// The PDF file of a prepared report: drawn by the report painter through Qt's PDF writer, then
// given its version (1.7) and its document information with libqpdf, and written atomically
// (a temporary file renamed over the old one), so a failed export never leaves half a file.
#include "reports/report_layouter.h"

#include <QByteArray>
#include <QString>

namespace ordilux::report {

struct PdfProperties
{
    QString title;
    QString author;
    QString subject;
    QString producer;
    QString creator;
};

// The engine's own name, given as the PDF Creator.
QString engineName();

// The whole PDF document in memory: PDF 1.7, not encrypted, no outline, the document information
// of `properties`.
QByteArray renderPdf(const PreparedReport &report, const PdfProperties &properties);

// Writes bytes to path, replacing an existing file only once the new one is complete. Throws
// AppError with the French message of fileProblemMessage() when it cannot be written.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Both together.
void exportPdf(const PreparedReport &report, const PdfProperties &properties, const QString &path);

} // namespace ordilux::report
