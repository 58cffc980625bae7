/*
 * Shows a search of insured beneficiaries in a grid; opening a row's detail shows that
 * beneficiary's consumption history in a second grid. search() parses the box's text with
 * lookup::insuredSearch, binds A, NUMBER and RANK on the beneficiary query, and opens it in parts.
 * Opening a row's detail binds AD from that row's n_assure and opens the history query; closing
 * the detail or emptying the box closes that query again. A context menu narrows the shown rows to
 * those sharing the current row's first 12 characters of n_assure, or lifts that filter. Each
 * change to the list ends by refreshing the row count label.
 */
#include "lookups/insured_lookup.h"

#include "data/query.h"
#include "lookups/lookup_frame.h"
#include "lookups/lookup_search.h"
#include "ui/grid/data_grid.h"
#include "ui/grid/query_grid_source.h"
#include "ui/search_box.h"
#include "ui/slot_guard.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace ordilux {

using grid::CellFormat;
using grid::CellRule;
using grid::GridColumn;

namespace {

// Background of the search box while its text cannot be turned into a search; clearWarning removes
// it on the next valid search.
const QColor warningGround(255, 255, 225);
const QColor titleGround(238, 228, 241);
const QColor navy(0, 55, 111);
// Height given to enableRowDetail for the history panel that opens under a result row.
constexpr int detailHeight = 400;

// The beneficiary list: one row per beneficiary, centre and latest rate.
grid::GridColumns beneficiaryColumns()
{
    grid::GridColumns columns;
    // No field name: the cell text comes from the RowNumber rule.
    GridColumn number = gridColumn(QStringLiteral("#"), {}, 40, Qt::AlignHCenter);
    number.font.pointSize = 7;
    number.background = QColor(237, 225, 240);
    number.titleBackground = QColor(201, 171, 211);
    number.rule = CellRule::RowNumber;
    columns.push_back(number);

    GridColumn fund = gridColumn(QStringLiteral("CAISSE"), QStringLiteral("caisse"), 80, Qt::AlignHCenter);
    fund.font.italic = true;
    fund.rule = CellRule::FundColour;
    columns.push_back(fund);

    GridColumn insured = gridColumn(QStringLiteral("N°ASS"), QStringLiteral("n_assure"), 110, Qt::AlignLeft);
    insured.font.bold = true;
    insured.foreground = navy;
    columns.push_back(insured);

    GridColumn centre =
        gridColumn(QStringLiteral("CENTRE"), QStringLiteral("code_centre"), 100, Qt::AlignHCenter);
    centre.font.bold = true;
    centre.foreground = QColor(165, 42, 42);
    columns.push_back(centre);

    GridColumn name =
        gridColumn(QStringLiteral("NOM & PRENOM"), QStringLiteral("assure"), 200, Qt::AlignLeft);
    name.font.bold = true;
    name.foreground = navy;
    columns.push_back(name);

    columns.push_back(
        gridColumn(QStringLiteral("CENTRE ASSURE"), QStringLiteral("code_centre_as"), 120, Qt::AlignHCenter));

    GridColumn last =
        gridColumn(QStringLiteral("DERNIERE FACT"), QStringLiteral("last_fact"), 120, Qt::AlignRight);
    last.foreground = QColor(128, 0, 128);
    last.format = CellFormat::Date;
    columns.push_back(last);

    GridColumn count =
        gridColumn(QStringLiteral("NOMBRE FACT"), QStringLiteral("nb_fact"), 120, Qt::AlignRight);
    count.font.bold = true;
    count.font.pointSize = 10;
    count.foreground = QColor(65, 105, 225);
    columns.push_back(count);

    GridColumn amount =
        gridColumn(QStringLiteral("CUMUL PPA"), QStringLiteral("total_ppa"), 120, Qt::AlignRight);
    amount.font.bold = true;
    amount.font.pointSize = 10;
    amount.format = CellFormat::Amount;
    columns.push_back(amount);

    GridColumn rate = gridColumn(QStringLiteral("TAUX"), QStringLiteral("taux"), 80, Qt::AlignRight);
    rate.font.bold = true;
    rate.font.pointSize = 10;
    rate.rule = CellRule::RateColour;
    columns.push_back(rate);

    // Last column with no title, no field and no width; the index lists below count it as index
    // 10.
    columns.push_back(gridColumn({}, {}, 0, Qt::AlignLeft));

    // With eleven columns, c runs from 1 to 8, so the row number at 0, the rate at 9 and the empty
    // column at 10 stay unsortable. Adding a column shifts these bounds.
    for (size_t c = 1; c + 2 < columns.size(); ++c)
        columns[c].sortable = true; // every data column but the rate
    // Indices as built above: every column except the row number (0), the name (4) and the
    // trailing empty column (10).
    for (const size_t c : {1, 2, 3, 5, 6, 7, 8, 9})
        columns[c].fitText = true;
    return columns;
}

grid::GridLook beneficiaryLook()
{
    grid::GridLook look;
    look.titleHeight = 30;
    look.rowHeight = 25;
    look.titlePointSize = 9;
    look.horizontalLines = QColor(230, 242, 255);
    look.selection = QColor(119, 0, 119);
    return look;
}

// The consumption history: one row per invoice and medicine, newest first.
grid::GridColumns historyColumns()
{
    grid::GridColumns columns;
    GridColumn invoice =
        gridColumn(QStringLiteral("NUM FACT"), QStringLiteral("n_fact"), 100, Qt::AlignHCenter);
    invoice.sortable = true;
    columns.push_back(invoice);
    GridColumn date =
        gridColumn(QStringLiteral("DATE FACT"), QStringLiteral("d_fact"), 100, Qt::AlignHCenter);
    date.sortable = true;
    date.format = CellFormat::Date;
    columns.push_back(date);
    columns.push_back(
        gridColumn(QStringLiteral("DESIGNATION"), QStringLiteral("designation"), 360, Qt::AlignLeft));
    columns.push_back(gridColumn(QStringLiteral("QUANT"), QStringLiteral("quant"), 80, Qt::AlignHCenter));
    columns.push_back(gridColumn(QStringLiteral("Q.S.P"), QStringLiteral("qsp"), 70, Qt::AlignRight));
    // Kept at index 5 although hidden, so the index list below still counts it.
    GridColumn remaining = gridColumn(QStringLiteral("JR"), QStringLiteral("j_r"), 80, Qt::AlignRight);
    remaining.hidden = true;
    columns.push_back(remaining);
    GridColumn next = gridColumn(QStringLiteral("PROCHAINE ORD"), QStringLiteral("p_o"), 130, Qt::AlignRight);
    next.sortable = true;
    next.format = CellFormat::Date;
    columns.push_back(next);
    columns.push_back(gridColumn({}, {}, 0, Qt::AlignLeft));
    // Invoice number, date, quantity, Q.S.P and next prescription; the designation, the hidden JR
    // column and the trailing empty one are left out.
    for (const size_t c : {0, 1, 3, 4, 6})
        columns[c].fitText = true;
    return columns;
}

grid::GridLook historyLook()
{
    grid::GridLook look;
    look.fontFamily = QStringLiteral("Century Gothic");
    look.fontPointSize = 8;
    look.ground = QColor(224, 248, 247);
    look.titleGround = QColor(136, 227, 225);
    look.titleHeight = 22;
    look.titlePointSize = 8;
    look.rowHeight = 20;
    look.horizontalLines = QColor(228, 228, 228);
    look.selection = QColor(119, 0, 119);
    return look;
}

} // namespace

