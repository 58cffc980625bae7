/*
 * Computes adherence to chronic treatments over a chosen number of months and shows it three ways:
 * a grid of treatments, a household grid for the current row's insured number, and a bar chart of
 * observant shares per molecule. bindChoices captures the choices and today's date once, so
 * openRows opens the same request, and showRows wraps the result in AdherenceRows, which picks the
 * grid's rows and builds the chart's shares. A click on a bar toggles a molecule filter that the
 * grid, the chart and the report share. Every change of current row or of filter refreshes the
 * household grid, which reads the same held query through its own picks.
 */
#include "patients/adherence_page.h"

#include "core/clock.h"
#include "data/query.h"
#include "pages/page_frame.h"
#include "reports/report_layouter.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/cell_rules.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"
#include "ui/slot_guard.h"

#include <QChart>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace ordilux {

using grid::CellFormat;
using grid::CellRule;
using grid::GridColumn;

namespace {

// The months offered in the list; defaultMonths must be one of them, since the fallback is looked
// up by value.
constexpr int monthChoices[] = {6, 12, 24};
constexpr int defaultMonths = 12;
constexpr int chartBars = 15;

// What the page is called and sends, and the choice it remembers.
const StatementPageDescription pageDescription{
    .name = QStringLiteral("adherencePage"),
    .icon = QStringLiteral("calendar_check"),
    .title = QStringLiteral("Observance des traitements chroniques"),
    .namePrefix = QStringLiteral("adherence"),
    .summaryName = QStringLiteral("adherenceSummary"),
    .statement = QStringLiteral("adherence"),
    .speedSettings = dispensingSpeedSettings,
    .pdfName = QStringLiteral("OBSERVANCE"),
    .settingsSection = QStringLiteral("OBSERVANCE"),
    .settingsKey = QStringLiteral("MOIS"),
};

// The statuses' list: its texts are the statement's values, but for every status.
Choices statusChoices()
{
    // An empty value means no status filter; the others send their own text.
    Choices choices{{QStringLiteral("Tous"), QString()}};
    for (const QString &status : {QStringLiteral("Observant"), QStringLiteral("Partiel"),
                                  QStringLiteral("Faible"), QStringLiteral("Interrompu")})
        choices.push_back({status, status});
    return choices;
}

// The printed groups' order: the patients to call first at the top.
const QStringList printedStatusOrder = {QStringLiteral("Interrompu"), QStringLiteral("Faible"),
                                        QStringLiteral("Partiel"), QStringLiteral("Observant")};

// Sets format, colour rule and boldness together; any argument left out resets that property to
// plain, no rule, not bold.
GridColumn formatted(GridColumn c, CellFormat format, CellRule rule = CellRule::None, bool bold = false)
{
    c.format = format;
    c.rule = rule;
    c.font.bold = bold;
    return c;
}

grid::GridColumns treatmentColumns()
{
    grid::GridColumns columns = {
        boldBlue(sortableColumn(QStringLiteral("Bénéficiaire"), QStringLiteral("beneficiaire"), 140,
                                Qt::AlignLeft)),
        sortableColumn(QStringLiteral("N° Assuré"), QStringLiteral("num_ass"), 100, Qt::AlignLeft),
        formatted(sortableColumn(QStringLiteral("Caisse"), QStringLiteral("caisse"), 56, Qt::AlignHCenter),
                  CellFormat::Plain, CellRule::FundColour),
        boldBlue(sortableColumn(QStringLiteral("Molécule"), QStringLiteral("molecule"), 130, Qt::AlignLeft)),
        sortableColumn(QStringLiteral("Délivrances"), QStringLiteral("delivrances"), 60, Qt::AlignHCenter),
        sortableColumn(QStringLiteral("Boîtes"), QStringLiteral("boites"), 50, Qt::AlignHCenter),
        formatted(sortableColumn(QStringLiteral("1re délivrance"), QStringLiteral("premiere"), 70,
                                 Qt::AlignHCenter),
                  CellFormat::Date),
        formatted(sortableColumn(QStringLiteral("Dernière délivrance"), QStringLiteral("derniere"), 70,
                                 Qt::AlignHCenter),
                  CellFormat::Date),
        formatted(sortableColumn(QStringLiteral("Fin de couverture"), QStringLiteral("fin_couverture"), 70,
                                 Qt::AlignHCenter),
                  CellFormat::Date, CellRule::None, true),
        sortableColumn(QStringLiteral("Jours couverts"), QStringLiteral("jours_couverts"), 50,
                       Qt::AlignHCenter),
        sortableColumn(QStringLiteral("Jours de la période"), QStringLiteral("jours_periode"), 50,
                       Qt::AlignHCenter),
        formatted(sortableColumn(QStringLiteral("Observance (%)"), QStringLiteral("observance"), 60,
                                 Qt::AlignHCenter),
                  CellFormat::OneDecimal, CellRule::AdherenceRate, true),
        formatted(sortableColumn(QStringLiteral("Statut"), QStringLiteral("statut"), 70, Qt::AlignHCenter),
                  CellFormat::Plain, CellRule::AdherenceStatus, true),
        sortableColumn(QStringLiteral("Jours sans traitement"), QStringLiteral("jours_sans"), 0,
                       Qt::AlignHCenter),
    };
    // All columns but molecule and beneficiary get fitText set.
    for (GridColumn &c : columns)
        if (c.field != QLatin1String("molecule") && c.field != QLatin1String("beneficiaire"))
            c.fitText = true;
    return columns;
}

grid::GridColumns householdColumns()
{
    grid::GridColumns columns = {
        formatted(sortableColumn(QStringLiteral("Fin de couverture"), QStringLiteral("fin_couverture"), 100,
                                 Qt::AlignHCenter),
                  CellFormat::Date, CellRule::None, true),
        boldBlue(sortableColumn(QStringLiteral("Bénéficiaire"), QStringLiteral("beneficiaire"), 190,
                                Qt::AlignLeft)),
        sortableColumn(QStringLiteral("N° Assuré"), QStringLiteral("num_ass"), 110, Qt::AlignLeft),
        boldBlue(sortableColumn(QStringLiteral("Molécule"), QStringLiteral("molecule"), 200, Qt::AlignLeft)),
        sortableColumn(QStringLiteral("Dernière délivrance"), QStringLiteral("derniere"), 110,
                       Qt::AlignHCenter),
        formatted(sortableColumn(QStringLiteral("Observance (%)"), QStringLiteral("observance"), 90,
                                 Qt::AlignHCenter),
                  CellFormat::OneDecimal, CellRule::AdherenceRate, true),
        formatted(sortableColumn(QStringLiteral("Statut"), QStringLiteral("statut"), 90, Qt::AlignHCenter),
                  CellFormat::Plain, CellRule::AdherenceStatus, true),
        sortableColumn(QStringLiteral("Jours sans traitement"), QStringLiteral("jours_sans"), 0,
                       Qt::AlignHCenter),
    };
    // Index 4 is "Dernière délivrance", shown as a date here too; moving a column in the list
    // above shifts this index.
    columns[4].format = CellFormat::Date;
    for (GridColumn &c : columns)
        if (c.field != QLatin1String("molecule") && c.field != QLatin1String("beneficiaire"))
            c.fitText = true;
    return columns;
}

// "84,6" with the user's decimal separator.
QString percent(double value)
{
    return QLocale().toString(value, 'f', 1);
}

} // namespace

