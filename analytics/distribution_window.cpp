/*
 * Shows one kind of turnover split as four donut charts, one tab per year, with a legend beside
 * each. fill takes the kind's row from the kinds table, sets title, header and colours, then runs
 * the kind's query template four times with a different year condition, and fillDonut turns each
 * result into slices marked with their share plus legend lines. prepareToShow goes back to the
 * first tab and recomputes legend titles before each showing; closeWindow hides and emits closed;
 * capture saves a PNG of the host panel and opens it.
 */
#include "analytics/distribution_window.h"

#include "data/connection_guard.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/formats.h"
#include "data/connection.h"
#include "data/query.h"
#include "ui/frame_widgets.h"
#include "ui/prompter.h"
#include "ui/slot_guard.h"
#include "ui/widget_services.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ordilux {

namespace {

const QColor activeTabColour(0x2B, 0x95, 0xFF);
const QColor quarterColour(0xBB, 0xE9, 0xFF);
const QColor halfYearAndFundColour(0xD2, 0xFF, 0xA6);

// Indexed by static_cast<int>(DistributionKind), so rows must stay in enum order Quarter,
// HalfYear, Funds; only the quarter row pulls out its biggest slice.
const DistributionKindInfo kinds[] = {
    {"C.A Trimestriels..", "• Distribution trimestrielle du Chiffre d'Affaires", quarterColour, true,
     "req123", "MT_GLOBAL", "Q2", 0},
    {"C.A Semestriels..", "• Distribution Semestrielle du Chiffre d'Affaires", halfYearAndFundColour, false,
     "req124", "MT_GLOBAL", "S2", 1},
    {"C.A Annuel..", "• Distribution du Chiffre d'Affaires par Caisses", halfYearAndFundColour, false,
     "req125", "C_A", "CAISSE2", 2},
};

// The year conditions of the four tabs, current year first.
const char *const yearConditions[DistributionWindow::yearCount] = {
    "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)",
    "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1",
    "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2",
    "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-3",
};

// Sum of all slice values; 0 for a donut without slices.
double donutTotal(const QPieSeries &donut)
{
    double total = 0;
    for (const QPieSlice *slice : donut.slices())
        total += slice->value();
    return total;
}

QString legendTitle(const QPieSeries &donut)
{
    return QStringLiteral("C.A = ") + formats::formatFloat(formats::amountPattern, donutTotal(donut));
}

} // namespace

// No range check; kind must be one of the three enumerators.
const DistributionKindInfo &distributionKindInfo(DistributionKind kind)
{
    return kinds[static_cast<int>(kind)];
}

const std::array<QColor, 15> &distributionPalette()
{
    // Built once, on the first call.
    static const std::array<QColor, 15> palette = {
        QColor(0x33, 0xB5, 0xE5), QColor(0xAA, 0x66, 0xCC), QColor(0x99, 0xCC, 0x00),
        QColor(0xFF, 0xBB, 0x33), QColor(0xFF, 0x44, 0x44), QColor(0x00, 0x99, 0xCC),
        QColor(0x99, 0x33, 0xCC), QColor(0x66, 0x99, 0x00), QColor(0xFF, 0x88, 0x00),
        QColor(0xCC, 0x00, 0x00), QColor(0x88, 0xC4, 0xE5), QColor(0xCF, 0xB1, 0xDE),
        QColor(0xCC, 0xFF, 0x00), QColor(0xFF, 0xEC, 0x91), QColor(0xFF, 0xBB, 0xBB)};
    return palette;
}

// A zero total gives "0 %" instead of dividing by zero; value 1 of total 3 gives a share of
// 33.33…, printed with at most two decimals.
QString distributionShareText(double value, double total)
{
    const double share = total == 0 ? 0 : value / total * 100.0;
    return formats::formatFloat(QStringLiteral("##0.##"), share) + QStringLiteral(" %");
}

// ---- Legend ----

