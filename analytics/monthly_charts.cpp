/*
 * Builds the monthly chart area as a bottom tab control with three sheets: a four-chart monthly
 * overview, a one-month turnover comparison across years whose caption bar holds the month
 * selector, and four more one-month comparisons laid out two by two. The refresh run fills the
 * overview in two halves, from a query or from rows it already has. Picking a month in the
 * selector runs compareMonth, which opens the month's two statements on its own query over the
 * working connection and fills the five comparison charts. Clicks on overview or comparison points
 * become monthClicked carrying the first day of that month.
 */
#include "analytics/monthly_charts.h"

#include "analytics/monthly_statements.h"
#include "core/clock.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "ui/charts/caption_bar.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/mark_texts.h"
#include "ui/slot_guard.h"
#include "ui/widget_naming.h"

#include <QComboBox>
#include <QGridLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ordilux {

using charts::CaptionBar;
using charts::ChartDescription;
using charts::ChartFill;
using charts::ChartKind;
using charts::ChartView;
using charts::MarkerShape;

namespace {

// Click hint shown on every chart here, matching the monthClicked handlers the constructor
// connects.
const QString monthClickHint = QStringLiteral("Un clic affiche les produits vendus ce mois-là.");

// Selector index i is month i + 1; the order here is the order of the selector items.
const char *const monthNames[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                  "Juillet", "Aôut",    "Septembre", "Octobre", "Novembre", "Décembre"};

// The five comparison captions: elided form (month beginning with A or O), "de" form.
struct ComparisonCaption
{
    const char *elided;
    const char *plain;
};
const ComparisonCaption turnoverCaption{"C.A mois d'%s (comparaison)", "C.A mois de %s (comparaison)"};
const ComparisonCaption insuredCaption{"ASSURÉS mois d'%s (comparaison)", "ASSURÉS mois de %s (comparaison)"};
const ComparisonCaption invoicesCaption{"FACTURES mois d'%s (comparaison)",
                                        "FACTURES mois de %s (comparaison)"};
const ComparisonCaption surchargesCaption{"MAJORATIONS mois d'%s (comparaison)",
                                          "MAJORATIONS mois de %s (comparaison)"};
const ComparisonCaption boxesCaption{"QUANTITÉ SERVIE mois d'%s (comparaison)",
                                     "QUANTITÉ SERVIE mois de %s (comparaison)"};

// Placeholder caption shown until the first compareMonth sets the real ones.
const QString designComparisonCaption = QStringLiteral("C.A mensuel -  (comparaison)");

// One-series description for an overview chart; page size, label angle, mark pattern and marker
// are passed through to ChartView unchanged.
ChartDescription overviewDescription(const char *chart, ChartKind kind, const char *series, QColor color,
                                     int pageSize, int labelAngle, const QString &markPattern,
                                     MarkerShape marker = MarkerShape::Circle)
{
    return ChartDescription{.objectName = QLatin1String(chart),
                            .kind = kind,
                            .seriesNames = {QLatin1String(series)},
                            .seriesColors = {color},
                            .markPattern = markPattern,
                            .labelAngle = labelAngle,
                            .pageSize = pageSize,
                            .marker = marker,
                            .clickHint = monthClickHint};
}

// Always vertical bars with one series; the caller decides per-point colouring and dragging.
ChartDescription comparisonDescription(const char *chart, const char *series, const QString &markPattern,
                                       bool colorPerPoint, bool draggable)
{
    return ChartDescription{.objectName = QLatin1String(chart),
                            .kind = ChartKind::VerticalBars,
                            .seriesNames = {QLatin1String(series)},
                            .colorPerPoint = colorPerPoint,
                            .markPattern = markPattern,
                            .draggable = draggable,
                            .clickHint = monthClickHint};
}

} // namespace

