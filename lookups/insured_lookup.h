#pragma once
// The insured-person look-up (object name TForm6): beneficiaries found by name or insured
// number, with the consumption history of one of them in the row's detail panel.
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace ordilux {

class Query;
class QueryGridSource;
class SearchBox;
namespace grid {
class DataGrid;
}

class InsuredLookup : public QWidget
{
    Q_OBJECT
public:
    // Places itself, borderless, into `host`. The queries are the data module's beneficiary
    // list and consumption history; both stay closed until the user searches.
    InsuredLookup(Query &beneficiaries, Query &history, QWidget *host);
    ~InsuredLookup() override;

    // Enter or the box's search button.
    void search();
    // Every change of the box's text; only the empty text does something.
    void searchTextChanged(const QString &text);
    // The context menu is about to open: the insured entry names the current row's number.
    void prepareMenu();
    // The menu's two entries: the insured filter, or no filter.
    void filterByInsured();
    void removeFilter();

    SearchBox *searchBox() const { return m_searchBox; }
    grid::DataGrid *resultGrid() const { return m_resultGrid; }
    grid::DataGrid *historyGrid() const { return m_historyGrid; }
    QMenu *menu() const { return m_menu; }
    QLabel *rowCountLabel() const { return m_rowCount; }

Q_SIGNALS:
    // A search's first rows are painted while the rest are still on their way (a long list only);
    // the count appears with the whole list.
    void firstRowsShown(int rows);

private:
    void showHistory(int sourceRow);
    void hideHistory();
    void updateRowCount();

    Query &m_beneficiaries;
    Query &m_history;
    std::unique_ptr<QueryGridSource> m_beneficiarySource;
    std::unique_ptr<QueryGridSource> m_historySource;
    SearchBox *m_searchBox = nullptr;
    QLabel *m_rowCount = nullptr;
    grid::DataGrid *m_resultGrid = nullptr;
    grid::DataGrid *m_historyGrid = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_insuredEntry = nullptr;
};

} // namespace ordilux
