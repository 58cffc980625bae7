/*
 * Builds the Panel24 column, a white day block of eight day tiles above a block of three batch
 * tiles, and gives every frame and label the object name taken from the two name tables below so
 * other code can find it by name. Each day tile is a frame holding caption, count, total and
 * insured-amount labels. The column itself filters every count label: hovering one turns it red
 * and bold, and a left press then release on it emits dayTileClicked(daysBack). Each BatchTile
 * watches its own total label and inner panel for hover and reports a left click through
 * clicked(), which the column forwards as batchTileClicked with that tile's fund digit.
 */
#include "analytics/day_and_batch_tiles.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace ordilux {

namespace {

// Object names for one day tile: its frame, then its four labels in the order buildDayTile creates
// them.
struct DayTileNames
{
    const char *tile;
    const char *caption;
    const char *count;
    const char *total;
    const char *insuredAmount;
};

// Indexed by days back: the names every other part of the program knows these labels by.
constexpr DayTileNames dayTileNames[DayAndBatchTiles::dayCount] = {
    {"NxPanel129", "NxPanel4", "Label15", "Label12", "NxPanel15"},
    {"NxPanel132", "NxPanel5", "Label16", "Label14", "NxPanel13"},
    {"NxPanel65", "NxPanel66", "Label7", "Label5", "NxPanel67"},
    {"NxPanel62", "NxPanel63", "Label8", "Label4", "NxPanel64"},
    {"NxPanel68", "NxPanel69", "Label13", "Label6", "NxPanel70"},
    {"NxPanel78", "NxPanel79", "Label22", "Label21", "NxPanel80"},
    {"NxPanel75", "NxPanel76", "Label20", "Label19", "NxPanel77"},
    {"NxPanel72", "NxPanel73", "Label18", "Label17", "NxPanel74"},
};

// What a BatchTile is built with, plus the fund digit its click reports.
struct BatchTileNames
{
    const char *tile;
    const char *fund;
    const char *total;
    const char *inner;
    char digit;
};

// Row order is the left-to-right order of the tiles and the index batchFundDigit takes: index 0
// gives '1', 1 gives '2', 2 gives '9'.
constexpr BatchTileNames batchTileNames[DayAndBatchTiles::batchCount] = {
    {"NxPanel55", "CNAS", "Label9", "Panel20", '1'},
    {"NxPanel128", "CASNOS", "Label10", "Panel21", '2'},
    {"NxPanel130", "HORS-VAELO", "Label11", "Panel22", '9'},
};

// Hover colours are set on Enter and replaced by windowText() on Leave, never by the colour a
// label had before the hover.
const QColor batchCaptionTeal(0, 60, 60);
const QColor batchTotalHover(255, 55, 55);
const QColor batchCaptionHover(255, 53, 53);
const QColor dayCountHover(255, 55, 55);
const QColor dayHeaderColour(0, 96, 128);
const QColor totalColour(0, 64, 128);
const QColor insuredAmountColour(90, 90, 90);
const QColor batchBackground(236, 246, 246);

// Read from the application palette at each call, so leaving a hover follows the palette in force
// at that moment.
QColor windowText()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// Changes only the WindowText role of a copy of the label's palette; the label's other roles stay
// as they were.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Without autoFillBackground a plain widget does not paint its palette's Window colour, so the
// colour would not show.
void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Centred label with the given font size, weight and text colour; the text is left empty for the
// caller to set.
QLabel *makeLabel(const QString &objectName, QWidget *parent, int pointSize, bool bold, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

} // namespace

// Stacks the fund label, the stretching inner panel that holds the large caption, and the total
// label; the fund and caption labels are named after the tile, e.g. "NxPanel55Fund" and
// "NxPanel55Caption".
BatchTile::BatchTile(const QString &objectName, const QString &fundName, const QString &totalName,
                     const QString &innerName, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setBackground(this, batchBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("cliquez ici pour visualiser le bordereau en cours"));
    setMinimumHeight(110);

    m_fund = makeLabel(objectName + QStringLiteral("Fund"), this, 9, true, dayHeaderColour);
    m_fund->setText(fundName);

    // The inner panel covers the middle of the tile, where the count is drawn: the mouse over
    // the count is the mouse over the panel (hover look, click).
    m_inner = new QWidget(this);
    m_inner->setObjectName(innerName);
    m_inner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_caption = makeLabel(objectName + QStringLiteral("Caption"), m_inner, 22, false, batchCaptionTeal);
    // Lets enter, leave and presses over the digits reach the inner panel beneath the caption,
    // which is the widget the filter watches.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *innerLayout = new QVBoxLayout(m_inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(m_caption);

    m_total = makeLabel(totalName, this, 10, true, windowText());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(m_fund);
    layout->addWidget(m_inner, 1);
    layout->addWidget(m_total);

    // Only the total label and the inner panel are watched, so hovering the fund name gives no
    // highlight.
    m_total->installEventFilter(this);
    m_inner->installEventFilter(this);
}

QString BatchTile::caption() const
{
    return m_caption->text();
}

void BatchTile::setCaption(const QString &text)
{
    m_caption->setText(text);
}

// Total and caption change together, whichever of the two watched widgets the mouse entered or
// left.
void BatchTile::setHighlighted(bool on)
{
    // Leaving turns the count to the window-text colour, not back to its first teal.
    setTextColour(m_total, on ? batchTotalHover : windowText());
    setTextColour(m_caption, on ? batchCaptionHover : windowText());
    QFont font = m_caption->font();
    font.setBold(on);
    m_caption->setFont(font);
}

// Never consumes an event: the result of QFrame::eventFilter is returned, so the watched widgets
// still handle their own events.
bool BatchTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_total || watched == m_inner) {
        if (event->type() == QEvent::Enter)
            setHighlighted(true);
        else if (event->type() == QEvent::Leave)
            setHighlighted(false);
    }
    return QFrame::eventFilter(watched, event);
}