AdherencePage::AdherencePage(Connection *connection, RunState *runs, QWidget *parent)
    : StatementPage(pageDescription, connection, runs, parent),
      m_householdRows(std::make_unique<HeldRows>(heldQuery()))
{
    // An empty pick, not pickAll(): the household grid starts empty and only ever shows rows
    // picked for a current treatment.
    m_householdRows->pick({});
    Choices months;
    // Each entry shows a text such as "12 mois" and carries the whole number 12, which
    // addRememberedChoice stores.
    for (const int count : monthChoices)
        months.push_back({QStringLiteral("%1 mois").arg(count), count});
    // Order matters: the lists, then the search box, then addStripButtons(), so the buttons sit
    // after all the choices.
    m_months = addRememberedChoice(QStringLiteral("adherenceMonths"), months, defaultMonths);
    m_fund = addChoice(QStringLiteral("adherenceFund"),
                       fundChoices(QStringLiteral("CNAS"), QStringLiteral("CASNOS")));
    m_status = addChoice(QStringLiteral("adherenceStatus"), statusChoices());
    m_search = new SearchBox(QStringLiteral("Molécule (DCI ou désignation)"), 60, this);
    m_search->setObjectName(QStringLiteral("adherenceSearch"));
    m_search->setMinimumWidth(240);
    choiceRow()->addWidget(m_search);
    addStripButtons();

    summaryLabel()->setFont(QFont(QStringLiteral("Century Gothic"), 10, QFont::Bold));
    summaryLabel()->setStyleSheet(QStringLiteral("color: rgb(0, 64, 128);"));
    summaryLabel()->setContentsMargins(8, 4, 8, 4);
    pageLayout()->addWidget(summaryLabel());

    auto *body = new QHBoxLayout;
    body->setSpacing(4);
    pageLayout()->addLayout(body, 1);
    auto *grids = new QVBoxLayout;
    grids->setSpacing(0);
    body->addLayout(grids, 1);
    // Titles on two lines: the fourteen columns stay in sight beside the chart.
    grid::GridLook look = dispensingGridLook();
    look.titleHeight = 40;
    grids->addWidget(
        makeGrid(treatmentColumns(), look, QStringLiteral("adherenceGrid"), QStringLiteral("Observance.csv")),
        3);
    // Starts with empty text; showHousehold() at the end of the constructor sets it.
    m_householdTitle = gridTitle(QStringLiteral("householdTitle"), QString(), this);
    grids->addWidget(m_householdTitle);
    // Uses the same look and a second HeldRows over the page's held query, so it follows each
    // computation without another statement.
    m_householdGrid = new grid::DataGrid(householdColumns(), look, *m_householdRows, this);
    m_householdGrid->setObjectName(QStringLiteral("householdGrid"));
    m_householdGrid->setExportName(QStringLiteral("Calendrier du foyer.csv"));
    grids->addWidget(m_householdGrid, 1);

    charts::ChartDescription chart;
    chart.objectName = QStringLiteral("adherenceChart");
    chart.kind = charts::ChartKind::HorizontalBars;
    chart.seriesNames = {QStringLiteral("adherenceShares")};
    chart.seriesColors = {grid::followUpTeal};
    chart.markPattern = QStringLiteral("0");
    chart.colorPerPoint = true; // the filtered molecule's bar in amber
    chart.draggable = false;
    chart.labelLineLength = 18; // "AMOXICILLINE ACIDE CLAVULANIQUE" on two lines, not cut
    m_chart = new charts::ChartView(chart, this);
    m_chart->setMinimumWidth(245);
    m_chart->setMaximumWidth(250);
    m_chart->chart()->setTitle(QStringLiteral("Observants par molécule (patients)"));
    // The bar's mark: its share of observant patients and, in brackets, its number of patients.
    m_chart->setMarkTextHandler([this](int, int bar, const QString &) {
        const int index = int(m_shares.size()) - 1 - bar; // bars are drawn from the bottom up
        if (index < 0 || index >= int(m_shares.size()))
            return QString();
        const MoleculeShare &share = m_shares[size_t(index)];
        return QStringLiteral("%1 % (%2)")
            .arg(QLocale().toString(100.0 * share.observant / share.patients, 'f', 0),
                 QLocale().toString(share.patients));
    });
    body->addWidget(m_chart);

    // A search counts only once it is invoked, and then takes the same path as a change of list.
    connect(m_search, &SearchBox::invokeSearch, this, guardedSlot([this] { choiceChanged(); }));
    // A click anywhere on a molecule's row of the chart, not only on its bar: a molecule without
    // an observant patient has a bar of no length.
    m_chart->viewport()->installEventFilter(this);
    // Each new current row of the main grid refills the household grid.
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guardedSlot([this] { showHousehold(); }));
    showHousehold();
}

