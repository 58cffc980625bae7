// The tiles column as the rest of the program finds it: control names, hints, hand cursors,
// clicks, and the hover look of the current-batch tiles.
#include "analytics/day_and_batch_tiles.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <vector>

using namespace ordilux;

namespace {

// The first two day tiles (indices 0 and 1) must carry dayHint and tiles 2 to 7 olderDayHint;
// every batch tile carries batchHint.
const QString dayHint = QStringLiteral("cliquez ici pour visualiser le recap des factures assurés");
const QString olderDayHint = QStringLiteral("Afficher le récap");
const QString batchHint = QStringLiteral("cliquez ici pour visualiser le bordereau en cours");

// Object names of one day tile and its four labels, looked up with findChild under the day block.
struct DayTile
{
    const char *tile, *caption, *count, *total, *insuredAmount;
};
// Index d here is the same index the column's accessors and the dayTileClicked signal use, and the
// layout checks rely on this order: 0 and 1 form the top row, 2 to 4 the next row and 5 to 7 the
// last row.
const DayTile dayTiles[8] = {
    {"NxPanel129", "NxPanel4", "Label15", "Label12", "NxPanel15"},
    {"NxPanel132", "NxPanel5", "Label16", "Label14", "NxPanel13"},
    {"NxPanel65", "NxPanel66", "Label7", "Label5", "NxPanel67"},
    {"NxPanel62", "NxPanel63", "Label8", "Label4", "NxPanel64"},
    {"NxPanel68", "NxPanel69", "Label13", "Label6", "NxPanel70"},
    {"NxPanel78", "NxPanel79", "Label22", "Label21", "NxPanel80"},
    {"NxPanel75", "NxPanel76", "Label20", "Label19", "NxPanel77"},
    {"NxPanel72", "NxPanel73", "Label18", "Label17", "NxPanel74"},
};

// Names of one batch tile and its parts, plus the fund digit that batchTileClicked must emit for
// it.
struct BatchTileNames
{
    const char *tile, *fund, *total, *inner;
    char digit;
};
// Listed left to right. The digit is not the index: the third tile yields '9'.
const BatchTileNames batchTiles[3] = {
    {"NxPanel55", "CNAS", "Label9", "Panel20", '1'},
    {"NxPanel128", "CASNOS", "Label10", "Panel21", '2'},
    {"NxPanel130", "HORS-VAELO", "Label11", "Panel22", '9'},
};

// findChild searches recursively, so the name is found at any depth under root. It returns nullptr
// when nothing of type T has that name, which is why callers ASSERT_NE before they dereference.
template <class T = QWidget> T *named(const QWidget &root, const char *name)
{
    return root.findChild<T *>(QString::fromLatin1(name));
}

// The hover tests read a label's text colour through the WindowText role of its own palette.
QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The press always lands at (2, 2) inside the widget, while the release point can be moved, e.g.
// to (-50, -50), to test a release outside. The press reports the button as held and the release
// reports no buttons held. Both events go through sendEvent, so they are handled synchronously and
// the recorded signals can be checked at once.
void click(QWidget *target, Qt::MouseButton button = Qt::LeftButton, QPointF releaseAt = QPointF(2, 2))
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), button,
                      button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, target->mapToGlobal(releaseAt), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The enter event is delivered straight to the target, so only that widget's enter handling runs,
// not that of its parents.
void enter(QWidget *target)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), target->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(target, &event);
}

void leave(QWidget *target)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(target, &event);
}

// Each test gets a fresh column, shown at 360x640 so that its layouts assign real geometry. Signal
// payloads are appended in emission order, and the tests compare them by position.
class TilesColumn : public ::testing::Test
{
protected:
    TilesColumn()
    {
        column.resize(360, 640);
        column.show();
        QObject::connect(&column, &DayAndBatchTiles::dayTileClicked, [this](int d) { days.push_back(d); });
        QObject::connect(&column, &DayAndBatchTiles::batchTileClicked,
                         [this](QChar f) { funds.push_back(f); });
    }
    DayAndBatchTiles column;
    std::vector<int> days;
    std::vector<QChar> funds;
};