// Both queries are held by reference and must outlive this lookup. The grid sources are made in
// the initialiser list so that the grids built in the body can take them.
InsuredLookup::InsuredLookup(Query &beneficiaries, Query &history, QWidget *host)
    : m_beneficiaries(beneficiaries), m_history(history),
      m_beneficiarySource(std::make_unique<QueryGridSource>(beneficiaries)),
      m_historySource(std::make_unique<QueryGridSource>(history))
{
    setObjectName(QStringLiteral("TForm6"));
    lookup::placeInHost(this, host);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleStrip(QStringLiteral("contact_card"),
                                 QStringLiteral("Historique de consommation (Assurés)"), titleGround, this));

    QHBoxLayout *searchRow = nullptr;
    // searchStrip hands back its row layout through the last argument; the search box and row
    // count are then placed in it.
    column->addWidget(searchStrip(titleGround, this, &searchRow));
    m_searchBox = new SearchBox(QStringLiteral("Rechercher par Nom/Prénom ou N°ASS"), 25, this);
    m_searchBox->setFixedWidth(280);
    searchRow->addWidget(m_searchBox);
    m_rowCount = new QLabel(this);
    m_rowCount->setObjectName(QStringLiteral("rowCount"));
    searchRow->addWidget(m_rowCount);
    searchRow->addStretch(1);

    m_resultGrid = new grid::DataGrid(beneficiaryColumns(), beneficiaryLook(), *m_beneficiarySource, this);
    m_resultGrid->setObjectName(QStringLiteral("DBGridEh1"));
    column->addWidget(m_resultGrid, 1);

    // The row detail panel: its strip above the history grid.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("rowDetailPanel"));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    auto *strip = new QLabel(QStringLiteral("Historique de consommation"), panel);
    strip->setObjectName(QStringLiteral("historyStrip"));
    strip->setFixedHeight(25);
    strip->setContentsMargins(6, 0, 0, 0);
    QFont stripFont = strip->font();
    stripFont.setBold(true);
    stripFont.setItalic(true);
    strip->setFont(stripFont);
    strip->setStyleSheet(QStringLiteral("background: rgb(136,227,225); color: rgb(25,25,112);"));
    panelColumn->addWidget(strip);
    m_historyGrid = new grid::DataGrid(historyColumns(), historyLook(), *m_historySource, panel);
    m_historyGrid->setObjectName(QStringLiteral("DBGridEh4"));
    panelColumn->addWidget(m_historyGrid, 1);
    m_resultGrid->enableRowDetail(panel, detailHeight);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_insuredEntry = m_menu->addAction(QStringLiteral("Filitre N°ASS"));
    m_insuredEntry->setObjectName(QStringLiteral("F1"));
    m_menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction *off = m_menu->addAction(QStringLiteral("Désactiver le filtre"));
    off->setObjectName(QStringLiteral("D1"));
    m_menu->addSeparator();
    m_menu->addAction(m_resultGrid->exportAction());
    m_resultGrid->setExportName(QStringLiteral("Assurés.csv"));
    m_historyGrid->setExportName(QStringLiteral("Historique.csv"));
    // Without this policy the grid would not emit customContextMenuRequested, which is what builds
    // and shows the menu below.
    m_resultGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_searchBox, &SearchBox::invokeSearch, this, guardedSlot([this] { search(); }));
    connect(m_searchBox, &QLineEdit::textChanged, this,
            guarded([this](const QString &text) { searchTextChanged(text); }));
    connect(m_resultGrid, &QWidget::customContextMenuRequested, this, guarded([this](const QPoint &at) {
                prepareMenu();
                // The requested position is taken as relative to the grid's viewport and mapped to
                // screen coordinates for popup.
                m_menu->popup(m_resultGrid->viewport()->mapToGlobal(at));
            }));
    connect(m_insuredEntry, &QAction::triggered, this, guardedSlot([this] { filterByInsured(); }));
    connect(off, &QAction::triggered, this, guardedSlot([this] { removeFilter(); }));
    connect(m_resultGrid, &grid::DataGrid::rowDetailOpened, this,
            guarded([this](int sourceRow) { showHistory(sourceRow); }));
    connect(m_resultGrid, &grid::DataGrid::rowDetailClosed, this, guardedSlot([this] { hideHistory(); }));
}

