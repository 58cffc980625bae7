#pragma once
// How a grid looks, described as data: one table of columns per grid and one look per grid.
// Pages say what their grids show; the toolkit draws them.
#include <QColor>
#include <QIcon>
#include <QString>
#include <vector>

namespace ordilux::grid {

// How a cell's value becomes its text.
enum class CellFormat
{
    Plain,  // numbers in their plain decimal form, texts as they are
    Amount, // "#,#0.00" with the user's separators
    Count,     // "#,#0": whole numbers with the user's thousands separator
    Percent,   // "#,#0.00 %"
    Date,      // the user's short date format
    OneDecimal // one decimal with the user's separator ("84,6"), a proportion in %
};

// A colour rule that depends on the cell's value (see cell_rules.h).
enum class CellRule
{
    None,
    RowNumber,  // the text is the row's number in the list as shown, from 1
    FundColour, // "CNAS" in one blue, any other fund in green
    RateColour, // "80%" in the same blue, any other rate in green
    FollowUp,   // a next-prescription date: teal when today or later, red before today
    DaysLeft,   // a number of days left: teal from 0 up, red below 0 (overdue)
    AdherenceRate,  // a proportion of days covered in %: teal from 80, amber from 50, red below
    AdherenceStatus // "Observant" teal, "Partiel" amber, "Faible" and "Interrompu" red
};

struct CellFont
{
    QString family;    // empty: the grid's font
    int pointSize = 0; // 0: the grid's size
    bool bold = false;
    bool italic = false;
};

struct GridColumn
{
    QString title;
    QIcon titleIcon; // drawn in the title, centred, instead of a text
    QString field;   // result column, without regard to case; empty: no field (row number, blank)
    int width = 64;  // pixels; 0: the column takes the width the others leave
    Qt::Alignment alignment = Qt::AlignLeft;
    CellFont font;
    QColor foreground;      // invalid: the grid's text colour
    QColor background;      // invalid: the grid's ground
    QColor titleBackground; // invalid: the grid's title ground
    CellFormat format = CellFormat::Plain;
    CellRule rule = CellRule::None;
    bool sortable = false;
    bool hidden = false;
    // Numbers, dates and codes are never cut: where the font in use is wider than the one the
    // width was chosen for, the column grows to its title and the texts of the loaded rows.
    bool fitText = false;
};

struct GridLook
{
    QString fontFamily; // empty: the window's font
    int fontPointSize = 0;
    QColor ground = Qt::white;
    QColor titleGround = QColor(240, 240, 240);
    int titlePointSize = 9;
    bool titleBold = true;
    int titleHeight = 30;
    int rowHeight = 25;
    QColor horizontalLines = QColor(230, 230, 230); // invalid: none
    bool verticalLines = false;
    QColor selection = QColor(119, 0, 119);
    bool userResizesColumns = false;
};

using GridColumns = std::vector<GridColumn>;

} // namespace ordilux::grid
