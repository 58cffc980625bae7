// The insured-person look-up on a fixture worked out by hand (tests/fixtures/lookups.sql): the
// searches, the beneficiary rows, the consumption history in the row's panel, the insured
// filter, clearing the box and a database error.
#include "data/connection.h"
#include "data/query.h"
#include "lookups/insured_lookup.h"
#include "pages/page_frame.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

// GoogleTest calls this overload when it prints a QString in a failed expectation, so the value
// shows as quoted readable text instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// A list prints as its items joined by ", " inside brackets, so {"A", "B"} shows as [A, B].
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

// The schema the fixture is loaded into once per suite; each SetUp selects it and TearDown drops
// the selection again.
const QString schema = QStringLiteral("lookups_insured");

// Sends both the press and the release synchronously through sendEvent, so the widget has handled
// the key before the call returns; the text is what the key types, needed for letters such as "a".
void pressKey(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

class InsuredLookupTest : public ::testing::Test
{
protected:
    // Runs once for the suite: the fixture loads a single time, and the server's own current date
    // is read so that every expected date is an offset from the day the database itself uses.
    static void SetUpTestSuite()
    {
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("lookups.sql"));
        // The first value of the result row is parsed as an ISO date; the tests' day() helper
        // builds every expected date from it.
        serverToday = QDate::fromString(
            test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE")).value(0), Qt::ISODate);
    }
    void SetUp() override
    {
        // Set before the window is built, so dates, decimal commas such as "25,00" and the plural
        // row labels come out as the expected French texts.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        // Templates are loaded before the queries are handed to the window, which takes them by
        // reference; the fixture keeps owning both queries.
        beneficiaries.loadTemplate(QStringLiteral("fdquery2"));
        history.loadTemplate(QStringLiteral("fdquery4"));
        host = std::make_unique<QWidget>();
        // The host is the window's Qt parent and deletes it, so the raw window pointer is never
        // freed on its own.
        window = new InsuredLookup(beneficiaries, history, host.get());
        host->resize(1300, 800);
        // Showing and activating the host is needed for the focus checks; processEvents lets the
        // pending show and layout events run before a test starts.
        host->show();
        host->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override { test::useSchema(QString()); }

    SearchBox *box() const { return window->searchBox(); }
    grid::DataGrid *grid() const { return window->resultGrid(); }

    // The box gets the focus first because the tests check where the focus goes after a search;
    // the search runs on Return, not on the text change itself.
    void searchFor(const QString &typed)
    {
        box()->setFocus(); // the user types in the box
        box()->setText(typed);
        pressKey(box(), Qt::Key_Return);
    }
    // One field of every shown row, in the order shown.
    QStringList shown(grid::DataGrid *g, const QString &field) const
    {
        // Each shown proxy row is mapped to its source row, so the values follow the grid's
        // current sort and filter; fields whose name contains "fact", such as d_fact and
        // last_fact, or that are p_o, are formatted as dates.
        QStringList texts;
        for (int r = 0; r < g->shownRowCount(); ++r) {
            const int source = g->proxy()->mapToSource(g->proxy()->index(r, 0)).row();
            texts << grid::cellText(g->gridModel()->value(source, field),
                                    field.contains(QLatin1String("fact")) || field == QLatin1String("p_o")
                                        ? grid::CellFormat::Date
                                        : grid::CellFormat::Plain);
        }
        return texts;
    }
    QStringList shownSorted(const QString &field) const
    {
        // Sorting makes a comparison independent of the grid's order while keeping duplicates,
        // such as the two 100000000001-02 rows.
        QStringList texts = shown(grid(), field);
        texts.sort();
        return texts;
    }
    // The shown row of the beneficiary, the first one of its rows.
    int rowOf(const QString &insured) const
    {
        // QStringList::indexOf gives the first shown row with that number, or -1 when it is
        // absent, which callers guard against with ASSERT_GE.
        return int(shown(grid(), QStringLiteral("n_assure")).indexOf(insured));
    }
    static QString day(int offset)
    {
        // Formats server today plus the offset in the default locale's short format; day(-10), for
        // example, is the date ten days before the server's today.
        return QLocale().toString(serverToday.addDays(offset), QLocale::ShortFormat);
    }

    // Static so the date read once in SetUpTestSuite is shared by every test.
    static inline QDate serverToday;
    // Members are built in declaration order, so both queries bind to an existing connection; they
    // are destroyed in reverse, so the host and the window it owns go before the queries and
    // connection they use.
    Connection connection{QStringLiteral("FDConnection1")};
    Query beneficiaries{connection};
    Query history{connection};
    // Collects the messages the code would have shown; tests read its messages list to check that
    // it is empty, or that it holds exactly one error.
    test::RecordingPrompter prompter;
    std::unique_ptr<QWidget> host;
    InsuredLookup *window = nullptr;
};

TEST_F(InsuredLookupTest, WindowFillsItsHostWithTheGivenTexts)
{
    // The window and its parts keep these object names; geometry equal to the host's rect shows
    // that the window fills its host.
    EXPECT_EQ(window->objectName(), "TForm6");
    EXPECT_EQ(window->parentWidget(), host.get());
    EXPECT_EQ(window->geometry(), host->rect());
    EXPECT_EQ(box()->objectName(), "SearchBox1");
    EXPECT_EQ(box()->placeholderText(), QStringLiteral("Rechercher par Nom/Prénom ou N°ASS"));
    EXPECT_EQ(box()->maxLength(), 25);
    EXPECT_EQ(box()->width(), 280);
    EXPECT_EQ(grid()->objectName(), "DBGridEh1");
    EXPECT_EQ(window->historyGrid()->objectName(), "DBGridEh4");
    EXPECT_EQ(window->menu()->objectName(), "PopupMenu1");
    const QList<QAction *> entries = window->menu()->actions();
    // Five entries: the insured filter, a separator, the filter removal, a separator and the CSV
    // export.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0]->objectName(), "F1");
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Filitre N°ASS"));
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), QStringLiteral("Désactiver le filtre"));
    EXPECT_TRUE(entries[3]->isSeparator());
    EXPECT_EQ(entries[4]->text(), QStringLiteral("Exporter (CSV)…"));
    // No query is opened before the first search, and the grid starts empty.
    EXPECT_FALSE(beneficiaries.isOpen());
    EXPECT_EQ(grid()->shownRowCount(), 0);

    QStringList titles;
    for (int c = 0; c < grid()->proxy()->columnCount(); ++c)
        titles << grid()->proxy()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"#", "CAISSE", "N°ASS", "CENTRE", "NOM & PRENOM", "CENTRE ASSURE",
                                   "DERNIERE FACT", "NOMBRE FACT", "CUMUL PPA", "TAUX", ""}));
    EXPECT_EQ(grid()->columnWidth(2), 110);
    EXPECT_EQ(grid()->columnWidth(9), 80);

    // Typed letters become capitals.
    box()->setFocus();
    // Typed letters are turned into capitals, accented ones included: "a" then "é" give "AÉ".
    pressKey(box(), Qt::Key_A, QStringLiteral("a"));
    pressKey(box(), Qt::Key_Eacute, QStringLiteral("é"));
    EXPECT_EQ(box()->text(), QStringLiteral("AÉ"));
}

