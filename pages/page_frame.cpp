/*
 * Builds the pieces that the page frames share: coloured title and search strips, grid titles, the
 * row-count wording, column descriptions and the dispensing grid's look. Every widget is created
 * under the given parent, which owns it through Qt's parent-child tree. Strips get their colour
 * from the palette's Window role, which they paint themselves.
 */
#include "pages/page_frame.h"

#include "core/formats.h"
#include "ui/frame_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QWidget>

namespace ordilux {

namespace {

void paintGround(QWidget *widget, const QColor &ground)
{
    // Without auto-fill the widget paints no background, and the palette's Window colour would not
    // show behind the strip.
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, ground);
    widget->setPalette(colours);
}

} // namespace

QWidget *titleStrip(const QString &icon, const QString &title, const QColor &ground, QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("titleStrip"));
    paintGround(strip, ground);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    auto *picture = new QLabel(strip);
    // The icon is drawn at 32 pixels into a label fixed at the same size, so the title row keeps
    // its height.
    picture->setPixmap(shellPixmap(icon, 32));
    picture->setFixedSize(32, 32);
    row->addWidget(picture);
    auto *caption = new QLabel(title, strip);
    caption->setObjectName(QStringLiteral("titleLabel"));
    caption->setFont(QFont(QStringLiteral("Century Gothic"), 18));
    QPalette colours = caption->palette();
    colours.setColor(QPalette::WindowText, QColor(128, 64, 64));
    caption->setPalette(colours);
    row->addWidget(caption, 1);
    return strip;
}

// The strip's empty row layout goes back through `row`, and the caller fills it: the traceability
// search row adds its box, check box and count this way.
QWidget *searchStrip(const QColor &ground, QWidget *parent, QHBoxLayout **row)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("searchStrip"));
    paintGround(strip, ground);
    *row = new QHBoxLayout(strip);
    (*row)->setContentsMargins(8, 4, 8, 6);
    (*row)->setSpacing(12);
    return strip;
}

QLabel *gridTitle(const QString &name, const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(name);
    title->setFont(QFont(QStringLiteral("Century Gothic"), 11, QFont::Bold));
    title->setContentsMargins(8, 4, 8, 4);
    return title;
}

QString rowCountText(int rows, bool open)
{
    // A closed query shows no count at all, not "0 ligne".
    if (!open)
        return {};
    // The singular is used for 0 and 1 rows and the plural from 2 rows on, for example "1 ligne"
    // and "2 lignes".
    return formats::countText(rows, QLocale()) +
           (rows > 1 ? QStringLiteral(" lignes") : QStringLiteral(" ligne"));
}

grid::GridColumn gridColumn(QString title, QString field, int width, Qt::Alignment alignment)
{
    grid::GridColumn c;
    c.title = std::move(title);
    c.field = std::move(field);
    c.width = width;
    c.alignment = alignment;
    return c;
}

// The same as gridColumn, with sorting enabled on the column.
grid::GridColumn sortableColumn(QString title, QString field, int width, Qt::Alignment alignment)
{
    grid::GridColumn c = gridColumn(std::move(title), std::move(field), width, alignment);
    c.sortable = true;
    return c;
}

grid::GridColumn boldBlue(grid::GridColumn column)
{
    column.font.bold = true;
    // The same blue as the designation and beneficiary columns of the traceability grid.
    column.foreground = QColor(0, 64, 128);
    return column;
}

grid::GridLook dispensingGridLook()
{
    grid::GridLook look;
    look.fontFamily = QStringLiteral("Century Gothic");
    look.fontPointSize = 8;
    // The same ground as the traceability strips, so the grid and the strips above it match.
    look.ground = QColor(224, 248, 247);
    look.titleGround = QColor(136, 227, 225);
    look.titleHeight = 30;
    look.titlePointSize = 9;
    look.rowHeight = 22;
    look.horizontalLines = QColor(223, 248, 255);
    look.selection = QColor(0, 106, 106);
    look.userResizesColumns = true;
    return look;
}

} // namespace ordilux
