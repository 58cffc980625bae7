#pragma once
// The left column of the monthly page (Panel24): the eight day tiles and the three
// current-batch tiles, with their labels named as the rest of the program knows them.
#include <QWidget>

namespace ordilux {

class DailyTilesColumn : public QWidget
{
    Q_OBJECT
public:
    explicit DailyTilesColumn(QWidget *parent = nullptr); // objectName "Panel24"

Q_SIGNALS:
    // A click on a day tile's count (0 = today … 7 = today-7) or on a batch tile (fund digit
    // '1', '2', '9'); the recaps come with a later change.
    void dayTileClicked(int daysBack);
    void batchTileClicked(QChar fundDigit);
};

} // namespace ordilux
