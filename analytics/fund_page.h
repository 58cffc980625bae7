#pragma once
// One comparison page of the main window: "CNAS & CASNOS" (every invoice), "CNAS" or "CASNOS"
// (the insured person's centre code beginning with '1' or '2'). Its sub-page control holds the
// "Trimestriel", "Semestriel" and "Annuel" sub-pages. The same class serves the three pages,
// driven by one table row per page (fund digit, headings, object names).
#include "analytics/distribution_kind.h"
#include "analytics/fund_statements.h"
#include "data/query.h"
#include "ui/page_layout.h"

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace ordilux {

class Connection;

namespace charts {
class ChartView;
}

struct FundPageDescription; // fund_page.cpp

class FundPage : public QWidget, public FirstShowSizing
{
    Q_OBJECT
public:
    // `connection` is the working connection the page's operations run on (not owned).
    FundPage(Fund fund, Connection *connection, QWidget *parent = nullptr);
    ~FundPage() override;

    Fund fund() const { return m_fund; }
    QTabWidget *subPages() const { return m_subPages; }
    QComboBox *periodSelector(Period period) const;
    QRadioButton *wholeYearOption() const { return m_wholeYear; }
    QRadioButton *yearToDateOption() const { return m_yearToDate; }
    // Whether the annual sub-page compares the years whole (rather than each cut at today).
    bool wholeYearChosen() const;
    // The annual sub-page's turnover, average-per-day and average-invoice pages.
    QTabWidget *annualInnerPages() const { return m_annualInnerPages; }

    // On each comparison sub-page, the upper pair of the four right-hand charts gets half of
    // their block's height plus 20 pixels; the lower pair fills the rest.
    void fixFirstShowHeights() override;

    // The period of the month in both selectors, without running their change handlers.
    void preselectPeriods(int month);
    // What a period selector's choice runs: the chosen period (or every period) in this year and
    // the two before it; leaves the working connection open.
    void refreshPeriod(Period period);
    // The same from the rows of the period operation's six statements, wherever they come from.
    void fillPeriod(Period period, const StatementRowsOf &rowsOf);
    // What either annual option runs: the three years whole or each cut at today's day and
    // month, as the options stand; closes the working connection.
    void refreshAnnual();
    // The same from the rows of the annual operation's four statements for the option chosen.
    void fillAnnual(const StatementRowsOf &rowsOf);
    void setYearToDateCaption(const QString &caption);

    // The growth rates the turnover bars of the annual sub-page show, bar by bar.
    std::optional<float> rate(int bar) const { return m_rates.at(std::size_t(bar)); }
    // The mark text of the annual turnover chart's bars: the prepared value, then the growth rate
    // kept for that bar.
    QString annualTurnoverMarkText(int index, const QString &prepared) const;

Q_SIGNALS:
    void distributionRequested(DistributionKind kind);

private:
    struct PeriodCharts
    {
        QComboBox *selector = nullptr;
        charts::ChartView *turnover = nullptr;
        charts::ChartView *insured = nullptr;
        charts::ChartView *invoices = nullptr;
        charts::ChartView *boxes = nullptr;
        charts::ChartView *surcharges = nullptr;
    };
    struct AnnualCharts
    {
        charts::ChartView *turnover = nullptr;
        charts::ChartView *averagePerDay = nullptr;
        charts::ChartView *averageInvoice = nullptr;
        charts::ChartView *insured = nullptr;
        charts::ChartView *invoices = nullptr;
        charts::ChartView *boxes = nullptr;
        charts::ChartView *surcharges = nullptr;
    };

    QWidget *buildPeriodSubPage(Period period);
    QWidget *buildAnnualSubPage();
    void showPointValue(int index, double value);

    const FundPageDescription &m_description;
    Fund m_fund;
    Connection *m_connection = nullptr;
    QTabWidget *m_subPages = nullptr;
    std::array<PeriodCharts, 2> m_periods{};
    AnnualCharts m_annual{};
    QTabWidget *m_annualInnerPages = nullptr;
    std::vector<QWidget *> m_fourChartBlocks; // the right-hand block of each comparison sub-page
    QRadioButton *m_wholeYear = nullptr;
    QRadioButton *m_yearToDate = nullptr;
    std::array<std::optional<float>, 3> m_rates{0.0f, 0.0f, 0.0f};
};

// The caption of the year-to-date options: du "01 Janvier" au "13 décembre" de chaque année
// (347 jours), with the regional month name.
QString yearToDateCaption(const QDate &today);

} // namespace ordilux
