#pragma once
// The month's activity report: the figures of one month (summaries/month_figures.h) laid out as an
// A4 portrait document in French, with its charts drawn as vector graphics, shown on the preview
// page or saved as RAPPORT_mm-yyyy.pdf on the desktop.
#include "reports/recap.h"
#include "summaries/month_figures.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <memory>
#include <vector>

namespace ordilux {

class Connection;

// The pharmacy's name for the title band ([PHARMACIE] NOM of the settings file); empty when missing.
QString pharmacyName();

// "Novembre 2026"
QString monthTitle(const QDate &month);

// The report's pages, printed on `printedOn`; `pharmacy` is left out when empty.
std::shared_ptr<const report::PreparedReport> layOutMonthReport(const MonthFigures &figures,
                                                                const QString &pharmacy,
                                                                const QDate &printedOn,
                                                                const QLocale &locale = QLocale::system());

// RAPPORT_mm-yyyy.pdf on the desktop, and the document information.
QString monthReportPdfPath(const QDate &month);
report::PdfProperties monthReportPdfProperties(const QDate &month);

// The figures gathered, then laid out: the report ready for the preview page and the PDF.
// `today` is the workstation's date; `run`, the last refresh run's figures if any (see
// gatherMonthFigures). The working connection is closed at the end.
Recap prepareMonthReport(Connection &connection, const QDate &month, const QDate &today,
                         const RefreshFigures *run = nullptr);

// The months the dialog offers: from the newest month of the invoices (never after `today`'s) back
// to the month of the oldest one, newest first, each as its first day; none without invoices.
std::vector<QDate> reportMonths(Connection &connection, const QDate &today);

} // namespace ordilux
