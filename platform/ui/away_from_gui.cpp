/*
 * Runs work on a spare thread while the GUI thread turns a local loop that holds back input.
 * Without an application, off the GUI thread, or when no thread starts, the work runs inline.
 */
#include "platform/ui/away_from_gui.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/ui/gui_invoker.h"

namespace nv {

void RunAwayFromGui(const std::function<void()>& work) {
    if (!QCoreApplication::instance() || !GuiInvoker::IsGuiThread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            done.store(true);
            // Queued, so quit runs on the GUI thread where loop lives.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    // A quit posted before exec() starts is delivered by it.
    if (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

}  // namespace nv
