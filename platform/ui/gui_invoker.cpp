/*
 * Runs jobs on the GUI thread by queueing lambdas to the one receiver QObject that Install makes.
 * Post returns at once, while Call blocks on g_Done until its lambda reports back. Shared state is
 * guarded by g_Lock, except g_Open, which queued lambdas read without it, so a job queued before
 * Shutdown is skipped when its turn comes. Shutdown bumps the generation to wake waiting callers,
 * and destroying the application shuts down and deletes the receiver.
 */
#include "platform/ui/gui_invoker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace nv {

namespace {

std::mutex g_Lock;
std::condition_variable g_Done;
QObject* g_Receiver = nullptr;  // lives on the GUI thread
std::atomic<bool> g_Open{false};
uint64_t g_Generation = 0;  // bumped by Shutdown to release waiting calls

struct CallState {
    bool done = false;
    bool ran = false;
};

}  // namespace

void GuiInvoker::Install() {
    std::lock_guard<std::mutex> guard(g_Lock);
    if (!g_Receiver) {
        g_Receiver = new QObject();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, [] {
                GuiInvoker::Shutdown();
                std::lock_guard<std::mutex> g(g_Lock);
                delete g_Receiver;
                g_Receiver = nullptr;
            });
        }
    }
    g_Open.store(true);
}

bool GuiInvoker::IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void GuiInvoker::Post(std::function<void()> job) {
    std::lock_guard<std::mutex> guard(g_Lock);
    if (!g_Open.load() || !g_Receiver) return;
    QMetaObject::invokeMethod(
        g_Receiver,
        [job = std::move(job)] {
            if (g_Open.load()) job();
        },
        Qt::QueuedConnection);
}

bool GuiInvoker::Call(std::function<void()> job) {
    if (IsGuiThread()) {
        if (!g_Open.load()) return false;
        job();
        return true;
    }
    // Shared so that the queued lambda can still write to it after a caller released by Shutdown
    // has returned.
    auto state = std::make_shared<CallState>();
    std::unique_lock<std::mutex> lock(g_Lock);
    if (!g_Open.load() || !g_Receiver) return false;
    uint64_t generation = g_Generation;
    QMetaObject::invokeMethod(
        g_Receiver,
        [job = std::move(job), state] {
            bool ran = false;
            if (g_Open.load()) {
                job();
                ran = true;
            }
            std::lock_guard<std::mutex> g(g_Lock);
            state->done = true;
            state->ran = ran;
            g_Done.notify_all();
        },
        Qt::QueuedConnection);
    // A change of generation releases the caller after Shutdown even if the queued lambda never
    // runs, and ran then stays false.
    g_Done.wait(lock, [&] { return state->done || g_Generation != generation; });
    return state->ran;
}

void GuiInvoker::Shutdown() {
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Open.store(false);
    ++g_Generation;
    g_Done.notify_all();
}

}  // namespace nv
