// The medicine traceability look-up on a fixture worked out by hand (tests/fixtures/lookups.sql):
// both search modes, the follow-up floors and colours, the four filters, clearing the box.
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "lookups/traceability_lookup.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

// Tests the medicine traceability look-up against a hand-worked fixture whose follow-up dates are
// checked against the database server's date. The suite reads the server's CURRENT_DATE once, and
// each test fixes the program clock at 9:00 on that day, so the days the program computes match
// the expected offsets. Each test builds a new window in a host widget and searches through
// searchFor, which sets the whole-word box, types the text and presses Return. It then reads the
// shown rows through the grid's proxy as sorted "invoice/medicine" keys. A RecordingPrompter
// collects any message the window shows; most tests expect it to stay empty.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

using Filter = TraceabilityLookup::Filter;

// The schema this suite's fixture is loaded into and that each SetUp selects.
const QString schema = QStringLiteral("lookups_traceability");

// A press followed by its release, as a keyboard would send them.
void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class TraceabilityLookupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("lookups.sql"));
        // Taken from the server rather than the machine, so expected day offsets count from the
        // same day the database uses.
        serverToday = QDate::fromString(
            test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE")).value(0), Qt::ISODate);
    }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Fixes the program's "now" to that server day; TearDown resets the clock.
        clock::setFixed(QDateTime(serverToday, QTime(9, 0)));
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        dispensings.loadTemplate(QStringLiteral("fdquery3"));
        host = std::make_unique<QWidget>();
        window = new TraceabilityLookup(dispensings, host.get());
        host->resize(1400, 800);
        host->show();
        // Activated so that checks on QApplication::focusWidget see this window's widgets.
        host->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        test::useSchema(QString());
        clock::reset();
    }

    SearchBox *box() const { return window->searchBox(); }
    grid::DataGrid *grid() const { return window->grid(); }

    void searchFor(const QString &typed, bool wholeWords = false)
    {
        // Set on every search, so each call states its mode instead of inheriting the previous
        // one.
        window->wholeWords()->setChecked(wholeWords);
        box()->setFocus();
        box()->setText(typed);
        pressKey(box(), Qt::Key_Return);
    }
    int sourceRow(int shownRow) const
    {
        return grid()->proxy()->mapToSource(grid()->proxy()->index(shownRow, 0)).row();
    }
    QString value(int shownRow, const QString &field) const
    {
        // Maps the shown row to its source row before reading the model.
        return grid()->gridModel()->value(sourceRow(shownRow), field).toString();
    }
    // "invoice/medicine" of every shown row, sorted.
    QStringList lines() const
    {
        QStringList keys;
        for (int r = 0; r < grid()->shownRowCount(); ++r)
            keys << value(r, QStringLiteral("num_fact")) + QLatin1Char('/') +
                        value(r, QStringLiteral("num_enr"));
        keys.sort();
        return keys;
    }
    int rowOfInvoice(const QString &invoice) const
    {
        for (int r = 0; r < grid()->shownRowCount(); ++r)
            if (value(r, QStringLiteral("num_fact")) == invoice)
                return r;
        // Returns -1 when no shown row has that invoice; callers assert on it or pass it on.
        return -1;
    }
    static QString day(int offset)
    {
        // Formatted in the default locale's short format, which SetUp sets to French, the same
        // form the expected cells are compared in.
        return QLocale().toString(serverToday.addDays(offset), QLocale::ShortFormat);
    }

    // Static inline so that SetUpTestSuite, itself static, can fill it once for every test.
    static inline QDate serverToday;
    Connection connection{QStringLiteral("FDConnection1")};
    Query dispensings{connection};
    test::RecordingPrompter prompter;
    std::unique_ptr<QWidget> host;
    TraceabilityLookup *window = nullptr;
};

// The thirteen lines a PARACETAMOL search loads, sorted as lines() returns them; several tests
// share this list.
const QStringList paracetamol = {"F02/M1", "F04/M1", "F05/M2", "F06/M1", "F08/M3", "F09/M1", "F10/M2",
                                 "F11/M1", "F14/M3", "F15/M3", "F16/M3", "F17/M3", "F18/M3"};

