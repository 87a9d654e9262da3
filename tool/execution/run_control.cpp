/*
 * Implements the stop and wake signalling of one run's threads. A wake count and a condition
 * variable, both guarded by one mutex, let RequestStop and Wake cut sleeps short. A thread takes a
 * mark before looking at the state, so a Wake that comes in between still ends its next sleep.
 */
#include "tool/execution/run_control.h"

#include <chrono>

namespace nv {

RunControl::RunControl(const std::atomic<int32_t>& runState, const std::atomic<uint8_t>& closing)
    : m_State(runState), m_Closing(closing) {
    using namespace std::chrono;
    SteadyMs = [] { return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count(); };
    WallNow = [] { return std::time(nullptr); };
    WallMs = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
}

void RunControl::RequestStop() {
    {
        std::lock_guard lock(m_Mutex);
        // Set under the mutex so a sleeper cannot check the predicate, miss the stop, and then
        // wait.
        m_Stop.store(true);
        ++m_WakeCount;
    }
    m_Wake.notify_all();
}

void RunControl::Wake() {
    {
        std::lock_guard lock(m_Mutex);
        ++m_WakeCount;
    }
    m_Wake.notify_all();
}

bool RunControl::Sleep(int ms) { return SleepFrom(WakeMark(), ms); }

uint64_t RunControl::WakeMark() {
    std::lock_guard lock(m_Mutex);
    return m_WakeCount;
}

bool RunControl::SleepFrom(uint64_t mark, int ms) {
    std::unique_lock lock(m_Mutex);
    // If the mark was 3 and a Wake has raised the count to 4, this returns without waiting.
    m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_Stop.load() || m_WakeCount != mark; });
    return !m_Stop.load();
}

}  // namespace nv
