// The run controller on a real refresh run of the day tiles: what is asked while the run goes on
// (a lock, a close, a reconnection, a quit, some of them twice) waits for the run's end; then the
// pages waiting for the run hear of it first, and the operations put off follow, each kind once,
// in the order asked.
#include "analytics/day_and_batch_tiles.h"
#include "data/data_module.h"
#include "pages/compute_schedule.h"
#include "shell/refresh_control.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

using AfterRun = RefreshControl::AfterRun;

TEST(RefreshControl, WhatIsAskedDuringARunWaitsForThePagesThenRunsOnceEachInTheOrderAsked)
{
    test::writeSettingsForTestServer();
    test::useSchema(QString());
    test::RecordingPrompter prompter;
    DataModule module;
    module.workingConnection.setServer(test::TestServer::get().host);
    module.workingConnection.setPort(test::TestServer::get().port);
    DayAndBatchTiles tiles;
    RefreshControl control;
    control.setTargets(RefreshTargets{tiles});

    QStringList done;
    QWidget page; // a page that asked for a computation during the run, and still shows
    page.show();
    ComputeSchedule *computations = nullptr;
    ComputeSchedule schedule(&page, &control, [&done, &computations] {
        if (computations->mayCompute())
            done << QStringLiteral("page");
    });
    computations = &schedule;

    const struct
    {
        AfterRun kind;
        const char *name;
    } asked[] = {
        {AfterRun::Lock, "lock"},       {AfterRun::Close, "close"},
        {AfterRun::Lock, "lock again"}, {AfterRun::Reconnect, "reconnect"},
        {AfterRun::Quit, "quit"},       {AfterRun::Reconnect, "reconnect again"},
    };
    bool askedDuringTheRun = false;
    // Fires at the run's first report, while it waits for the server.
    QTimer::singleShot(0, &control, [&] {
        askedDuringTheRun = control.busy();
        EXPECT_FALSE(schedule.mayCompute());
        for (const auto &operation : asked)
            EXPECT_TRUE(control.putOffWhileBusy(operation.kind, [&done, name = operation.name] {
                done << QString::fromLatin1(name);
            })) << operation.name;
    });
    control.run(RunProgress::Input::HandledMeanwhile);
    ASSERT_TRUE(askedDuringTheRun);
    EXPECT_FALSE(control.busy());
    EXPECT_TRUE(done.isEmpty())
        << done.join(u',').toStdString(); // all of it from the event loop, once the run is over
    QApplication::processEvents();
    EXPECT_EQ(done, (QStringList{"page", "lock", "close", "reconnect", "quit"}));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();

    // Asked when no run goes on: not put off, and nothing kept for a later run.
    EXPECT_FALSE(control.putOffWhileBusy(AfterRun::Close, [&done] { done << QStringLiteral("close now"); }));
    done.clear();
    control.run(RunProgress::Input::HandledMeanwhile);
    QApplication::processEvents();
    EXPECT_TRUE(done.isEmpty()) << done.join(u',').toStdString();
}

} // namespace
} // namespace ordilux
