// Closing the main window: the working connection, dialogs still open, and the updater, whose
// window is looked for on a real X server (this program runs those cases again under Xvfb).
#include "core/desktop_services.h"
#include "shell/about_box.h"
#include "tests/support/main_window_fixture.h"
#include "ui/widget_services.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ordilux::test {
namespace {

const QString updaterTitle = QStringLiteral("Ordilux® - Updater");

using Close = MainWindowTest;

TEST_F(Close, ClosingTheWindowClosesTheWorkingConnection)
{
    s_dataModule->workingConnection.open();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Close, ClosingWhileTheAboutBoxIsOpenEndsIt)
{
    bool endedByClose = false;
    prompter.dialogAnswers.push_back([&](QDialog &dialog) {
        dialog.show();
        form->close(); // the system closes the main window while the box is up
        endedByClose = !dialog.isVisible() && dialog.result() == QDialog::Rejected;
        return dialog.result();
    });
    action(QStringLiteral("A2"))->trigger();
    EXPECT_TRUE(endedByClose);
    EXPECT_FALSE(form->isVisible());
}

// ---- The updater, on a real X server ----------------------------------------------------------

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Under CTest this program runs offscreen, where no desktop exists to look at: it starts itself
// again under Xvfb on the X11 platform for the updater cases.
TEST(UpdaterAtClose, CasesRunOnAnXServer)
{
    if (onX11())
        GTEST_SKIP() << "already on X11";
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    ASSERT_FALSE(xvfbRun.isEmpty()) << "xvfb-run is needed (scripts/deps.sh installs it)";
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(xvfbRun,
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=*UpdaterOnX11.*")});
    ASSERT_TRUE(inner.waitForFinished(300000));
    const QByteArray output = inner.readAll();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] Cases/UpdaterOnX11.EndsOnlyWhenItsWindowIsOpen/WindowOpen"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

struct UpdaterCase
{
    const char *name;
    QString windowTitle; // empty: no such window
    bool ends;
};

class UpdaterOnX11 : public MainWindowTest, public ::testing::WithParamInterface<UpdaterCase>
{
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "runs under Xvfb, started by UpdaterAtClose.CasesRunOnAnXServer";
        MainWindowTest::SetUp();
        // A stand-in updater: any program whose executable is named ordilux_updater.exe.
        ASSERT_TRUE(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("ordilux_updater.exe"));
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        updater.start(program, {QStringLiteral("300")});
        ASSERT_TRUE(updater.waitForStarted());
    }
    void TearDown() override
    {
        if (updater.state() != QProcess::NotRunning) {
            updater.kill();
            updater.waitForFinished();
        }
        MainWindowTest::TearDown();
    }
    QTemporaryDir folder;
    QProcess updater;
};

TEST_P(UpdaterOnX11, EndsOnlyWhenItsWindowIsOpen)
{
    QWidget window;
    if (!GetParam().windowTitle.isEmpty()) {
        window.setWindowTitle(GetParam().windowTitle);
        window.show();
        QApplication::processEvents();
        QApplication::sync();
    }
    ASSERT_EQ(topLevelWindowExists(updaterTitle), GetParam().ends);

    form->close();

    if (GetParam().ends) {
        EXPECT_TRUE(updater.waitForFinished(10000));
        EXPECT_EQ(updater.exitStatus(), QProcess::CrashExit) << "ended by the main window, not by itself";
    } else {
        EXPECT_FALSE(updater.waitForFinished(1500)) << "nothing is terminated without the updater's window";
        EXPECT_EQ(updater.state(), QProcess::Running);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterOnX11,
    ::testing::Values(UpdaterCase{"WindowOpen", updaterTitle, true},
                      UpdaterCase{"NoWindow", QString(), false},
                      UpdaterCase{"OtherTitle", QStringLiteral("Ordilux - Updater"), false},
                      UpdaterCase{"LongerTitle", updaterTitle + QStringLiteral(" 2"), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ordilux::test