InsuredLookup::~InsuredLookup() = default;

void InsuredLookup::search()
{
    const std::optional<lookup::InsuredSearch> wanted = lookup::insuredSearch(m_searchBox->text());
    // Text that yields no search only marks the box; the current rows and queries stay as they
    // are.
    if (!wanted) {
        m_searchBox->setWarning(warningGround);
        m_searchBox->setFocus();
        return;
    }
    m_searchBox->clearWarning();
    // The old rows are removed before new parameters are bound, and the count is updated so the
    // label no longer counts them.
    lookup::clearFoundRows(*m_resultGrid, m_beneficiaries);
    updateRowCount();

    m_beneficiaries.setParam(QStringLiteral("A"), wanted->pattern);
    m_beneficiaries.setParam(QStringLiteral("NUMBER"), wanted->number);
    m_beneficiaries.setParam(QStringLiteral("RANK"), wanted->rank);
    // The beneficiaries found come in name order, each with its own invoices: the first screenful
    // is shown while the server reads the invoices of the others. An error leaves the list closed
    // and reaches the general error box.
    lookup::openAndShowInParts(m_beneficiaries, *m_resultGrid,
                               [this] { Q_EMIT firstRowsShown(m_resultGrid->shownRowCount()); });
    // Counted again once openAndShowInParts returns.
    updateRowCount();
}

