#pragma once
// The one ordered road from worker threads to the GUI thread.
//
// Post queues a job; jobs run on the GUI thread in the order they were
// posted. Call runs a job there and waits for it (inline when already on
// the GUI thread). After Shutdown nothing more is run: Post drops the job and
// Call returns false at once, and calls waiting at that moment are released,
// so no worker blocks forever on a GUI that has ended.
#include <functional>

namespace nv {

class GuiInvoker {
public:
    // Creates the invoker's receiver on the calling thread, which must be the
    // GUI thread (QApplication exists). Safe to call again.
    static void Install();
    static void Post(std::function<void()> job);
    // true when the job ran.
    static bool Call(std::function<void()> job);
    static bool IsGuiThread();
    // Stops running jobs (the GUI is going away). Install() reopens.
    static void Shutdown();
};

}  // namespace nv