TEST_F(TraceabilityLookupTest, WindowFillsItsHostWithTheGivenTexts)
{
    EXPECT_EQ(window->objectName(), "TForm7");
    EXPECT_EQ(window->geometry(), host->rect());
    EXPECT_EQ(box()->placeholderText(), QStringLiteral("Rechercher par nom commercial/DCi"));
    EXPECT_EQ(window->wholeWords()->objectName(), "CheckBox1");
    EXPECT_EQ(window->wholeWords()->text(), "Mots entiers");
    EXPECT_FALSE(window->wholeWords()->isChecked());
    EXPECT_EQ(grid()->objectName(), "DBGridEh4");
    QStringList captions;
    QStringList names;
    for (QAction *entry : window->menu()->actions()) {
        captions << entry->text();
        names << entry->objectName();
    }
    // Eight entries; the two empty captions are separators.
    EXPECT_EQ(captions, (QStringList{"Filtre Assuré :", "Filtre Médicament :", "Filtre DCi",
                                     "Filtre Caisse :", "", "Désactiver le filtre", "", "Exporter (CSV)…"}));
    // Names are pinned exactly as they stand, including the lowercase "f4" and the unnamed second
    // separator.
    EXPECT_EQ(names, (QStringList{"F1", "F2", "F3", "f4", "N1", "D1", "", "exportCsv"}));
    QStringList titles;
    // Only columns that are not hidden count, so this list is not indexed like the proxy's
    // columns.
    for (int c = 0; c < grid()->proxy()->columnCount(); ++c)
        if (!grid()->isColumnHidden(c))
            titles << grid()->proxy()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"", "NUM FACT", "DATE FACT", "DESIGNATION", "D.C.I", "QUANT", "PPA",
                                   "N°ASS", "CAISSE", "BENEFICIAIRE", "Q.S.P", "PROCH ORD", "RESTE"}));
}

TEST_F(TraceabilityLookupTest, SearchModes)
{
    struct Case
    {
        const char *typed;
        bool wholeWords;
        QStringList lines;
    };
    const QStringList doliprane = {"F02/M1", "F04/M1", "F05/M2", "F06/M1", "F09/M1", "F10/M2", "F11/M1"};
    const QStringList doliprane500 = {"F02/M1", "F04/M1", "F06/M1", "F09/M1", "F11/M1"};
    // Each case gives the typed text, whether whole words are required, and the sorted keys
    // expected.
    const Case cases[] = {
        {"PARACETAMOL", false, paracetamol}, // by DCI; F13, two calendar years ago, never
        {"paracetamol", false, paracetamol},
        {"DOLIPRANE PARACETAMOL", false, doliprane}, // the words in the typed order
        {"PARACETAMOL DOLIPRANE", false, {}},        // not in the other order
        {"OLIP 1000", false, {"F05/M2", "F10/M2"}},  // parts of words
        {"AMLODIPINE", false, {"F02/M5"}},           // a medicine without brand name
        {"PARACETAMOL DOLIPRANE", true, doliprane},  // whole words in any order
        {"OLIP", true, {}},                          // a part of a word is no word
        {"DOLIPRANE  500", true, doliprane500},      // two blanks
        {"DOLIPRANE & | ! ( ) :", true, doliprane},  // syntax characters only separate words
        {"DOLIPRANE:500!", true, doliprane500},
        {"&&&", true, {}},
    };
    for (const Case &c : cases) {
        searchFor(QString::fromUtf8(c.typed), c.wholeWords);
        EXPECT_TRUE(prompter.messages.isEmpty())
            << c.typed << ": " << prompter.messages.value(0).text.toStdString();
        prompter.messages.clear();
        EXPECT_TRUE(dispensings.isOpen()) << c.typed;
        EXPECT_EQ(lines(), c.lines) << c.typed << (c.wholeWords ? " (mots entiers)" : "");
        // A search that finds rows moves focus to the grid; an empty result leaves it in the box.
        EXPECT_EQ(QApplication::focusWidget(), c.lines.isEmpty() ? static_cast<QWidget *>(box()) : grid())
            << c.typed;
    }
}

