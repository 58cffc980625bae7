// Ordilux: the start sequence.
#include <QApplication>
#include <QLabel>

#include "shell/appglobals.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ordilux::productName());
    QLabel placeholder(QStringLiteral("Ordilux — tableau de bord en construction"));
    placeholder.setWindowTitle(ordilux::appTitle());
    placeholder.resize(480, 120);
    placeholder.show();
    return app.exec();
}