TEST_F(TilesColumn, DayTilesAreNamedWithHintsAndHandCursors)
{
    // The column's own object name is checked alongside those of its children.
    EXPECT_EQ(column.objectName(), QStringLiteral("Panel24"));
    auto *dayBlock = named(column, "NxPanel81");
    ASSERT_NE(dayBlock, nullptr);
    EXPECT_EQ(dayBlock->palette().color(QPalette::Window), QColor(Qt::white));
    for (int d = 0; d < 8; ++d) {
        const DayTile &t = dayTiles[d];
        QWidget *tile = named(*dayBlock, t.tile);
        ASSERT_NE(tile, nullptr) << t.tile;
        // Every day tile must hold all four labels as descendants.
        for (const char *part : {t.caption, t.count, t.total, t.insuredAmount})
            EXPECT_NE(named<QLabel>(*tile, part), nullptr) << t.tile << " holds no " << part;
        QLabel *count = named<QLabel>(*tile, t.count);
        ASSERT_NE(count, nullptr);
        // The accessors must return the very label objects found by name, so dayCountLabel(d)
        // reaches the tile named at index d of dayTiles.
        EXPECT_EQ(count, column.dayCountLabel(d));
        EXPECT_EQ(named<QLabel>(*tile, t.caption), column.dayCaptionLabel(d));
        EXPECT_EQ(named<QLabel>(*tile, t.total), column.dayTotalLabel(d));
        EXPECT_EQ(named<QLabel>(*tile, t.insuredAmount), column.dayInsuredAmountLabel(d));
        EXPECT_EQ(count->toolTip(), d < 2 ? dayHint : olderDayHint) << t.count;
        EXPECT_EQ(count->cursor().shape(), Qt::PointingHandCursor) << t.count;
    }
    // Today and yesterday side by side above, then the older days in rows of three.
    auto top = [&](int d) { return named(*dayBlock, dayTiles[d].tile)->geometry(); };
    EXPECT_EQ(top(0).y(), top(1).y());
    EXPECT_LT(top(0).x(), top(1).x());
    // The second row starts below the bottom of tile 0, tiles 2 and 4 share a top edge, and the
    // last row lies below tile 2, ordered by x.
    EXPECT_GT(top(2).y(), top(0).bottom());
    EXPECT_EQ(top(2).y(), top(4).y());
    EXPECT_GT(top(5).y(), top(2).bottom());
    EXPECT_LT(top(5).x(), top(6).x());
    EXPECT_LT(top(6).x(), top(7).x());
}

TEST_F(TilesColumn, BatchTilesAreNamedWithFundsAndHints)
{
    auto *batchBlock = named(column, "NxPanel71");
    ASSERT_NE(batchBlock, nullptr);
    // The heading may be any QLabel under the batch block. The short-circuit stops comparing texts
    // once it is found.
    bool headed = false;
    for (QLabel *label : batchBlock->findChildren<QLabel *>())
        headed = headed || label->text() == QStringLiteral("Bordereaux en cours");
    EXPECT_TRUE(headed);
    for (int i = 0; i < 3; ++i) {
        const BatchTileNames &b = batchTiles[i];
        auto *tile = named<BatchTile>(*batchBlock, b.tile);
        ASSERT_NE(tile, nullptr) << b.tile;
        EXPECT_EQ(tile, column.batchTile(i));
        // batchFundDigit is static, so the digit of a tile index is known without a tile.
        EXPECT_EQ(DayAndBatchTiles::batchFundDigit(i), QLatin1Char(b.digit));
        EXPECT_EQ(tile->fundLabel()->text(), QString::fromLatin1(b.fund));
        EXPECT_EQ(named<QLabel>(*tile, b.total), tile->totalLabel());
        EXPECT_EQ(named(*tile, b.inner), tile->innerPanel());
        EXPECT_EQ(tile->toolTip(), batchHint);
        EXPECT_EQ(tile->cursor().shape(), Qt::PointingHandCursor);
        // The count is the tile's own caption, readable by property.
        tile->setCaption(QStringLiteral("12"));
        EXPECT_EQ(tile->property("caption").toString(), QStringLiteral("12"));
        EXPECT_EQ(tile->captionLabel()->text(), QStringLiteral("12"));
    }
    // Left to right.
    EXPECT_LT(column.batchTile(0)->x(), column.batchTile(1)->x());
    EXPECT_LT(column.batchTile(1)->x(), column.batchTile(2)->x());
}

