/*
 * Builds one fund's comparison page with quarterly, half-yearly and annual sub-pages.
 * descriptionOf picks the table of headings and object names for the fund, and the constructor
 * builds every widget from it. refreshPeriod and refreshAnnual run the fund's statements on the
 * working connection and pass the rows to fillPeriod and fillAnnual, which clear and refill the
 * chart series. fillAnnual also stores one growth rate per annual turnover bar in m_rates, and the
 * turnover chart's mark-text handler reads it back when painting. fixFirstShowHeights sizes the
 * right-hand chart blocks collected in m_fourChartBlocks while the sub-pages were built.
 */
#include "analytics/fund_page.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/product.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "ui/charts/caption_bar.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/mark_texts.h"
#include "ui/prompter.h"
#include "ui/slot_guard.h"
#include "ui/widget_naming.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace ordilux {

using charts::CaptionBar;
using charts::ChartDescription;
using charts::ChartFill;
using charts::ChartKind;
using charts::ChartView;

namespace {

// ---- The members' values ----

struct PeriodNames
{
    // Text of the bold label at the top of the sub-page.
    const char *heading;
    // Object name of the period combo box placed in the turnover caption bar.
    const char *selector;
    // Object names handed to fourCharts; only the top row of the block receives the upperPair
    // name.
    const char *block;
    const char *upperPair;
    // Object names of the five charts; yearSeriesDescription also builds the default series names
    // from them.
    const char *turnover;
    const char *insured;
    const char *invoices;
    const char *boxes;
    const char *surcharges;
    const char *thisYearTurnoverSeries; // the series whose bars can be inspected by a click
    const char *distributionButton;     // nullptr: none
    // Tooltip of the distribution button; it is only used when distributionButton is not null.
    const char *distributionHint;
};

// Names for the annual sub-page: two radio options, seven charts, the inner turnover page and the
// right-hand block.
struct AnnualNames
{
    const char *heading;
    // Object names of the "whole year" and "year to date" radio buttons.
    const char *wholeYearOption;
    const char *yearToDateOption;
    const char *turnover;
    const char *averagePerDay;
    const char *averageInvoice;
    const char *insured;
    const char *invoices;
    const char *boxes;
    const char *surcharges;
    // Series name of the annual turnover chart; perYearDescription falls back to chart name plus
    // "Series" only when this is null.
    const char *turnoverSeries;
    const char *block;
    const char *upperPair;
    // Caption above the average-invoice chart on the third inner tab.
    const char *averageInvoiceCaption;
    const char *distributionButton;
    const char *distributionHint;
};

} // namespace

// One static instance per page. m_description keeps a reference to it, which is valid because the
// instances live for the whole program.
struct FundPageDescription
{
    const char *sheet;
    const char *subPageControl;
    // Tab index selected at construction: 0 is the quarterly sub-page, 2 the annual one, matching
    // the order of addTab in the constructor.
    int startSubPage;
    const char *boxesCaptionGap; // blanks before the parenthesis of the boxes caption
    // The all-funds and CNAS pages draw the turnover from the totals only when they give fewer
    // than three years; the CASNOS page always does.
    bool turnoverFromTotalsOnlyWhenShort;
    // Names for the quarterly and half-yearly sub-pages; buildPeriodSubPage picks one by the
    // Period it builds.
    PeriodNames quarter;
    PeriodNames halfYear;
    AnnualNames annual;
};

