/*
 * Holds the application-wide flags and callbacks that the controls read, with one mutex guarding
 * every callback and the main-window pointer. Each getter copies its callback under the lock and
 * calls the copy only after releasing it, so a callback can itself set hooks without deadlocking
 * on the non-recursive mutex. The two flags are relaxed atomics, and a source that has been set
 * overrides its stored flag. With nothing set, UnitaryMode returns true, ShowHelpPage returns -1
 * and RunStartStopUpdater does nothing.
 */
#include "generator/controls/app_state.h"

#include <atomic>
#include <mutex>

namespace nv::controls {
namespace {

std::atomic<bool> g_startupFinished{false};
std::atomic<bool> g_autoCompleteEnabled{true};

// The callbacks are set rarely (start-up, tests) and read on the GUI thread;
// the mutex only keeps a set from racing a read.
std::mutex g_hookLock;
// QPointer turns null once the window is destroyed, so MainWindow then returns null instead of a
// dangling pointer.
QPointer<QWidget> g_mainWindow;
std::function<void()> g_startStopUpdater;
std::function<bool()> g_unitaryModeSource;
std::function<bool()> g_startupFinishedSource;
std::function<bool()> g_autoCompleteSource;
std::function<int(const char*)> g_helpPageShower;

// The source when one is set, else the stored flag.
bool Read(const std::function<bool()>& source, const std::atomic<bool>& stored) {
    // The copy is taken under the lock and called outside it, so a slow source never holds
    // g_hookLock while it runs.
    std::function<bool()> copy;
    {
        std::lock_guard lock(g_hookLock);
        copy = source;
    }
    return copy ? copy() : stored.load(std::memory_order_relaxed);
}

}  // namespace

void SetStartupFinished(bool finished) { g_startupFinished.store(finished, std::memory_order_relaxed); }
void SetStartupFinishedSource(std::function<bool()> source) {
    std::lock_guard lock(g_hookLock);
    g_startupFinishedSource = std::move(source);
}
bool StartupFinished() { return Read(g_startupFinishedSource, g_startupFinished); }

void SetMainWindow(QWidget* window) {
    std::lock_guard lock(g_hookLock);
    g_mainWindow = window;
}

QWidget* MainWindow() {
    std::lock_guard lock(g_hookLock);
    return g_mainWindow.data();
}

void SetStartStopUpdater(std::function<void()> update) {
    std::lock_guard lock(g_hookLock);
    g_startStopUpdater = std::move(update);
}

void RunStartStopUpdater() {
    std::function<void()> update;
    {
        std::lock_guard lock(g_hookLock);
        update = g_startStopUpdater;
    }
    // An empty updater is skipped, so calls made before the shell sets one do nothing.
    if (update) update();
}

void SetUnitaryModeSource(std::function<bool()> source) {
    std::lock_guard lock(g_hookLock);
    g_unitaryModeSource = std::move(source);
}

bool UnitaryMode() {
    std::function<bool()> source;
    {
        std::lock_guard lock(g_hookLock);
        source = g_unitaryModeSource;
    }
    return source ? source() : true;
}

void SetAutoCompleteEnabled(bool enabled) { g_autoCompleteEnabled.store(enabled, std::memory_order_relaxed); }
void SetAutoCompleteSource(std::function<bool()> source) {
    std::lock_guard lock(g_hookLock);
    g_autoCompleteSource = std::move(source);
}
bool AutoCompleteEnabled() { return Read(g_autoCompleteSource, g_autoCompleteEnabled); }

void SetHelpPageShower(std::function<int(const char*)> show) {
    std::lock_guard lock(g_hookLock);
    g_helpPageShower = std::move(show);
}

int ShowHelpPage(const char* topic) {
    std::function<int(const char*)> show;
    {
        std::lock_guard lock(g_hookLock);
        show = g_helpPageShower;
    }
    // -1 only means that no shower is set; otherwise the shower's own result is returned
    // unchanged.
    return show ? show(topic) : -1;
}

}  // namespace nv::controls
