// The pages of the main window, one row each, in the order of their tabs.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/distribution_page.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/monthly_page.h"
#include "core/clock.h"
#include "data/data_module.h"
#include "lookups/insured_lookup.h"
#include "lookups/traceability_lookup.h"
#include "pages/statement_page.h"
#include "patients/adherence_page.h"
#include "patients/renewals_page.h"
#include "reports/recap_page.h"
#include "sales/sales_page.h"
#include "shell/page_stack.h"
#include "ui/slot_guard.h"

namespace ordilux {

namespace {

// One comparison page class for all funds, CNAS and CASNOS.
QWidget *makeFundPage(PageStack &stack, Fund fund)
{
    // The page gets the stack's connection even when it is null. The year-to-date caption, based
    // on today's date, is set only when the database was open at start-up.
    auto *page = new FundPage(fund, stack.connection());
    if (stack.databaseOpen())
        page->setYearToDateCaption(yearToDateCaption(clock::today()));
    return page;
}

// A page that computes one statement, printed on the preview page, whose "Fermer" comes back to it.
template <class Page> Page *makeStatementPage(PageStack &stack)
{
    auto *page = new Page(stack.connection(), &stack.runs());
    // The connection's context is the stack, so it ends with the stack. The page passes itself as
    // the preview's return point.
    QObject::connect(page, &StatementPage::previewRequested, &stack,
                     [&stack, page](const Recap &report) { stack.showPreview(report, page); });
    return page;
}

} // namespace

const std::vector<PageRow> &pageRows()
{
    // The table is built once, on the first call. Its lambdas capture nothing and receive the
    // stack as an argument, so the same rows serve any stack.
    static const std::vector<PageRow> rows = {
        {"house", "Mensuel", "Analyse mensuelle", nullptr, nullptr,
         [](PageStack &stack, QWidget *) {
             // The tiles open their recaps on the preview page; "Fermer" comes back here.
             auto *page = new MonthlyPage(stack.connection());
             // Each tile click opens its recap through guardedSlot, with the count caption taken
             // from the tiles.
             QObject::connect(
                 page->tiles(), &DayAndBatchTiles::dayTileClicked, &stack,
                 [&stack](int daysBack) { guardedSlot([&] { stack.openDayRecap(daysBack); })(); });
             QObject::connect(page->tiles(), &DayAndBatchTiles::batchTileClicked, &stack,
                              [&stack](QChar fund) { guardedSlot([&] { stack.openBatchRecap(fund); })(); });
             QObject::connect(page, &MonthlyPage::monthlyReportRequested, &stack,
                              guardedSlot([&stack] { stack.openMonthReport(); }));
             return page;
         }},
        {"select_all", "Tous", "CNAS & CASNOS", nullptr, nullptr,
         [](PageStack &stack, QWidget *) {
             // The static_cast holds because makeFundPage always builds a FundPage. Only the
             // all-funds page is connected to the distribution buttons.
             QWidget *page = makeFundPage(stack, Fund::All);
             QObject::connect(static_cast<FundPage *>(page), &FundPage::distributionRequested, &stack,
                              guarded([&stack](DistributionKind kind) { stack.showDistribution(kind); }));
             return page;
         }},
        {"cnas", "CNAS", "CNAS", nullptr, nullptr,
         [](PageStack &stack, QWidget *) { return makeFundPage(stack, Fund::Cnas); }},
        {"casnos", "CASNOS", "CASNOS", nullptr, nullptr,
         [](PageStack &stack, QWidget *) { return makeFundPage(stack, Fund::Casnos); }},
        {nullptr, nullptr, nullptr, nullptr, nullptr,
         [](PageStack &stack, QWidget *) {
             auto *page = new RecapPage;
             // This connection goes straight to closePreview, without guardedSlot.
             QObject::connect(page, &RecapPage::closeRequested, &stack, [&stack] { stack.closePreview(); });
             return page;
         }},
        {nullptr, nullptr, nullptr, nullptr, nullptr,
         [](PageStack &stack, QWidget *) {
             auto *page = new DistributionPage;
             QObject::connect(page, &DistributionPage::closed, &stack,
                              guardedSlot([&stack] { stack.returnFromDistribution(); }));
             return page;
         }},
        {"contact_card", "Assurés", "", "NxPageSheet628", "NxPanel189",
         [](PageStack &stack, QWidget *host) -> QWidget * {
             DataModule *module = stack.dataModule();
             // Without an open database the row gives null, and its sheet stays empty. The module
             // is used only after this check.
             if (!stack.databaseOpen())
                 return nullptr;
             return new InsuredLookup(module->beneficiaryQuery, module->historyQuery, host);
         }},
        {"water_drop", "Traçabilité", "", "NxPageSheet629", "NxPanel190",
         [](PageStack &stack, QWidget *host) -> QWidget * {
             // Same rule as the insured look-up: no query is reached without an open database.
             if (!stack.databaseOpen())
                 return nullptr;
             return new TraceabilityLookup(stack.dataModule()->traceabilityQuery, host);
         }},
        {"calendar_check", "Renouvellements", "Renouvellements à venir", nullptr, nullptr,
         [](PageStack &stack, QWidget *) { return makeStatementPage<RenewalsPage>(stack); }},
        {"adherence", "Observance", "Observance des traitements chroniques", nullptr, nullptr,
         [](PageStack &stack, QWidget *) { return makeStatementPage<AdherencePage>(stack); }},
        {"sales_bars", "Ventes", "Ventes par produit", nullptr, nullptr,
         [](PageStack &stack, QWidget *) {
             // Reached from a month of the monthly charts; a medicine's double click opens its
             // dispensings in the traceability look-up.
             SalesPage *page = makeStatementPage<SalesPage>(stack);
             // The monthly row comes first, so by the time this row is made its page is already in
             // m_made. Without a monthly page, months simply do not link here. The connection's
             // context is the sales page, so the link ends with it.
             if (MonthlyPage *monthly = stack.page<MonthlyPage>())
                 QObject::connect(monthly->charts(), &MonthlyCharts::monthClicked, page,
                                  [&stack, page](const QDate &month, const QString &fund) {
                                      // The sales page comes forward before showMonth is called.
                                      stack.showPage(page);
                                      guardedSlot([&] { page->showMonth(month, fund); })();
                                  });
             QObject::connect(page, &SalesPage::dispensingsRequested, &stack,
                              [&stack](const QString &designation) {
                                  // The look-up is searched for at click time. Without a database
                                  // none was made, and the double click does nothing.
                                  if (TraceabilityLookup *lookup = stack.page<TraceabilityLookup>()) {
                                      stack.showPage(lookup);
                                      guardedSlot([&] { lookup->searchWholeWords(designation); })();
                                  }
                              });
             return page;
         }},
    };
    return rows;
}

} // namespace ordilux
