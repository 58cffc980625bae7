/*
 * Helpers that the two look-up windows call around their queries: putting a window into its host
 * panel, opening a statement with the look-up speed settings (at once or in two parts), and
 * reloading or emptying the result grid.
 */
#include "lookups/lookup_frame.h"

#include "data/query.h"
#include "ui/grid/data_grid.h"

#include <QHeaderView>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ordilux::lookup {

void placeInHost(QWidget *window, QWidget *host)
{
    // The flags are set before re-parenting, so the window becomes a plain borderless child and
    // not a top-level window.
    window->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    if (!host)
        return;
    window->setParent(host);
    QLayout *layout = host->layout();
    // A host without a layout gets a zero-margin, zero-spacing column, so the window fills it; a
    // host that already has a layout gets the window appended.
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(window);
}

void openLookupQuery(Query &query)
{
    openWithSpeedSettings(query, lookupSpeedSettings);
}

void showFoundRows(grid::DataGrid &grid)
{
    grid.reload();
    if (grid.shownRowCount() > 0) {
        grid.selectShownRow(0);
        grid.setFocus();
    }
}

void openAndShowInParts(Query &query, grid::DataGrid &grid, const std::function<void()> &firstShown)
{
    // A screenful and a little more, so that the rows shown first fill the grid at any height.
    const int rowHeight = qMax(1, grid.verticalHeader()->defaultSectionSize());
    // The size of the first part: rows that fit the viewport plus 8, at least 40. For example, a
    // 22-pixel row in a 660-pixel viewport gives 30 + 8 = 38, so 40. The qMax(1) guards against
    // dividing by a zero row height.
    const int firstRows = qMax(40, grid.viewport()->height() / rowHeight + 8);
    openInPartsWithSpeedSettings(query, lookupSpeedSettings, firstRows, [&] {
        showFoundRows(grid);
        grid.window()->repaint(); // now: the window waits for the rest without painting
        if (firstShown)
            firstShown();
    });
    showFoundRows(grid);
}

void clearFoundRows(grid::DataGrid &grid, Query &query)
{
    // The client filter is dropped before the query closes, so it never runs against a closed
    // query.
    grid.setRowFilter(nullptr);
    query.close();
    grid.reload();
}

} // namespace ordilux::lookup
