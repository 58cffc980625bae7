// Entry point of the test programs run under Wine: no display, so a core application. A test
// program started with --sleep only waits (a process for the termination tests to end).
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sleep") == 0) {
        QThread::sleep(120);
        return 0;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
