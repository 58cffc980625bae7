// Entry point of every test program: a QApplication on the platform CTest chose (offscreen),
// and a settings folder of its own so that no test ever touches the user's settings.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir settingsHome;
    qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
