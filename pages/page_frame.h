#pragma once
// What the look-ups and the pages that compute one statement share to look alike: the title
// strip, the strip of choices, the count's wording, and the teal grids of dispensings.
#include "ui/grid/grid_column.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace ordilux {

// A strip with a 32 by 32 icon and the title in Century Gothic 18 pt, RGB(128,64,64).
QWidget *titleStrip(const QString &icon, const QString &title, const QColor &ground, QWidget *parent);

// A strip on `ground` whose row receives the search box or the choices, and their neighbours.
QWidget *searchStrip(const QColor &ground, QWidget *parent, QHBoxLayout **row);

// The title over a second grid of a page (its needs, a household, a molecule's brands): Century
// Gothic 11 pt bold, 8 by 4 pixels of margin.
QLabel *gridTitle(const QString &name, const QString &text, QWidget *parent);

// "N lignes" (0 and 1 take the singular), N with the user's thousands separator; empty text for
// a closed list.
QString rowCountText(int rows, bool open);

// A grid column with its title, field, width in pixels and alignment, the rest as a column's
// defaults: what every column table of these grids starts from.
grid::GridColumn gridColumn(QString title, QString field, int width, Qt::Alignment alignment);
// The same, sorting its rows: as every column of the pages that compute one statement.
grid::GridColumn sortableColumn(QString title, QString field, int width, Qt::Alignment alignment);

// A column of what its rows are about (a beneficiary, a medicine, a molecule): bold, in dark blue
// RGB(0,64,128).
grid::GridColumn boldBlue(grid::GridColumn column);

// The teal look of the grids of dispensings (traceability, renewals): Century Gothic 8 pt on
// RGB(224,248,247), 9 pt bold titles on RGB(136,227,225), rows of 22 px, selection RGB(0,106,106),
// columns the user can resize.
grid::GridLook dispensingGridLook();

} // namespace ordilux
