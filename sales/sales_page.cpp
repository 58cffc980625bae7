/*
 * Builds the sales-by-product page on top of the shared statement page. It holds a row of choices
 * (period with its two date fields, fund, grouping, search), the sales grid with its summary, and
 * below them a brand panel beside a Pareto chart of the top items. choicesReady checks and stores
 * the requested range, bindChoices binds that stored range into the statement, and showRows
 * records what the rows were computed for. As a result, the brand panel, the double click and the
 * PDF follow those stored choices rather than the controls' current values. Brands follow the
 * current row only when grouping by molecule; a counter cancels any deferred brand request
 * overtaken by a newer one.
 */
#include "sales/sales_page.h"

#include "core/clock.h"
#include "data/query.h"
#include "pages/page_frame.h"
#include "reports/report_layouter.h"
#include "ui/charts/pareto_chart.h"
#include "ui/grid/data_grid.h"
#include "ui/slot_guard.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace ordilux {

using grid::CellFormat;
using grid::GridColumn;

namespace {

// The chart's capacity and also the most rows that showRows passes to it.
constexpr int paretoItems = 30;

// What the page is called and sends, and the choice it remembers.
const StatementPageDescription pageDescription{
    .name = QStringLiteral("salesPage"),
    .icon = QStringLiteral("sales_bars"),
    .title = QStringLiteral("Ventes par produit"),
    .namePrefix = QStringLiteral("sales"),
    .summaryName = QStringLiteral("salesSummary"),
    .statement = QStringLiteral("sales"),
    .speedSettings = salesSpeedSettings,
    .pdfName = QStringLiteral("VENTES"),
    .settingsSection = QStringLiteral("VENTES"),
    .settingsKey = QStringLiteral("PERIODE"),
};

// The periods' list, in the order of SalesPeriod, each with its place as its value.
Choices periodChoices()
{
    Choices choices;
    for (const char *text :
         {"Mois en cours", "Mois précédent", "Depuis le 1er janvier", "12 derniers mois", "Du … au …"})
        choices.push_back({QString::fromUtf8(text), int(choices.size())});
    return choices;
}

// Every column of the page's grids sorts its rows and widens to its texts.
GridColumn fittedColumn(QString title, QString field, int width, Qt::Alignment alignment,
                        CellFormat format = CellFormat::Plain)
{
    GridColumn c = sortableColumn(std::move(title), std::move(field), width, alignment);
    c.format = format;
    c.fitText = true;
    return c;
}

GridColumn designationColumn(int width)
{
    GridColumn c = boldBlue(
        fittedColumn(QStringLiteral("Désignation"), QStringLiteral("designation"), width, Qt::AlignLeft));
    // The designation column keeps its given width rather than widening to its texts.
    c.fitText = false;
    return c;
}

grid::GridColumns salesColumns()
{
    grid::GridColumns columns;
    columns.push_back(fittedColumn(QStringLiteral("Rang"), QStringLiteral("rang"), 45, Qt::AlignHCenter));
    columns.push_back(designationColumn(320));
    GridColumn dci = fittedColumn(QStringLiteral("DCI"), QStringLiteral("dci"), 250, Qt::AlignLeft);
    dci.fitText = false;
    columns.push_back(dci);
    GridColumn boxes = fittedColumn(QStringLiteral("Boîtes"), QStringLiteral("boites"), 70, Qt::AlignRight,
                                    CellFormat::Count);
    boxes.font.bold = true;
    columns.push_back(boxes);
    GridColumn amount = fittedColumn(QStringLiteral("Montant"), QStringLiteral("montant"), 110,
                                     Qt::AlignRight, CellFormat::Amount);
    amount.font.bold = true;
    columns.push_back(amount);
    columns.push_back(fittedColumn(QStringLiteral("Part"), QStringLiteral("part"), 70, Qt::AlignRight,
                                   CellFormat::Percent));
    columns.push_back(fittedColumn(QStringLiteral("Cumul"), QStringLiteral("cumul"), 75, Qt::AlignRight,
                                   CellFormat::Percent));
    GridColumn kind = fittedColumn(QStringLiteral("Classe"), QStringLiteral("classe"), 55, Qt::AlignHCenter);
    kind.font.bold = true;
    columns.push_back(kind);
    columns.push_back(fittedColumn(QStringLiteral("Patients"), QStringLiteral("patients"), 70, Qt::AlignRight,
                                   CellFormat::Count));
    columns.push_back(fittedColumn(QStringLiteral("Factures"), QStringLiteral("factures"), 70, Qt::AlignRight,
                                   CellFormat::Count));
    columns.push_back(fittedColumn(QStringLiteral("Prix moyen"), QStringLiteral("prix_moyen"), 90,
                                   Qt::AlignRight, CellFormat::Amount));
    columns.push_back(fittedColumn(QStringLiteral("Évolution"), QStringLiteral("evolution"), 0,
                                   Qt::AlignRight, CellFormat::Percent));
    return columns;
}

grid::GridColumns brandColumns()
{
    grid::GridColumns columns;
    GridColumn presentation =
        fittedColumn(QStringLiteral("Présentation"), QStringLiteral("presentation"), 150, Qt::AlignLeft);
    presentation.fitText = false;
    columns.push_back(presentation);
    columns.push_back(designationColumn(320));
    GridColumn boxes = fittedColumn(QStringLiteral("Boîtes"), QStringLiteral("boites"), 70, Qt::AlignRight,
                                    CellFormat::Count);
    boxes.font.bold = true;
    columns.push_back(boxes);
    columns.push_back(fittedColumn(QStringLiteral("Part des boîtes"), QStringLiteral("part_boites"), 100,
                                   Qt::AlignRight, CellFormat::Percent));
    columns.push_back(
        fittedColumn(QStringLiteral("PPA"), QStringLiteral("ppa"), 80, Qt::AlignRight, CellFormat::Amount));
    return columns;
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

SalesPage::SalesPage(Connection *connection, RunState *runs, QWidget *parent)
    : StatementPage(pageDescription, connection, runs, parent)
{
    QHBoxLayout *row = choiceRow();
    row->setSpacing(8);
    // Without a remembered choice, the period starts on the last twelve months; each change
    // updates the date fields through periodChanged().
    m_period = addRememberedChoice(QStringLiteral("salesPeriod"), periodChoices(),
                                   int(SalesPeriod::LastTwelveMonths), [this] { periodChanged(); });
    const auto dateField = [this](const char *name) {
        auto *field = new QDateEdit(this);
        field->setObjectName(QLatin1String(name));
        field->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        field->setCalendarPopup(true);
        return field;
    };
    m_from = dateField("salesFrom");
    m_to = dateField("salesTo");
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("au"), this));
    row->addWidget(m_to);
    m_rangeMessage = new QLabel(this);
    m_rangeMessage->setObjectName(QStringLiteral("salesRangeMessage"));
    QPalette warning = m_rangeMessage->palette();
    warning.setColor(QPalette::WindowText, QColor(200, 0, 0));
    m_rangeMessage->setPalette(warning);
    row->addWidget(m_rangeMessage);
    // The invoice's first digit of CODE_CENTRE_AS.
    m_fund = addChoice(QStringLiteral("salesFund"), fundChoices(QStringLiteral("1"), QStringLiteral("2")));
    m_grouping = addChoice(QStringLiteral("salesGrouping"),
                           {{QStringLiteral("Par médicament"), int(SalesGrouping::Medicine)},
                            {QStringLiteral("Par molécule"), int(SalesGrouping::Molecule)}});
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("salesSearch"));
    m_search->setPlaceholderText(QStringLiteral("Désignation ou DCI"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(170);
    row->addWidget(m_search);
    addStripButtons();

    grid::DataGrid *sales = makeGrid(salesColumns(), dispensingGridLook(), QStringLiteral("salesGrid"),
                                     QStringLiteral("Ventes par produit.csv"));
    sales->setToolTip(QStringLiteral("Double-clic sur un médicament : ses délivrances (Traçabilité)"));
    pageLayout()->addWidget(sales, 3);

    summaryLabel()->setFont(QFont(QStringLiteral("Century Gothic"), 9, QFont::Bold));
    summaryLabel()->setContentsMargins(8, 4, 8, 4);
    summaryLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pageLayout()->addWidget(summaryLabel());

    auto *lower = new QSplitter(Qt::Horizontal, this);
    lower->setObjectName(QStringLiteral("salesLower"));
    m_brandPanel = new BrandPanel(brandColumns(), lower);
    m_brandPanel->hide();
    m_chart = new charts::ParetoChart(paretoItems, {80, 95}, lower);
    m_chart->setObjectName(QStringLiteral("salesChart"));
    m_chart->setMinimumWidth(380);
    lower->addWidget(m_brandPanel);
    lower->addWidget(m_chart);
    lower->setStretchFactor(0, 3);
    // The brand panel takes three fifths of the lower width and the chart two fifths.
    lower->setStretchFactor(1, 2);
    pageLayout()->addWidget(lower, 2);

    // The range's fields start on the default period, also when the range is the one remembered.
    const SalesRange initial = salesPeriodRange(SalesPeriod::LastTwelveMonths, clock::today());
    m_from->setDate(initial.first);
    m_to->setDate(initial.last);
    // periodChanged() replaces these dates with the remembered period's days unless that period is
    // the range, and enables the fields only for the range.
    periodChanged();

    // The search runs only when Enter is pressed, not on every keystroke.
    connect(m_search, &QLineEdit::returnPressed, this, guardedSlot([this] { compute(); }));
    for (QDateEdit *field : {m_from, m_to}) {
        connect(field, &QDateEdit::editingFinished, this, guardedSlot([this] { choiceChanged(); }));
        connect(field->calendarWidget(), &QCalendarWidget::clicked, this,
                guardedSlot([this] { choiceChanged(); }));
    }
    connect(sales->selectionModel(), &QItemSelectionModel::currentRowChanged, this, guardedSlot([this] {
                // While showRows selects the first row, this flag keeps each selection step from
                // running its own brand query.
                if (!m_selectingRow)
                    showBrands();
            }));
    connect(sales, &QAbstractItemView::doubleClicked, this,
            guarded([this](const QModelIndex &index) { openDispensings(index); }));
}

SalesPage::~SalesPage() = default;

SalesGrouping SalesPage::grouping() const
{
    return SalesGrouping(m_grouping->currentData().toInt());
}

QString SalesPage::fundDigit() const
{
    return m_fund->currentData().toString();
}

SalesRange SalesPage::range() const
{
    return salesPeriodRange(SalesPeriod(m_period->currentIndex()), clock::today(), m_from->date(),
                            m_to->date());
}

void SalesPage::periodChanged()
{
    // The fields always show the period's days; only the range lets the user change them.
    const bool custom = SalesPeriod(m_period->currentIndex()) == SalesPeriod::Range;
    // For any fixed period the fields are overwritten with the days range() computes, so switching
    // back to the range later starts from those days.
    if (!custom) {
        const SalesRange shown = range();
        m_from->setDate(shown.first);
        m_to->setDate(shown.last);
    }
    m_from->setEnabled(custom);
    m_to->setEnabled(custom);
}

void SalesPage::showMonth(const QDate &anyDayOfMonth, const QString &fundDigit)
{
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    {
        // A month asked from elsewhere is not the period the user chose to remember.
        const QSignalBlocker quiet(m_period);
        // Blocking signals keeps the remembered-choice callback from firing, so periodChanged() is
        // called by hand.
        m_period->setCurrentIndex(int(SalesPeriod::Range));
    }
    // periodChanged() runs first because, for the range, it only enables the fields; the month's
    // dates set next are therefore kept.
    periodChanged();
    m_from->setDate(first);
    // The first of the next month, less one day, is the month's last day: the 30th in a 30-day
    // month.
    m_to->setDate(first.addMonths(1).addDays(-1));
    {
        const QSignalBlocker quiet(m_fund);
        const int fund = m_fund->findData(fundDigit);
        // A digit that is not in the list falls back to the first fund.
        m_fund->setCurrentIndex(fund < 0 ? 0 : fund);
    }
    // A month's bar asks what the whole month is made of: no search narrows it.
    m_search->clear();
    compute();
}

bool SalesPage::choicesReady()
{
    // The range is stored at this point, so a later edit of the fields cannot change what is bound
    // or shown.
    m_asked = range();
    const QString error = salesRangeError(m_asked);
    m_rangeMessage->setText(error);
    return error.isEmpty();
}

void SalesPage::bindChoices(Query &statement)
{
    setSalesChoices(statement, m_asked, fundDigit(), grouping(), m_search->text().trimmed());
}

void SalesPage::showRows()
{
    m_shownRange = m_asked;
    const QString search = m_search->text().trimmed();
    // Reads, for example, "Du <first> au <last> - <fund> - par molécule", followed by the search
    // in guillemets when there is one; the PDF header uses it.
    QString choices = QStringLiteral("Du %1 au %2 - %3 - %4")
                          .arg(dayText(m_asked.first), dayText(m_asked.last), m_fund->currentText(),
                               m_grouping->currentText().toLower());
    if (!search.isEmpty())
        choices += QStringLiteral(" - « %1 »").arg(search);
    m_shownChoices = choices;
    m_brandPanel->clear();
    // The brand panel and the double click follow what the rows shown were computed for.
    m_shownGrouping = grouping();
    m_shownFund = fundDigit();
    // The statement's row that carries only the period's figures (an empty rank) is no product.
    const Query &shown = *rows();
    if (shown.rowCount() == 1 && shown.rawText(0, shown.columnIndex(QStringLiteral("rang"))).isEmpty())
        shownRows().pick({});
    // The first row's brands are shown once below, not for each selection change on the way.
    m_selectingRow = true;
    // The guard also clears the flag if reload() or the selection throws; clearing it explicitly
    // just below ends the suppression before the chart is built.
    const auto selected = qScopeGuard([this] { m_selectingRow = false; });
    grid()->reload();
    if (grid()->shownRowCount() > 0)
        grid()->selectShownRow(0);
    m_selectingRow = false;

    std::vector<charts::ParetoItem> items;
    const int designation = shown.columnIndex(QStringLiteral("designation"));
    const int amount = shown.columnIndex(QStringLiteral("montant"));
    const int cumulative = shown.columnIndex(QStringLiteral("cumul"));
    // The chart gets the first rows in statement order, up to paretoItems, with each row's
    // designation, amount and cumulative share.
    for (int r = 0; r < shownRows().rowCount() && r < paretoItems; ++r)
        items.push_back({shown.rawText(r, designation), shown.value(r, amount).toDouble(),
                         shown.value(r, cumulative).toDouble()});
    m_chart->setItems(std::move(items));
    showBrandsSoon();
}

QString SalesPage::summaryLine() const
{
    return salesSummaryText(salesTotals(*rows()));
}

// The grid, the summary and the chart are drawn first; the first row's brands, a second statement
// of about half a second over a year, fill their panel just after, under their title already shown.
void SalesPage::showBrandsSoon()
{
    // Each brand request increments the counter. If showBrands() runs before the timer fires (say
    // the counter goes from 5 to 6), the deferred request still holds 5 and does nothing.
    const int asked = ++m_brandsAsked;
    const int row = brandRow();
    if (row < 0)
        return;
    // The title is set first, so the panel appears before the brands query runs.
    showBrandTitle(row);
    // A zero-delay timer fires once control returns to the event loop, which lets the grid and
    // chart be painted before the query.
    QTimer::singleShot(0, this, guardedSlot([this, asked] {
                           if (asked == m_brandsAsked)
                               showBrands();
                       }));
}

void SalesPage::showBrands()
{
    ++m_brandsAsked; // a deferred request still waiting is now answered
    const int row = brandRow();
    if (row < 0)
        return;
    // The range and fund stored in showRows are used, not the current controls, so the brands
    // match the rows on screen.
    m_brandPanel->showBrands(connection(), m_shownRange, m_shownFund,
                             shownRows().text(row, QStringLiteral("produit")));
    showBrandTitle(row);
}

int SalesPage::brandRow()
{
    const int row = grid()->currentSourceRow();
    // Brands exist only for molecule rows; with any other grouping, or with no current row, the
    // panel is hidden.
    if (!rows() || m_shownGrouping != SalesGrouping::Molecule || row < 0) {
        m_brandPanel->hide();
        return -1;
    }
    return row;
}

void SalesPage::showBrandTitle(int row)
{
    m_brandPanel->showTitle(shownRows().text(row, QStringLiteral("designation")));
}

void SalesPage::openDispensings(const QModelIndex &index)
{
    if (!rows() || m_shownGrouping != SalesGrouping::Medicine || !index.isValid())
        return;
    // The clicked row is mapped through column 0 of the proxy to the row in the statement, since
    // sorting can reorder the view.
    const int row = grid()->proxy()->mapToSource(grid()->proxy()->index(index.row(), 0)).row();
    if (row < 0)
        return;
    Q_EMIT dispensingsRequested(shownRows().text(row, QStringLiteral("designation")));
}

QString SalesPage::pdfPath()
{
    return pdfPathOf(pageDescription);
}

std::shared_ptr<const report::PreparedReport> SalesPage::prepareReport() const
{
    // Without computed rows there is nothing to lay out, and the caller gets nullptr.
    if (!rows())
        return nullptr;
    // The statement's order: by rank.
    static const char *const fields[] = {"rang",     "designation", "dci",        "boites",
                                         "montant",  "part",        "cumul",      "classe",
                                         "patients", "factures",    "prix_moyen", "evolution"};
    // The report field names match the statement fields in `fields` one for one, in the same
    // order.
    const report::TableData sales =
        reportTable({QStringLiteral("RANG"), QStringLiteral("DESIGNATION"), QStringLiteral("DCI"),
                     QStringLiteral("BOITES"), QStringLiteral("MONTANT"), QStringLiteral("PART"),
                     QStringLiteral("CUMUL"), QStringLiteral("CLASSE"), QStringLiteral("PATIENTS"),
                     QStringLiteral("FACTURES"), QStringLiteral("PRIX_MOYEN"), QStringLiteral("EVOLUTION")},
                    fields, heldResultRows());
    const SalesTotals totals = salesTotals(*rows());
    report::TableData summary({QStringLiteral("RESUME"), QStringLiteral("RAPPROCHEMENT")});
    // The summary band has a single row: the figures text and the reconciliation text.
    summary.addRow({salesFiguresText(totals), reconciliationText(totals)});
    // The stored choices text goes with the rows, so the PDF describes what was computed rather
    // than the controls' current values.
    return layOutReport(QStringLiteral("report4"), sales, &summary, m_shownChoices);
}

} // namespace ordilux
