#include "sales/sales_page.h"

#include "pages/compute_schedule.h"

#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/formats.h"
#include "core/product.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "pages/page_frame.h"
#include "pages/speed_settings.h"
#include "reports/report_layout.h"
#include "reports/report_layouter.h"
#include "reports/report_output.h"
#include "ui/charts/pareto_chart.h"
#include "ui/grid/data_grid.h"
#include "ui/run_state.h"
#include "ui/slot_guard.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace ordilux {

using grid::CellFormat;
using grid::GridColumn;

namespace {

const QColor ground(224, 248, 247);
const QColor darkBlue(0, 64, 128);
const QString settingsSection = QStringLiteral("VENTES");
const QString settingsKey = QStringLiteral("PERIODE");
constexpr int paretoItems = 30;
constexpr int longestRangeYears = 5;

const char *const periodTexts[] = {"Mois en cours", "Mois précédent", "Depuis le 1er janvier",
                                   "12 derniers mois", "Du … au …"};

// The funds of the choice: its text and the invoice's first digit of CODE_CENTRE_AS.
const std::pair<const char *, const char *> fundChoices[] = {
    {"Toutes les caisses", ""},
    {"CNAS", "1"},
    {"CASNOS", "2"},
};

GridColumn column(QString title, QString field, int width, Qt::Alignment alignment,
                  CellFormat format = CellFormat::Plain)
{
    GridColumn c = gridColumn(std::move(title), std::move(field), width, alignment);
    c.sortable = true;
    c.format = format;
    c.fitText = true;
    return c;
}

GridColumn designationColumn(int width)
{
    GridColumn c = column(QStringLiteral("Désignation"), QStringLiteral("designation"), width, Qt::AlignLeft);
    c.font.bold = true;
    c.foreground = darkBlue;
    c.fitText = false;
    return c;
}

grid::GridColumns salesColumns()
{
    grid::GridColumns columns;
    columns.push_back(column(QStringLiteral("Rang"), QStringLiteral("rang"), 45, Qt::AlignHCenter));
    columns.push_back(designationColumn(320));
    GridColumn dci = column(QStringLiteral("DCI"), QStringLiteral("dci"), 250, Qt::AlignLeft);
    dci.fitText = false;
    columns.push_back(dci);
    GridColumn boxes =
        column(QStringLiteral("Boîtes"), QStringLiteral("boites"), 70, Qt::AlignRight, CellFormat::Count);
    boxes.font.bold = true;
    columns.push_back(boxes);
    GridColumn amount =
        column(QStringLiteral("Montant"), QStringLiteral("montant"), 110, Qt::AlignRight, CellFormat::Amount);
    amount.font.bold = true;
    columns.push_back(amount);
    columns.push_back(
        column(QStringLiteral("Part"), QStringLiteral("part"), 70, Qt::AlignRight, CellFormat::Percent));
    columns.push_back(
        column(QStringLiteral("Cumul"), QStringLiteral("cumul"), 75, Qt::AlignRight, CellFormat::Percent));
    GridColumn kind = column(QStringLiteral("Classe"), QStringLiteral("classe"), 55, Qt::AlignHCenter);
    kind.font.bold = true;
    columns.push_back(kind);
    columns.push_back(column(QStringLiteral("Patients"), QStringLiteral("patients"), 70, Qt::AlignRight,
                             CellFormat::Count));
    columns.push_back(column(QStringLiteral("Factures"), QStringLiteral("factures"), 70, Qt::AlignRight,
                             CellFormat::Count));
    columns.push_back(column(QStringLiteral("Prix moyen"), QStringLiteral("prix_moyen"), 90, Qt::AlignRight,
                             CellFormat::Amount));
    columns.push_back(column(QStringLiteral("Évolution"), QStringLiteral("evolution"), 0, Qt::AlignRight,
                             CellFormat::Percent));
    return columns;
}

grid::GridColumns brandColumns()
{
    grid::GridColumns columns;
    GridColumn presentation =
        column(QStringLiteral("Présentation"), QStringLiteral("presentation"), 150, Qt::AlignLeft);
    presentation.fitText = false;
    columns.push_back(presentation);
    columns.push_back(designationColumn(320));
    GridColumn boxes =
        column(QStringLiteral("Boîtes"), QStringLiteral("boites"), 70, Qt::AlignRight, CellFormat::Count);
    boxes.font.bold = true;
    columns.push_back(boxes);
    columns.push_back(column(QStringLiteral("Part des boîtes"), QStringLiteral("part_boites"), 100,
                             Qt::AlignRight, CellFormat::Percent));
    columns.push_back(
        column(QStringLiteral("PPA"), QStringLiteral("ppa"), 80, Qt::AlignRight, CellFormat::Amount));
    return columns;
}

SalesPeriod rememberedPeriod()
{
    const int index = settings::readInt(settingsSection, settingsKey, int(SalesPeriod::LastTwelveMonths));
    return index >= 0 && index <= int(SalesPeriod::Range) ? SalesPeriod(index)
                                                          : SalesPeriod::LastTwelveMonths;
}

// An amount as the server writes it ("-12.5", "1234.56") in cents, exactly.
qint64 centsOf(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    const qint64 whole = (point < 0 ? digits : digits.left(point)).toLongLong();
    const QString fraction = point < 0 ? QString() : (digits.mid(point + 1) + QStringLiteral("00")).left(2);
    const qint64 cents = whole * 100 + fraction.toLongLong();
    return negative ? -cents : cents;
}

QString amountOfCents(qint64 cents)
{
    return formats::amountText(double(cents) / 100.0, QLocale());
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// The rows of the last successful computation, none before it. The sales statement's row that
// carries only the period's figures (an empty rank) is no product.
class SalesPage::RowsSource final : public grid::GridSource
{
public:
    RowsSource(const std::unique_ptr<Query> &rows, bool figuresRow) : m_rows(rows), m_figuresRow(figuresRow)
    {
    }
    int rowCount() const override
    {
        if (!m_rows)
            return 0;
        const int rows = m_rows->rowCount();
        if (m_figuresRow && rows == 1 &&
            m_rows->rawText(0, m_rows->columnIndex(QStringLiteral("rang"))).isEmpty())
            return 0;
        return rows;
    }
    int fieldIndex(const QString &name) const override { return m_rows ? m_rows->columnIndex(name) : -1; }
    QVariant value(int row, int field) const override { return m_rows->value(row, field); }

private:
    const std::unique_ptr<Query> &m_rows;
    bool m_figuresRow;
};

SalesRange salesPeriodRange(SalesPeriod period, const QDate &today, const QDate &from, const QDate &to)
{
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (period) {
    case SalesPeriod::CurrentMonth:
        return {firstOfMonth, today};
    case SalesPeriod::PreviousMonth:
        return {firstOfMonth.addMonths(-1), firstOfMonth.addDays(-1)};
    case SalesPeriod::SinceJanuary:
        return {QDate(today.year(), 1, 1), today};
    case SalesPeriod::LastTwelveMonths:
        return {today.addYears(-1), today};
    case SalesPeriod::Range:
        break;
    }
    return {from, to};
}

QString salesRangeError(const SalesRange &range)
{
    if (!range.first.isValid() || !range.last.isValid())
        return QStringLiteral("Saisissez les deux dates de la période.");
    if (range.first > range.last)
        return QStringLiteral("La date de début est postérieure à la date de fin.");
    if (range.last > range.first.addYears(longestRangeYears))
        return QStringLiteral("La période ne peut pas dépasser 5 ans.");
    return {};
}

void setSalesChoices(Query &query, const SalesRange &range, const QString &fundDigit, SalesGrouping grouping,
                     const QString &search)
{
    query.setParam(QStringLiteral("FIRST_DAY"), range.first.toString(Qt::ISODate));
    query.setParam(QStringLiteral("LAST_DAY"), range.last.toString(Qt::ISODate));
    query.setParam(QStringLiteral("FUND"), fundDigit);
    query.setParam(QStringLiteral("GROUPING"),
                   grouping == SalesGrouping::Molecule ? QStringLiteral("D") : QStringLiteral("M"));
    query.setParam(QStringLiteral("SEARCH"), withControlsAsBlanks(search).trimmed());
}

void setBrandChoices(Query &query, const SalesRange &range, const QString &fundDigit, const QString &product)
{
    query.setParam(QStringLiteral("FIRST_DAY"), range.first.toString(Qt::ISODate));
    query.setParam(QStringLiteral("LAST_DAY"), range.last.toString(Qt::ISODate));
    query.setParam(QStringLiteral("FUND"), fundDigit);
    query.setParam(QStringLiteral("PRODUCT"), product);
}

// A year's lines are half a million rows to sort: room to do it in memory, and no just-in-time
// compilation, which costs more than it saves here.
void openSalesQuery(Query &query)
{
    openWithSpeedSettings(query, salesSpeedSettings);
}

SalesTotals salesTotals(const Query &sales)
{
    SalesTotals totals;
    if (!sales.isOpen() || sales.rowCount() == 0)
        return totals;
    const auto text = [&sales](const char *field) {
        return sales.rawText(0, sales.columnIndex(QLatin1String(field)));
    };
    totals.products = text("nb_produits").toLongLong();
    totals.classA = text("nb_classe_a").toLongLong();
    totals.boxes = text("boites_total").toLongLong();
    totals.lineCents = centsOf(text("montant_lignes"));
    totals.surchargeCents = centsOf(text("majorations"));
    totals.turnoverCents = centsOf(text("ca"));
    return totals;
}

QString reconciliationText(const SalesTotals &totals)
{
    const qint64 gap = totals.turnoverCents - totals.lineCents - totals.surchargeCents;
    QString text = QStringLiteral("Montant des lignes %1 + majorations %2")
                       .arg(amountOfCents(totals.lineCents), amountOfCents(totals.surchargeCents));
    if (gap != 0)
        text += QStringLiteral(" + écart %1").arg(amountOfCents(gap));
    return text + QStringLiteral(" = C.A %1").arg(amountOfCents(totals.turnoverCents));
}

QString salesSummaryText(const SalesTotals &totals)
{
    const QLocale locale;
    const auto count = [&locale](qint64 value) { return formats::countText(double(value), locale); };
    return QStringLiteral("%1 produit(s) - Montant %2 - %3 boîte(s) - Classe A : %4 produit(s)     %5")
        .arg(count(totals.products), amountOfCents(totals.lineCents), count(totals.boxes),
             count(totals.classA), reconciliationText(totals));
}

QString lowestPriceShareText(const Query &brands)
{
    // The statement repeats each group's share on every one of its rows, groups one after the other.
    const int presentation = brands.columnIndex(QStringLiteral("presentation"));
    const int share = brands.columnIndex(QStringLiteral("part_prix_bas"));
    QStringList groups;
    QString previous;
    for (int row = 0; row < brands.rowCount(); ++row) {
        const QString group = brands.rawText(row, presentation);
        if (row > 0 && group == previous)
            continue;
        previous = group;
        groups << QStringLiteral("%1 % (%2)")
                      .arg(formats::amountText(brands.value(row, share).toDouble(), QLocale()), group);
    }
    if (groups.isEmpty())
        return {};
    return QStringLiteral("Part au PPA le plus bas : ") + groups.join(QStringLiteral(" – "));
}

SalesPage::SalesPage(Connection *connection, RunState *runs, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_rowsSource(std::make_unique<RowsSource>(m_rows, true)),
      m_brandsSource(std::make_unique<RowsSource>(m_brands, false))
{
    m_schedule = new ComputeSchedule(this, runs, [this] { compute(); });
    setObjectName(QStringLiteral("salesPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        titleStrip(QStringLiteral("sales_bars"), QStringLiteral("Ventes par produit"), ground, this));

    QHBoxLayout *row = nullptr;
    layout->addWidget(searchStrip(ground, this, &row));
    row->setSpacing(8);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("salesPeriod"));
    for (const char *text : periodTexts)
        m_period->addItem(QString::fromUtf8(text));
    row->addWidget(m_period);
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
    m_fund = new QComboBox(this);
    m_fund->setObjectName(QStringLiteral("salesFund"));
    for (const auto &[text, value] : fundChoices)
        m_fund->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    row->addWidget(m_fund);
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("salesGrouping"));
    m_grouping->addItem(QStringLiteral("Par médicament"), int(SalesGrouping::Medicine));
    m_grouping->addItem(QStringLiteral("Par molécule"), int(SalesGrouping::Molecule));
    row->addWidget(m_grouping);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("salesSearch"));
    m_search->setPlaceholderText(QStringLiteral("Désignation ou DCI"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(170);
    row->addWidget(m_search);
    m_refresh = new QPushButton(QStringLiteral("Actualiser"), this);
    m_refresh->setObjectName(QStringLiteral("salesRefresh"));
    row->addWidget(m_refresh);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_print->setObjectName(QStringLiteral("salesPrint"));
    row->addWidget(m_print);
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("salesPdf"));
    row->addWidget(m_pdf);
    row->addStretch(1);

    m_grid = new grid::DataGrid(salesColumns(), dispensingGridLook(), *m_rowsSource, this);
    m_grid->setObjectName(QStringLiteral("salesGrid"));
    m_grid->setExportName(QStringLiteral("Ventes par produit.csv"));
    m_grid->setToolTip(QStringLiteral("Double-clic sur un médicament : ses délivrances (Traçabilité)"));
    layout->addWidget(m_grid, 3);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("salesSummary"));
    m_summary->setFont(QFont(QStringLiteral("Century Gothic"), 9, QFont::Bold));
    m_summary->setContentsMargins(8, 4, 8, 4);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summary);

    auto *lower = new QSplitter(Qt::Horizontal, this);
    lower->setObjectName(QStringLiteral("salesLower"));
    m_brandPanel = new QWidget(lower);
    m_brandPanel->setObjectName(QStringLiteral("brandPanel"));
    auto *brandLayout = new QVBoxLayout(m_brandPanel);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->setSpacing(0);
    m_brandTitle = new QLabel(m_brandPanel);
    m_brandTitle->setObjectName(QStringLiteral("brandTitle"));
    m_brandTitle->setFont(QFont(QStringLiteral("Century Gothic"), 11, QFont::Bold));
    m_brandTitle->setContentsMargins(8, 4, 8, 4);
    brandLayout->addWidget(m_brandTitle);
    m_brandGrid = new grid::DataGrid(brandColumns(), dispensingGridLook(), *m_brandsSource, m_brandPanel);
    m_brandGrid->setObjectName(QStringLiteral("brandGrid"));
    m_brandGrid->setExportName(QStringLiteral("Parts de marques.csv"));
    brandLayout->addWidget(m_brandGrid, 1);
    m_brandSummary = new QLabel(m_brandPanel);
    m_brandSummary->setObjectName(QStringLiteral("brandSummary"));
    m_brandSummary->setFont(QFont(QStringLiteral("Century Gothic"), 9, QFont::Bold));
    m_brandSummary->setContentsMargins(8, 4, 8, 4);
    m_brandSummary->setWordWrap(true);
    brandLayout->addWidget(m_brandSummary);
    m_brandPanel->hide();
    m_chart = new charts::ParetoChart(paretoItems, {80, 95}, lower);
    m_chart->setObjectName(QStringLiteral("salesChart"));
    m_chart->setMinimumWidth(380);
    lower->addWidget(m_brandPanel);
    lower->addWidget(m_chart);
    lower->setStretchFactor(0, 3);
    lower->setStretchFactor(1, 2);
    layout->addWidget(lower, 2);

    // The range's fields start on the default period, also when the range is the one remembered.
    const SalesRange initial = salesPeriodRange(SalesPeriod::LastTwelveMonths, clock::today());
    m_from->setDate(initial.first);
    m_to->setDate(initial.last);
    m_settingPeriod = true;
    m_period->setCurrentIndex(int(rememberedPeriod()));
    m_settingPeriod = false;
    periodChanged();

    connect(m_refresh, &QPushButton::clicked, this, guardedSlot([this] { compute(); }));
    connect(m_search, &QLineEdit::returnPressed, this, guardedSlot([this] { compute(); }));
    connect(m_print, &QPushButton::clicked, this, guardedSlot([this] { print(); }));
    connect(m_pdf, &QPushButton::clicked, this, guardedSlot([this] { exportPdf(); }));
    connect(m_period, &QComboBox::currentIndexChanged, this, guardedSlot([this] {
                if (m_settingPeriod)
                    return;
                settings::writeInt(settingsSection, settingsKey, m_period->currentIndex());
                periodChanged();
                choiceChanged();
            }));
    for (QDateEdit *field : {m_from, m_to}) {
        connect(field, &QDateEdit::editingFinished, this, guardedSlot([this] { choiceChanged(); }));
        connect(field->calendarWidget(), &QCalendarWidget::clicked, this,
                guardedSlot([this] { choiceChanged(); }));
    }
    connect(m_fund, &QComboBox::currentIndexChanged, this, guardedSlot([this] { choiceChanged(); }));
    connect(m_grouping, &QComboBox::currentIndexChanged, this, guardedSlot([this] { choiceChanged(); }));
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, guardedSlot([this] {
                if (!m_selectingRow)
                    showBrands();
            }));
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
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
    if (!custom) {
        const SalesRange shown = range();
        m_from->setDate(shown.first);
        m_to->setDate(shown.last);
    }
    m_from->setEnabled(custom);
    m_to->setEnabled(custom);
}

