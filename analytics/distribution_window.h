#pragma once
// The turnover distribution window (TForm3): one year's turnover divided by quarter, by half-year
// or by fund, as four donuts on four year tabs. It lives inside its host panel (NxPanel188 of the
// main window's page 5); the main window decides when it shows and where closing it leads.
#include "analytics/distribution_kind.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

class QLabel;
class QGridLayout;
class QPieSeries;
class QTabWidget;

namespace ordilux {

class Connection;

// What tells the three kinds apart; one row per kind.
struct DistributionKindInfo
{
    const char *windowTitle;
    const char *headerText;
    QColor headerColour;
    bool pullOutBiggest;
    const char *templateName;
    const char *valueColumn;
    const char *labelColumn;
    int origin; // index of the all-funds sub-page the kind's button sits on
};
const DistributionKindInfo &distributionKindInfo(DistributionKind kind);

// The slice colours, in order.
const std::array<QColor, 15> &distributionPalette();

// A slice's mark: its share of the donut's total, "25 %", "33,33 %".
QString distributionShareText(double value, double total);

class DistributionLegend;

class DistributionWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int yearCount = 4;

    // Places itself, borderless and filling, into `host`; the tab captions take the year of
    // `today` and the three years before it, once for the window's life.
    DistributionWindow(QWidget *host, const QDate &today);

    // Title, header, colours, then the four donuts refilled from the kind's template on
    // `connection`, which is closed afterwards also when a statement fails (the error then
    // propagates; donuts filled before it keep their new slices).
    void fill(DistributionKind kind, Connection &connection);
    // What showing the window does each time: first tab, legend titles recomputed.
    void prepareToShow();
    // The close icon (Image1): hides the window and reports it.
    void closeWindow();
    // The "Capture" item: a PNG of the host panel, saved where the user says, then opened.
    void capture();

    QTabWidget *yearTabs() const { return m_tabs; }
    QPieSeries *donut(int tab) const { return m_donuts.at(tab); }
    DistributionLegend *legend(int tab) const { return m_legends.at(tab); }
    QLabel *headerLabel() const { return m_header; }

Q_SIGNALS:
    void closed();

private:
    void applyColours(const QColor &headerColour);
    void fillDonut(int tab, const DistributionKindInfo &info, class Query &query);

    QWidget *m_host;
    QWidget *m_headerBand = nullptr;
    QLabel *m_header = nullptr;
    QTabWidget *m_tabs = nullptr;
    std::array<QPieSeries *, yearCount> m_donuts{};
    std::array<DistributionLegend *, yearCount> m_legends{};
};

// The legend beside a donut: the title "C.A = <total>" and one line per slice, its label on the
// left and its value on the right, in the slice's colour, without a colour symbol.
class DistributionLegend : public QWidget
{
    Q_OBJECT
public:
    explicit DistributionLegend(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setSlices(const QPieSeries &donut);
    // Labels and values as shown, one entry per line.
    QStringList lineTexts() const;

private:
    QLabel *m_title;
    QWidget *m_lines;
    QGridLayout *m_grid;
};

} // namespace ordilux