AdherencePage::~AdherencePage() = default;

AdherenceChoices AdherencePage::choices() const
{
    return AdherenceChoices{m_months->currentData().toInt(), m_fund->currentData().toString(),
                            m_status->currentData().toString(), m_search->text()};
}

void AdherencePage::bindChoices(Query &statement)
{
    // The choices and the day are stored once, so openRows() sends exactly what was bound and
    // showRows() records the search that was asked for.
    m_asked = choices();
    m_askedDay = clock::today();
    setAdherenceChoices(statement, m_askedDay, m_asked);
}

void AdherencePage::openRows(Query &statement)
{
    // Opens through openAdherenceRows with the day and choices that bindChoices() stored, instead
    // of the base's speed-settings path.
    openAdherenceRows(statement, m_askedDay, m_asked);
}

void AdherencePage::showRows()
{
    // m_searched changes only here, after a successful open, so the report's choice line names the
    // search behind the rows shown.
    m_searched = m_asked.search;
    m_treatments = std::make_unique<AdherenceRows>(*rows());
    // The main grid shows only the rows AdherenceRows chooses, in its order.
    shownRows().pick(m_treatments->chosen());
    m_shares = m_treatments->moleculeShares(chartBars);
    // A molecule filtered before keeps its filter while it still has a bar.
    if (std::none_of(m_shares.begin(), m_shares.end(),
                     [this](const MoleculeShare &share) { return share.treatment == m_moleculeFilter; }))
        m_moleculeFilter.clear();
    // The grid reads the new rows before its filter changes: until then its current row is one of
    // the old rows, which a smaller result may not have.
    grid()->reload();
    filterGrid();
    showChart();
    // Selects the first shown row so the household grid has a current treatment; an empty grid
    // leaves it empty.
    if (grid()->shownRowCount() > 0)
        grid()->selectShownRow(0);
    showHousehold();
}

