#pragma once
// The sales page's brand panel (brandPanel): for one molecule, the brands of each of its dosages
// and forms sold in the period, with their boxes, share of the boxes and latest PPA, and under
// them the share of the boxes sold at the lowest PPA of each.
#include "sales/sales_statement.h"
#include "ui/grid/grid_column.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace ordilux {

class Connection;
class HeldRows;
class Query;
namespace grid {
class DataGrid;
}

class BrandPanel : public QWidget
{
public:
    BrandPanel(grid::GridColumns columns, QWidget *parent);
    ~BrandPanel() override;

    grid::DataGrid *grid() const { return m_grid; }
    QLabel *summary() const { return m_summary; }

    // No brand, until the next showBrands().
    void clear();
    // The molecule in the title, and the panel shown; its brands come with showBrands().
    void showTitle(const QString &molecule);
    // The brands of `product` (a sales row's product key) over `range` for `fundDigit`. A database
    // error escapes; the brands shown before stay.
    void showBrands(Connection &connection, const SalesRange &range, const QString &fundDigit,
                    const QString &product);

private:
    std::unique_ptr<Query> m_brands;
    std::unique_ptr<HeldRows> m_rows;
    QLabel *m_title = nullptr;
    grid::DataGrid *m_grid = nullptr;
    QLabel *m_summary = nullptr;
};

} // namespace ordilux