// The three sheets are built before the click handlers are connected, because the build functions
// are what set the chart pointers those loops read. The tabs get empty titles.
MonthlyCharts::MonthlyCharts(Connection *connection, QWidget *parent)
    : QWidget(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("NxPanel133"));
    m_subPages = named(new QTabWidget(this), "NxPageControl62");
    m_subPages->setTabPosition(QTabWidget::South);
    bareColumn(this)->addWidget(m_subPages);
    m_subPages->addTab(buildOverview(), QString());
    m_subPages->addTab(buildComparison(), QString());
    m_subPages->addTab(buildOtherComparisons(), QString());
    m_subPages->setCurrentIndex(0);

    // A click on a month shows its products: the overview's points are labelled "MM/YYYY", the
    // comparisons' points by their year, in the month of the selector. Every chart here counts
    // every fund.
    for (ChartView *chart : {m_turnover, m_insured, m_invoices, m_boxes})
        connect(chart, &ChartView::pointClicked, this, [this, chart](int series, int index) {
            // An overview label such as 03/2023 becomes 01/03/2023, the first day of that month; a
            // label that does not parse gives an invalid date and no signal.
            const QDate month = QDate::fromString(QStringLiteral("01/") + chart->point(series, index).label,
                                                  QStringLiteral("dd/MM/yyyy"));
            if (month.isValid())
                Q_EMIT monthClicked(month, QString());
        });
    for (ChartView *chart :
         {m_monthTurnover, m_monthInsured, m_monthInvoices, m_monthSurcharges, m_monthBoxes})
        connect(chart, &ChartView::pointClicked, this, [this, chart](int series, int index) {
            // A comparison label is a year; the month comes from the selector at click time, so
            // index 3 gives month 4.
            bool isYear = false;
            const int year = chart->point(series, index).label.toInt(&isYear);
            if (isYear)
                Q_EMIT monthClicked(QDate(year, m_monthSelector->currentIndex() + 1, 1), QString());
        });
}

// The block lambda stores the new caption bar through its reference argument, so each m_*Bar is
// set before fillOverviewFirstHalf writes captions into it.
QWidget *MonthlyCharts::buildOverview()
{
    auto *sheet = named(new QWidget, "NxPageSheet64");
    auto *column = bareColumn(sheet);
    const auto block = [&](const char *blockName, const char *barName, const char *caption, ChartView *chart,
                           CaptionBar *&bar) {
        bar = named(new CaptionBar(QString::fromUtf8(caption)), barName);
        QWidget *panel = charts::chartBlock(bar, chart, sheet);
        panel->setObjectName(QLatin1String(blockName));
        return panel;
    };
    m_turnover =
        new ChartView(overviewDescription("Chart1", ChartKind::VerticalBars, "Series1",
                                          charts::paletteColor(0), 12, 30, charts::monthlyTurnoverMark));
    m_insured = new ChartView(overviewDescription("Chart4", ChartKind::Line, "Series23",
                                                  charts::paletteColor(2), 16, 30, charts::wholeNumberMark));
    m_invoices =
        new ChartView(overviewDescription("Chart5", ChartKind::Line, "Series24", charts::paletteColor(3), 12,
                                          30, charts::wholeNumberMark, MarkerShape::Square));
    m_boxes = new ChartView(overviewDescription("Chart9", ChartKind::Line, "LineSeries2",
                                                charts::paletteColor(6), 16, 25, charts::wholeNumberMark));
    // Only these three blocks are kept, so that fixFirstShowHeights can fix their height; the
    // boxes block is added with stretch 1 and takes whatever height is left.
    m_overviewBlocks = {
        block("NxPanel138", "NxPanel7", "C.A mensuels", m_turnover, m_turnoverBar),
        block("NxPanel6", "NxPanel134", "Nombre mensuel d'Assurés", m_insured, m_insuredBar),
        block("NxPanel137", "NxPanel139", "Nombre mensuel de Factures", m_invoices, m_invoicesBar)};
    for (QWidget *fixedBlock : m_overviewBlocks)
        column->addWidget(fixedBlock);
    column->addWidget(block("boxesPanel", "NxPanel17", "Quantités mensuelles de boîtes", m_boxes, m_boxesBar),
                      1);
    return sheet;
}

// The selector lists monthNames in order and starts on the first month.
QWidget *MonthlyCharts::buildComparison()
{
    auto *sheet = named(new QWidget, "NxPageSheet67");
    m_monthSelector = named(new QComboBox, "ComboBox1");
    m_monthSelector->setEditable(false);
    for (const char *name : monthNames)
        m_monthSelector->addItem(QString::fromUtf8(name));
    m_monthSelector->setCurrentIndex(0);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the items and
    // selectMonth never start a comparison.
    connect(m_monthSelector, &QComboBox::activated, this, guardedSlot([this] { compareMonth(); }));

    m_monthTurnoverBar = named(new CaptionBar(designComparisonCaption), "NxPanel18");
    m_monthTurnoverBar->addLeading(m_monthSelector);
    m_monthTurnover =
        new ChartView(comparisonDescription("Chart7", "BarSeries2", charts::amountMark, true, false));
    bareColumn(sheet)->addWidget(charts::chartBlock(m_monthTurnoverBar, m_monthTurnover, sheet));
    return sheet;
}

