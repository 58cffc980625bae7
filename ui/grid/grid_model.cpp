/*
 * GridModel reads each cell from a GridSource only when asked, and maps columns to source fields,
 * which reload() looks up. cellText() turns a typed value into the shown text, and cell rules turn
 * it into a colour. GridProxy filters source rows with a RowFilter and sorts through
 * GridModel::lessThan(), which builds sort keys once per column and keeps them between
 * comparisons. Filter changes reset the model through refresh(), so the proxy rebuilds its mapping
 * in one pass. Row numbers come from the proxy's shown position.
 */
#include "ui/grid/grid_model.h"

#include "core/formats.h"
#include "ui/grid/cell_rules.h"

#include <QFont>
#include <QLocale>

namespace ordilux::grid {

QString cellText(const QVariant &value, CellFormat format)
{
    // A null value shows as an empty text.
    if (!value.isValid())
        return {};
    const QLocale locale;
    // Count and Percent apply only to whole numbers and doubles; any other value goes through the
    // switch by its type. Percent is the amount text followed by " %".
    if (format == CellFormat::Count && (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double))
        return formats::countText(value.toDouble(), locale);
    if (format == CellFormat::Percent && (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double))
        return formats::amountText(value.toDouble(), locale) + QStringLiteral(" %");
    switch (value.typeId()) {
    case QMetaType::LongLong:
        // OneDecimal applies only to doubles, so a whole number with that format shows in its
        // plain form. Dates always use the short format, whatever the column's format.
        return format == CellFormat::Amount ? formats::amountText(double(value.toLongLong()), locale)
                                            : QString::number(value.toLongLong());
    case QMetaType::Double:
        if (format == CellFormat::OneDecimal)
            return locale.toString(value.toDouble(), 'f', 1);
        return format == CellFormat::Amount ? formats::amountText(value.toDouble(), locale)
                                            : formats::shortestDecimal(value.toDouble(), locale);
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

// Text with only ASCII characters is just upper-cased. Other text is decomposed (NFKD) and its
// non-spacing marks dropped, so "é" becomes "e" and then "E", and "étienne" and "ETIENNE" get the
// same key.
QString textSortKey(const QString &text)
{
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain)
        return text.toUpper();
    QString key;
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    key.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            key += c;
    return key.toUpper();
}

GridModel::GridModel(GridColumns columns, const GridSource &source, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_source(source)
{
    // Every column has no field until reload() looks the fields up.
    m_fields.assign(m_columns.size(), -1);
}

// Inside the reset, the row count and field indexes are read again and the sort-key cache is
// dropped (key column -1), so the next sort builds keys from the new rows.
void GridModel::reload()
{
    beginResetModel();
    m_rows = m_source.rowCount();
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_fields[c] = m_columns[c].field.isEmpty() ? -1 : m_source.fieldIndex(m_columns[c].field);
    m_keyColumn = -1;
    m_keyNull.clear();
    m_numberKeys.clear();
    m_textKeys.clear();
    endResetModel();
}

// A reset with nothing changed: views and the proxy reread every row, so the filter and sort run
// again. Sort keys are kept because the rows are the same.
void GridModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int GridModel::fieldOf(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[size_t(column)] : -1;
}

QVariant GridModel::value(int sourceRow, const QString &field) const
{
    if (sourceRow < 0 || sourceRow >= m_rows)
        return {};
    // The field is looked up by name on each call.
    const int index = m_source.fieldIndex(field);
    return index < 0 ? QVariant() : m_source.value(sourceRow, index);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past the count read at the last reload() return nothing.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const GridColumn &column = m_columns[size_t(index.column())];
    const int field = m_fields[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return field < 0 ? QString() : cellText(m_source.value(index.row(), field), column.format);
    case ValueRole:
        return field < 0 ? QVariant() : m_source.value(index.row(), field);
    case RuleRole:
        return int(column.rule);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        // A rule colour wins over the column's foreground. When the rule gives no colour, the
        // column's foreground is used, and when that is invalid too, the delegate uses the
        // palette's text colour.
        if (field >= 0 && column.rule != CellRule::None) {
            const QColor ruled = ruleColour(column.rule, m_source.value(index.row(), field));
            if (ruled.isValid())
                return ruled;
        }
        return column.foreground.isValid() ? QVariant(column.foreground) : QVariant();
    }
    case Qt::BackgroundRole:
        return column.background.isValid() ? QVariant(column.background) : QVariant();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[size_t(section)].title;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The first non-null value decides the kind; a column whose values are all null, or that has no
// field, stays Number with every row null, so all its rows compare equal.
void GridModel::buildKeys(int column) const
{
    m_keyColumn = column;
    m_keyNull.assign(size_t(m_rows), true);
    m_numberKeys.clear();
    m_textKeys.clear();
    const int field = fieldOf(column);
    m_keyKind = KeyKind::Number;
    if (field < 0)
        return;
    // The first non-null value tells the column's kind; a result column has one type.
    for (int r = 0; r < m_rows; ++r) {
        const QVariant v = m_source.value(r, field);
        if (v.isValid()) {
            m_keyKind = v.typeId() == QMetaType::QString ? KeyKind::Text : KeyKind::Number;
            break;
        }
    }
    if (m_keyKind == KeyKind::Number) {
        m_numberKeys.assign(size_t(m_rows), 0.0);
        for (int r = 0; r < m_rows; ++r) {
            const QVariant v = m_source.value(r, field);
            if (!v.isValid())
                continue;
            m_keyNull[size_t(r)] = false;
            // Dates become Julian day numbers so that they compare as numbers.
            m_numberKeys[size_t(r)] =
                v.typeId() == QMetaType::QDate ? double(v.toDate().toJulianDay()) : v.toDouble();
        }
        return;
    }
    m_textKeys.resize(size_t(m_rows));
    for (int r = 0; r < m_rows; ++r) {
        const QVariant v = m_source.value(r, field);
        // A null text gets an empty key but stays flagged as null, so it sorts before every text.
        m_keyNull[size_t(r)] = !v.isValid();
        m_textKeys[size_t(r)] = textSortKey(v.toString());
    }
}

bool GridModel::lessThan(int column, int leftRow, int rightRow) const
{
    // Keys are rebuilt only when the sort column changes.
    if (column != m_keyColumn)
        buildKeys(column);
    const size_t l = size_t(leftRow);
    const size_t r = size_t(rightRow);
    if (l >= m_keyNull.size() || r >= m_keyNull.size())
        return false;
    // Nulls come first and two nulls are equal. Example: null against 3 gives true, and 3 against
    // null gives false.
    if (m_keyNull[l] || m_keyNull[r])
        return m_keyNull[l] && !m_keyNull[r];
    if (m_keyKind == KeyKind::Number)
        return m_numberKeys[l] < m_numberKeys[r];
    return m_textKeys[l] < m_textKeys[r];
}

GridProxy::GridProxy(GridModel *model, QObject *parent) : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    // With dynamic sorting on, the proxy sorts and filters again after each model reset.
    setDynamicSortFilter(true);
}

// A filter change rebuilds the mapping at once: removing or inserting the rows range by range
// costs the views time in proportion to rows times ranges, minutes on a large sorted list.
void GridProxy::setRowFilter(RowFilter filter)
{
    m_filter = std::move(filter);
    m_model->refresh();
}

void GridProxy::clearRowFilter()
{
    // Clearing when no filter is set does nothing and causes no reset.
    if (!m_filter)
        return;
    m_filter = nullptr;
    m_model->refresh();
}

QVariant GridProxy::data(const QModelIndex &index, int role) const
{
    // The number is the shown row plus one, so it counts rows after filtering and sorting.
    // Example: the third row shown reads "3".
    if (role == Qt::DisplayRole && index.isValid() &&
        m_model->columns()[size_t(index.column())].rule == CellRule::RowNumber)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

bool GridProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return !m_filter || m_filter(sourceRow);
}

bool GridProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Only the left index's column is passed; both indexes come from the same sort column.
    return m_model->lessThan(left.column(), left.row(), right.row());
}

} // namespace ordilux::grid
