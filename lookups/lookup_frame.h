#pragma once
// What the two look-up windows share: placing themselves into their host panel, their statements'
// speed settings, and showing or emptying their list. Their strips, count wording and grid look
// are those of every page of their rank (pages/page_frame.h).
#include "pages/page_frame.h"
#include "pages/speed_settings.h"

#include <functional>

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

// The look-up statements set for themselves the settings of the statements over the dispensings.
inline constexpr auto &lookupSpeedSettings = dispensingSpeedSettings;

// Opens a look-up statement with lookupSpeedSettings held for it alone. An error (a setting the
// server refuses included) leaves the query closed and propagates.
void openLookupQuery(Query &query);
// Reads the query's rows again into the grid and, when there is one, makes the first row current
// and gives the grid the focus.
void showFoundRows(grid::DataGrid &grid);
// openLookupQuery, then showFoundRows, for a statement whose first rows come long before its last:
// the rows arrive in two parts (Query::openInParts), the first as many as the grid shows at once,
// shown and painted at once, then `firstShown` is called, while the server works out the rest;
// then every row is shown. An error leaves the query closed and propagates.
void openAndShowInParts(Query &query, grid::DataGrid &grid, const std::function<void()> &firstShown);
// Empties a look-up's list: its client filter off, its query closed, the grid reloaded (which
// also closes a detail panel).
void clearFoundRows(grid::DataGrid &grid, Query &query);

} // namespace ordilux::lookup
