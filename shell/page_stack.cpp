/*
 * Builds the main window's tab control from the page table and moves between its pages. The
 * constructor walks pageRows() once. It makes each page, or a hosted widget inside a named sheet,
 * and records the result in m_made so page<T>() and pages<T>() can find it by class. The preview
 * page returns to the page kept in m_previewLeftFor. openMonthReport waits for the RunState's
 * runFinished while a run is busy. firstShow, windowClosing and takeWheel pass window events on to
 * the pages that implement the matching interface.
 */
#include "shell/page_stack.h"

#include "analytics/day_and_batch_tiles.h"
#include "analytics/distribution_page.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_page.h"
#include "core/clock.h"
#include "data/connection_guard.h"
#include "data/data_module.h"
#include "reports/recap.h"
#include "reports/recap_page.h"
#include "reports/report_output.h"
#include "summaries/month_report.h"
#include "summaries/month_report_dialog.h"
#include "ui/page_layout.h"
#include "ui/prompter.h"
#include "ui/run_state.h"
#include "ui/slot_guard.h"

#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace ordilux {

namespace {

// Makes an empty sheet holding one host panel and hands the host back through the out-parameter.
// The sheet becomes the tab, and the row's make function builds its widget into the host.
QWidget *hostSheet(const char *sheetName, const char *hostName, QWidget **host)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QLatin1String(sheetName));
    *host = new QWidget(sheet);
    (*host)->setObjectName(QLatin1String(hostName));
    // Both panels get a column with no margins or spacing, so nothing is inset between the tab's
    // edge and what the host holds.
    for (QWidget *panel : {sheet, *host}) {
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    sheet->layout()->addWidget(*host);
    return sheet;
}

} // namespace

PageStack::PageStack(DataModule *module, bool databaseOpen, RunState &runs, QWidget *parent)
    : QObject(parent), m_module(module), m_databaseOpen(databaseOpen), m_runs(runs)
{
    // The control's parent is the given widget, not this QObject, so the widget tree owns it while
    // the stack only points at it.
    m_tabs = new QTabWidget(parent);
    m_tabs->setObjectName(QStringLiteral("NxPageControl61"));
    m_tabs->setTabPosition(QTabWidget::West);
    m_tabs->setMovable(false);
    m_tabs->setIconSize(QSize(24, 24));
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabWidget#NxPageControl61 > QTabBar::tab { border: 1px solid rgb(90,214,255); padding: 6px; }"
        "QTabWidget#NxPageControl61 > QTabBar::tab:selected,"
        "QTabWidget#NxPageControl61 > QTabBar::tab:hover { background: rgb(90,214,255); }"));

    // Tabs are added in table order, so each tab's index equals its MainPage value. Reordering the
    // rows without the enum breaks showPage(MainPage) and the start index below.
    for (const PageRow &row : pageRows()) {
        QWidget *host = nullptr;
        QWidget *sheet = row.host ? hostSheet(row.sheet, row.host, &host) : nullptr;
        QWidget *made = row.make(*this, host);
        // A hosted widget stays hidden until firstShow shows it. A null result (no database)
        // leaves the sheet empty, but its tab is still added.
        if (host && made) {
            made->hide();
            m_hosted.push_back(made);
        }
        // Null results are kept too, so m_made holds exactly one entry per row. qobject_cast gives
        // null for those entries, so page<T>() passes over them.
        m_made.push_back(made);
        const int index = m_tabs->addTab(sheet ? sheet : made, QString());
        // Rows without an icon (preview, distribution) get a hidden, disabled tab. They are
        // reached only through showPage, never by a click.
        if (row.icon) {
            setIconTab(m_tabs, index, QLatin1String(row.icon), QString::fromUtf8(row.fallback));
            m_tabs->setTabToolTip(index, QString::fromUtf8(row.hint));
        } else {
            m_tabs->setTabVisible(index, false);
            m_tabs->tabBar()->setTabEnabled(index, false);
        }
    }
    // Opens on the monthly page, which assumes the monthly row stays first in the table.
    m_tabs->setCurrentIndex(static_cast<int>(MainPage::Monthly));
}

PageStack::~PageStack() = default;

Connection *PageStack::connection() const
{
    return m_module ? &m_module->workingConnection : nullptr;
}

// Climbs the parent chain until it meets a widget that is itself a tab, so a hosted widget
// resolves to its sheet. It returns null for null or for a widget outside the control, and
// showPage then does nothing.
QWidget *PageStack::frontOf(QWidget *page) const
{
    for (QWidget *widget = page; widget; widget = widget->parentWidget())
        if (m_tabs->indexOf(widget) >= 0)
            return widget;
    return nullptr;
}

void PageStack::showPage(QWidget *page)
{
    if (QWidget *front = frontOf(page))
        m_tabs->setCurrentWidget(front);
}

void PageStack::showPage(MainPage page)
{
    m_tabs->setCurrentIndex(static_cast<int>(page));
}

void PageStack::showPreview(const Recap &report, QWidget *from)
{
    auto *preview = page<RecapPage>();
    preview->showRecap(report);
    // m_previewLeftFor is a QPointer, so it reads null if that page is deleted, and closePreview
    // then falls back to the monthly page.
    m_previewLeftFor = from;
    showPage(preview);
}

void PageStack::closePreview()
{
    if (m_previewLeftFor)
        showPage(m_previewLeftFor);
    else
        showPage(MainPage::Monthly);
}

