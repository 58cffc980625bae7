#include "lookups/lookup_frame.h"

#include "core/formats.h"
#include "data/query.h"
#include "data/session_setting.h"
#include "ui/frame_widgets.h"
#include "ui/grid/data_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ordilux::lookup {

namespace {

void paintGround(QWidget *widget, const QColor &ground)
{
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, ground);
    widget->setPalette(colours);
}

} // namespace

void placeInHost(QWidget *window, QWidget *host)
{
    window->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    if (!host)
        return;
    window->setParent(host);
    QLayout *layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(window);
}

QWidget *titleStrip(const QString &icon, const QString &title, const QColor &ground, QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("titleStrip"));
    paintGround(strip, ground);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    auto *picture = new QLabel(strip);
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

QString rowCountText(int rows, bool open)
{
    if (!open)
        return {};
    return formats::countText(rows, QLocale()) +
           (rows > 1 ? QStringLiteral(" lignes") : QStringLiteral(" ligne"));
}

void openLookupQuery(Query &query)
{
    // Speed only: no just-in-time compilation (it costs more than it saves here); room to sort
    // and group a large result in memory, by sorting, so that grouping never spills to disk.
    const SessionSetting noJit(query.connection(), "jit", "off");
    const SessionSetting sortMemory(query.connection(), "work_mem", "64MB");
    const SessionSetting sortedGroups(query.connection(), "enable_hashagg", "off");
    query.open();
}

void showFoundRows(grid::DataGrid &grid)
{
    grid.reload();
    if (grid.shownRowCount() > 0) {
        grid.selectShownRow(0);
        grid.setFocus();
    }
}

void clearFoundRows(grid::DataGrid &grid, Query &query)
{
    grid.setRowFilter(nullptr);
    query.close();
    grid.reload();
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

grid::GridLook dispensingGridLook()
{
    grid::GridLook look;
    look.fontFamily = QStringLiteral("Century Gothic");
    look.fontPointSize = 8;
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

} // namespace ordilux::lookup