// Two rows of two comparison charts. The upper row's widget is remembered for its fixed height;
// the lower row is added with stretch 1.
QWidget *MonthlyCharts::buildOtherComparisons()
{
    auto *sheet = named(new QWidget, "NxPageSheet65");
    auto *column = bareColumn(sheet);
    column->setSpacing(2);
    // Each call makes a row widget on the sheet with a margin-free horizontal layout and returns
    // that layout; its parentWidget() is the row.
    const auto pair = [&](const char *name) {
        auto *row = named(new QWidget(sheet), name);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        return layout;
    };
    const auto block = [&](const char *barName, ChartView *chart, CaptionBar *&bar) {
        bar = named(new CaptionBar(designComparisonCaption), barName);
        return charts::chartBlock(bar, chart);
    };
    m_monthInsured =
        new ChartView(comparisonDescription("Chart8", "BarSeries1", charts::wholeNumberMark, false, true));
    m_monthInvoices =
        new ChartView(comparisonDescription("Chart10", "BarSeries3", charts::wholeNumberMark, false, true));
    m_monthSurcharges =
        new ChartView(comparisonDescription("Chart11", "BarSeries4", charts::amountMark, false, true));
    m_monthBoxes =
        new ChartView(comparisonDescription("Chart12", "BarSeries5", charts::wholeNumberMark, false, true));

    QHBoxLayout *upper = pair("NxPanel19");
    m_otherComparisonsUpperPair = upper->parentWidget();
    upper->addWidget(block("NxPanel20", m_monthInsured, m_monthInsuredBar));
    upper->addWidget(block("NxPanel24", m_monthInvoices, m_monthInvoicesBar));
    QHBoxLayout *lower = pair("lowerPair");
    lower->addWidget(block("NxPanel27", m_monthSurcharges, m_monthSurchargesBar));
    lower->addWidget(block("NxPanel28", m_monthBoxes, m_monthBoxesBar));
    column->addWidget(upper->parentWidget());
    column->addWidget(lower->parentWidget(), 1);
    return sheet;
}

// Integer division of the current height: with 800 pixels each overview block gets 200 and the
// upper pair 400.
void MonthlyCharts::fixFirstShowHeights()
{
    const int chartArea = height();
    for (QWidget *block : m_overviewBlocks)
        block->setFixedHeight(chartArea / 4);
    m_otherComparisonsUpperPair->setFixedHeight(chartArea / 2);
}

// The statement helper prepares the query, then the query is opened and its rows go to the rows
// overload.
void MonthlyCharts::fillOverviewFirstHalf(Query &query)
{
    overviewFirstHalfStatement(query);
    query.open();
    fillOverviewFirstHalf(rowsOf(query));
}

// All three charts are cleared before the rows are appended, so every fill replaces the previous
// points; each row gives one point per chart, labelled with the M column.
void MonthlyCharts::fillOverviewFirstHalf(const StatementRows &rows)
{
    const ChartFill fill{m_turnover, m_insured, m_invoices};
    for (ChartView *chart : {m_turnover, m_insured, m_invoices})
        chart->clearSeries(0);
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const QString month = rows.text(r, QStringLiteral("M"));
        m_insured->appendPoint(0, double(rows.whole(r, QStringLiteral("NB_ASS"))), month);
        m_invoices->appendPoint(0, double(rows.whole(r, QStringLiteral("NB_FACT"))), month);
        m_turnover->appendPoint(0, rows.number(r, QStringLiteral("MT_GLOBAL")), month);
    }
    // After the fill each chart is moved onto its last page, the latest months.
    for (ChartView *chart : {m_turnover, m_insured, m_invoices})
        chart->showLastPage();

    // In 2024 the captions read "(2023 - 2024)"; the boxes caption is set here as well, although
    // its points come from the second half.
    const int year = clock::today().year();
    const QString years = QStringLiteral("%1 - %2)").arg(year - 1).arg(year);
    m_turnoverBar->setCaption(QStringLiteral("C.A mensuels (") + years);
    m_invoicesBar->setCaption(QStringLiteral("Nombre mensuel de Factures (") + years);
    m_insuredBar->setCaption(QStringLiteral("Nombre mensuel d'Assurés (") + years);
    m_boxesBar->setCaption(QStringLiteral("Quantités mensuelles de Boîtes (") + years);
}

