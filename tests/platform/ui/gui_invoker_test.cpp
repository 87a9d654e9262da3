#include "platform/ui/gui_invoker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the GUI loop until done() or a generous bound.
template <class F>
void SpinUntil(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(GuiInvoker, PostedJobsRunOnTheGuiThreadInOrder) {
    App();
    nv::GuiInvoker::Install();
    std::vector<int> order;  // touched only on the GUI thread
    std::atomic<bool> wrongThread{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            nv::GuiInvoker::Post([&, i] {
                if (!nv::GuiInvoker::IsGuiThread()) wrongThread = true;
                order.push_back(i);
            });
    });
    worker.join();
    SpinUntil([&] { return order.size() == 200; });
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(wrongThread);
}

TEST(GuiInvoker, CallWaitsForTheJobAndRunsInlineOnTheGuiThread) {
    App();
    nv::GuiInvoker::Install();
    int value = 0;
    EXPECT_TRUE(nv::GuiInvoker::Call([&] { value = 1; }));  // inline
    EXPECT_EQ(value, 1);
    std::atomic<bool> finished{false};
    bool ran = false;
    int seen = 0;
    std::thread worker([&] {
        ran = nv::GuiInvoker::Call([&] { value = 2; });
        seen = value;  // the job is complete when Call returns
        finished = true;
    });
    SpinUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, 2);
}

TEST(GuiInvoker, ShutdownReleasesWaitingCallers) {
    App();
    nv::GuiInvoker::Install();
    std::atomic<int> results{-1};
    std::thread worker([&] { results = nv::GuiInvoker::Call([] {}) ? 1 : 0; });
    // The GUI loop does not run: the call can only end through Shutdown.
    while (results.load() == -1) {
        nv::GuiInvoker::Shutdown();
        QThread::msleep(1);
    }
    worker.join();
    EXPECT_EQ(results.load(), 0);
    EXPECT_FALSE(nv::GuiInvoker::Call([] {}));
    bool posted = false;
    nv::GuiInvoker::Post([&] { posted = true; });
    QApplication::processEvents();
    EXPECT_FALSE(posted);
    nv::GuiInvoker::Install();  // reopen for later tests
    QApplication::processEvents();  // drain the job queued before shutdown
}

}  // namespace
