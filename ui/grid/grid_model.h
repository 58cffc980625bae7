#pragma once
// A read-only table model over fetched rows, read in place through a GridSource, and the proxy
// that sorts and filters those rows locally. The model's columns are the grid's column table.
#include "ui/grid/grid_column.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSortFilterProxyModel>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace ordilux::grid {

// The rows a grid shows, as the layer that fetched them exposes them. Row and field indexes are
// the source's own; a value is null (invalid QVariant) for NULL, else a qlonglong, a double, a
// QDate or a QString.
class GridSource
{
public:
    virtual ~GridSource() = default;
    virtual int rowCount() const = 0;
    virtual int fieldIndex(const QString &name) const = 0; // without regard to case; -1 when absent
    virtual QVariant value(int row, int field) const = 0;
};

// Keeps the source rows for which it answers true.
using RowFilter = std::function<bool(int sourceRow)>;

enum GridRole
{
    ValueRole = Qt::UserRole + 1, // the typed value of the cell (null for NULL or no field)
    RuleRole                      // the column's CellRule, as int
};

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    GridModel(GridColumns columns, const GridSource &source, QObject *parent = nullptr);

    const GridColumns &columns() const { return m_columns; }
    // The source's rows changed (opened, closed, run again): fields are looked up again.
    void reload();
    // The same rows, to be looked at afresh by every view and proxy (a new local filter).
    void refresh();
    // The source field of a column; -1 for a column without field or a field the rows lack.
    int fieldOf(int column) const;
    // The typed value of a source row by field name; null when absent.
    QVariant value(int sourceRow, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Local sort order of two source rows by a column: NULL first, numbers and dates by value,
    // texts by textSortKey(). Keys of the last sorted column are
    // kept until the rows change, so a sort reads each cell once.
    bool lessThan(int column, int leftRow, int rightRow) const;

private:
    void buildKeys(int column) const;

    GridColumns m_columns;
    const GridSource &m_source;
    std::vector<int> m_fields;
    int m_rows = 0;

    enum class KeyKind
    {
        Number,
        Text
    };
    mutable int m_keyColumn = -1;
    mutable KeyKind m_keyKind = KeyKind::Number;
    mutable std::vector<bool> m_keyNull;
    mutable std::vector<double> m_numberKeys;
    mutable std::vector<QString> m_textKeys;
};

// How texts sort: without regard to case or accents ("étienne" beside "ETIENNE", before "Zoé"),
// then by character code. Cheap enough to build for a hundred thousand rows at once.
QString textSortKey(const QString &text);

// The text a cell shows for a value, by format: amounts "#,#0.00", dates in the short date
// format, other numbers in their plain decimal form; the user's regional settings.
QString cellText(const QVariant &value, CellFormat format);

class GridProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridProxy(GridModel *model, QObject *parent = nullptr);
    GridModel *gridModel() const { return m_model; }

    void setRowFilter(RowFilter filter);
    void clearRowFilter();
    bool isFiltered() const { return static_cast<bool>(m_filter); }

    // A row-number column shows the row's place in the list as shown, from 1.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    GridModel *m_model;
    RowFilter m_filter;
};

} // namespace ordilux::grid