void MonthlyCharts::fillOverviewSecondHalf(Query &query)
{
    overviewSecondHalfStatement(query);
    query.open();
    fillOverviewSecondHalf(rowsOf(query));
}

void MonthlyCharts::fillOverviewSecondHalf(const StatementRows &rows)
{
    // The page the user left is kept (brought back onto the points when the new fill ends before
    // it); the very first fill shows the latest months.
    const bool firstFill = m_boxes->pointCount(0) == 0 && m_boxes->firstVisible() == 0;
    const ChartFill fill{m_boxes};
    m_boxes->clearSeries(0);
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        m_boxes->appendPoint(0, double(rows.whole(r, QStringLiteral("QUANT"))),
                             rows.text(r, QStringLiteral("M")));
    if (firstFill)
        m_boxes->showLastPage();
}

// `month` runs from 1 to 12; the blocker keeps the selector from emitting change signals while its
// index is set.
void MonthlyCharts::selectMonth(int month)
{
    const QSignalBlocker quiet(m_monthSelector);
    m_monthSelector->setCurrentIndex(month - 1);
}

// Every "%s" is replaced: the elided turnover pattern with Avril gives "C.A mois d'AVRIL
// (comparaison)".
QString MonthlyCharts::comparisonTitle(const QString &pattern, const QString &monthName)
{
    return QString(pattern).replace(QStringLiteral("%s"), monthName.toUpper());
}

// The closer closes the working connection when this scope ends, including when a statement
// throws. The lambda captures the query and statements by reference, which holds because
// compareMonth(rowsOf) calls it before this function returns.
void MonthlyCharts::compareMonth()
{
    Connection &connection = requireConnection(m_connection);
    const ConnectionCloser closer(connection);
    Query query(connection);
    const std::vector<QueryStep> statements = monthComparisonStatements(m_monthSelector->currentIndex() + 1);
    compareMonth([&query, &statements](std::size_t index) {
        statements.at(index)(query);
        query.open();
        return rowsOf(query);
    });
}

// Totals are read first and fill four charts in an inner scope, so that their fill is over before
// the captions change. The boxes chart is cleared with the others, then filled last from the
// second statement's rows.
void MonthlyCharts::compareMonth(const StatementRowsOf &rowsOf)
{
    const StatementRows totals = rowsOf(0);
    {
        const ChartFill fill{m_monthTurnover, m_monthInsured, m_monthInvoices, m_monthSurcharges};
        for (ChartView *chart :
             {m_monthTurnover, m_monthInsured, m_monthInvoices, m_monthSurcharges, m_monthBoxes})
            chart->clearSeries(0);
        for (std::size_t r = 0; r < totals.rows.size(); ++r) {
            const QString year = totals.text(r, QStringLiteral("ANNEE"));
            m_monthTurnover->appendPoint(0, totals.number(r, QStringLiteral("MT_GLOBAL")), year);
            m_monthInsured->appendPoint(0, double(totals.whole(r, QStringLiteral("NB_ASS"))), year);
            m_monthInvoices->appendPoint(0, double(totals.whole(r, QStringLiteral("NB_FACT"))), year);
            m_monthSurcharges->appendPoint(0, totals.number(r, QStringLiteral("MT_MAJ")), year);
        }
    }

    const QString month = m_monthSelector->currentText();
    // Months beginning with A or O take the elided "d'" form; every other month takes "de".
    const bool elided = month.startsWith(QLatin1Char('A')) || month.startsWith(QLatin1Char('O'));
    const std::pair<CaptionBar *, const ComparisonCaption *> captions[] = {
        {m_monthTurnoverBar, &turnoverCaption},
        {m_monthInsuredBar, &insuredCaption},
        {m_monthInvoicesBar, &invoicesCaption},
        {m_monthSurchargesBar, &surchargesCaption},
        {m_monthBoxesBar, &boxesCaption}};
    for (const auto &[bar, caption] : captions)
        bar->setCaption(comparisonTitle(QString::fromUtf8(elided ? caption->elided : caption->plain), month));

    const StatementRows boxes = rowsOf(1);
    const ChartFill fill{m_monthBoxes};
    m_monthBoxes->clearSeries(0);
    for (std::size_t r = 0; r < boxes.rows.size(); ++r)
        m_monthBoxes->appendPoint(0, double(boxes.whole(r, QStringLiteral("QUANT"))),
                                  boxes.text(r, QStringLiteral("ANNEE")));
}

} // namespace ordilux