TEST_F(InsuredLookupTest, SearchesByNameAnywhereAndByNumberPrefix)
{
    // Expected n_assure values are sorted; 100000000001-02 appears twice because the grid shows
    // one row per beneficiary and centre.
    struct Case
    {
        const char *typed;
        QStringList insured; // sorted n_assure of the rows
    };
    const QStringList benali = {"100000000001-00", "100000000001-01", "100000000001-02", "100000000001-02"};
    // "100" matches by number prefix, so the four BENALI rows plus 100000000002-00 are found;
    // names match anywhere in the text.
    const Case cases[] = {
        {"BENALI", benali},
        {"ALI", benali}, // inside a word
        {"NALI AHM", {"100000000001-00"}},
        {"100", benali + QStringList{"100000000002-00"}},
        {"10000000000100", {"100000000001-00"}},
        // As the grid shows it, whole or cut short: that number, never strangers whose number and
        // rank glued begin with the digits typed (10000000000-10 is not 100000000001-0x).
        {"100000000001-00", {"100000000001-00"}},
        {"100000000001-0", benali},
        {"100000000001-", benali},
        {"100-0", {}},
        {"10000000000-10", {}},
        {"100000000002-01", {}}, // no such rank
        {"100000000001-001", {}},
        {" 100", {}}, // the blank stays in the pattern
        {"ZERROUK", {"200000000003-00"}},
        {"B_NALI AHMED", {"100000000001-00"}}, // "_" typed stays a wildcard
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        searchFor(typed);
        EXPECT_EQ(shownSorted(QStringLiteral("n_assure")), c.insured) << c.typed;
        // When the text has the form number-rank, every found row must have exactly the typed
        // number part, so a number and rank glued together can never match a stranger.
        if (typed.contains(QRegularExpression(QStringLiteral("^[0-9]+-[0-9]*$")))) {
            for (const QString &insured : shownSorted(QStringLiteral("n_assure")))
                EXPECT_EQ(insured.section(u'-', 0, 0), typed.section(u'-', 0, 0)) << c.typed;
        }
        EXPECT_TRUE(beneficiaries.isOpen()) << c.typed;
        const int rows = int(c.insured.size());
        // The count label is singular up to one row: 4 rows give "4 lignes", 1 gives "1 ligne" and
        // 0 gives "0 ligne".
        EXPECT_EQ(window->rowCountLabel()->text(),
                  QStringLiteral("%1 %2").arg(rows).arg(rows > 1 ? "lignes" : "ligne"))
            << c.typed;
        // Found rows take the focus; without rows it stays in the box.
        EXPECT_EQ(QApplication::focusWidget(), rows > 0 ? static_cast<QWidget *>(grid()) : box()) << c.typed;
    }
}