DistributionLegend::DistributionLegend(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("legendTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    column->addWidget(m_title);
    m_lines = new QWidget(this);
    m_grid = new QGridLayout(m_lines);
    m_grid->setContentsMargins(0, 4, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(2);
    column->addWidget(m_lines);
    column->addStretch(1);
}

void DistributionLegend::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString DistributionLegend::title() const
{
    return m_title->text();
}

// Empties the grid by taking item 0 until none is left, deleting each widget, then adds one row
// per slice: its original label left and its value right, both coloured with the slice's colour
// name, e.g. "#33b5e5".
void DistributionLegend::setSlices(const QPieSeries &donut)
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (QPieSlice *slice : donut.slices()) {
        const QString colour = slice->color().name();
        // The "legendLabel" property keeps the query's label because fillDonut overwrites the
        // slice label with the share text.
        auto *label = new QLabel(slice->property("legendLabel").toString(), m_lines);
        auto *value = new QLabel(formats::formatFloat(formats::chartMarkPattern, slice->value()), m_lines);
        for (QLabel *text : {label, value})
            text->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(label, row, 0);
        m_grid->addWidget(value, row, 1);
        ++row;
    }
}

QStringList DistributionLegend::lineTexts() const
{
    QStringList lines;
    // rowCount() can still count rows left from a fill with more slices, so rows without both
    // items are skipped.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QLayoutItem *label = m_grid->itemAtPosition(row, 0);
        const QLayoutItem *value = m_grid->itemAtPosition(row, 1);
        if (!label || !value)
            continue;
        // Each entry is the label and the value joined by '|'.
        lines << static_cast<QLabel *>(label->widget())->text() + QLatin1Char('|') +
                     static_cast<QLabel *>(value->widget())->text();
    }
    return lines;
}

// ---- Window ----

DistributionWindow::DistributionWindow(QWidget *host, const QDate &today) : QWidget(host), m_host(host)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    // Joining the host's layout makes the window fill the host; a host without a layout only
    // becomes its parent.
    if (QLayout *hostLayout = host ? host->layout() : nullptr)
        hostLayout->addWidget(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_headerBand = new QWidget(this);
    m_headerBand->setObjectName(QStringLiteral("headerBand"));
    m_headerBand->setFixedHeight(25);
    m_headerBand->setAutoFillBackground(true);
    auto *headerRow = new QHBoxLayout(m_headerBand);
    headerRow->setContentsMargins(8, 0, 6, 0);
    m_header = new QLabel(m_headerBand);
    m_header->setObjectName(QStringLiteral("Label1"));
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    headerRow->addWidget(m_header, 1);
    auto *closeIcon = new ClickableLabel(m_headerBand);
    closeIcon->setObjectName(QStringLiteral("Image1"));
    closeIcon->setFixedSize(16, 16);
    closeIcon->setPixmap(shellPixmap(QStringLiteral("close"), 16));
    closeIcon->setCursor(Qt::PointingHandCursor);
    closeIcon->setToolTip(QStringLiteral("Fermer"));
    connect(closeIcon, &ClickableLabel::clicked, this, guardedSlot([this] { closeWindow(); }));
    headerRow->addWidget(closeIcon);
    column->addWidget(m_headerBand);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("NxPageControl61"));
    m_tabs->setAutoFillBackground(true);
    // Right-clicking the tab control shows its actions as a menu, here the single Capture item.
    m_tabs->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *captureItem = new QAction(QStringLiteral("Capture"), m_tabs);
    captureItem->setObjectName(QStringLiteral("S1"));
    connect(captureItem, &QAction::triggered, this, guardedSlot([this] { capture(); }));
    m_tabs->addAction(captureItem);
    column->addWidget(m_tabs, 1);

    // Tab i is captioned with today's year minus i and later gets yearConditions[i], so tab 0 is
    // the current year and tab 3 three years back.
    for (int tab = 0; tab < yearCount; ++tab) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);

        // The chart takes the series and the view takes the chart.
        auto *donut = new QPieSeries;
        donut->setObjectName(QStringLiteral("Donut%1").arg(tab + 1));
        donut->setHoleSize(0.25);
        donut->setPieSize(0.75);
        auto *chart = new QChart;
        chart->addSeries(donut);
        chart->legend()->hide();
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(4, 4, 4, 4));
        auto *view = new QChartView(chart, page);
        view->setObjectName(QStringLiteral("Chart%1").arg(tab + 1));
        view->setRenderHint(QPainter::Antialiasing);
        row->addWidget(view, 1);

        auto *legend = new DistributionLegend(page);
        legend->setObjectName(QStringLiteral("legend%1").arg(tab + 1));
        legend->setMinimumWidth(220);
        row->addWidget(legend);

        m_donuts[tab] = donut;
        m_legends[tab] = legend;
        m_tabs->addTab(page, QString::number(today.year() - tab));
    }
    // Quarter colours until the first fill applies the kind's own.
    applyColours(quarterColour);
    // Hidden until showWindow.
    hide();
}

