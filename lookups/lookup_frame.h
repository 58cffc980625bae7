#pragma once
// What the two look-up windows share: placing themselves into their host panel, the title
// strip, the search strip with its row count, and the count's wording.
#include "ui/grid/grid_column.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace ordilux {
class Query;
namespace grid {
class DataGrid;
}
} // namespace ordilux

namespace ordilux::lookup {

// Makes `window` a borderless child filling `host` (host may be null in tests).
void placeInHost(QWidget *window, QWidget *host);

// A strip with a 32 by 32 icon and the title in Century Gothic 18 pt, RGB(128,64,64).
QWidget *titleStrip(const QString &icon, const QString &title, const QColor &ground, QWidget *parent);

// A strip on `ground` whose row receives the search box and its neighbours.
QWidget *searchStrip(const QColor &ground, QWidget *parent, QHBoxLayout **row);

// "N lignes" (0 and 1 take the singular), N with the user's thousands separator; empty text for
// a closed list.
QString rowCountText(int rows, bool open);

// Opens a look-up statement with session settings that only change its speed, held for it alone
// (no just-in-time compilation, room to sort a large result in memory). An error leaves the query
// closed and propagates.
void openLookupQuery(Query &query);
// Reads the query's rows again into the grid and, when there is one, makes the first row current
// and gives the grid the focus.
void showFoundRows(grid::DataGrid &grid);
// Empties a look-up's list: its client filter off, its query closed, the grid reloaded (which
// also closes a detail panel).
void clearFoundRows(grid::DataGrid &grid, Query &query);

// A grid column with its title, field, width in pixels and alignment, the rest as a column's
// defaults: what every look-up grid's column table starts from.
grid::GridColumn gridColumn(QString title, QString field, int width, Qt::Alignment alignment);

// The teal look of the grids of dispensings (traceability, renewals): Century Gothic 8 pt on
// RGB(224,248,247), 9 pt bold titles on RGB(136,227,225), rows of 22 px, selection RGB(0,106,106),
// columns the user can resize.
grid::GridLook dispensingGridLook();

} // namespace ordilux::lookup
