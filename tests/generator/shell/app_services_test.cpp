/*
 * Checks the application's file-receiving listener and its refusals to stop or to open a context
 * while work is running. One QApplication is made for the whole process, and each test resets the
 * shared globals `g_FileReceiverState`, `g_bStopFileReceiver` and the transfer port before it
 * starts. Message boxes go to a recording sink rather than onto the screen, so each test can count
 * and read them. Listener state is watched through the global atomic the receiving thread writes,
 * and only `ReachesState` waits on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <thread>

#include "generator/resources/string_table.h"
#include "generator/config/context_record.h"
#include "generator/download/file_receiving_thread.h"
#include "generator/shell/netvolley_app.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/message_sink.h"
#include "tests/support/free_port.h"

namespace {

// Qt requires `argc` and `argv` to stay valid for as long as the QApplication lives, so they are
// statics. The application is created on the first call and never deleted, so every later call
// returns that same one.
QApplication& App() {
    static int argc = 1;
    static char name[] = "gen_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Waits (bounded) for the listener to reach a state.
bool ReachesState(int32_t state) {
    // The wait is bounded at 10000 rounds of 1 ms, so at least about ten seconds. The last load
    // decides the result, which means a timeout returns false rather than hanging.
    for (int i = 0; i < 10000 && g_FileReceiverState.load() != state; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return g_FileReceiverState.load() == state;
}

// The listener's `Start` always fails here, so the app's handling of a failed start can be tested
// without a socket.
struct FailingService : WorkerService {
    bool Start() override { return false; }
    void Stop() override {}
};

class AppServices : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The globals outlive each test, so a state left behind by an earlier test, such as
        // `FR_SERVING`, would otherwise change what `Start` or `Stop` decides.
        g_FileReceiverState.store(FR_IDLE);
        g_bStopFileReceiver.store(0);
        // A free loopback port lets the real listener bind even when other tests run at the same
        // time.
        g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
        nv::SetMessageSink(&boxes_);
    }
    void TearDown() override {
        // The sink points at the member `boxes_`, which is destroyed after `TearDown`. Clearing it
        // first keeps the sink from pointing at a destroyed object.
        nv::SetMessageSink(nullptr);
        g_FileReceiverState.store(FR_IDLE);
    }
    nv::RecordingMessageSink boxes_;
};

TEST_F(AppServices, ListenerStartsListensAndStops) {
    CNetvolleyApp app;
    app.SetFileReceiver(std::make_unique<FileReceivingThread>());
    ASSERT_TRUE(app.StartFileReceiver());
    ASSERT_TRUE(ReachesState(FR_LISTENING));
    // A second start while the listener is already listening reports success and leaves the
    // running listener alone.
    EXPECT_TRUE(app.StartFileReceiver());  // already running: nothing to do
    // Before start-up has finished the listener is left alone.
    EXPECT_TRUE(app.StopFileReceiving(false));
    EXPECT_EQ(g_FileReceiverState.load(), FR_LISTENING);
    app.m_bStartupFinished.store(1);
    EXPECT_TRUE(app.StopFileReceiving(false));
    EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
    EXPECT_TRUE(boxes_.shown().empty());
    // A context change restarts it.
    EXPECT_TRUE(app.StartFileReceiver());
    ASSERT_TRUE(ReachesState(FR_LISTENING));
}

// Both a failing service and an app with no receiver set report failure and leave the state
// `FR_IDLE`, never `FR_STARTING`.
TEST_F(AppServices, ListenerThatCannotStartIsNotLeftStarting) {
    CNetvolleyApp app;
    app.SetFileReceiver(std::make_unique<FailingService>());
    EXPECT_FALSE(app.StartFileReceiver());
    EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
    CNetvolleyApp none;
    EXPECT_FALSE(none.StartFileReceiver());
    EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
}

TEST_F(AppServices, StopRefusedWhileServingOrStuck) {
    CNetvolleyApp app;
    app.m_bStartupFinished.store(1);
    g_FileReceiverState.store(FR_SERVING);
    EXPECT_FALSE(app.StopFileReceiving(false));
    // The stop flag stays 0, so a serving listener is refused before it is ever asked to stop.
    EXPECT_EQ(g_bStopFileReceiver.load(), 0);  // refused at once, nothing asked
    EXPECT_TRUE(boxes_.shown().empty());
    // A listener that stays "starting" does not stop within the wait.
    g_FileReceiverState.store(FR_STARTING);
    // With `true` a refused stop shows no box. With `false` the same refusal is reported by
    // exactly one box.
    EXPECT_FALSE(app.StopFileReceiving(true));
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_FALSE(app.StopFileReceiving(false));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, LoadStringText(IDS_RECEIVER_NOT_INTERRUPTED));
    // Exit then refuses to close.
    app.OnAppExit();
    // Exit adds two boxes to the one already shown, and the third one, at index 2, is the refusal
    // to close.
    ASSERT_EQ(boxes_.shown().size(), 3u);
    EXPECT_EQ(boxes_.shown()[2].text, LoadStringText(IDS_DOWNLOAD_IN_PROGRESS_EXIT));
}

TEST_F(AppServices, RecentContextRefusedWhileAConnectionRuns) {
    CNetvolleyApp app;
    // Rows 3 and 15 are each tried as a running sender and as an active receiver. The flags are
    // reset after every case so that only one connection runs at a time.
    for (int row : {3, 15}) {
        for (bool receiver : {false, true}) {
            boxes_.clear();
            if (receiver)
                g_RuntimeStatistics.RxCnx[row].Active.store(1);
            else
                g_RuntimeStatistics.Cnx[row].Running.store(1);
            // The open returns true even though it is refused and only warns, because the path is
            // never read.
            EXPECT_TRUE(app.OpenDocumentFile("/nowhere/ctx.nvc"));
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.shown()[0].text, LoadStringText(IDS_STOP_BEFORE_OPEN));
            EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Warning);
            g_RuntimeStatistics.RxCnx[row].Active.store(0);
            g_RuntimeStatistics.Cnx[row].Running.store(0);
        }
    }
}

}  // namespace
