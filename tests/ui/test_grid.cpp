// The grid toolkit on rows held in memory: local sorting (numbers, dates, texts, NULL), the
// row numbers of the list as shown, local filters, cell texts and colour rules, the find bar,
// the selection colours and the row detail panel.
#include "core/clock.h"
#include "ui/grid/cell_rules.h"
#include "ui/grid/data_grid.h"
#include "ui/prompter.h"
#include "tests/support/recording_prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <vector>

// This overload prints QString values in GoogleTest failure messages as quoted UTF-8 text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux::grid {
namespace {

// The press and release are delivered synchronously with sendEvent, so the grid has handled the
// click when this returns. The release carries no held buttons, because the left button is up by
// then.
void clickAt(QWidget *widget, const QPoint &at)
{
    const QPointF local(at);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The key text is optional. Return needs none, because the tests rely on the key code alone.
void pressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// name (text), count (integer), amount (double), day (date); an invalid QVariant is NULL.
class MemorySource final : public GridSource
{
public:
    // Each inner vector holds four values in the order name, count, amount, day. An invalid
    // QVariant in any position is read as NULL.
    std::vector<std::vector<QVariant>> rows;
    int rowCount() const override { return int(rows.size()); }
    int fieldIndex(const QString &name) const override
    {
        static const QStringList names = {"name", "count", "amount", "day"};
        // Lookup ignores case through toLower. An unknown or empty field name gives -1 from
        // indexOf, as for the row-number column and the untitled last column.
        return int(names.indexOf(name.toLower()));
    }
    // Both indices are used unchecked, so callers may only pass rows below rowCount and fields
    // returned by fieldIndex.
    QVariant value(int row, int field) const override { return rows[size_t(row)][size_t(field)]; }
};

// Every column built here starts sortable and 80 pixels wide. testColumns and the width tests
// override these per column.
GridColumn makeColumn(QString title, QString field, CellFormat format = CellFormat::Plain)
{
    GridColumn c;
    c.title = std::move(title);
    c.field = std::move(field);
    c.format = format;
    c.sortable = true;
    c.width = 80;
    return c;
}

// The first five columns sit at the positions of the Column enumerators. The number column has no
// field and gets its text from the RowNumber rule. MONTANT is unsortable so the click test can
// show that clicks on it are ignored. The untitled sixth column has no field, zero width and no
// sorting.
GridColumns testColumns()
{
    GridColumn number = makeColumn(QStringLiteral("#"), {});
    number.rule = CellRule::RowNumber;
    number.sortable = false;
    GridColumn name = makeColumn(QStringLiteral("NOM"), QStringLiteral("name"));
    GridColumn count = makeColumn(QStringLiteral("NB"), QStringLiteral("count"));
    GridColumn amount = makeColumn(QStringLiteral("MONTANT"), QStringLiteral("amount"), CellFormat::Amount);
    amount.sortable = false;
    GridColumn day = makeColumn(QStringLiteral("DATE"), QStringLiteral("day"), CellFormat::Date);
    day.rule = CellRule::FollowUp;
    GridColumn rest = makeColumn({}, {});
    rest.width = 0;
    rest.sortable = false;
    return {number, name, count, amount, day, rest};
}

enum Column
{
    NumberColumn,
    NameColumn,
    CountColumn,
    AmountColumn,
    DayColumn
};

class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A French default locale gives the decimal comma and the group separator that the
        // expected texts are built from.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // A fixed clock makes 15 March 2026 "today" for the follow-up colour rule. The dates in
        // the rows are chosen relative to it: one day before, the same day and one day after.
        clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        // The names mix case and accents to exercise collation. Row 2 holds NULL for both count
        // and day, so NULL ordering and empty texts can be checked.
        source.rows = {
            {QStringLiteral("étienne"), qlonglong(12), 1234.5, QDate(2026, 3, 16)},
            {QStringLiteral("Zoé"), qlonglong(3), 0.0, QDate(2026, 3, 14)},
            {QStringLiteral("ahmed"), QVariant(), 99.999, QVariant()},
            {QStringLiteral("Bachir"), qlonglong(-4), -2.5, QDate(2026, 3, 15)},
        };
        // The grid is declared after source, so it is destroyed before the source it was built on.
        grid = std::make_unique<DataGrid>(testColumns(), GridLook(), source);
        grid->resize(600, 300);
        grid->reload();
    }
    void TearDown() override { clock::reset(); }

