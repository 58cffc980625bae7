/*
 * Shows the brands of one molecule as a title, a grid and a summary line. The grid reads its rows
 * through a HeldRows made from the m_brands member; clear() and showBrands() replace that member
 * and then reload the grid. showTitle() can be called before showBrands(), so the title shows
 * while the brands query is still running.
 */
#include "sales/brand_panel.h"

#include "data/query.h"
#include "pages/page_frame.h"
#include "pages/statement_page.h"
#include "ui/grid/data_grid.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ordilux {

// m_brands is declared before m_rows, so it already exists when the HeldRows is built from it.
BrandPanel::BrandPanel(grid::GridColumns columns, QWidget *parent)
    : QWidget(parent), m_rows(std::make_unique<HeldRows>(m_brands))
{
    setObjectName(QStringLiteral("brandPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = gridTitle(QStringLiteral("brandTitle"), QString(), this);
    layout->addWidget(m_title);
    m_grid = new grid::DataGrid(std::move(columns), dispensingGridLook(), *m_rows, this);
    m_grid->setObjectName(QStringLiteral("brandGrid"));
    m_grid->setExportName(QStringLiteral("Parts de marques.csv"));
    layout->addWidget(m_grid, 1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("brandSummary"));
    m_summary->setFont(QFont(QStringLiteral("Century Gothic"), 9, QFont::Bold));
    m_summary->setContentsMargins(8, 4, 8, 4);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
}

BrandPanel::~BrandPanel() = default;

void BrandPanel::clear()
{
    // The query is dropped before the reload, so the grid is rebuilt with no rows.
    m_brands.reset();
    m_grid->reload();
    m_summary->clear();
}

void BrandPanel::showTitle(const QString &molecule)
{
    m_title->setText(QStringLiteral("Parts de marques : ") + molecule);
    show();
}

void BrandPanel::showBrands(Connection &connection, const SalesRange &range, const QString &fundDigit,
                            const QString &product)
{
    // The new query is bound and opened before it replaces m_brands. If either step throws, the
    // previous query and its rows are left as they were.
    auto brands = std::make_unique<Query>(connection);
    brands->loadTemplate(QStringLiteral("sales_brands"));
    setBrandChoices(*brands, range, fundDigit, product);
    openSalesQuery(*brands);
    m_brands = std::move(brands);
    m_grid->reload();
    // The summary is computed from the query just shown, so it always matches the grid.
    m_summary->setText(lowestPriceShareText(*m_brands));
}

} // namespace ordilux