bool SalesPage::hasComputed() const
{
    return m_schedule->hasComputed();
}

void SalesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_schedule->pageShown();
}

void SalesPage::choiceChanged()
{
    m_schedule->choiceChanged();
}

void SalesPage::showMonth(const QDate &anyDayOfMonth, const QString &fundDigit)
{
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    m_settingPeriod = true;
    m_period->setCurrentIndex(int(SalesPeriod::Range));
    m_settingPeriod = false;
    periodChanged();
    m_from->setDate(first);
    m_to->setDate(first.addMonths(1).addDays(-1));
    {
        const QSignalBlocker quiet(m_fund);
        const int fund = m_fund->findData(fundDigit);
        m_fund->setCurrentIndex(fund < 0 ? 0 : fund);
    }
    // A month's bar asks what the whole month is made of: no search narrows it.
    m_search->clear();
    compute();
}

void SalesPage::compute()
{
    if (!m_schedule->mayCompute())
        return;
    const SalesRange asked = range();
    const QString error = salesRangeError(asked);
    m_rangeMessage->setText(error);
    if (!error.isEmpty())
        return;
    auto rows = std::make_unique<Query>(requireConnection(m_connection));
    rows->loadTemplate(QStringLiteral("sales"));
    const QString search = m_search->text().trimmed();
    setSalesChoices(*rows, asked, fundDigit(), grouping(), search);
    openSalesQuery(*rows); // an error leaves the rows shown before in place
    m_schedule->markComputed();
    m_shownRange = asked;
    QString choices = QStringLiteral("Du %1 au %2 - %3 - %4")
                          .arg(dayText(asked.first), dayText(asked.last), m_fund->currentText(),
                               m_grouping->currentText().toLower());
    if (!search.isEmpty())
        choices += QStringLiteral(" - « %1 »").arg(search);
    m_shownChoices = choices;
    m_brands.reset();
    m_brandGrid->reload();
    m_brandSummary->clear();
    m_rows = std::move(rows);
    // The brand panel and the double click follow what the rows shown were computed for.
    m_shownGrouping = grouping();
    m_shownFund = fundDigit();
    // The first row's brands are shown once below, not for each selection change on the way.
    m_selectingRow = true;
    const auto selected = qScopeGuard([this] { m_selectingRow = false; });
    m_grid->reload();
    if (m_grid->shownRowCount() > 0)
        m_grid->selectShownRow(0);
    m_selectingRow = false;

    std::vector<charts::ParetoItem> items;
    const Query &shown = *m_rows;
    const int designation = shown.columnIndex(QStringLiteral("designation"));
    const int amount = shown.columnIndex(QStringLiteral("montant"));
    const int cumulative = shown.columnIndex(QStringLiteral("cumul"));
    for (int r = 0; r < m_rowsSource->rowCount() && r < paretoItems; ++r)
        items.push_back({shown.rawText(r, designation), shown.value(r, amount).toDouble(),
                         shown.value(r, cumulative).toDouble()});
    m_chart->setItems(std::move(items));
    m_summary->setText(salesSummaryText(salesTotals(shown)));

    showBrandsSoon();
}