QString AdherencePage::summaryLine() const
{
    return summaryText(m_treatments->summary());
}

void AdherencePage::filterGrid()
{
    if (m_moleculeFilter.isEmpty())
        grid()->setRowFilter(nullptr);
    else
        grid()->setRowFilter([this, filter = m_moleculeFilter](int row) {
            // Compares the row's treatment field with the bar's treatment key, not with its
            // molecule label.
            return shownRows().text(row, QStringLiteral("treatment")) == filter;
        });
}

void AdherencePage::showChart()
{
    // Filled between beginFill() and endFill(), with series 0 cleared first so that bars never
    // pile up across computations.
    m_chart->beginFill();
    m_chart->clearSeries(0);
    // Qt draws the first category of a horizontal chart at the bottom: the largest on top.
    for (auto share = m_shares.rbegin(); share != m_shares.rend(); ++share) {
        // At most one bar is amber: the one whose treatment matches the filter.
        const bool filtered = !m_moleculeFilter.isEmpty() && share->treatment == m_moleculeFilter;
        // The bar's length is the observant share in percent: 11 of 13 gives about 84.6.
        m_chart->appendPoint(0, 100.0 * share->observant / share->patients, share->molecule,
                             filtered ? grid::adherenceAmber : grid::followUpTeal);
    }
    m_chart->endFill();
}

bool AdherencePage::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the chart's viewport with at least one bar counts; every event
    // still goes on to the base filter below.
    if (watched == m_chart->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_shares.empty()) {
        // Viewport pixels go to the scene, then to chart coordinates, so they can be compared with
        // the plot area.
        const QPointF at = m_chart->chart()->mapFromScene(
            m_chart->mapToScene(static_cast<QMouseEvent *>(event)->position().toPoint()));
        const QRectF plot = m_chart->chart()->plotArea();
        if (at.y() >= plot.top() && at.y() < plot.bottom()) {
            // The plot is split into equal bands from the bottom: with 300 px and 15 shares each
            // band is 20 px, so a click 50 px above the bottom gives bar 2.
            const int bar = int((plot.bottom() - at.y()) / (plot.height() / double(m_shares.size())));
            guardedSlot([this, bar] { toggleMoleculeFilter(bar); })();
        }
    }
    return StatementPage::eventFilter(watched, event);
}

void AdherencePage::toggleMoleculeFilter(int bar)
{
    const int index = int(m_shares.size()) - 1 - bar; // bars are drawn from the bottom up
    if (index < 0 || index >= int(m_shares.size()))
        return;
    const QString treatment = m_shares[size_t(index)].treatment;
    // A click on the filtered molecule again clears the filter; any other bar replaces it.
    m_moleculeFilter = m_moleculeFilter == treatment ? QString() : treatment;
    filterGrid();
    showChart();
    if (grid()->shownRowCount() > 0)
        grid()->selectShownRow(0);
    showHousehold();
}

