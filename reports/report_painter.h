#pragma once
// The one drawing code of the prepared pages: the preview, the printer and the PDF file all go
// through paintPage().
#include "reports/report_layouter.h"

#include <QFont>

class QPainter;
class QPagedPaintDevice;

namespace ordilux::report {

// The face the layout asks for when it is installed, else the nearest free one (URW Gothic for
// Century Gothic), else the default sans-serif face.
QString resolvedFontFamily(const QString &wanted);

// Draws one page with the painter's current transformation taken as millimetres: the caller
// scales the painter so that one unit is one millimetre of paper.
void paintPage(QPainter &painter, const PreparedReport &report, int page);

// Draws the pages first..last (1-based, inclusive; 0 for all) on a paged device (printer, PDF
// writer), one device page each, paper-sized and without margins of the device's own.
void paintPages(QPagedPaintDevice &device, const PreparedReport &report, int first = 0, int last = 0);

} // namespace ordilux::report
