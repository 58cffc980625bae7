#pragma once
// The medicine traceability look-up (object name TForm7): every dispensing of the medicines
// found by brand or international name in the current and the previous calendar year, with four
// local filters on the loaded rows.
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;

namespace ordilux {

class Query;
class QueryGridSource;
class SearchBox;
namespace grid {
class DataGrid;
}

class TraceabilityLookup : public QWidget
{
    Q_OBJECT
public:
    enum class Filter
    {
        Beneficiary,
        Medicine,
        Dci,
        Fund
    };

    // Places itself, borderless, into `host`; the query is the data module's traceability query.
    TraceabilityLookup(Query &dispensings, QWidget *host);
    ~TraceabilityLookup() override;

    void search();
    // Searches a designation in whole words, as typed into the box: as many of its first words
    // as the box holds (a designation can be longer than the box allows).
    void searchWholeWords(const QString &designation);
    void searchTextChanged(const QString &text);
    void prepareMenu();
    void applyFilter(Filter filter);
    void removeFilter();

    SearchBox *searchBox() const { return m_searchBox; }
    QCheckBox *wholeWords() const { return m_wholeWords; }
    grid::DataGrid *grid() const { return m_grid; }
    QMenu *menu() const { return m_menu; }
    QAction *filterEntry(Filter filter) const { return m_filterEntries[size_t(filter)]; }
    QLabel *rowCountLabel() const { return m_rowCount; }

private:
    void updateRowCount();

    Query &m_dispensings;
    std::unique_ptr<QueryGridSource> m_source;
    SearchBox *m_searchBox = nullptr;
    QCheckBox *m_wholeWords = nullptr;
    QLabel *m_rowCount = nullptr;
    grid::DataGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    std::array<QAction *, 4> m_filterEntries{};
};

} // namespace ordilux
