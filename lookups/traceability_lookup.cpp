/*
 * Builds the traceability look-up window and runs its searches. The constructor stacks a title
 * strip, a search row and the dispensing grid, then wires the search box, the whole-words box and
 * the context menu to the methods below. A search turns the typed text into an operator and a
 * pattern, empties the list, sets the statement's SEARCH macro and A parameter, opens the query
 * and shows its rows. The menu's filters act only on rows already loaded, through a row filter on
 * the grid. The count label is refreshed after each of these steps and is blank while the query is
 * closed.
 */
#include "lookups/traceability_lookup.h"

#include "data/query.h"
#include "ui/grid/query_grid_source.h"
#include "lookups/lookup_frame.h"
#include "lookups/lookup_search.h"
#include "ui/frame_widgets.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"
#include "ui/slot_guard.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace ordilux {

using grid::CellFormat;
using grid::CellRule;
using grid::GridColumn;

namespace {

// Background of the search box when the typed text is too short to search.
const QColor warningGround(252, 209, 36);
// Ground of both strips; it is the same colour as the grid ground in dispensingGridLook.
const QColor ground(224, 248, 247);
const QColor darkBlue(0, 64, 128);

// The four filters of the context menu: the entry, its caption before and after a row is known,
// the field the caption shows and the field the filter compares.
struct FilterEntry
{
    const char *objectName;
    const char *initialCaption;
    const char *captionHead;
    // prepareMenu shows captionHead, then the current row's captionField value, then "]".
    const char *captionField;
    // The compared field can differ from the shown one: the insured entry shows the beneficiary's
    // name but filters on num_ass, and the medicine entry shows the designation but compares
    // num_enr.
    const char *filterField;
};

// The rows follow the order of TraceabilityLookup::Filter, because menu entry i applies Filter(i)
// and filterEntry indexes m_filterEntries with the same value.
const FilterEntry filterEntries[] = {
    {"F1", "Filtre Assuré :", "Filtre Assuré : [", "benificiaire", "num_ass"},
    {"F2", "Filtre Médicament :", "Filtre Médicament : [", "designation", "num_enr"},
    {"F3", "Filtre DCi", "Filtre DCi : [", "nom_dci", "code_dci"},
    {"f4", "Filtre Caisse :", "Filtre Caisse : [", "caisse", "caisse"},
};

// The columns in display order. The positions in the fitText loop at the end count in this push
// order.
grid::GridColumns dispensingColumns()
{
    grid::GridColumns columns;
    // An untitled column bound to no field, which shows the row number.
    GridColumn number = gridColumn({}, {}, 24, Qt::AlignHCenter);
    number.titleIcon = shellIcon(QStringLiteral("water_drop"));
    number.font.pointSize = 7;
    number.background = QColor(182, 239, 236);
    number.rule = CellRule::RowNumber;
    columns.push_back(number);

    GridColumn invoice =
        gridColumn(QStringLiteral("NUM FACT"), QStringLiteral("num_fact"), 70, Qt::AlignHCenter);
    invoice.sortable = true;
    columns.push_back(invoice);

    GridColumn date =
        gridColumn(QStringLiteral("DATE FACT"), QStringLiteral("date_fact"), 70, Qt::AlignHCenter);
    date.sortable = true;
    date.format = CellFormat::Date;
    columns.push_back(date);

    GridColumn designation =
        gridColumn(QStringLiteral("DESIGNATION"), QStringLiteral("designation"), 300, Qt::AlignLeft);
    designation.font.bold = true;
    designation.foreground = darkBlue;
    columns.push_back(designation);

    columns.push_back(gridColumn(QStringLiteral("D.C.I"), QStringLiteral("nom_dci"), 120, Qt::AlignLeft));

    GridColumn quantity = gridColumn(QStringLiteral("QUANT"), QStringLiteral("qte"), 70, Qt::AlignHCenter);
    quantity.font.bold = true;
    quantity.font.pointSize = 10;
    columns.push_back(quantity);

    GridColumn price = gridColumn(QStringLiteral("PPA"), QStringLiteral("ppa"), 70, Qt::AlignRight);
    price.format = CellFormat::Amount;
    columns.push_back(price);

    GridColumn amount = gridColumn(QStringLiteral("MONT"), QStringLiteral("mont"), 70, Qt::AlignRight);
    amount.hidden = true;
    columns.push_back(amount);

    GridColumn insuredAmount =
        gridColumn(QStringLiteral("MONT ASS"), QStringLiteral("mont_as"), 70, Qt::AlignRight);
    insuredAmount.hidden = true;
    insuredAmount.format = CellFormat::Amount;
    insuredAmount.sortable = true;
    columns.push_back(insuredAmount);

    columns.push_back(gridColumn(QStringLiteral("N°ASS"), QStringLiteral("num_ass"), 90, Qt::AlignLeft));

    GridColumn fund = gridColumn(QStringLiteral("CAISSE"), QStringLiteral("caisse"), 70, Qt::AlignHCenter);
    fund.rule = CellRule::FundColour;
    columns.push_back(fund);

    GridColumn beneficiary =
        gridColumn(QStringLiteral("BENEFICIAIRE"), QStringLiteral("benificiaire"), 200, Qt::AlignLeft);
    beneficiary.font.bold = true;
    beneficiary.foreground = darkBlue;
    columns.push_back(beneficiary);

    columns.push_back(
        gridColumn(QStringLiteral("Q.S.P"), QStringLiteral("duree_trait"), 60, Qt::AlignHCenter));

    GridColumn next = gridColumn(QStringLiteral("PROCH ORD"), QStringLiteral("p_o"), 80, Qt::AlignHCenter);
    next.font.pointSize = 10;
    next.format = CellFormat::Date;
    next.rule = CellRule::FollowUp;
    columns.push_back(next);

    GridColumn remaining = gridColumn(QStringLiteral("RESTE"), QStringLiteral("j_r"), 0, Qt::AlignHCenter);
    remaining.font.bold = true;
    remaining.foreground = QColor(139, 35, 35);
    columns.push_back(remaining);
    // Positions 1, 2, 5, 6, 9, 10, 12 and 13 are NUM FACT, DATE FACT, QUANT, PPA, N°ASS, CAISSE,
    // Q.S.P and PROCH ORD. Inserting or moving a column before them shifts which columns these
    // numbers reach.
    for (const size_t c : {1, 2, 5, 6, 9, 10, 12, 13})
        columns[c].fitText = true;
    return columns;
}

} // namespace

