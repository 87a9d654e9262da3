#pragma once
// Hands a call to the thread that owns a widget. Calls posted from other
// threads run on that thread in the order they were posted; a call made on
// the owning thread runs at once. A call whose widget is gone by then is
// dropped.
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace nv::controls {

inline bool OnOwnerThread(const QObject* owner) { return QThread::currentThread() == owner->thread(); }

template <typename F>
void RunOnOwnerThread(QObject* owner, F&& fn) {
    if (OnOwnerThread(owner)) {
        std::forward<F>(fn)();
    } else {
        QMetaObject::invokeMethod(owner, std::forward<F>(fn), Qt::QueuedConnection);
    }
}

}  // namespace nv::controls