    // Cells are read through the proxy, so row indices are shown positions after sorting and
    // filtering, and texts are the formatted display texts.
    QString shown(int row, int column) const { return grid->proxy()->index(row, column).data().toString(); }
    QStringList shownColumn(int column) const
    {
        QStringList texts;
        for (int r = 0; r < grid->shownRowCount(); ++r)
            texts << shown(r, column);
        return texts;
    }

    MemorySource source;
    std::unique_ptr<DataGrid> grid;
};

TEST_F(GridTest, SortsTheLoadedRowsByValueWithNullFirst)
{
    struct Case
    {
        int column;
        Qt::SortOrder order;
        QStringList names;
    };
    // Names sort by locale collation, ignoring case and accents. NULL counts and dates come first
    // in ascending order and last in descending order. For counts, the ascending order is NULL,
    // -4, 3, 12.
    const Case cases[] = {
        {NameColumn, Qt::AscendingOrder, {"ahmed", "Bachir", "étienne", "Zoé"}}, // collation, no case
        {NameColumn, Qt::DescendingOrder, {"Zoé", "étienne", "Bachir", "ahmed"}},
        {CountColumn, Qt::AscendingOrder, {"ahmed", "Bachir", "Zoé", "étienne"}}, // NULL, -4, 3, 12
        {DayColumn, Qt::AscendingOrder, {"ahmed", "Zoé", "Bachir", "étienne"}},
        {DayColumn, Qt::DescendingOrder, {"étienne", "Bachir", "Zoé", "ahmed"}},
    };
    for (const Case &c : cases) {
        grid->sortByGridColumn(c.column, c.order);
        EXPECT_EQ(shownColumn(NameColumn), c.names) << c.column << " " << int(c.order);
        // A programmatic sort must also move the header's sort mark to the sorted column.
        EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), c.column);
        EXPECT_TRUE(grid->horizontalHeader()->isSortIndicatorShown());
    }
}