TEST_F(TilesColumn, ClicksNameTheDayOrTheFund)
{
    // One click on each count label must emit that tile's index exactly once: eight clicks give 0
    // to 7 in order.
    for (int d = 0; d < 8; ++d)
        click(column.dayCountLabel(d));
    ASSERT_EQ(days.size(), 8);
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(days.at(d), d);

    // Any part of a batch tile: its fund name, its inner panel, its total, the tile itself.
    click(column.batchTile(0)->fundLabel());
    click(column.batchTile(1)->innerPanel());
    click(column.batchTile(2)->totalLabel());
    click(column.batchTile(2));
    ASSERT_EQ(funds.size(), 4);
    EXPECT_EQ(funds.at(0), QLatin1Char('1'));
    EXPECT_EQ(funds.at(1), QLatin1Char('2'));
    EXPECT_EQ(funds.at(2), QLatin1Char('9'));
    EXPECT_EQ(funds.at(3), QLatin1Char('9'));
}

TEST_F(TilesColumn, NoClickForOtherButtonsOrAReleaseOutside)
{
    // Neither a right-button click nor a left press released outside the widget may emit anything,
    // for day tiles or batch tiles.
    click(column.dayCountLabel(0), Qt::RightButton);
    click(column.dayCountLabel(0), Qt::LeftButton, QPointF(-50, -50));
    click(column.batchTile(0), Qt::RightButton);
    click(column.batchTile(0), Qt::LeftButton, QPointF(-50, -50));
    EXPECT_EQ(days.size(), 0);
    EXPECT_EQ(funds.size(), 0);
}

// One hover case: which batch tile, and which of its two children receives the enter and leave
// events.
struct HoverCase
{
    int tile;
    bool throughInnerPanel; // else through the total label
};

class BatchHover : public TilesColumn, public ::testing::WithParamInterface<HoverCase>
{
};

TEST_P(BatchHover, RedWhileHoveredThenWindowText)
{
    const QColor teal(0, 60, 60);
    // After the leave, both labels must fall back to the application's WindowText colour, not to
    // the teal they started with.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    BatchTile *tile = column.batchTile(GetParam().tile);
    QWidget *target =
        GetParam().throughInnerPanel ? tile->innerPanel() : static_cast<QWidget *>(tile->totalLabel());

    EXPECT_EQ(textColour(tile->captionLabel()), teal);
    EXPECT_FALSE(tile->captionLabel()->font().bold());

    enter(target);
    // The total and the caption take two slightly different reds, and the caption also turns bold.
    EXPECT_EQ(textColour(tile->totalLabel()), QColor(255, 55, 55));
    EXPECT_EQ(textColour(tile->captionLabel()), QColor(255, 53, 53));
    EXPECT_TRUE(tile->captionLabel()->font().bold());
    // The other tiles keep their look.
    for (int other = 0; other < 3; ++other) {
        if (other != GetParam().tile) {
            EXPECT_EQ(textColour(column.batchTile(other)->captionLabel()), teal) << other;
        }
    }

    leave(target);
    EXPECT_EQ(textColour(tile->totalLabel()), windowText);
    EXPECT_EQ(textColour(tile->captionLabel()), windowText);
    // This guards against the leave restoring the starting teal instead of the palette colour.
    EXPECT_NE(textColour(tile->captionLabel()), teal);
    EXPECT_FALSE(tile->captionLabel()->font().bold());
}

// Six cases: each of the three tiles, entered through each of its two children.
INSTANTIATE_TEST_SUITE_P(AllTiles, BatchHover,
                         ::testing::Values(HoverCase{0, false}, HoverCase{0, true}, HoverCase{1, false},
                                           HoverCase{1, true}, HoverCase{2, false}, HoverCase{2, true}));

// The events come in the order Qt sends them when the pointer moves between sibling widgets, leave
// before enter. The hover look must therefore come back when the second child is entered.
TEST_F(TilesColumn, HoverMovingFromInnerPanelToTotalStaysRed)
{
    BatchTile *tile = column.batchTile(0);
    enter(tile->innerPanel());
    leave(tile->innerPanel());
    enter(tile->totalLabel());
    EXPECT_EQ(textColour(tile->totalLabel()), QColor(255, 55, 55));
    EXPECT_TRUE(tile->captionLabel()->font().bold());
}

} // namespace