void InsuredLookup::searchTextChanged(const QString &text)
{
    // Only an emptied box acts here, since typing alone does not search (search runs on
    // invokeSearch). Clearing closes the history and empties the list.
    if (!text.isEmpty())
        return;
    m_history.close();
    lookup::clearFoundRows(*m_resultGrid, m_beneficiaries);
    updateRowCount();
}

void InsuredLookup::prepareMenu()
{
    // With no current row, the entry keeps whatever text it had.
    if (m_resultGrid->currentSourceRow() < 0)
        return;
    // Cut to 12 characters, the same prefix that filterByInsured filters on.
    m_insuredEntry->setText(QStringLiteral("Filtre N°ASS : [") +
                            m_resultGrid->currentValue(QStringLiteral("n_assure")).toString().left(12) +
                            QLatin1Char(']'));
}

void InsuredLookup::filterByInsured()
{
    // Any filter is dropped first, so with no open list or no current row the call ends with every
    // row shown.
    m_resultGrid->setRowFilter(nullptr);
    // Before any search the list has no rows to filter: nothing to do.
    if (m_beneficiaries.isOpen() && m_resultGrid->currentSourceRow() >= 0) {
        const QString insured = m_resultGrid->currentValue(QStringLiteral("n_assure")).toString().left(12);
        // For an n_assure of 123456789012345, the condition is N_ASSURE like the quoted
        // 123456789012%, which keeps rows whose number starts with those 12 characters.
        m_resultGrid->setRowFilter(
            queryRowFilter(m_beneficiaries,
                           QStringLiteral("N_ASSURE like ") + quotedFilterText(insured + QLatin1Char('%'))));
        // The previous current row may be filtered out, so the first shown row becomes current.
        m_resultGrid->selectShownRow(0);
    }
    updateRowCount();
}

void InsuredLookup::removeFilter()
{
    m_resultGrid->setRowFilter(nullptr);
    updateRowCount();
}

void InsuredLookup::showHistory(int sourceRow)
{
    // Closed and reloaded first, so the grid drops the previous beneficiary's rows before the new
    // ones are read.
    m_history.close();
    m_historyGrid->reload();
    m_history.setParam(QStringLiteral("AD"),
                       m_resultGrid->gridModel()->value(sourceRow, QStringLiteral("n_assure")).toString());
    lookup::openLookupQuery(m_history);
    // Reloaded again so the grid shows the rows the reopened query holds.
    m_historyGrid->reload();
}

void InsuredLookup::hideHistory()
{
    m_history.close();
    m_historyGrid->reload();
}

void InsuredLookup::updateRowCount()
{
    // Called after each search, clearing and filter change, so the label follows the grid's shown
    // rows.
    m_rowCount->setText(rowCountText(m_resultGrid->shownRowCount(), m_beneficiaries.isOpen()));
}

} // namespace ordilux