namespace {

// clang-format off
const FundPageDescription allFundsPage{
    "NxPageSheet62", "NxPageControl63", 0, "  ", true,
    {"Analyse trimestrielle (CNAS/CASNOS)", "ComboBox2", "NxPanel9", "Panel1", "Chart3", "Chart2", "Chart13",
     "Chart6", "Chart14", "Series2", "sSpeedButton1", "Distribution Trimestrielle du Chiffre d'Affaires"},
    {"Analyse semestrielle (CNAS/CASNOS)", "ComboBox5", "NxPanel52", "Panel5", "Chart20", "Chart21", "Chart22",
     "Chart23", "Chart24", nullptr, "sSpeedButton2", "Distribution Semestrielle du Chiffre d'Affaires"},
    {"Analyse annuelle (CNAS/CASNOS)", "sRadioButton1", "sRadioButton2", "Chart15", "Chart55", "Chart58", "Chart16",
     "Chart17", "Chart18", "Chart19", "HorizBarSeries15", "NxPanel37", "Panel3",
     "Moyenne-Facture (comparaison annuelle)", "sSpeedButton3", "Distribution du Chiffre d'Affaires par Caisses"}};

// Has no distribution buttons: the null names mean buildPeriodSubPage and buildAnnualSubPage
// create none.
const FundPageDescription cnasPage{
    "NxPageSheet66", "NxPageControl64", 0, " ", true,
    {"CNAS - Analyse trimestrielle", "ComboBox3", "NxPanel88", "Panel7", "Chart25", "Chart26", "Chart27", "Chart28",
     "Chart29", "Series2", nullptr, nullptr},
    {"CNAS - Analyse semestrielle", "ComboBox6", "NxPanel101", "Panel10", "Chart30", "Chart31", "Chart32", "Chart33",
     "Chart34", nullptr, nullptr, nullptr},
    {"CNAS - Analyse annuelle", "sRadioButton3", "sRadioButton4", "Chart35", "Chart56", "Chart59", "Chart36",
     "Chart37", "Chart38", "Chart39", "BarSeries12", "NxPanel113", "Panel12",
     "MOYENNE-FACTURE CNAS  (comparaison annuelle)", nullptr, nullptr}};

// Opens on the annual sub-page. Its false flag makes fillAnnual draw the totals' turnover on every
// run.
const FundPageDescription casnosPage{
    "NxPageSheet63", "NxPageControl65", 2, " ", false,
    {"CASNOS - Analyse trimestrielle", "ComboBox4", "NxPanel136", "Panel14", "Chart40", "Chart41", "Chart42",
     "Chart43", "Chart44", "Series2", nullptr, nullptr},
    {"CASNOS - Analyse semestrielle", "ComboBox7", "NxPanel153", "Panel16", "Chart45", "Chart46", "Chart47",
     "Chart48", "Chart49", nullptr, nullptr, nullptr},
    {"CASNOS - Analyse annuelle", "sRadioButton5", "sRadioButton6", "Chart50", "Chart57", "Chart60", "Chart51",
     "Chart52", "Chart53", "Chart54", "BarSeries19", "NxPanel165", "Panel18",
     "MOYENNE-FACTURE CASNOS  (comparaison annuelle)", nullptr, nullptr}};
// clang-format on

const FundPageDescription &descriptionOf(Fund fund)
{
    // Fund::All and any value not listed fall through to the all-funds table.
    switch (fund) {
    case Fund::Cnas:
        return cnasPage;
    case Fund::Casnos:
        return casnosPage;
    case Fund::All:
        break;
    }
    return allFundsPage;
}

// The period kinds as the page shows them: selector items and captions.
struct PeriodKind
{
    // The position of "<Tous>" defines "every period": fillPeriod treats index size-1 or beyond as
    // all periods.
    std::vector<const char *> items; // the last one is "<Tous>"
    const char *turnoverCaption;
    const char *insuredCaption;
    const char *invoicesCaption;
    const char *boxesCaption; // %1: the blanks before the parenthesis
    const char *surchargesCaption;
    // Held by reference to the chart mark object it names; the quarter kind uses the amount mark
    // and the half-year kind its own surcharge mark.
    const QString &surchargeMark;
};

// Five selector items, so index 4 ("<Tous>") selects every quarter.
const PeriodKind quarterKind{{"Trim 1", "Trim 2", "Trim 3", "Trim 4", "<Tous>"},
                             "Chiffres d'affaires trimestriels (comparaison)",
                             "Nombre d'Assurés (comparaison trimestrielle)",
                             "Nombre de Factures (comparaison trimestrielle)",
                             "Quantités servies%1(comparaison trimestrielle)",
                             "Majorations (comparaison trimestrielle)",
                             charts::amountMark};

// Three selector items, so index 2 ("<Tous>") selects both halves.
const PeriodKind halfYearKind{{"Semestre 1", "Semestre 2", "<Tous>"},
                              "          Chiffres d'affaires semestrielle (comparaison)",
                              "Nombre d'Assurés (comparaison semestrielle)",
                              "Nombre de Factures (comparaison semstrielle)",
                              "Quantités servies%1(comparaison semestrielle)",
                              "Majorations (comparaison semestrielle)",
                              charts::halfYearSurchargeMark};

// Any value other than Period::Quarter yields the half-year kind.
const PeriodKind &kindOf(Period period)
{
    return period == Period::Quarter ? quarterKind : halfYearKind;
}

// Builds the 11-point bold heading label; the text is decoded as UTF-8 because the tables hold
// accented literals.
QLabel *heading(const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QStringLiteral("heading"));
    QFont font = label->font();
    font.setPointSize(11);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgb(0,60,60); padding: 3px;"));
    return label;
}