void BatchTile::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a click; a press of any other button disarms one armed before.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void BatchTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs an armed press and a left release inside the tile's own rectangle; pressing,
    // dragging off the tile and releasing there emits nothing.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared on every release, so a later release without a new press never counts.
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

DayAndBatchTiles::DayAndBatchTiles(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel24"));

    // Day block: today and yesterday large, then two rows of three older days.
    auto *dayBlock = new QFrame(this);
    dayBlock->setObjectName(QStringLiteral("NxPanel81"));
    dayBlock->setFrameShape(QFrame::StyledPanel);
    setBackground(dayBlock, Qt::white);
    auto *dayLayout = new QGridLayout(dayBlock);
    dayLayout->setContentsMargins(6, 6, 6, 6);
    dayLayout->setHorizontalSpacing(6);
    dayLayout->setVerticalSpacing(6);
    // Six equal columns: a large tile spans three and a small tile two, so both kinds of row fill
    // the same width.
    for (int column = 0; column < 6; ++column)
        dayLayout->setColumnStretch(column, 1);
    // buildDayTile returns a parentless frame; addWidget gives it to dayBlock.
    dayLayout->addWidget(buildDayTile(0, true), 0, 0, 1, 3);
    dayLayout->addWidget(buildDayTile(1, true), 0, 3, 1, 3);
    auto *separator = new QFrame(dayBlock);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    dayLayout->addWidget(separator, 1, 0, 1, 6);
    // Days 2 to 4 go on row 2 and days 5 to 7 on row 3, at columns 0, 2 and 4; for example
    // daysBack 6 gives (6 - 2) % 3 = 1, so column 2 of row 3.
    for (int daysBack = 2; daysBack < dayCount; ++daysBack) {
        const int row = daysBack < 5 ? 2 : 3;
        const int column = ((daysBack - 2) % 3) * 2;
        dayLayout->addWidget(buildDayTile(daysBack, false), row, column, 1, 2);
    }

    // Batch block: one tile per fund.
    auto *batchBlock = new QFrame(this);
    batchBlock->setObjectName(QStringLiteral("NxPanel71"));
    batchBlock->setFrameShape(QFrame::StyledPanel);
    auto *batchLayout = new QVBoxLayout(batchBlock);
    batchLayout->setContentsMargins(6, 6, 6, 6);
    auto *heading = makeLabel(QStringLiteral("NxPanel71Heading"), batchBlock, 10, true, dayHeaderColour);
    heading->setText(QStringLiteral("Bordereaux en cours"));
    batchLayout->addWidget(heading);
    auto *tilesRow = new QHBoxLayout;
    tilesRow->setSpacing(6);
    for (int i = 0; i < batchCount; ++i) {
        const BatchTileNames &names = batchTileNames[i];
        auto *tile =
            new BatchTile(QString::fromLatin1(names.tile), QString::fromLatin1(names.fund),
                          QString::fromLatin1(names.total), QString::fromLatin1(names.inner), batchBlock);
        // Captured by value, so each tile's lambda emits its own digit.
        const QChar digit = QLatin1Char(names.digit);
        // With this as context, the connection ends when the column is destroyed.
        connect(tile, &BatchTile::clicked, this, [this, digit] { Q_EMIT batchTileClicked(digit); });
        m_batches[i] = tile;
        tilesRow->addWidget(tile, 1);
    }
    batchLayout->addLayout(tilesRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    layout->addWidget(dayBlock);
    layout->addWidget(batchBlock);
    layout->addStretch(1);
}

// No range check: index must be 0 to batchCount - 1.
QChar DayAndBatchTiles::batchFundDigit(int index)
{
    return QLatin1Char(batchTileNames[index].digit);
}

// at() throws std::out_of_range for daysBack outside 0 to 7.
QString DayAndBatchTiles::dayCountText(int daysBack) const
{
    return m_days.at(std::size_t(daysBack)).count->text();
}

// Linear search over the three tiles; a digit that no tile carries returns an empty string.
QString DayAndBatchTiles::batchCountText(QChar fundDigit) const
{
    for (int i = 0; i < batchCount; ++i)
        if (batchFundDigit(i) == fundDigit)
            return m_batches.at(std::size_t(i))->caption();
    return {};
}

// Besides returning the tile, stores its four labels in m_days[daysBack], which eventFilter and
// the label getters read; large tiles use bigger fonts, e.g. a 26 pt count against 17 pt.
QFrame *DayAndBatchTiles::buildDayTile(int daysBack, bool large)
{
    const DayTileNames &names = dayTileNames[daysBack];
    // No parent here; the caller's grid layout takes the frame.
    auto *tile = new QFrame;
    tile->setObjectName(QString::fromLatin1(names.tile));
    tile->setFrameShape(QFrame::StyledPanel);

    // Unchecked index; the constructor only passes 0 to dayCount - 1.
    DayTile &day = m_days[daysBack];
    day.caption = makeLabel(QString::fromLatin1(names.caption), tile, large ? 9 : 8, true, dayHeaderColour);
    day.count = makeLabel(QString::fromLatin1(names.count), tile, large ? 26 : 17, false, windowText());
    day.count->setCursor(Qt::PointingHandCursor);
    day.count->setToolTip(large ? QStringLiteral("cliquez ici pour visualiser le recap des factures assurés")
                                : QStringLiteral("Afficher le récap"));
    // The column filters the count, so eventFilter tells days apart by comparing the watched
    // object with every stored count.
    day.count->installEventFilter(this);
    day.total = makeLabel(QString::fromLatin1(names.total), tile, large ? 11 : 9, true, totalColour);
    day.insuredAmount =
        makeLabel(QString::fromLatin1(names.insuredAmount), tile, large ? 8 : 7, false, insuredAmountColour);

    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(1);
    layout->addWidget(day.caption);
    layout->addWidget(day.count, 1);
    layout->addWidget(day.total);
    layout->addWidget(day.insuredAmount);
    return tile;
}

// Enter and Leave drive the hover look of whichever count they target; left press and release on a
// count drive the click; all other events pass to QWidget::eventFilter.
bool DayAndBatchTiles::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The count under the mouse turns red and bold; leaving gives the window-text colour.
        for (const DayTile &day : m_days) {
            if (watched != day.count)
                continue;
            const bool over = event->type() == QEvent::Enter;
            setTextColour(day.count, over ? dayCountHover : windowText());
            QFont font = day.count->font();
            font.setBold(over);
            day.count->setFont(font);
        }
        // Enter and Leave are never consumed, for counts or for anything else.
        return QWidget::eventFilter(watched, event);
    }
    // Only mouse presses and releases go on to the click handling below.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    for (int daysBack = 0; daysBack < dayCount; ++daysBack) {
        QLabel *count = m_days[daysBack].count;
        if (watched != count)
            continue;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A non-left button on a count goes to the base class without touching m_pressedCount.
        if (mouse->button() != Qt::LeftButton)
            break;
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers which count got the left press; the release must come back to that same
            // label.
            m_pressedCount = count;
        } else {
            // The rectangle is in the label's own coordinates, so a release after dragging off the
            // count gives no signal.
            const bool click = m_pressedCount == count && count->rect().contains(mouse->position().toPoint());
            m_pressedCount = nullptr;
            if (click)
                Q_EMIT dayTileClicked(daysBack);
        }
        // Left presses and releases on a count are consumed here, so the label never receives
        // them.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ordilux