// The source is built in the initializer list, so it exists before the grid takes it by reference.
TraceabilityLookup::TraceabilityLookup(Query &dispensings, QWidget *host)
    : m_dispensings(dispensings), m_source(std::make_unique<QueryGridSource>(dispensings))
{
    setObjectName(QStringLiteral("TForm7"));
    lookup::placeInHost(this, host);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleStrip(QStringLiteral("water_drop"),
                                 QStringLiteral("Historique des sorties des médicaments (Traçabilité)"),
                                 ground, this));

    QHBoxLayout *searchRow = nullptr;
    column->addWidget(searchStrip(ground, this, &searchRow));
    m_searchBox = new SearchBox(QStringLiteral("Rechercher par nom commercial/DCi"), 25, this);
    m_searchBox->setFixedWidth(280);
    searchRow->addWidget(m_searchBox);
    m_wholeWords = new QCheckBox(QStringLiteral("Mots entiers"), this);
    m_wholeWords->setObjectName(QStringLiteral("CheckBox1"));
    // Part-word search by default; searchWholeWords ticks the box before it searches.
    m_wholeWords->setChecked(false);
    searchRow->addWidget(m_wholeWords);
    m_rowCount = new QLabel(this);
    m_rowCount->setObjectName(QStringLiteral("rowCount"));
    searchRow->addWidget(m_rowCount);
    searchRow->addStretch(1);

    m_grid = new grid::DataGrid(dispensingColumns(), dispensingGridLook(), *m_source, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh4"));
    column->addWidget(m_grid, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // The captions start as initialCaption, and prepareMenu rewrites them once a row is current.
    // Each entry captures its own index by value.
    for (size_t i = 0; i < m_filterEntries.size(); ++i) {
        QAction *entry = m_menu->addAction(QString::fromUtf8(filterEntries[i].initialCaption));
        entry->setObjectName(QLatin1String(filterEntries[i].objectName));
        connect(entry, &QAction::triggered, this, guardedSlot([this, i] { applyFilter(Filter(i)); }));
        m_filterEntries[i] = entry;
    }
    m_menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction *off = m_menu->addAction(QStringLiteral("Désactiver le filtre"));
    off->setObjectName(QStringLiteral("D1"));
    connect(off, &QAction::triggered, this, guardedSlot([this] { removeFilter(); }));
    m_menu->addSeparator();
    m_menu->addAction(m_grid->exportAction());
    m_grid->setExportName(QStringLiteral("Traçabilité.csv"));
    // Without the custom policy the grid would not emit customContextMenuRequested, and the menu
    // would never be prepared or shown.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_searchBox, &SearchBox::invokeSearch, this, guardedSlot([this] { search(); }));
    connect(m_searchBox, &QLineEdit::textChanged, this,
            guarded([this](const QString &text) { searchTextChanged(text); }));
    connect(m_grid, &QWidget::customContextMenuRequested, this, guarded([this](const QPoint &at) {
                prepareMenu();
                // The point is mapped from the grid's viewport to the screen, so the menu opens
                // under the pointer.
                m_menu->popup(m_grid->viewport()->mapToGlobal(at));
            }));
}

TraceabilityLookup::~TraceabilityLookup() = default;

void TraceabilityLookup::search()
{
    const std::optional<lookup::MedicineSearch> match =
        lookup::medicineSearch(m_searchBox->text(), m_wholeWords->isChecked());
    // A text that is too short leaves the list and the count untouched: only the box changes
    // colour and takes the focus.
    if (!match) {
        m_searchBox->setWarning(warningGround);
        m_searchBox->setFocus();
        return;
    }
    m_searchBox->clearWarning();
    // The old rows go before the new statement opens, so a failing open leaves an empty list and a
    // blank count, not the previous results.
    lookup::clearFoundRows(*m_grid, m_dispensings);
    updateRowCount();

    // SEARCH receives the operator text and A the pattern. For example, "amox 500" in part words
    // gives "ILIKE :A" with A = "%amox%500%", and in whole words "@@ to_tsquery(:A)" with A =
    // "amox&500".
    m_dispensings.setMacro(QStringLiteral("SEARCH"), match->match);
    m_dispensings.setParam(QStringLiteral("A"), match->pattern);
    lookup::openLookupQuery(
        m_dispensings); // an error leaves the list closed and reaches the general error box
    lookup::showFoundRows(*m_grid);
    updateRowCount();
}

void TraceabilityLookup::searchWholeWords(const QString &designation)
{
    QString text;
    // simplified() collapses runs of blanks, so words are counted with single spaces between them.
    for (const QString &word : designation.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = text.isEmpty() ? word : text + QLatin1Char(' ') + word;
        // Only whole words are kept. "PARACETAMOL 500 MG COMPRIME" with a 25-character limit grows
        // 11, 15, 18, then 27, so "PARACETAMOL 500 MG" is searched. If the first word alone is too
        // long, the text stays empty and search() shows the too-short warning.
        if (longer.size() > m_searchBox->maxLength())
            break;
        text = longer;
    }
    m_searchBox->setText(text);
    m_wholeWords->setChecked(true);
    search();
}

void TraceabilityLookup::searchTextChanged(const QString &text)
{
    // Only emptying the box clears the list; every other edit waits for an explicit search.
    if (!text.isEmpty())
        return;
    lookup::clearFoundRows(*m_grid, m_dispensings);
    updateRowCount();
}

void TraceabilityLookup::prepareMenu()
{
    // With no current row (no search yet, or an empty list), the captions keep their previous
    // text.
    if (m_grid->currentSourceRow() < 0)
        return;
    for (size_t i = 0; i < m_filterEntries.size(); ++i)
        m_filterEntries[i]->setText(
            QString::fromUtf8(filterEntries[i].captionHead) +
            m_grid->currentValue(QLatin1String(filterEntries[i].captionField)).toString() + QLatin1Char(']'));
}

void TraceabilityLookup::applyFilter(Filter filter)
{
    // Any earlier filter is dropped first, so a new filter replaces the old one instead of
    // stacking, and the current row is then read from the full loaded list.
    m_grid->setRowFilter(nullptr);
    // Before any search there are no rows to filter: nothing to do.
    if (m_dispensings.isOpen() && m_grid->currentSourceRow() >= 0) {
        const FilterEntry &entry = filterEntries[size_t(filter)];
        const QString field = QLatin1String(entry.filterField);
        // The raw value at the current source row is quoted by quotedFilterText before it joins
        // the "field=value" expression.
        const QString value =
            m_dispensings.rawText(m_grid->currentSourceRow(), m_dispensings.columnIndex(field));
        m_grid->setRowFilter(
            queryRowFilter(m_dispensings, field + QLatin1Char('=') + quotedFilterText(value)));
        // The first matching row becomes current; it exists because the row the value came from
        // matches.
        m_grid->selectShownRow(0);
    }
    updateRowCount();
}

void TraceabilityLookup::removeFilter()
{
    m_grid->setRowFilter(nullptr);
    updateRowCount();
}

void TraceabilityLookup::updateRowCount()
{
    // rowCountText gives an empty text while the query is closed, so the label goes blank after a
    // clear.
    m_rowCount->setText(rowCountText(m_grid->shownRowCount(), m_dispensings.isOpen()));
}

} // namespace ordilux