TEST_F(GridTest, TitleClicksSortOnlySortableColumnsAndToggleTheOrder)
{
    QHeaderView *header = grid->horizontalHeader();
    const auto clickTitle = [&](int column) {
        // The click lands 5 pixels inside the left edge of the title section. The header positions
        // are real only once the grid is shown.
        clickAt(header->viewport(), QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    grid->show();
    clickTitle(AmountColumn); // not sortable: the rows keep the source order
    EXPECT_EQ(shownColumn(NameColumn), (QStringList{"étienne", "Zoé", "ahmed", "Bachir"}));
    EXPECT_FALSE(header->isSortIndicatorShown());
    // The first click on a sortable title sorts ascending, with NULL first, and the second click
    // on the same title reverses the order.
    clickTitle(CountColumn);
    EXPECT_EQ(shownColumn(CountColumn), (QStringList{"", "-4", "3", "12"}));
    clickTitle(CountColumn);
    EXPECT_EQ(shownColumn(CountColumn), (QStringList{"12", "3", "-4", ""}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A click on an unsortable title changes neither the rows nor the sort mark, which keeps its
    // column and direction.
    clickTitle(AmountColumn); // the mark stays on the sorted column
    EXPECT_EQ(header->sortIndicatorSection(), int(CountColumn));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shownColumn(CountColumn), (QStringList{"12", "3", "-4", ""}));
}

TEST_F(GridTest, RowNumbersFollowTheRowsAsShown)
{
    // Row numbers count shown positions from 1 and do not follow source rows. After the descending
    // sort Zoé is source row 1 but shows number 1.
    grid->sortByGridColumn(NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(shownColumn(NumberColumn), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(shown(0, NameColumn), "Zoé");
    // The filter receives source row indices. Dropping source row 1 leaves étienne, Bachir and
    // ahmed, still in descending order.
    grid->setRowFilter([](int sourceRow) { return sourceRow != 1; }); // drops Zoé
    EXPECT_EQ(shownColumn(NumberColumn), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(shown(0, NameColumn), "étienne");
    // Bachir is current at shown row 1 and must stay current when the filter is removed, even
    // though its shown row becomes 2.
    grid->selectShownRow(1); // Bachir
    grid->setRowFilter(nullptr);
    EXPECT_EQ(grid->shownRowCount(), 4);
    EXPECT_EQ(shown(grid->currentIndex().row(), NameColumn), "Bachir"); // stays current
}

TEST_F(GridTest, CellTextsFollowTheColumnFormatAndTheRegionalSettings)
{
    EXPECT_EQ(shown(0, AmountColumn),
              QStringLiteral("1\u202f234,50").replace(QChar(0x202f), QLocale().groupSeparator()));
    // Amounts show two decimals, so 99.999 rounds up to 100,00.
    EXPECT_EQ(shown(2, AmountColumn), "100,00"); // rounded to the cent
    EXPECT_EQ(shown(3, AmountColumn), "-2,50");
    EXPECT_EQ(shown(0, DayColumn), "16/03/2026");
    EXPECT_EQ(shown(2, DayColumn), "");   // NULL
    EXPECT_EQ(shown(2, CountColumn), ""); // NULL
    EXPECT_EQ(shown(3, CountColumn), "-4");
    EXPECT_EQ(cellText(QVariant(2.5), CellFormat::Plain), "2,5");
    const QString thousands = QLocale().groupSeparator();
    // The Count format groups thousands and shows no decimals, including for the double 1234.0.
    EXPECT_EQ(cellText(QVariant(qlonglong(12345)), CellFormat::Count), QStringLiteral("12") + thousands + "345");
    EXPECT_EQ(cellText(QVariant(1234.0), CellFormat::Count), QStringLiteral("1") + thousands + "234");
    // Percent shows two decimals followed by a space and %, so -3.456 becomes -3,46 %.
    EXPECT_EQ(cellText(QVariant(12.5), CellFormat::Percent), "12,50 %");
    EXPECT_EQ(cellText(QVariant(-3.456), CellFormat::Percent), "-3,46 %");
    EXPECT_EQ(cellText(QVariant(qlonglong(100)), CellFormat::Percent), "100,00 %");
    EXPECT_EQ(cellText(QVariant(), CellFormat::Percent), ""); // NULL: no evolution to show
}

TEST_F(GridTest, ColourRules)
{
    // The match is exact and case-sensitive. Every text other than "CNAS", lower case included,
    // gets the second colour.
    EXPECT_EQ(fundColour("CNAS"), QColor(11, 136, 218));
    EXPECT_EQ(fundColour("CASNOS"), QColor(9, 189, 0));
    EXPECT_EQ(fundColour("INCONNU"), QColor(9, 189, 0));
    EXPECT_EQ(fundColour("cnas"), QColor(9, 189, 0)); // exactly "CNAS"
    EXPECT_EQ(rateColour("80%"), QColor(11, 136, 218));
    EXPECT_EQ(rateColour("100%"), QColor(9, 189, 0));
    const QDate today(2026, 3, 15);
    // A follow-up date today or later gets one colour and an earlier date another. An invalid date
    // gives an invalid QColor, meaning no colour is set.
    EXPECT_EQ(followUpColour(today, today), QColor(0, 106, 106));
    EXPECT_EQ(followUpColour(today.addDays(60), today), QColor(0, 106, 106));
    EXPECT_EQ(followUpColour(today.addDays(-1), today), QColor(255, 0, 0));
    EXPECT_FALSE(followUpColour(QDate(), today).isValid());

    // Through the model, with today from the workstation's clock (15 March 2026).
    const auto colour = [&](int row) {
        // The colour comes from ForegroundRole through the proxy and is compared against the fixed
        // clock date from SetUp. Row 2 has a NULL date, so it has no colour.
        return grid->proxy()->index(row, DayColumn).data(Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(colour(0), QColor(0, 106, 106));                                           // 16 March
    EXPECT_EQ(colour(1), QColor(255, 0, 0));                                             // 14 March
    EXPECT_EQ(colour(3), QColor(0, 106, 106));                                           // today
    EXPECT_FALSE(grid->proxy()->index(2, DayColumn).data(Qt::ForegroundRole).isValid()); // empty

    // Observance: the rate from 80 % teal, from 50 % amber, below red; the statuses alike.
    const struct
    {
        double rate;
        QColor colour;
    } rates[] = {{100, followUpTeal}, {80, followUpTeal},   {79.9, adherenceAmber},
                 {50, adherenceAmber}, {49.9, followUpRed}, {0, followUpRed}};
    for (const auto &r : rates) {
        EXPECT_EQ(adherenceRateColour(r.rate), r.colour) << r.rate;
        EXPECT_EQ(ruleColour(CellRule::AdherenceRate, r.rate), r.colour) << r.rate;
    }
    EXPECT_FALSE(ruleColour(CellRule::AdherenceRate, QVariant()).isValid());
    const std::pair<const char *, QColor> statuses[] = {{"Observant", followUpTeal},
                                                        {"Partiel", adherenceAmber},
                                                        {"Faible", followUpRed},
                                                        {"Interrompu", followUpRed}};
    for (const auto &[status, colour] : statuses)
        EXPECT_EQ(ruleColour(CellRule::AdherenceStatus, QString::fromLatin1(status)), colour) << status;
    // An empty status maps to no colour.
    EXPECT_FALSE(adherenceStatusColour(QString()).isValid());
    // OneDecimal keeps one decimal even on whole numbers, so 100.0 shows as 100,0 in this locale.
    EXPECT_EQ(cellText(84.6, CellFormat::OneDecimal), QLocale().toString(84.6, 'f', 1));
    EXPECT_EQ(cellText(100.0, CellFormat::OneDecimal), QLocale().toString(100.0, 'f', 1));
}

TEST_F(GridTest, SelectionKeepsItsColourWithoutFocusAndTheGridIsReadOnly)
{
    const QPalette colours = grid->palette();
    // The Highlight colour is the same in the Active and Inactive groups, so a selected row does
    // not change colour when the grid loses focus.
    EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::Highlight), QColor(119, 0, 119));
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::Highlight), QColor(119, 0, 119));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    // The model's flags must also leave out ItemIsEditable, besides the view disabling its edit
    // triggers.
    EXPECT_FALSE(grid->proxy()->flags(grid->proxy()->index(0, NameColumn)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, FindMovesToTheNextMatchingRowAndWrapsAround)
{
    grid->selectShownRow(0);
    // The search starts at the row after the current one and ignores case. From row 0 it reaches
    // Bachir at row 3.
    EXPECT_TRUE(grid->findNext("ch")); // "Bachir", without regard to case
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // From row 3 the search wraps past the end to row 0. There "É" matches "étienne" without
    // regard to case.
    EXPECT_TRUE(grid->findNext("É")); // wraps around to "étienne"
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // The search checks the current row last, after wrapping, so a match found only in the current
    // row keeps it current. Here that row's date is shown as 16/03/2026.
    EXPECT_TRUE(grid->findNext("16/03")); // a date as shown
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // A failed search returns false and leaves the current row where it was.
    EXPECT_FALSE(grid->findNext("xyz"));
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // The grid is shown, activated and focused so that the find bar can become visible.
    grid->show();
    grid->activateWindow();
    grid->setFocus();
    grid->openFindBar(); // what Ctrl+F runs
    FindBar *bar = grid->findBar();
    ASSERT_TRUE(bar->isVisible());
    bar->field()->setText("zo");
    // Return in the field searches from the current row 0 and reaches Zoé at row 1.
    pressKey(bar->field(), Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    bar->field()->setText("nobody");
    pressKey(bar->field(), Qt::Key_Return);
    // A failed search from the bar puts a message naming the searched text in the bar's status
    // label.
    EXPECT_EQ(bar->status()->text(), QStringLiteral("Aucune ligne ne contient « nobody »."));
}

TEST_F(GridTest, DetailPanelOpensUnderOneRowAndFollowsIt)
{
    auto *panel = new QLabel(QStringLiteral("détail"));
    // The panel adds 100 pixels under its row. Together with the 25-pixel row height this gives
    // the 125 expected below.
    grid->enableRowDetail(panel, 100);
    grid->show();
    std::vector<int> opened;
    int closed = 0;
    QObject::connect(grid.get(), &DataGrid::rowDetailOpened, [&](int row) { opened.push_back(row); });
    QObject::connect(grid.get(), &DataGrid::rowDetailClosed, [&] { ++closed; });

    // Before any sort, shown row 1 and source row 1 are both Zoé, so the signal value of 1 holds
    // either way.
    grid->openRowDetail(1); // "Zoé", source row 1
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], 1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(grid->rowHeight(1), 25 + 100);
    // The panel sits directly below the row's own 25 pixels.
    EXPECT_EQ(panel->geometry().top(), grid->rowViewportPosition(1) + 25);

    // Sorting moves the row; the panel and the height go with it.
    grid->sortByGridColumn(NameColumn, Qt::AscendingOrder); // Zoé last
    // The panel follows the record and not the position. Zoé moves to shown row 3, its source row
    // stays 1, the extra height moves with it, and no close signal is sent.
    EXPECT_EQ(grid->rowDetailShownRow(), 3);
    EXPECT_EQ(grid->rowDetailSourceRow(), 1);
    EXPECT_EQ(grid->rowHeight(3), 125);
    EXPECT_EQ(grid->rowHeight(1), 25);
    EXPECT_EQ(panel->geometry().top(), grid->rowViewportPosition(3) + 25);
    EXPECT_EQ(closed, 0);

    // Another current row: only the current row has a panel.
    grid->selectShownRow(0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(grid->isRowDetailOpen());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(grid->rowHeight(3), 25);

    // A click on the row number opens and closes it.
    const QRect cell = grid->visualRect(grid->proxy()->index(2, NumberColumn));
    clickAt(grid->viewport(), cell.center());
    EXPECT_EQ(grid->rowDetailShownRow(), 2);
    clickAt(grid->viewport(), cell.center());
    EXPECT_FALSE(grid->isRowDetailOpen());

    // A filter that drops the row, and new rows, close the panel.
    grid->openRowDetail(0);
    grid->setRowFilter([](int sourceRow) { return sourceRow == 1; });
    EXPECT_FALSE(grid->isRowDetailOpen());
    grid->setRowFilter(nullptr);
    grid->openRowDetail(0);
    const int closedBefore = closed;
    // A reload closes an open panel and sends exactly one more close signal.
    grid->reload();
    EXPECT_FALSE(grid->isRowDetailOpen());
    EXPECT_EQ(closed, closedBefore + 1);
}

} // namespace
} // namespace ordilux::grid

namespace ordilux::grid {
namespace {

TEST(GridWidths, FixedWidthsStayAndFittedColumnsGrowToTheirLongestText)
{
    MemorySource source;
    source.rows = {
        {QStringLiteral("a rather long name that is cut"), qlonglong(123456789), 1.0, QDate(2026, 1, 2)}};
    GridColumns columns = testColumns();
    // The name column has a fixed width of 30 that must hold against its long text. The count
    // column has fitText and must grow wider than its text in the grid font.
    columns[NameColumn].width = 30;
    columns[CountColumn].width = 30;
    columns[CountColumn].fitText = true;
    DataGrid grid(columns, GridLook(), source);
    grid.reload();
    EXPECT_EQ(grid.columnWidth(NameColumn), 30);
    const int needed = QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("123456789"));
    EXPECT_GT(grid.columnWidth(CountColumn), needed);
    // The amount column keeps the 80 pixels set by makeColumn.
    EXPECT_EQ(grid.columnWidth(AmountColumn), 80);
}

// A title strip tall enough for two lines takes a long title on two: its fitted column needs
// about half the width; a strip of one line keeps the title whole on it.
TEST(GridWidths, ATallTitleStripFitsALongTitleOnTwoLines)
{
    MemorySource source;
    source.rows = {{QStringLiteral("x"), qlonglong(1), 1.0, QDate(2026, 1, 2)}};
    GridColumns columns = testColumns();
    columns[CountColumn].title = QStringLiteral("Jours sans traitement");
    columns[CountColumn].width = 10;
    columns[CountColumn].fitText = true;
    GridLook oneLine;
    GridLook twoLines;
    // Only the title height differs between the two looks. The count column starts at 10 pixels
    // and grows by fitting its title.
    twoLines.titleHeight = 60;
    DataGrid wide(columns, oneLine, source);
    wide.reload();
    DataGrid narrow(columns, twoLines, source);
    narrow.reload();
    // The metrics use a bold font at the look's title size. The test expects the titles to be
    // measured with this font.
    QFont font = wide.font();
    font.setPointSize(oneLine.titlePointSize);
    font.setBold(true);
    const QFontMetrics metrics(font);
    EXPECT_GE(wide.columnWidth(CountColumn), metrics.horizontalAdvance(QStringLiteral("Jours sans traitement")));
    EXPECT_LT(narrow.columnWidth(CountColumn), wide.columnWidth(CountColumn));
    // The narrow column must still fit each of the two lines, so the title breaks between "sans"
    // and "traitement".
    EXPECT_GE(narrow.columnWidth(CountColumn), metrics.horizontalAdvance(QStringLiteral("traitement")));
    EXPECT_GE(narrow.columnWidth(CountColumn), metrics.horizontalAdvance(QStringLiteral("Jours sans")));
}

} // namespace
} // namespace ordilux::grid

namespace ordilux::grid {
namespace {

// The rows of a CSV export, split on ";" (the values of this grid hold no quotes).
QList<QStringList> csvRows(const QByteArray &bytes)
{
    // The byte-order mark is checked, then the first three bytes are skipped.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> rows;
    // SkipEmptyParts drops the empty piece left after the final CR LF.
    for (const QString &line : QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char(';'));
    return rows;
}

TEST_F(GridTest, CsvExportHoldsTheRowsAsShownAfterSortAndFilter)
{
    // Counts in descending order are 12, 3, -4, NULL. The filter then removes Zoé, the 3, and the
    // export follows what is left in the shown order.
    grid->sortByGridColumn(CountColumn, Qt::DescendingOrder);
    grid->setRowFilter([this](int sourceRow) { return source.rows[size_t(sourceRow)][0].toString() != "Zoé"; });
    // The row numbers are renumbered 1 to 3. Amounts keep every digit with a comma, so 99.999 is
    // not rounded as on screen. NULL cells are empty. The untitled sixth column does not appear.
    EXPECT_EQ(csvRows(grid->shownRowsAsCsv()),
              QList<QStringList>({{"#", "NOM", "NB", "MONTANT", "DATE"},
                                  {"1", "étienne", "12", "1234,5", "16/03/2026"},
                                  {"2", "Bachir", "-4", "-2,5", "15/03/2026"},
                                  {"3", "ahmed", "", "99,999", ""}}));
}

TEST_F(GridTest, CsvExportToAnUnwritableFileShowsTheErrorAndLeavesNoFile)
{
    test::RecordingPrompter prompter;
    // The recording prompter takes the place of dialogs. Its saveAnswer returns a target inside a
    // directory that does not exist, so the write must fail.
    setPrompter(&prompter);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing/lignes.csv"));
    prompter.saveAnswer = [&](const QString &, const QString &proposed) {
        // The save dialog must propose the name given to setExportName.
        EXPECT_EQ(proposed, QStringLiteral("lignes.csv"));
        return target;
    };
    grid->setExportName(QStringLiteral("lignes.csv"));
    ASSERT_TRUE(grid->actions().contains(grid->exportAction()));
    EXPECT_EQ(grid->exportAction()->text(), QStringLiteral("Exporter (CSV)…"));
    grid->exportAction()->trigger();
    // The prompter is removed before the ASSERTs, so an early return cannot leave a pointer to
    // this stack object installed.
    setPrompter(nullptr);
    // Exactly one message must be shown, carrying the save error. No file may exist at the target
    // afterwards.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().text.startsWith(QStringLiteral("Impossible d'enregistrer le fichier ")));
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace ordilux::grid