// Texts under the minimum length after trimming, or blanks only, start no search: they only colour
// the box, keep the focus there and show no message.
TEST_F(InsuredLookupTest, TooShortTextsOnlyColourTheBox)
{
    searchFor(QStringLiteral("BENALI"));
    ASSERT_EQ(grid()->shownRowCount(), 4);
    // The colour before any short text, which a valid search must bring back.
    const QColor normal = box()->ground();
    for (const char *typed : {"BE", "  BE  ", "1 ", "   "}) {
        searchFor(QString::fromUtf8(typed));
        EXPECT_EQ(box()->ground(), QColor(255, 255, 225)) << typed;
        EXPECT_EQ(QApplication::focusWidget(), box()) << typed;
        EXPECT_EQ(grid()->shownRowCount(), 4) << typed; // the previous result stays
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
    searchFor(QStringLiteral("HADDAD"));
    EXPECT_EQ(box()->ground(), normal);
    EXPECT_EQ(grid()->shownRowCount(), 1);
}

TEST_F(InsuredLookupTest, OneRowPerBeneficiaryCentreAndLatestRateEachInvoiceCountedOnce)
{
    // "%%%" becomes a pattern made only of wildcards, so every beneficiary of the fixture is
    // found: seven rows.
    searchFor(QStringLiteral("%%%")); // typed wildcards: everybody
    ASSERT_EQ(grid()->shownRowCount(), 7);
    // Sorting on a column whose values all differ gives one fixed order for the expected rows
    // below.
    grid()->sortByGridColumn(8, Qt::AscendingOrder); // CUMUL PPA: every total differs
    struct Expected
    {
        const char *insured, *name, *centre, *fund;
        int lastFact;
        const char *count, *total, *rate;
    };
    // 100000000001-02 has one row for each centre (16005 and 16001), each with its own count,
    // total and last invoice; lastFact is an offset in days from the server's today.
    const Expected rows[] = {
        {"100000000001-02", "BENALI YACINE", "16005", "CNAS", -3, "1", "25,00", "100%"},
        {"300000000005-00", "MANSOURI LINA", "96001", "INCONNU", -2, "2", "28,50", "100%"},
        {"100000000001-02", "BENALI YACINE", "16001", "CNAS", -100, "1", "30,00", "100%"},
        {"100000000001-01", "BENALI FATIMA", "16001", "CNAS", -5, "3", "65,00", "80%"},
        {"100000000002-00", "HADDAD KARIM", "16002", "CNAS", -20, "3", "96,00", "80%"},
        {"200000000003-00", "ZERROUK NADIA", "26001", "CASNOS", -30, "4", "98,00", "100%"},
        {"100000000001-00", "BENALI AHMED", "16001", "CNAS", -10, "4", "175,00", "100%"},
    };
    const auto cell = [&](int row, int column) {
        return grid()->proxy()->index(row, column).data().toString();
    };
    for (int r = 0; r < 7; ++r) {
        const Expected &e = rows[r];
        // Column 0 numbers the rows 1 to 7 in the order shown after the sort, not in source order.
        EXPECT_EQ(cell(r, 0), QString::number(r + 1));
        EXPECT_EQ(cell(r, 1), e.fund) << r;
        EXPECT_EQ(cell(r, 2), e.insured) << r;
        EXPECT_EQ(cell(r, 3), e.centre) << r;
        EXPECT_EQ(cell(r, 4), e.name) << r;
        EXPECT_EQ(cell(r, 6), day(e.lastFact)) << r;
        EXPECT_EQ(cell(r, 7), e.count) << r;
        EXPECT_EQ(cell(r, 8), e.total) << r;
        EXPECT_EQ(cell(r, 9), e.rate) << r;
        // The fund cell is blue for CNAS and green otherwise; the rate cell is blue for 80% and
        // green otherwise.
        const QColor blue(11, 136, 218), green(9, 189, 0);
        EXPECT_EQ(grid()->proxy()->index(r, 1).data(Qt::ForegroundRole).value<QColor>(),
                  QString(e.fund) == "CNAS" ? blue : green);
        EXPECT_EQ(grid()->proxy()->index(r, 9).data(Qt::ForegroundRole).value<QColor>(),
                  QString(e.rate) == "80%" ? blue : green);
    }
}

TEST_F(InsuredLookupTest, HistoryPanelLoadsOneBeneficiaryAtATime)
{
    searchFor(QStringLiteral("BENALI"));
    const int ahmed = rowOf(QStringLiteral("100000000001-00"));
    ASSERT_GE(ahmed, 0);
    // Opening the row's detail panel opens the history query for that beneficiary only; no message
    // may appear.
    grid()->openRowDetail(ahmed);
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_TRUE(history.isOpen());
    EXPECT_TRUE(grid()->rowDetailPanel()->isVisible());
    EXPECT_EQ(grid()->rowDetailPanel()->height(), 400);
    grid::DataGrid *lines = window->historyGrid();
    EXPECT_EQ(shown(lines, QStringLiteral("n_fact")), (QStringList{"F02", "F03", "F02", "F01", "F12"}));
    EXPECT_EQ(shown(lines, QStringLiteral("d_fact")),
              (QStringList{day(-10), day(-10), day(-10), day(-61), day(-62)}));
    EXPECT_EQ(shown(lines, QStringLiteral("designation")),
              (QStringList{"DOLIPRANE 500 MG COMPRIME B/16", "GLUCOPHAGE 850 MG COMPRIME B/30", "",
                           "GLUCOPHAGE 850 MG COMPRIME B/30", "AMOXIL 1 G SIROP B/12"}));
    EXPECT_EQ(shown(lines, QStringLiteral("qsp")), (QStringList{"30", "60", "90", "60", "60"}));
    // p_o is server today plus j_r days, and is left empty when j_r is 0: 50 gives day(50) and -1
    // gives day(-1).
    EXPECT_EQ(shown(lines, QStringLiteral("j_r")), (QStringList{"0", "50", "80", "-1", "0"}));
    EXPECT_EQ(shown(lines, QStringLiteral("p_o")), (QStringList{"", day(50), day(80), day(-1), ""}));
    EXPECT_TRUE(lines->isColumnHidden(5)); // JR

    // Another row's panel replaces it.
    const int fatima = rowOf(QStringLiteral("100000000001-01"));
    // Opening another row's panel replaces the first one and reloads the history with that
    // beneficiary's three invoices.
    grid()->openRowDetail(fatima);
    EXPECT_EQ(grid()->rowDetailShownRow(), fatima);
    EXPECT_EQ(shown(lines, QStringLiteral("n_fact")), (QStringList{"F05", "F06", "F04"}));

    // Closing the panel also closes the history query and empties its grid.
    grid()->closeRowDetail();
    EXPECT_FALSE(history.isOpen());
    EXPECT_EQ(lines->shownRowCount(), 0);
}

TEST_F(InsuredLookupTest, InsuredFilterKeepsTheHolderAndDependantsOfTheLoadedRows)
{
    // Before any search: nothing happens, no message.
    window->prepareMenu();
    window->menu()->actions()[0]->trigger();
    EXPECT_EQ(window->menu()->actions()[0]->text(), QStringLiteral("Filitre N°ASS"));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(grid()->shownRowCount(), 0);

    searchFor(QStringLiteral("100"));
    ASSERT_EQ(grid()->shownRowCount(), 5);
    // After a row is selected, prepareMenu puts that row's number, the part before "-", into the
    // entry's text.
    grid()->selectShownRow(rowOf(QStringLiteral("100000000001-01")));
    window->prepareMenu();
    EXPECT_EQ(window->menu()->actions()[0]->text(), QStringLiteral("Filtre N°ASS : [100000000001]"));
    // The filter keeps every row with the same number (holder and dependants) and drops
    // 100000000002-00, leaving 4 of the 5 rows.
    window->menu()->actions()[0]->trigger();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(shownSorted(QStringLiteral("n_assure")),
              (QStringList{"100000000001-00", "100000000001-01", "100000000001-02", "100000000001-02"}));
    QStringList numbers;
    for (int r = 0; r < grid()->shownRowCount(); ++r)
        numbers << grid()->proxy()->index(r, 0).data().toString();
    // Row numbers are counted again over the filtered rows, 1 to 4, and the label follows with "4
    // lignes".
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(window->rowCountLabel()->text(), "4 lignes");

    // Removing the filter brings back all five rows of the same search.
    window->menu()->findChild<QAction *>(QStringLiteral("D1"))->trigger(); // "Désactiver le filtre"
    EXPECT_EQ(grid()->shownRowCount(), 5);

    // A new search ends the filtered state.
    window->menu()->actions()[0]->trigger();
    ASSERT_EQ(grid()->shownRowCount(), 4);
    searchFor(QStringLiteral("HADDAD"));
    EXPECT_EQ(grid()->shownRowCount(), 1);
}

TEST_F(InsuredLookupTest, ClearingTheBoxClosesTheListTheHistoryAndThePanel)
{
    searchFor(QStringLiteral("BENALI"));
    // A panel, a selection and an active filter are set up first, so that clearing has every state
    // to undo.
    grid()->openRowDetail(0);
    ASSERT_TRUE(history.isOpen());
    grid()->selectShownRow(0);
    grid()->openRowDetail(0);
    window->filterByInsured();
    // Only an empty text acts on a change: a non-empty text keeps the list open until Return.
    box()->setText(QStringLiteral("BENAL")); // a change that is not empty does nothing
    EXPECT_TRUE(beneficiaries.isOpen());
    // Emptying the box closes both queries and the panel, removes the filter and blanks the count
    // label.
    box()->clear();
    EXPECT_FALSE(beneficiaries.isOpen());
    EXPECT_FALSE(history.isOpen());
    EXPECT_FALSE(grid()->isRowDetailOpen());
    EXPECT_EQ(grid()->shownRowCount(), 0);
    EXPECT_FALSE(grid()->proxy()->isFiltered());
    EXPECT_EQ(window->rowCountLabel()->text(), "");
}

// A list longer than the grid shows comes in two parts: its first rows painted at once, exactly
// the first rows of the whole list, which follows with its count.
TEST_F(InsuredLookupTest, ALongListShowsItsFirstRowsWhileTheRestComes)
{
    // The default schema is used here instead of the fixture.
    test::useSchema(QString()); // the demo pharmacy: more beneficiaries than a screen holds
    const QStringList fields{"n_assure", "assure",         "last_fact",   "nb_fact", "total_ppa",
                             "caisse",   "code_centre_as", "code_centre", "taux"};
    // Builds one string per shown row from the listed fields, each value followed by "|"; n_assure
    // comes first, so each string begins with the row's number.
    const auto rowsShown = [&] {
        QStringList rows;
        for (const QString &field : fields) {
            const QStringList column = shown(grid(), field);
            rows.resize(column.size());
            for (int r = 0; r < column.size(); ++r)
                rows[r] += column[r] + QLatin1Char('|');
        }
        return rows;
    };
    QStringList firstRows;
    QString countMeanwhile = QStringLiteral("?");
    int told = 0;
    // Runs when the first part of the list is painted: it records those rows and the count label
    // at that moment.
    QObject::connect(window, &InsuredLookup::firstRowsShown, window, [&](int rows) {
        ++told;
        firstRows = rowsShown();
        EXPECT_EQ(rows, firstRows.size());
        countMeanwhile = window->rowCountLabel()->text();
    });
    searchFor(QStringLiteral("ALI"));
    const QStringList all = rowsShown();
    // The signal comes once, with at least 40 rows and fewer than the whole list, and those rows
    // are exactly its head; the count appears only with the whole list, and the first row is
    // current.
    EXPECT_EQ(told, 1);
    EXPECT_GE(firstRows.size(), 40);
    ASSERT_LT(firstRows.size(), all.size());
    EXPECT_EQ(firstRows, all.mid(0, firstRows.size()));
    EXPECT_EQ(countMeanwhile, QString()) << "the count comes with the whole list";
    EXPECT_EQ(window->rowCountLabel()->text(), rowCountText(int(all.size()), true));
    EXPECT_EQ(grid()->currentSourceRow(), 0);

    // The very rows, in the same order, that the statement gives opened whole.
    Query whole(connection);
    whole.loadTemplate(QStringLiteral("fdquery2"));
    // The parameters given are the ones the search text builds from "ALI": pattern "%ALI%", with
    // empty number and rank.
    whole.setParam(QStringLiteral("A"), QStringLiteral("%ALI%"));
    whole.setParam(QStringLiteral("NUMBER"), QString());
    whole.setParam(QStringLiteral("RANK"), QString());
    whole.open();
    ASSERT_EQ(whole.rowCount(), all.size());
    // Each row of the whole list must begin with the statement's n_assure for the same row,
    // followed by "|", so order and content match.
    for (int r = 0; r < whole.rowCount(); ++r)
        EXPECT_TRUE(all[r].startsWith(whole.rawText(r, whole.columnIndex(QStringLiteral("n_assure"))) +
                                      QLatin1Char('|')))
            << r;
}

TEST_F(InsuredLookupTest, DatabaseErrorGoesToTheGeneralErrorBoxAndLeavesTheListClosed)
{
    searchFor(QStringLiteral("BENALI"));
    ASSERT_EQ(grid()->shownRowCount(), 4);
    // The connection is closed and its port set to "1", so the next search has to reopen it and
    // that opening fails.
    connection.close();
    connection.setPort(QStringLiteral("1"));
    searchFor(QStringLiteral("HADDAD"));
    // The failure produces exactly one error message with the general title and a non-empty text;
    // the query stays closed and the grid is emptied.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Ordilux®2023"));
    EXPECT_FALSE(prompter.messages[0].text.isEmpty());
    EXPECT_FALSE(beneficiaries.isOpen());
    EXPECT_EQ(grid()->shownRowCount(), 0);
}

} // namespace
} // namespace ordilux