// The grid, the summary and the chart are drawn first; the first row's brands, a second statement
// of about half a second over a year, fill their panel just after, under their title already shown.
void SalesPage::showBrandsSoon()
{
    const int asked = ++m_brandsAsked;
    const int row = brandRow();
    if (row < 0)
        return;
    showBrandTitle(row);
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
    const QString product = m_rows->rawText(row, m_rows->columnIndex(QStringLiteral("produit")));
    auto brands = std::make_unique<Query>(requireConnection(m_connection));
    brands->loadTemplate(QStringLiteral("sales_brands"));
    setBrandChoices(*brands, m_shownRange, m_shownFund, product);
    openSalesQuery(*brands);
    m_brands = std::move(brands);
    m_brandGrid->reload();
    m_brandSummary->setText(lowestPriceShareText(*m_brands));
    showBrandTitle(row);
}

int SalesPage::brandRow()
{
    const int row = m_grid->currentSourceRow();
    if (!m_rows || m_shownGrouping != SalesGrouping::Molecule || row < 0) {
        m_brandPanel->hide();
        return -1;
    }
    return row;
}

void SalesPage::showBrandTitle(int row)
{
    m_brandTitle->setText(QStringLiteral("Parts de marques : ") +
                          m_rows->rawText(row, m_rows->columnIndex(QStringLiteral("designation"))));
    m_brandPanel->show();
}