void AdherencePage::showHousehold()
{
    // A row of the main grid's source (HeldRows), or negative when there is none.
    const int current = grid()->currentSourceRow();
    // Before the first computation, or with no current row, the household grid is emptied and its
    // title carries no number.
    if (!m_treatments || current < 0) {
        m_householdRows->pick({});
        m_householdTitle->setText(QStringLiteral("Calendrier du foyer"));
    } else {
        // The insured number comes from the result's num_assure field, which keys the household.
        const QString insured = shownRows().text(current, QStringLiteral("num_assure"));
        // AdherenceRows picks the result rows of that insured's household; the second HeldRows
        // shows just those.
        m_householdRows->pick(m_treatments->household(insured));
        m_householdTitle->setText(QStringLiteral("Calendrier du foyer – assuré n° %1").arg(insured));
    }
    m_householdGrid->reload();
}

QString AdherencePage::pdfPath()
{
    return pdfPathOf(pageDescription);
}

std::shared_ptr<const report::PreparedReport> AdherencePage::prepareReport() const
{
    // No computation yet: no report, so print and PDF do nothing.
    if (!rows())
        return nullptr;
    // The rows as the grid shows them (its sort, the chart's filter), grouped by status.
    std::vector<int> shown = shownResultRows();
    const int status = rows()->columnIndex(QStringLiteral("statut"));
    // stable_sort keeps the grid's order within each status; a status missing from
    // printedStatusOrder gets -1 and goes before "Interrompu".
    std::stable_sort(shown.begin(), shown.end(), [this, status](int a, int b) {
        return printedStatusOrder.indexOf(rows()->rawText(a, status)) <
               printedStatusOrder.indexOf(rows()->rawText(b, status));
    });
    // The fields and the names below run in parallel: the n-th field prints under the n-th name,
    // so both lists change together.
    static const char *const fields[] = {"statut",     "beneficiaire",   "num_ass",        "caisse",
                                         "molecule",   "delivrances",    "boites",         "premiere",
                                         "derniere",   "fin_couverture", "jours_couverts", "jours_periode",
                                         "observance", "jours_sans"};
    const report::TableData table = reportTable(
        {QStringLiteral("STATUT"), QStringLiteral("BENEFICIAIRE"), QStringLiteral("N_ASS"),
         QStringLiteral("CAISSE"), QStringLiteral("MOLECULE"), QStringLiteral("DELIVRANCES"),
         QStringLiteral("BOITES"), QStringLiteral("PREMIERE"), QStringLiteral("DERNIERE"),
         QStringLiteral("FIN"), QStringLiteral("COUVERTS"), QStringLiteral("PERIODE"),
         QStringLiteral("OBSERVANCE"), QStringLiteral("SANS")},
        fields, shown, [](const char *field, const QVariant &value) {
            // Only observance is reformatted, to one decimal with the locale's separator; the
            // other values pass as read.
            return qstrcmp(field, "observance") == 0 ? QVariant(percent(value.toDouble())) : value;
        });
    // Joins the lists' texts, such as "12 mois - CNAS - Tous".
    QString choice = m_months->currentText() + QStringLiteral(" - ") + m_fund->currentText() +
                     QStringLiteral(" - ") + m_status->currentText();
    // Uses the search that produced the rows, not the box's current text; control characters
    // become blanks.
    if (!m_searched.trimmed().isEmpty())
        choice += QStringLiteral(" - « ") + withControlsAsBlanks(m_searched).trimmed() + QStringLiteral(" »");
    // The molecule's name is read from the first printed row, since every shown row shares the
    // filtered treatment; with no row it is left out.
    if (!m_moleculeFilter.isEmpty() && !shown.empty())
        choice += QStringLiteral(" - ") +
                  rows()->rawText(shown.front(), rows()->columnIndex(QStringLiteral("molecule")));
    return layOutReport(QStringLiteral("adherence_report"), table, nullptr, choice);
}

} // namespace ordilux
