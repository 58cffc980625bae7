#pragma once
// The monthly page (NxPageSheet61): the day and batch tiles on the left, the monthly charts on
// the right.
#include "ui/page_layout.h"

#include <QWidget>

class QPushButton;

namespace ordilux {

class Connection;
class DayAndBatchTiles;
class MonthlyCharts;

class MonthlyPage : public QWidget, public FirstShowSizing
{
    Q_OBJECT
public:
    // `connection` is the working connection of the month comparison (not owned, may be null).
    explicit MonthlyPage(Connection *connection, QWidget *parent = nullptr);

    DayAndBatchTiles *tiles() const { return m_tiles; }
    MonthlyCharts *charts() const { return m_charts; }
    // Under the tiles: opens the month's activity report (monthlyReportRequested).
    QPushButton *reportButton() const { return m_reportButton; }

    void fixFirstShowHeights() override;

Q_SIGNALS:
    void monthlyReportRequested();

private:
    DayAndBatchTiles *m_tiles = nullptr;
    MonthlyCharts *m_charts = nullptr;
    QPushButton *m_reportButton = nullptr;
};

} // namespace ordilux
