#pragma once
// The monthly chart area of the first page (NxPanel133): the sub-page control NxPageControl62
// with the overview (four stacked monthly charts), the turnover comparison of one month across
// four years (month selector ComboBox1 in its caption bar) and the other comparisons (two by two).
#include "analytics/fund_statements.h"
#include "analytics/statement_rows.h"
#include "data/query.h"
#include "ui/page_layout.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <vector>

class QComboBox;
class QTabWidget;

namespace ordilux {

class Connection;
class Query;

namespace charts {
class CaptionBar;
class ChartView;
} // namespace charts

class MonthlyCharts : public QWidget, public FirstShowSizing
{
    Q_OBJECT
public:
    // `connection` is the working connection the month comparison runs on (not owned).
    explicit MonthlyCharts(Connection *connection, QWidget *parent = nullptr);

    QTabWidget *subPages() const { return m_subPages; }
    QComboBox *monthSelector() const { return m_monthSelector; }

    // The refresh run's two halves of the overview, on the run's own query: the monthly
    // turnover, insured and invoice charts of the last three years (each then on its last page)
    // with the four titles; then the monthly boxes of the last two years.
    void fillOverviewFirstHalf(Query &query);
    void fillOverviewSecondHalf(Query &query);
    // The same from the rows of their statements (req120_3, req120_6), wherever they come from.
    void fillOverviewFirstHalf(const StatementRows &rows);
    void fillOverviewSecondHalf(const StatementRows &rows);

    // Puts the month into the selector without running its change handler.
    void selectMonth(int month);
    // What choosing a month in the selector runs: the chosen month in the current year and the
    // three before it, on its own query; closes the working connection at its end, also when a
    // statement fails.
    void compareMonth();
    // The same from the rows of its two statements (totals, then boxes), wherever they come from.
    void compareMonth(const StatementRowsOf &rowsOf);

    // The first three overview charts get a quarter of the chart area's height each, the upper
    // pair of the other comparisons half of it; the rest fills what is left.
    void fixFirstShowHeights() override;

    // "C.A mois d'AVRIL (comparaison)", "C.A mois de FÉVRIER (comparaison)", ...
    static QString comparisonTitle(const QString &pattern, const QString &monthName);

Q_SIGNALS:
    // A month of a chart was clicked: its first day, and the chart's fund ("" for every fund).
    void monthClicked(const QDate &month, const QString &fundDigit);

private:
    QWidget *buildOverview();
    std::array<QWidget *, 3> m_overviewBlocks{}; // turnover, insured, invoices
    QWidget *m_otherComparisonsUpperPair = nullptr;
    QWidget *buildComparison();
    QWidget *buildOtherComparisons();

    Connection *m_connection = nullptr;
    QTabWidget *m_subPages = nullptr;
    QComboBox *m_monthSelector = nullptr;

    // Overview
    charts::ChartView *m_turnover = nullptr; // Chart1
    charts::ChartView *m_insured = nullptr;  // Chart4
    charts::ChartView *m_invoices = nullptr; // Chart5
    charts::ChartView *m_boxes = nullptr;    // Chart9
    charts::CaptionBar *m_turnoverBar = nullptr;
    charts::CaptionBar *m_insuredBar = nullptr;
    charts::CaptionBar *m_invoicesBar = nullptr;
    charts::CaptionBar *m_boxesBar = nullptr;
    // Comparisons of one month
    charts::ChartView *m_monthTurnover = nullptr;   // Chart7
    charts::ChartView *m_monthInsured = nullptr;    // Chart8
    charts::ChartView *m_monthInvoices = nullptr;   // Chart10
    charts::ChartView *m_monthSurcharges = nullptr; // Chart11
    charts::ChartView *m_monthBoxes = nullptr;      // Chart12
    charts::CaptionBar *m_monthTurnoverBar = nullptr;
    charts::CaptionBar *m_monthInsuredBar = nullptr;
    charts::CaptionBar *m_monthInvoicesBar = nullptr;
    charts::CaptionBar *m_monthSurchargesBar = nullptr;
    charts::CaptionBar *m_monthBoxesBar = nullptr;
};

} // namespace ordilux