// One header colour for the band, the tab control and every tab page, and in the style sheet,
// where %1 is the header colour and %2 the selected tab's.
void DistributionWindow::applyColours(const QColor &headerColour)
{
    QPalette band = m_headerBand->palette();
    band.setColor(QPalette::Window, headerColour);
    m_headerBand->setPalette(band);
    // The tab control's own ground, beside the tabs and around each chart.
    m_tabs->setPalette(band);
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        m_tabs->widget(tab)->setAutoFillBackground(true);
        m_tabs->widget(tab)->setPalette(band);
    }
    m_tabs->setStyleSheet(
        QStringLiteral("QTabWidget#NxPageControl61 { background: %1; }"
                       "QTabWidget#NxPageControl61::pane { background: %1; border: 0; }"
                       "QTabWidget#NxPageControl61 > QTabBar::tab { width: 120px; "
                       "background: %1; padding: 4px 0px; }"
                       "QTabWidget#NxPageControl61 > QTabBar::tab:selected { background: %2; "
                       "color: white; }")
            .arg(headerColour.name(), activeTabColour.name()));
}

void DistributionWindow::fill(DistributionKind kind, Connection &connection)
{
    const DistributionKindInfo &info = distributionKindInfo(kind);
    setWindowTitle(QString::fromUtf8(info.windowTitle));
    m_header->setText(QString::fromUtf8(info.headerText));
    applyColours(info.headerColour);
    // Also kept as a dynamic property on the window.
    setProperty("pullOutBiggest", info.pullOutBiggest);

    // Declared before the query, so it is destroyed after the query, also when a statement throws.
    ConnectionCloser closer(connection);
    Query query(connection);
    query.loadTemplate(QLatin1String(info.templateName));
    // Only the Where macro changes between runs of the same template.
    for (int tab = 0; tab < yearCount; ++tab) {
        query.setMacro(QStringLiteral("Where"), QLatin1String(yearConditions[tab]));
        query.open();
        fillDonut(tab, info, query);
    }
}

void DistributionWindow::fillDonut(int tab, const DistributionKindInfo &info, Query &query)
{
    // at() throws for a tab outside 0 to 3.
    QPieSeries *donut = m_donuts.at(tab);
    // Drops the slices of the previous fill before the new rows are added.
    donut->clear();
    const auto &palette = distributionPalette();
    for (query.first(); !query.eof(); query.next()) {
        const double value = query.fieldFloat(QLatin1String(info.valueColumn));
        const QString label = query.fieldText(QLatin1String(info.labelColumn));
        auto *slice = new QPieSlice(label, value);
        slice->setProperty("legendLabel", label);
        // Slice n takes palette colour n % 15, so a sixteenth slice repeats the first colour.
        slice->setColor(palette.at(donut->count() % palette.size()));
        slice->setBorderColor(Qt::white);
        slice->setBorderWidth(4);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        donut->append(slice);
    }
    // A second pass is needed because each share needs the total of all slices.
    const double total = donutTotal(*donut);
    QPieSlice *biggest = nullptr;
    for (QPieSlice *slice : donut->slices()) {
        slice->setLabel(distributionShareText(slice->value(), total));
        // Strict comparison keeps the first of equal largest values.
        if (!biggest || slice->value() > biggest->value())
            biggest = slice;
    }
    // An empty result leaves biggest null, so nothing is pulled out.
    if (biggest && info.pullOutBiggest) {
        biggest->setExploded(true);
        biggest->setExplodeDistanceFactor(0.10);
    }
    m_legends.at(tab)->setSlices(*donut);
}

void DistributionWindow::prepareToShow()
{
    m_tabs->setCurrentIndex(0);
    for (int tab = 0; tab < yearCount; ++tab)
        m_legends.at(tab)->setTitle(QString());
    // Titles are recomputed from the slices present now, so they follow the latest fill.
    for (int tab = 0; tab < yearCount; ++tab)
        m_legends.at(tab)->setTitle(legendTitle(*m_donuts.at(tab)));
}

void DistributionWindow::closeWindow()
{
    // Hidden before the signal, so handlers already see the window hidden.
    hide();
    Q_EMIT closed();
}

void DistributionWindow::capture()
{
    // The folder is made first; the dialog opens also when that fails.
    const QString folder = captureFolder();
    QDir().mkpath(folder);
    // The proposed name carries the current date and time, so successive captures do not propose
    // the same file.
    const QString proposed = QStringLiteral("Screenshot_") +
                             formats::formatDateTime(QStringLiteral("mm-dd-yyyy-hhnnss"), clock::now()) +
                             QStringLiteral(".png");
    const QString fileName = prompter().saveFileName(this, folder, proposed);
    // An empty name means the dialog was cancelled; nothing is saved or opened.
    if (fileName.isEmpty())
        return;
    // Pictures the host panel when there is one, otherwise the window itself.
    saveControlPicture(m_host ? m_host : this, fileName);
    openWithShell(fileName);
}

} // namespace ordilux