// Builds a small auto-raised "%" button of 22 by 20 pixels; clicking it only emits
// distributionRequested, connected by the caller.
QToolButton *distributionButton(const char *name, const char *hint, QWidget *parent)
{
    auto *button = named(new QToolButton(parent), name);
    button->setToolTip(QString::fromUtf8(hint));
    button->setText(QStringLiteral("%"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(22, 20);
    return button;
}

// Three series in fixed order: year before last (0), last year (1) and this year (2). fillPeriod
// titles series s as this year minus 2 plus s, and the click handler accepts only series 2. The
// middle series gets no fixed colour.
ChartDescription yearSeriesDescription(const char *chart, ChartKind kind, const QString &markPattern,
                                       const char *thisYearSeries)
{
    const QString name = QLatin1String(chart);
    return ChartDescription{
        .objectName = name,
        .kind = kind,
        .seriesNames = {name + QStringLiteral("YearBeforeLast"), name + QStringLiteral("LastYear"),
                        thisYearSeries ? QString::fromLatin1(thisYearSeries)
                                       : name + QStringLiteral("ThisYear")},
        .seriesColors = {charts::yearBeforeLastGreen, std::nullopt, charts::currentYearOrange},
        .markPattern = markPattern,
        .legend = true,
        .draggable = false};
}

// A single series with one colour per point, so each year's bar or marker is told apart by colour
// rather than by series.
ChartDescription perYearDescription(const char *chart, ChartKind kind, const QString &markPattern,
                                    const char *series = nullptr)
{
    const QString name = QLatin1String(chart);
    return ChartDescription{
        .objectName = name,
        .kind = kind,
        .seriesNames = {series ? QString::fromLatin1(series) : name + QStringLiteral("Series")},
        .colorPerPoint = true,
        .markPattern = markPattern,
        .draggable = false,
        .marker = charts::MarkerShape::Square,
        .lineWidth = 7};
}

// The right-hand block of a comparison sub-page: two charts above (upper pair), two below.
QWidget *fourCharts(const char *blockName, const char *upperPairName, std::array<QWidget *, 4> blocks,
                    QWidget *parent)
{
    // Stacks two rows of two chart blocks: blocks 0 and 1 on top, 2 and 3 below. Row 0 is added
    // first, and fixFirstShowHeights relies on that by reading item 0 of the block's layout as the
    // upper pair.
    auto *block = named(new QWidget(parent), blockName);
    auto *column = bareColumn(block);
    column->setSpacing(2);
    for (int row = 0; row < 2; ++row) {
        auto *pair = new QWidget(block);
        if (row == 0)
            pair->setObjectName(QLatin1String(upperPairName));
        auto *layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        // For row 0 this takes blocks 0 and 1; for row 1 it takes blocks 2 and 3.
        layout->addWidget(blocks.at(std::size_t(2 * row)));
        layout->addWidget(blocks.at(std::size_t(2 * row + 1)));
        column->addWidget(pair, row);
    }
    return block;
}

QWidget *captioned(const QString &caption, ChartView *chart)
{
    return charts::chartBlock(new CaptionBar(caption), chart);
}

} // namespace

// Tabs are added as quarter (0), half year (1) and annual (2), the indices startSubPage refers to.
// The period sub-pages must be built first because buildPeriodSubPage and buildAnnualSubPage fill
// m_periods, m_annual and m_fourChartBlocks.
FundPage::FundPage(Fund fund, Connection *connection, QWidget *parent)
    : QWidget(parent), m_description(descriptionOf(fund)), m_fund(fund), m_connection(connection)
{
    setObjectName(QLatin1String(m_description.sheet));
    m_subPages = named(new QTabWidget(this), m_description.subPageControl);
    // The selector names this control's object name, so the fixed tab width applies to its own tab
    // bar only and not to the annual inner tabs.
    m_subPages->setStyleSheet(QStringLiteral("QTabWidget#%1 > QTabBar::tab { width: 100px; }")
                                  .arg(QLatin1String(m_description.subPageControl)));
    m_subPages->addTab(buildPeriodSubPage(Period::Quarter), QStringLiteral("Trimestriel"));
    m_subPages->addTab(buildPeriodSubPage(Period::HalfYear), QStringLiteral("Semestriel"));
    m_subPages->addTab(buildAnnualSubPage(), QStringLiteral("Annuel"));
    m_subPages->setCurrentIndex(m_description.startSubPage);

    // Corner button whose menu lists every tab, so any sub-page can be reached from one drop-down.
    auto *list = named(new QToolButton(m_subPages), "tabListButton");
    list->setArrowType(Qt::DownArrow);
    list->setAutoRaise(true);
    list->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(list);
    for (int i = 0; i < m_subPages->count(); ++i)
        menu->addAction(m_subPages->tabText(i), m_subPages, [this, i] { m_subPages->setCurrentIndex(i); });
    list->setMenu(menu);
    m_subPages->setCornerWidget(list, Qt::TopRightCorner);
    bareColumn(this)->addWidget(m_subPages);
}

FundPage::~FundPage() = default;

// std::size_t(period) indexes the two-entry m_periods with at(), so Period must convert to 0 or 1.
QWidget *FundPage::buildPeriodSubPage(Period period)
{
    const PeriodKind &kind = kindOf(period);
    const PeriodNames &names = period == Period::Quarter ? m_description.quarter : m_description.halfYear;
    PeriodCharts &charts = m_periods.at(std::size_t(period));

    // Created without a parent; addTab in the constructor reparents it to the tab widget.
    auto *sheet = new QWidget;
    sheet->setObjectName(period == Period::Quarter ? QStringLiteral("quarterPage")
                                                   : QStringLiteral("halfYearPage"));
    auto *column = bareColumn(sheet);
    column->addWidget(heading(names.heading, sheet));

    charts.selector = named(new QComboBox, names.selector);
    for (const char *item : kind.items)
        charts.selector->addItem(QString::fromUtf8(item));
    charts.selector->setCurrentIndex(0);
    // activated fires only on user choice, so programmatic index changes such as the one in
    // preselectPeriods do not rerun the query.
    connect(charts.selector, &QComboBox::activated, this,
            guardedSlot([this, period] { refreshPeriod(period); }));

    charts.turnover = new ChartView(yearSeriesDescription(names.turnover, ChartKind::VerticalBars,
                                                          charts::amountMark, names.thisYearTurnoverSeries));
    charts.insured = new ChartView(
        yearSeriesDescription(names.insured, ChartKind::HorizontalBars, charts::wholeNumberMark, nullptr));
    charts.invoices = new ChartView(
        yearSeriesDescription(names.invoices, ChartKind::HorizontalBars, charts::wholeNumberMark, nullptr));
    charts.boxes = new ChartView(
        yearSeriesDescription(names.boxes, ChartKind::HorizontalBars, charts::wholeNumberMark, nullptr));
    charts.surcharges = new ChartView(
        yearSeriesDescription(names.surcharges, ChartKind::HorizontalBars, kind.surchargeMark, nullptr));
    // The click handler exists only when the page names a this-year series; in the tables that is
    // true for the quarterly sub-pages and false for the half-yearly ones.
    if (names.thisYearTurnoverSeries)
        connect(charts.turnover, &ChartView::pointClicked, this,
                guarded([this, turnover = charts.turnover](int series, int index) {
                    // Series 2 is this year's bars. Clicks on the two earlier years are ignored.
                    if (series == 2)
                        showPointValue(index, turnover->point(series, index).value);
                }));

    auto *turnoverBar = new CaptionBar(QString::fromUtf8(kind.turnoverCaption));
    turnoverBar->addLeading(charts.selector);
    if (names.distributionButton) {
        QToolButton *button =
            distributionButton(names.distributionButton, names.distributionHint, turnoverBar);
        turnoverBar->addTrailing(button);
        const DistributionKind asked =
            period == Period::Quarter ? DistributionKind::Quarter : DistributionKind::HalfYear;
        connect(button, &QToolButton::clicked, this, [this, asked] { Q_EMIT distributionRequested(asked); });
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    QWidget *left = charts::chartBlock(turnoverBar, charts.turnover, sheet);
    left->setFixedWidth(540);
    row->addWidget(left);
    // Blocks are appended quarter first, then half year (here), then annual, so m_fourChartBlocks
    // holds one per sub-page in tab order.
    m_fourChartBlocks.push_back(fourCharts(
        names.block, names.upperPair,
        {captioned(QString::fromUtf8(kind.insuredCaption), charts.insured),
         captioned(QString::fromUtf8(kind.invoicesCaption), charts.invoices),
         captioned(QString::fromUtf8(kind.boxesCaption).arg(QLatin1String(m_description.boxesCaptionGap)),
                   charts.boxes),
         captioned(QString::fromUtf8(kind.surchargesCaption), charts.surcharges)},
        sheet));
    row->addWidget(m_fourChartBlocks.back(), 1);
    column->addLayout(row, 1);
    return sheet;
}

QWidget *FundPage::buildAnnualSubPage()
{
    const AnnualNames &names = m_description.annual;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("annualPage"));
    auto *column = bareColumn(sheet);

    auto *band = new QHBoxLayout;
    band->setContentsMargins(0, 0, 4, 0);
    band->addWidget(heading(names.heading, sheet));
    band->addSpacing(24);
    m_wholeYear =
        named(new QRadioButton(QStringLiteral("Toute l'année (365 jours)"), sheet), names.wholeYearOption);
    m_yearToDate = named(new QRadioButton(QStringLiteral("du 1er Janv"), sheet), names.yearToDateOption);
    // The whole-year option starts checked, so the first refreshAnnual compares whole years.
    m_wholeYear->setChecked(true);
    for (QRadioButton *option : {m_wholeYear, m_yearToDate}) {
        // Both options run the same refresh, which reads the checked option through
        // wholeYearChosen.
        connect(option, &QRadioButton::clicked, this, guardedSlot([this] { refreshAnnual(); }));
        band->addWidget(option);
    }
    band->addStretch(1);
    column->addLayout(band);

    m_annual.turnover = new ChartView(perYearDescription(names.turnover, ChartKind::VerticalBars,
                                                         charts::amountMark, names.turnoverSeries));
    // The handler looks up m_rates by point index at paint time, so rates must be stored before
    // the chart repaints.
    m_annual.turnover->setMarkTextHandler(
        [this](int, int index, const QString &prepared) { return annualTurnoverMarkText(index, prepared); });
    m_annual.averagePerDay =
        new ChartView(perYearDescription(names.averagePerDay, ChartKind::Line, charts::averageMark));
    m_annual.averageInvoice =
        new ChartView(perYearDescription(names.averageInvoice, ChartKind::Line, charts::averageMark));
    m_annual.insured =
        new ChartView(perYearDescription(names.insured, ChartKind::HorizontalBars, charts::wholeNumberMark));
    m_annual.invoices =
        new ChartView(perYearDescription(names.invoices, ChartKind::HorizontalBars, charts::wholeNumberMark));
    m_annual.boxes =
        new ChartView(perYearDescription(names.boxes, ChartKind::HorizontalBars, charts::wholeNumberMark));
    m_annual.surcharges =
        new ChartView(perYearDescription(names.surcharges, ChartKind::HorizontalBars, charts::amountMark));

    auto *turnoverBar = new CaptionBar(QStringLiteral("Chiffres d'affaires annuelles (comparaison)"));
    if (names.distributionButton) {
        QToolButton *button =
            distributionButton(names.distributionButton, names.distributionHint, turnoverBar);
        turnoverBar->addTrailing(button);
        connect(button, &QToolButton::clicked, this,
                [this] { Q_EMIT distributionRequested(DistributionKind::Funds); });
    }
    // Turnover, average per day and average invoice share one fixed-width area, with the tabs
    // along the bottom.
    auto *inner = new QTabWidget(sheet);
    inner->setObjectName(QStringLiteral("annualInnerPages"));
    inner->setTabPosition(QTabWidget::South);
    inner->addTab(charts::chartBlock(turnoverBar, m_annual.turnover), QStringLiteral("C.A"));
    inner->addTab(captioned(QStringLiteral("Chiffres d'affaires moyen par Jour (comparaison annuelle)"),
                            m_annual.averagePerDay),
                  QStringLiteral("C.A / jour"));
    inner->addTab(captioned(QString::fromUtf8(names.averageInvoiceCaption), m_annual.averageInvoice),
                  QStringLiteral("Moyenne-Facture"));
    inner->setCurrentIndex(0);
    inner->setFixedWidth(540);
    m_annualInnerPages = inner;

    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addWidget(inner);
    m_fourChartBlocks.push_back(
        fourCharts(names.block, names.upperPair,
                   {captioned(QStringLiteral("Nombre d'Assurés (comparaison annuelle)"), m_annual.insured),
                    captioned(QStringLiteral("Nombre de Factures (comparaison annuelle)"), m_annual.invoices),
                    captioned(QStringLiteral("Quantités servies (comparaison annuelle)"), m_annual.boxes),
                    captioned(QStringLiteral("Majorations (comparaison annuelle)"), m_annual.surcharges)},
                   sheet));
    row->addWidget(m_fourChartBlocks.back(), 1);
    column->addLayout(row, 1);
    return sheet;
}

// Example: a right-hand block 600 pixels high gets an upper pair of 600 / 2 + 20 = 320 pixels,
// leaving the rest to the lower pair.
void FundPage::fixFirstShowHeights()
{
    // Sub-pages never shown have no sizes yet: each is laid out once, then measured.
    visitEveryPage(m_subPages, [](QWidget *) {});
    // Skipped when the first layout item is not a widget, so a block without a widget row on top
    // is left alone.
    for (QWidget *block : m_fourChartBlocks)
        if (QWidget *upperPair = block->layout()->itemAt(0)->widget())
            upperPair->setFixedHeight(block->height() / 2 + 20);
}

QComboBox *FundPage::periodSelector(Period period) const
{
    return m_periods.at(std::size_t(period)).selector;
}

void FundPage::preselectPeriods(int month)
{
    // Month 8 gives (8 - 1) / 3 = 2, which is "Trim 3", and half 1, which is "Semestre 2". Month
    // 12 gives 3, which is "Trim 4". The month is expected to be in 1..12.
    const int quarter = (month - 1) / 3;
    const int half = month <= 6 ? 0 : 1;
    // Blocks every signal of both combo boxes while their indices change, so nothing connected to
    // them reacts to the preselection.
    const QSignalBlocker quietQuarter(periodSelector(Period::Quarter));
    const QSignalBlocker quietHalf(periodSelector(Period::HalfYear));
    periodSelector(Period::Quarter)->setCurrentIndex(quarter);
    periodSelector(Period::HalfYear)->setCurrentIndex(half);
}

void FundPage::setYearToDateCaption(const QString &caption)
{
    m_yearToDate->setText(caption);
}

void FundPage::refreshPeriod(Period period)
{
    // Unlike refreshAnnual, no ConnectionCloser is used here, so the working connection stays open
    // afterwards.
    Query query(requireConnection(m_connection));
    fillPeriod(period, openedOn(query, periodStatements(m_fund, period)));
}

void FundPage::fillPeriod(Period period, const StatementRowsOf &rowsOf)
{
    const PeriodKind &kind = kindOf(period);
    const PeriodCharts &charts = m_periods.at(std::size_t(period));
    // Series titles count back from the current calendar year, not from the years found in the
    // rows.
    const int thisYear = clock::today().year();

    // The chosen period alone, or every period with "<Tous>".
    const int index = charts.selector->currentIndex();
    // With quarters (5 items), index 4 or -1 means every period, while index 2 keeps only rows
    // labelled "3".
    const bool everyPeriod = index < 0 || index >= int(kind.items.size()) - 1;
    const auto shown = [everyPeriod, index](std::vector<TotalsRow> rows) {
        if (!everyPeriod)
            std::erase_if(rows, [index](const TotalsRow &row) { return row.label.toInt() != index + 1; });
        return rows;
    };

    const ChartFill fill{charts.turnover, charts.insured, charts.invoices, charts.surcharges, charts.boxes};
    // Statements 0 to 2 give the totals of the year before last, last year and this year, in
    // series order.
    for (int series = 0; series < 3; ++series) {
        const std::vector<TotalsRow> rows = shown(readPeriodTotals(rowsOf(std::size_t(series)), period));
        // The boxes chart is left out here because its rows come from separate statements, read in
        // the next loop.
        for (ChartView *chart : {charts.turnover, charts.insured, charts.invoices, charts.surcharges})
            chart->clearSeries(series);
        for (const TotalsRow &row : rows) {
            charts.turnover->appendPoint(series, row.turnover, row.label);
            charts.insured->appendPoint(series, double(row.insured), row.label);
            charts.invoices->appendPoint(series, double(row.invoices), row.label);
            charts.surcharges->appendPoint(series, row.surcharges, row.label);
        }
        for (ChartView *chart : {charts.turnover, charts.insured, charts.invoices, charts.surcharges})
            chart->setSeriesTitle(series, QString::number(thisYear - 2 + series));
    }

    for (int series = 0; series < 3; ++series) {
        // Statements 3 to 5 give the boxes for the same three years as statements 0 to 2.
        const std::vector<TotalsRow> rows = shown(readPeriodBoxes(rowsOf(std::size_t(3 + series)), period));
        charts.boxes->clearSeries(series);
        for (const TotalsRow &row : rows)
            charts.boxes->appendPoint(series, double(row.boxes), row.label);
        charts.boxes->setSeriesTitle(series, QString::number(thisYear - 2 + series));
    }
}

bool FundPage::wholeYearChosen() const
{
    return m_wholeYear->isChecked();
}

// The ConnectionCloser closes the working connection when this function returns, after the query
// has been read and filled.
void FundPage::refreshAnnual()
{
    Connection &connection = requireConnection(m_connection);
    const ConnectionCloser closer(connection);
    Query query(connection);
    fillAnnual(openedOn(query, annualStatements(m_fund, wholeYearChosen())));
}

void FundPage::fillAnnual(const StatementRowsOf &rowsOf)
{
    const ChartFill fill{m_annual.turnover,      m_annual.insured, m_annual.invoices,
                         m_annual.surcharges,    m_annual.boxes,   m_annual.averagePerDay,
                         m_annual.averageInvoice};

    // Totals
    const std::vector<TotalsRow> totals = readYearTotals(rowsOf(0));
    // Orange marks turnover drawn from the totals rather than from the comparison; the CASNOS path
    // draws it without per-point colour.
    const auto drawTotalsTurnover = [&](bool orange) {
        m_annual.turnover->clearSeries(0);
        for (const TotalsRow &row : totals)
            m_annual.turnover->appendPoint(0, row.turnover, row.label,
                                           orange ? std::optional<QColor>(charts::currentYearOrange)
                                                  : std::nullopt);
    };
    const bool fullHistory = totals.size() >= 3;
    // CASNOS always draws from the totals. The other pages draw from the totals only with fewer
    // than three years, and otherwise wait for the comparison below.
    if (!m_description.turnoverFromTotalsOnlyWhenShort)
        drawTotalsTurnover(false);
    else if (!fullHistory)
        drawTotalsTurnover(true);
    for (ChartView *chart : {m_annual.insured, m_annual.invoices, m_annual.surcharges})
        chart->clearSeries(0);
    for (const TotalsRow &row : totals) {
        m_annual.insured->appendPoint(0, double(row.insured), row.label);
        m_annual.invoices->appendPoint(0, double(row.invoices), row.label);
        m_annual.surcharges->appendPoint(0, row.surcharges, row.label);
    }

    // Boxes
    const std::vector<TotalsRow> boxes = readYearBoxes(rowsOf(1));
    m_annual.boxes->clearSeries(0);
    for (const TotalsRow &row : boxes)
        m_annual.boxes->appendPoint(0, double(row.boxes), row.label);

    // Comparison with the year before: turnover, average per day, growth rates
    const std::vector<ComparisonRow> comparison = readComparison(rowsOf(2));
    // Only a comparison of exactly three years replaces the turnover bars, labelled with the
    // comparison's years.
    if (comparison.size() == 3) {
        m_annual.turnover->clearSeries(0);
        for (const ComparisonRow &row : comparison)
            m_annual.turnover->appendPoint(0, row.turnover, row.year);
    } else if (m_description.turnoverFromTotalsOnlyWhenShort && fullHistory) {
        // Three years of totals but a shorter comparison: the totals, not the previous run's bars.
        drawTotalsTurnover(true);
    }
    m_annual.averagePerDay->clearSeries(0);
    for (const ComparisonRow &row : comparison)
        m_annual.averagePerDay->appendPoint(0, row.perDay, row.year);
    // Each bar shows the rate of its own year; a year the comparison does not give has none.
    for (int bar = 0; bar < 3; ++bar) {
        // Reset first so a rate from an earlier run never survives on a bar whose year is now
        // missing.
        m_rates.at(std::size_t(bar)).reset();
        if (bar >= m_annual.turnover->pointCount(0))
            continue;
        const QString year = m_annual.turnover->point(0, bar).label;
        for (const ComparisonRow &row : comparison)
            if (row.year == year)
                m_rates.at(std::size_t(bar)) = row.rate;
    }
    // Forces a repaint so the mark-text handler picks up the new rates even when the bar values
    // did not change.
    m_annual.turnover->viewport()->update();

    // Average invoice
    const std::vector<AverageInvoiceRow> averages = readAverageInvoices(rowsOf(3));
    m_annual.averageInvoice->clearSeries(0);
    for (const AverageInvoiceRow &row : averages)
        m_annual.averageInvoice->appendPoint(0, row.average, row.year);
}

// An index outside 0..2 returns the prepared text unchanged; otherwise the stored rate is appended
// to it.
QString FundPage::annualTurnoverMarkText(int index, const QString &prepared) const
{
    if (index < 0 || index >= int(m_rates.size()))
        return prepared;
    return charts::withGrowthRate(prepared, m_rates.at(std::size_t(index)));
}

// Shows two information messages in turn: the bar's index, then its value with up to 15
// significant digits and no group separators.
void FundPage::showPointValue(int index, double value)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    prompter().message(MessageKind::Information, appTitle(),
                       QStringLiteral("ValueIndex is: ") + QString::number(index));
    prompter().message(MessageKind::Information, appTitle(),
                       QStringLiteral("Point's Y value is: ") + locale.toString(value, 'g', 15));
}

// dayOfYear counts 1 January as day 1, so the day count includes today.
QString yearToDateCaption(const QDate &today)
{
    return QStringLiteral("du \"01 Janvier\" au \"") + formats::formatDate(QStringLiteral("dd mmmm"), today) +
           QStringLiteral("\" de chaque année (") + QString::number(today.dayOfYear()) +
           QStringLiteral(" jours)");
}

} // namespace ordilux