TEST_F(TraceabilityLookupTest, TooShortTextsOnlyColourTheBox)
{
    searchFor(QStringLiteral("EFFERALGAN"));
    ASSERT_EQ(grid()->shownRowCount(), 6);
    // " EF " still counts as too short, and so does a text of blanks alone.
    for (const char *typed : {"EF", " EF ", "  "}) {
        searchFor(QString::fromUtf8(typed));
        // The box turns yellow, focus stays in it, and the six earlier rows remain.
        EXPECT_EQ(box()->ground(), QColor(252, 209, 36)) << typed;
        EXPECT_EQ(QApplication::focusWidget(), box());
        EXPECT_EQ(grid()->shownRowCount(), 6);
    }
    searchFor(QStringLiteral("EFFERALGAN"));
    // A valid search takes the yellow off.
    EXPECT_NE(box()->ground(), QColor(252, 209, 36));
}

TEST_F(TraceabilityLookupTest, FollowUpFloorsAndColours)
{
    searchFor(QStringLiteral("EFFERALGAN"));
    struct Expected
    {
        const char *invoice;
        const char *remaining;
        std::optional<int> next; // days from today
        QColor colour;           // of "PROCH ORD"
    };
    // Teal marks a date still to come; red marks today's date or one already past.
    const QColor teal(0, 106, 106), red(255, 0, 0);
    const Expected cases[] = {
        {"F08", "0", std::nullopt, {}}, // 5 days: never followed
        {"F14", "60", 60, teal},        // 90 days dispensed 30 days ago
        {"F17", "-1", -1, red},         // ran out yesterday
        {"F15", "0", -5, red},          // 95 days ago: date shown, days left 0
        {"F18", "0", -10, red},         // 100 days ago: the last day with a date
        {"F16", "0", std::nullopt, {}}, // 101 days ago: nothing
    };
    // Proxy column numbers, which count hidden columns too.
    const int nextColumn = 13;
    const int remainingColumn = 14;
    for (const Expected &e : cases) {
        const int row = rowOfInvoice(QLatin1String(e.invoice));
        ASSERT_GE(row, 0) << e.invoice;
        const QModelIndex next = grid()->proxy()->index(row, nextColumn);
        EXPECT_EQ(grid()->proxy()->index(row, remainingColumn).data().toString(), e.remaining) << e.invoice;
        // An empty optional expects an empty cell and an invalid colour, that is, no colour set.
        EXPECT_EQ(next.data().toString(), e.next ? day(*e.next) : QString()) << e.invoice;
        EXPECT_EQ(next.data(Qt::ForegroundRole).value<QColor>(), e.colour) << e.invoice;
    }
    // Sum of quantities and greatest price of one invoice's lines of one medicine.
    searchFor(QStringLiteral("DOLIPRANE 500"));
    const int f09 = rowOfInvoice(QStringLiteral("F09"));
    EXPECT_EQ(grid()->proxy()->index(f09, 5).data().toString(), "4");
    // The price uses the French decimal comma the locale gives.
    EXPECT_EQ(grid()->proxy()->index(f09, 6).data().toString(), "3,20");
}

