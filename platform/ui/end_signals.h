#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, kill, Ctrl+C, a closed
// terminal, a service manager) turned into a call on the GUI thread, so
// that the program closes as its window's close does. The handler only
// writes the signal's number into a pipe; a socket notifier reads it on the
// GUI thread.
#include <functional>

class QWidget;

namespace nv {

// Catches the three signals from now on. Call first thing in main, before
// any thread exists; a signal caught before DeliverEndSignals waits for it.
void CatchEndSignals();

// Calls onSignal(signal number) on the GUI thread for every caught signal,
// once the event loop runs (a signal caught earlier included). Needs the
// QCoreApplication; replaces an earlier callback.
void DeliverEndSignals(std::function<void(int)> onSignal);

// Dismisses (rejects, else closes) the modal boxes and dialogs open over
// keep, the innermost first, so that their nested loops end.
void DismissModalWindows(QWidget* keep);

}  // namespace nv