void SalesPage::openDispensings(const QModelIndex &index)
{
    if (!m_rows || m_shownGrouping != SalesGrouping::Medicine || !index.isValid())
        return;
    const int row = m_grid->proxy()->mapToSource(m_grid->proxy()->index(index.row(), 0)).row();
    if (row < 0)
        return;
    Q_EMIT dispensingsRequested(m_rows->rawText(row, m_rows->columnIndex(QStringLiteral("designation"))));
}

void SalesPage::print()
{
    if (auto prepared = prepareReport())
        Q_EMIT previewRequested(Recap{std::move(prepared), pdfPath(), pdfProperties()});
}

void SalesPage::exportPdf()
{
    if (const auto prepared = prepareReport())
        report::savePdfAndOpen(*prepared, pdfProperties(), pdfPath());
}

report::PdfProperties SalesPage::pdfProperties()
{
    const QString author = QStringLiteral("Ordilux® Extra");
    report::PdfProperties properties;
    properties.title = QStringLiteral("Ventes par produit - ") + dayText(clock::today());
    properties.author = author;
    properties.subject = author;
    properties.producer = author;
    properties.creator = report::engineName();
    return properties;
}

std::shared_ptr<const report::PreparedReport> SalesPage::prepareReport() const
{
    if (!m_rows)
        return nullptr;
    // The statement's order: by rank.
    const Query &rows = *m_rows;
    report::TableData sales({QStringLiteral("RANG"), QStringLiteral("DESIGNATION"), QStringLiteral("DCI"),
                             QStringLiteral("BOITES"), QStringLiteral("MONTANT"), QStringLiteral("PART"),
                             QStringLiteral("CUMUL"), QStringLiteral("CLASSE"), QStringLiteral("PATIENTS"),
                             QStringLiteral("FACTURES"), QStringLiteral("PRIX_MOYEN"),
                             QStringLiteral("EVOLUTION")});
    const char *const fields[] = {"rang",  "designation", "dci",      "boites",   "montant",    "part",
                                  "cumul", "classe",      "patients", "factures", "prix_moyen", "evolution"};
    std::vector<int> columns;
    for (const char *field : fields)
        columns.push_back(rows.columnIndex(QLatin1String(field)));
    for (int row = 0; row < m_rowsSource->rowCount(); ++row) {
        QVariantList values;
        for (const int column : columns)
            values << rows.value(row, column);
        sales.addRow(std::move(values));
    }
    const SalesTotals totals = salesTotals(rows);
    report::TableData summary({QStringLiteral("RESUME"), QStringLiteral("RAPPROCHEMENT")});
    const QLocale locale;
    summary.addRow(
        {QStringLiteral("%1 produit(s) - Montant %2 - %3 boîte(s) - Classe A : %4 produit(s)")
             .arg(formats::countText(double(totals.products), locale), amountOfCents(totals.lineCents),
                  formats::countText(double(totals.boxes), locale),
                  formats::countText(double(totals.classA), locale)),
         reconciliationText(totals)});

    report::Variables variables;
    variables.insert(QStringLiteral("choix"),
                     u'\'' + QString(m_shownChoices).replace(u'\'', QStringLiteral("''")) + u'\'');
    variables.insert(QStringLiteral("WebAddress"), productWebAddress());
    return std::make_shared<const report::PreparedReport>(
        report::layOut(report::ReportLayout::load(QStringLiteral("report4")), sales, summary, variables));
}

QString SalesPage::pdfPath()
{
    return specialFolder(SpecialFolder::Desktop) + QStringLiteral("/VENTES_") +
           clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
}

} // namespace ordilux
