#pragma once
// Calls that the GUI thread makes to another program (the generator's
// automation interface) and must wait for. The call runs on a thread of its
// own while the GUI thread turns its event loop without user input: the
// windows keep painting, timers and queued jobs keep running, and keys and
// clicks wait until the call is over. The call itself is bounded by its
// time-out, so the wait always ends.
//
// What must not run in the middle of a command (the jobs of a run's threads,
// the requests from other programs) asks GuiCallWaiting() and goes through
// AfterGuiCalls.
#include <functional>

namespace nv {

// Runs call to its end; on the GUI thread the event loop turns meanwhile.
// Anywhere else (or without an application object) the call runs in place.
void WaitTurningGui(const std::function<void()>& call);

// True while the GUI thread waits in WaitTurningGui.
bool GuiCallWaiting();

// GUI thread: runs job now, or, while a call waits, once the last wait has
// ended (posted to the event loop, in order).
void AfterGuiCalls(std::function<void()> job);

}  // namespace nv
