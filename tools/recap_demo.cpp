// Opens a recap the way a pharmacist does, for the demo on machines without a display: the main
// window on the demo database (settings from XDG_DATA_HOME, as the program reads them), the
// demo's empty password, a click on the busiest day tile (or batch tile), then a picture of the
// preview page and the recap's PDF file, both written into FOLDER.
//   ordilux_recap_demo FOLDER
#include "analytics/monthly_page.h"
#include "analytics/day_and_batch_tiles.h"
#include "data/data_module.h"
#include "ui/connection_steps.h"
#include "reports/pdf_export.h"
#include "reports/recap_page.h"
#include "shell/login_panel.h"
#include "shell/main_window.h"
#include "ui/slot_guard.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <cstdio>

using namespace ordilux;

namespace {

void click(QWidget *target)
{
    const QPointF centre = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The number a count caption shows ("1 234" gives 1234).
long long countOf(const QString &caption)
{
    QString digits;
    for (const QChar c : caption)
        if (c.isDigit())
            digits += c;
    return digits.toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ordilux_recap_demo DOSSIER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    DataModule module;
    try {
        startupConnection(module);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "connexion impossible : %s\n", error.what());
        return 1;
    }
    MainWindow window;
    window.resize(1600, 900);
    window.show();
    QApplication::processEvents();

    auto *password = window.loginPanel()->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    if (password) {
        password->clear();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(password, &enter);
    }
    QApplication::processEvents();

    // The busiest of the eight days; a batch tile when no day has any invoice.
    DayAndBatchTiles *tiles = window.pages().page<MonthlyPage>()->tiles();
    QWidget *target = nullptr;
    long long best = 0;
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack) {
        const long long count = countOf(tiles->dayCountLabel(daysBack)->text());
        if (count > best) {
            best = count;
            target = tiles->dayCountLabel(daysBack);
        }
    }
    for (int index = 0; !target && index < DayAndBatchTiles::batchCount; ++index)
        if (countOf(tiles->batchTile(index)->caption()) > 0)
            target = tiles->batchTile(index);
    if (!target) {
        std::fprintf(stderr, "aucune tuile ne compte de facture\n");
        return 1;
    }
    click(target);
    QApplication::processEvents();
    const Recap *recap = window.pages().page<RecapPage>()->recap();
    if (window.pageControl()->currentIndex() != static_cast<int>(MainPage::Preview) || !recap) {
        std::fprintf(stderr, "le récapitulatif ne s'est pas ouvert\n");
        return 1;
    }

    const QString picture = folder + QStringLiteral("/ordilux-demo-recap.png");
    const QString pdf = folder + u'/' + QFileInfo(recap->pdfPath).fileName();
    if (!window.grab().save(picture, "PNG"))
        return 1;
    try {
        report::exportPdf(*recap->report, recap->pdfProperties, pdf);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(picture), qPrintable(pdf));
    window.close();
    return 0;
}