void PageStack::openDayRecap(int daysBack)
{
    const auto *monthly = page<MonthlyPage>();
    // The caption is the tile's count text, or empty when there is no monthly page.
    openRecap(recapKindForDay(daysBack), monthly ? monthly->tiles()->dayCountText(daysBack) : QString());
}

void PageStack::openBatchRecap(QChar fundDigit)
{
    const auto *monthly = page<MonthlyPage>();
    openRecap(recapKindForFund(fundDigit), monthly ? monthly->tiles()->batchCountText(fundDigit) : QString());
}

void PageStack::openRecap(const RecapKind &kind, const QString &countCaption)
{
    auto *preview = page<RecapPage>();
    // The return point changes only when the recap page accepts. Recaps opened from tiles always
    // return to the monthly page, found by its fixed index.
    if (preview->openRecap(kind, countCaption)) {
        m_previewLeftFor = m_tabs->widget(static_cast<int>(MainPage::Monthly));
        showPage(preview);
    }
}

void PageStack::openMonthReport()
{
    if (m_runs.busy()) {
        // Its statements never run beside the run's: the dialog opens once the run is over.
        if (!m_monthReportWaits) {
            // The flag keeps a single waiting connection: with two requests during one run, the
            // first connects and the second only returns. At the run's end, openMonthReport is
            // entered again and checks busy() anew.
            m_monthReportWaits = true;
            connect(
                &m_runs, &RunState::runFinished, this,
                [this] {
                    // The flag is cleared before re-entering, so a run still busy at that moment
                    // can make it wait again.
                    m_monthReportWaits = false;
                    guardedSlot([this] { openMonthReport(); })();
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    Connection &working = requireConnection(connection());
    const QDate today = clock::today();
    auto *preview = page<RecapPage>();
    // "Fermer" goes back to the page the report was asked from.
    QWidget *from =
        m_tabs->currentWidget() == frontOf(preview) ? m_previewLeftFor.data() : m_tabs->currentWidget();
    // Holding the shared_ptr keeps the figures alive while the dialog uses the raw pointer.
    const std::shared_ptr<const RefreshFigures> run = m_lastRunFigures ? m_lastRunFigures() : nullptr;
    // The callbacks capture locals by reference, and the dialog is a local as well, so it cannot
    // outlive them.
    MonthReportDialog dialog(
        reportMonths(working, today), today,
        [&](const QDate &month) { showPreview(prepareMonthReport(working, month, today, run.get()), from); },
        [&](const QDate &month) {
            const Recap report = prepareMonthReport(working, month, today, run.get());
            report::savePdfAndOpen(*report.report, report.pdfProperties, report.pdfPath);
        },
        m_tabs->window());
    prompter().execModal(dialog);
}

void PageStack::showDistribution(DistributionKind kind)
{
    if (!m_module)
        throw AppError(QStringLiteral("Le module de données n'existe pas."));
    auto *distribution = page<DistributionPage>();
    // The window is filled before anything is shown, so a fill that throws never reaches showPage.
    distribution->fill(kind, m_module->workingConnection);
    showPage(distribution);
    distribution->showWindow();
}

void PageStack::returnFromDistribution()
{
    auto *allFunds = pages<FundPage>().front();
    // origin() is the all-funds sub-page the distribution was filled from. It is restored before
    // that tab comes forward.
    allFunds->subPages()->setCurrentIndex(page<DistributionPage>()->origin());
    showPage(allFunds);
}

std::optional<RefreshTargets> PageStack::refreshTargets() const
{
    const auto *monthly = page<MonthlyPage>();
    if (!monthly)
        return std::nullopt;
    RefreshTargets targets{*monthly->tiles(), monthly->charts(), {}};
    const std::vector<FundPage *> funds = pages<FundPage>();
    // Copies as many fund pages, in tab order, as there are slots. Extra pages are ignored, and
    // unfilled slots keep the value the {} gave them.
    std::copy_n(funds.begin(), std::min(funds.size(), targets.fundPages.size()), targets.fundPages.begin());
    return targets;
}

void PageStack::firstShow()
{
    // Only the pages that fix heights now are laid out; the others wait for their own show.
    const auto sizing = [](QWidget *page) { return dynamic_cast<FirstShowSizing *>(page); };
    // The predicate passes only pages that implement FirstShowSizing, so the action can use the
    // cast without a null check.
    visitEveryPage(
        m_tabs, [&](QWidget *page) { sizing(page)->fixFirstShowHeights(); },
        [&](QWidget *page) { return sizing(page) != nullptr; });
    // Hosted widgets appear only after the heights have been fixed.
    for (QWidget *hosted : m_hosted)
        hosted->show();
}

void PageStack::windowClosing()
{
    // m_made holds the hosted widgets, not their sheets, so hosted pages are reached too. Null
    // entries cast to null and are skipped.
    for (QWidget *made : m_made)
        if (auto *closing = dynamic_cast<ClosingPage *>(made))
            closing->windowClosing();
}

bool PageStack::takeWheel(QWheelEvent *event)
{
    auto *taker = dynamic_cast<WheelTaker *>(m_tabs->currentWidget());
    // When the front tab is not a WheelTaker, false tells the window to handle the event itself.
    if (!taker)
        return false;
    taker->takeWheel(event);
    return true;
}

} // namespace ordilux
