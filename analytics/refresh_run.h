#pragma once
// The refresh run's own part: date captions, current-batch tiles and day tiles, on one query of
// the working connection, then the duration text.
#include <QString>
#include <functional>

namespace ordilux {

class Connection;
class DayAndBatchTiles;

// Fills the tiles from the server; the query is discarded, the connection closed and the cursor
// restored also when a statement fails (the error then propagates). `setStatus2` receives the
// duration text when the run completes.
void runRefresh(DayAndBatchTiles &tiles, Connection &connection,
                const std::function<void(const QString &)> &setStatus2);

// "Temps d'analyse : 2,47 sec." / "Temps d'analyse : 1min, 5sec." with the regional separator.
QString durationText(qint64 elapsedMs);

} // namespace ordilux
