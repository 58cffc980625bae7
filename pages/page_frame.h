#pragma once
// What the look-ups and the pages that compute one statement share to look alike: the title
// strip, the strip of choices, the count's wording, and the teal grids of dispensings.
#include "ui/grid/grid_column.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QWidget;

namespace ordilux {

// A strip with a 32 by 32 icon and the title in Century Gothic 18 pt, RGB(128,64,64).
QWidget *titleStrip(const QString &icon, const QString &title, const QColor &ground, QWidget *parent);

// A strip on `ground` whose row receives the search box or the choices, and their neighbours.
QWidget *searchStrip(const QColor &ground, QWidget *parent, QHBoxLayout **row);

// "N lignes" (0 and 1 take the singular), N with the user's thousands separator; empty text for
// a closed list.
QString rowCountText(int rows, bool open);

// A grid column with its title, field, width in pixels and alignment, the rest as a column's
// defaults: what every column table of these grids starts from.
grid::GridColumn gridColumn(QString title, QString field, int width, Qt::Alignment alignment);

// The teal look of the grids of dispensings (traceability, renewals): Century Gothic 8 pt on
// RGB(224,248,247), 9 pt bold titles on RGB(136,227,225), rows of 22 px, selection RGB(0,106,106),
// columns the user can resize.
grid::GridLook dispensingGridLook();

} // namespace ordilux
