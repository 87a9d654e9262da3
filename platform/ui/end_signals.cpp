/*
 * Turns termination signals into GUI-thread calls through a self-pipe: the handler writes each
 * signal number as one byte, and a socket notifier on the read end drains them into the stored
 * callback. CatchEndSignals must come first; bytes written earlier wait in the pipe for the
 * notifier.
 */
#include "platform/ui/end_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace nv {

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe work: one write, errno kept.
void OnSignal(int signo) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

std::function<void(int)>& Callback() {
    static std::function<void(int)> callback;
    return callback;
}

}  // namespace

void CatchEndSignals() {
    if (g_pipe[0] >= 0) return;
    // Non-blocking, so a full pipe drops a byte rather than stall the handler, and the drain loop
    // ends once it is empty; if the pipe fails, no handler is installed.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

void DeliverEndSignals(std::function<void(int)> onSignal) {
    Callback() = std::move(onSignal);
    static QSocketNotifier* notifier = nullptr;
    // Only one notifier is made; later calls just replace the callback.
    if (notifier || g_pipe[0] < 0 || !QCoreApplication::instance()) return;
    notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char bytes[16];
        ssize_t n;
        while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                if (Callback()) Callback()(bytes[i]);
    });
    // The notifier dies with the application, so the pointer is cleared for a later one.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { notifier = nullptr; });
}

void DismissModalWindows(QWidget* keep) {
    // Bounded at 16 rounds, so a modal that stays open cannot loop forever.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == keep) return;
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    }
}

}  // namespace nv
