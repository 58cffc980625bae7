// Saves a PNG of the whole X screen; the demo uses it on machines without a display.
//   ordilux_screenshot [--after-refresh] FILE.png
// --after-refresh first waits (at most ten minutes) until the main window, maximised on the
// screen, shows the refresh run's duration in its status bar: every figure is filled by then.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

// Dark text in the status bar's second pane (it begins 904 pixels from the left, its text after
// its icon), empty until a run has written its duration.
bool showsRefreshDuration(const QImage &screen)
{
    if (screen.width() < 1160 || screen.height() < 30)
        return false;
    for (int y = screen.height() - 16; y < screen.height() - 4; ++y)
        for (int x = 950; x < 1150; ++x) {
            const QRgb pixel = screen.pixel(x, y);
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 300)
                return true;
        }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool afterRefresh = argc > 1 && std::strcmp(argv[1], "--after-refresh") == 0;
    if (argc < 2 + (afterRefresh ? 1 : 0)) {
        std::fprintf(stderr, "usage: ordilux_screenshot [--after-refresh] FILE.png\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot = screen->grabWindow(0);
    if (afterRefresh) {
        QElapsedTimer waited;
        waited.start();
        while (!showsRefreshDuration(shot.toImage()) && waited.elapsed() < 600000) {
            QThread::msleep(250);
            shot = screen->grabWindow(0);
        }
        if (waited.elapsed() >= 600000)
            std::fprintf(stderr, "ordilux_screenshot : la fin de l'analyse n'a pas été vue\n");
    }
    return shot.save(QString::fromLocal8Bit(argv[afterRefresh ? 2 : 1]), "PNG") ? 0 : 1;
}
