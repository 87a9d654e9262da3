#include "tool/execution/gui_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <system_error>
#include <thread>

namespace nv {

namespace {

// GUI thread only.
int g_Depth = 0;
std::deque<std::function<void()>> g_Deferred;

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void ReleaseDeferred() {
    while (!g_Deferred.empty()) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(g_Deferred.front()));
        g_Deferred.pop_front();
    }
}

}  // namespace

void WaitTurningGui(const std::function<void()>& call) {
    if (!OnGuiThread()) {
        call();
        return;
    }
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker;
    try {
        worker = std::thread([&] {
            call();
            done.store(true);
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        call();  // no thread to be had: the call waits in place, bounded by its time-out
        return;
    }
    ++g_Depth;
    // After the application's own loop has ended exec returns at once; the
    // join below then waits for the call.
    if (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (--g_Depth == 0) ReleaseDeferred();
}

bool GuiCallWaiting() { return g_Depth > 0; }

void AfterGuiCalls(std::function<void()> job) {
    if (g_Depth == 0) {
        job();
        return;
    }
    g_Deferred.push_back(std::move(job));
}

}  // namespace nv
