// Ordilux: the start sequence.
#include "core/desktop_services.h"
#include "data/data_module.h"
#include "ui/connection_steps.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell/splash_screen.h"
#include "ui/slot_guard.h"

#include <QApplication>
#include <QScreen>
#include <memory>

int main(int argc, char **argv)
{
    using namespace ordilux;
    QApplication app(argc, argv);
    QApplication::setApplicationName(productName());

    // The data module's creation is the start-up connection; without a connection the program
    // ends quietly, its messages already shown.
    DataModule module;
    try {
        startupConnection(module);
    } catch (const std::exception &error) {
        showGeneralError(error);
    }
    if (!module.workingConnection.isOpen())
        return 0;

    auto splash = std::make_unique<SplashScreen>();
    splash->show();
    splash->fadeIn();

    // One copy per user: a second one brings the first to the front and ends.
    SingleInstance instance;
    if (instance.handedOverToFirstCopy(QApplication::arguments()))
        return 0;

    // The creation leaves the figures for later: the first refresh runs once the window shows,
    // behind the login panel, while the password is being typed.
    MainWindow mainWindow;
    instance.setWindowToRaise(&mainWindow);
    splash->fadeOut();
    splash.reset();

    if (const QScreen *screen = mainWindow.screen())
        mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    app.exec();
    return 0;
}
