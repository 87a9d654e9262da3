#pragma once
// Work that may take long (a name server that answers late) done on a
// thread of its own while the GUI thread goes on with its events: the
// windows repaint, the timers and the posted jobs run. Input events wait
// until the work is done, so no click lands in the middle of the step that
// asked for it.
#include <functional>

namespace nv {

// Runs work and returns when it is done. On the GUI thread the work runs on
// a new thread (joined before the return) while a local event loop turns;
// elsewhere, or when no thread can be made, it runs inline.
void RunAwayFromGui(const std::function<void()>& work);

}  // namespace nv