TEST_F(TraceabilityLookupTest, FourFiltersOnTheLoadedRows)
{
    // Before any search: nothing happens, no message.
    window->filterEntry(Filter::Medicine)->trigger();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(grid()->shownRowCount(), 0);

    searchFor(QStringLiteral("PARACETAMOL"));
    ASSERT_EQ(lines(), paracetamol);
    grid()->selectShownRow(rowOfInvoice(QStringLiteral("F09")));
    // Builds the entry captions from the current row, here F09, showing each value in brackets.
    window->prepareMenu();
    EXPECT_EQ(window->filterEntry(Filter::Beneficiary)->text(),
              QStringLiteral("Filtre Assuré : [HADDAD KARIM]"));
    EXPECT_EQ(window->filterEntry(Filter::Medicine)->text(),
              QStringLiteral("Filtre Médicament : [DOLIPRANE 500 B/16 COMPRIME]"));
    EXPECT_EQ(window->filterEntry(Filter::Dci)->text(), QStringLiteral("Filtre DCi : [PARACETAMOL]"));
    EXPECT_EQ(window->filterEntry(Filter::Fund)->text(), QStringLiteral("Filtre Caisse : [CNAS]"));

    struct Case
    {
        Filter filter;
        QStringList lines;
    };
    const Case cases[] = {
        {Filter::Beneficiary, {"F09/M1", "F15/M3"}},
        {Filter::Medicine, {"F02/M1", "F04/M1", "F06/M1", "F09/M1", "F11/M1"}}, // not DOLIPRANE 1000
        {Filter::Dci, paracetamol},
        {Filter::Fund, {"F02/M1", "F04/M1", "F05/M2", "F06/M1", "F08/M3", "F09/M1", "F15/M3"}},
    };
    for (const Case &c : cases) {
        // Filters do not combine: each one starts from every loaded row, from the row F09.
        window->removeFilter();
        grid()->selectShownRow(rowOfInvoice(QStringLiteral("F09")));
        window->filterEntry(c.filter)->trigger();
        EXPECT_TRUE(prompter.messages.isEmpty());
        EXPECT_EQ(lines(), c.lines) << int(c.filter);
        QStringList numbers;
        for (int r = 0; r < grid()->shownRowCount(); ++r)
            numbers << grid()->proxy()->index(r, 0).data().toString();
        QStringList expectedNumbers;
        for (int n = 1; n <= c.lines.size(); ++n)
            expectedNumbers << QString::number(n);
        EXPECT_EQ(numbers, expectedNumbers) << int(c.filter);
        // Filtering puts the current row back at the top.
        EXPECT_EQ(grid()->currentIndex().row(), 0);
    }
    // Found by object name, since this entry has no Filter value.
    window->menu()->findChild<QAction *>(QStringLiteral("D1"))->trigger(); // "Désactiver le filtre"
    EXPECT_EQ(lines(), paracetamol);

    // A fund filter from a CASNOS row, then a new search ends it.
    grid()->selectShownRow(rowOfInvoice(QStringLiteral("F10")));
    window->filterEntry(Filter::Fund)->trigger();
    EXPECT_EQ(lines(), (QStringList{"F10/M2", "F14/M3", "F17/M3", "F18/M3"}));
    searchFor(QStringLiteral("EFFERALGAN"));
    // Six rows: the new search's full result, with no fund filter left.
    EXPECT_EQ(grid()->shownRowCount(), 6);
}

TEST_F(TraceabilityLookupTest, ClearingTheBoxClosesTheList)
{
    searchFor(QStringLiteral("PARACETAMOL"));
    window->filterEntry(Filter::Fund)->trigger();
    // Changing the text without pressing Return runs no search, so the earlier result stays open.
    box()->setText(QStringLiteral("PARA"));
    EXPECT_TRUE(dispensings.isOpen());
    box()->clear();
    // Clearing the box closes the query, empties the grid, drops the proxy's filter and blanks the
    // row count.
    EXPECT_FALSE(dispensings.isOpen());
    EXPECT_EQ(grid()->shownRowCount(), 0);
    EXPECT_FALSE(grid()->proxy()->isFiltered());
    EXPECT_EQ(window->rowCountLabel()->text(), "");
    // "Mots entiers" keeps its state.
    searchFor(QStringLiteral("PARACETAMOL"), true);
    box()->clear();
    // Clearing the box leaves the whole-word check box as it was.
    EXPECT_TRUE(window->wholeWords()->isChecked());
}

} // namespace
} // namespace ordilux
