// The demo's tour of the dashboard without a display: the real data module and main window on
// the demo database (settings from $XDG_DATA_HOME/Ordilux, as the program reads them), the empty
// demo password given, then one PNG per page and sub-page shown, the renewals page with its
// list on the preview page, the observance page with a household's calendar open, and the sales
// page by molecule with a row's brand panel, and the month before today's activity report on the
// preview page with its PDF, into the folder given.
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/monthly_page.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "data/data_module.h"
#include "patients/adherence_page.h"
#include "patients/renewals_page.h"
#include "reports/pdf_export.h"
#include "reports/recap.h"
#include "sales/sales_page.h"
#include "shell/login_panel.h"
#include "shell/main_window.h"
#include "summaries/month_report.h"
#include "ui/connection_steps.h"
#include "ui/grid/data_grid.h"
#include "ui/slot_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    using namespace ordilux;
    QApplication app(argc, argv);
    QApplication::setApplicationName(productName());
    if (argc < 2) {
        std::fprintf(stderr, "usage: ordilux_page_tour FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    DataModule module;
    try {
        startupConnection(module);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (!module.workingConnection.isOpen())
        return 1;

    MainWindow window;
    window.resize(1600, 900);
    window.show();
    QApplication::processEvents();
    window.loginPanel()->passwordField()->clear();
    guardedSlot([&] { window.login(); })();

    int saved = 0;
    const auto shoot = [&](int page, QTabWidget *subPages, int subPage, const QString &name) {
        window.pageControl()->setCurrentIndex(page);
        subPages->setCurrentIndex(subPage);
        QApplication::processEvents();
        if (window.grab().save(folder.filePath(name)))
            ++saved;
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
    };
    const char *const monthly[] = {"mensuel-apercu.png", "mensuel-comparaison.png", "mensuel-details.png"};
    for (int i = 0; i < 3; ++i)
        shoot(0, window.pages().page<MonthlyPage>()->charts()->subPages(), i, QLatin1String(monthly[i]));
    const char *const pages[] = {"tous", "cnas", "casnos"};
    const char *const subPages[] = {"trimestriel", "semestriel", "annuel"};
    for (int page = 0; page < 3; ++page)
        for (int i = 0; i < 3; ++i)
            shoot(page + 1, window.pages().pages<FundPage>().at(page)->subPages(), i,
                  QStringLiteral("%1-%2.png").arg(QLatin1String(pages[page]), QLatin1String(subPages[i])));
    // The renewals page computes when first shown.
    window.pageControl()->setCurrentIndex(static_cast<int>(MainPage::Renewals));
    QApplication::processEvents();
    if (window.pages().page<RenewalsPage>()->grid()->shownRowCount() > 0 &&
        window.grab().save(folder.filePath(QStringLiteral("renouvellements.png"))))
        ++saved;
    else
        std::fprintf(stderr, "renewals page without rows or not written\n");
    // Its "Imprimer": the list on the preview page.
    window.pages().page<RenewalsPage>()->printButton()->click();
    QApplication::processEvents();
    if (window.pageControl()->currentIndex() == static_cast<int>(MainPage::Preview) &&
        window.grab().save(folder.filePath(QStringLiteral("renouvellements-apercu.png"))))
        ++saved;
    else
        std::fprintf(stderr, "renewals preview not shown or not written\n");
    // The observance page computes when first shown; the first row whose household holds three
    // treatments or more is selected, so that the picture shows a family's calendar.
    window.pageControl()->setCurrentIndex(static_cast<int>(MainPage::Adherence));
    QApplication::processEvents();
    AdherencePage *adherence = window.pages().page<AdherencePage>();
    for (int row = 0; row < adherence->grid()->shownRowCount(); ++row) {
        adherence->grid()->selectShownRow(row);
        if (adherence->householdGrid()->shownRowCount() >= 3)
            break;
    }
    QApplication::processEvents();
    if (adherence->grid()->shownRowCount() > 0 && adherence->householdGrid()->shownRowCount() > 0 &&
        window.grab().save(folder.filePath(QStringLiteral("observance.png"))))
        ++saved;
    else
        std::fprintf(stderr, "observance page without rows or household, or not written\n");
    // The sales page of the last twelve months by molecule, the third row selected: its brands.
    window.pageControl()->setCurrentIndex(static_cast<int>(MainPage::Sales));
    QApplication::processEvents();
    SalesPage *sales = window.pages().page<SalesPage>();
    sales->groupingChoice()->setCurrentIndex(1);
    if (sales->grid()->shownRowCount() > 2)
        guardedSlot([sales] { sales->grid()->selectShownRow(2); })();
    QApplication::processEvents();
    if (sales->brandGrid()->shownRowCount() > 0 && window.grab().save(folder.filePath(QStringLiteral("ventes.png"))))
        ++saved;
    else
        std::fprintf(stderr, "sales page without brands or not written\n");
    // The month before today's activity report on the preview page, and its PDF beside the pictures
    // (scripts/demo.sh draws its pages with pdftoppm).
    window.pageControl()->setCurrentIndex(0);
    QApplication::processEvents();
    const QDate today = clock::today();
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    try {
        const Recap report = prepareMonthReport(module.workingConnection, month, today);
        window.pages().showPreview(report, window.pages().page<MonthlyPage>());
        QApplication::processEvents();
        if (window.grab().save(folder.filePath(QStringLiteral("rapport-apercu.png"))))
            ++saved;
        report::exportPdf(*report.report, report.pdfProperties, folder.filePath(QStringLiteral("rapport.pdf")));
        ++saved;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "monthly report: %s\n", error.what());
    }
    window.pageControl()->setCurrentIndex(0);
    std::printf("%d captures dans %s\n", saved, qPrintable(folder.absolutePath()));
    return saved == 18 ? 0 : 1;
}
