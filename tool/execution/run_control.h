#pragma once
// What the threads of one run share with the run control: the run state, this
// run's own stop request, and the clocks. A new run makes a new RunControl,
// so a thread of an earlier run never sees the next run's state as its own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

namespace nv {

class RunControl {
public:
    RunControl(const std::atomic<int32_t>& runState, const std::atomic<uint8_t>& closing);

    int32_t State() const { return m_State.load(); }
    bool Closing() const { return m_Closing.load() != 0; }
    bool StopRequested() const { return m_Stop.load(); }
    const std::atomic<bool>& StopFlag() const { return m_Stop; }

    // Stops this run: every Sleep returns at once.
    void RequestStop();
    // Wakes the sleepers to look at the state again (a step permit, Go).
    void Wake();
    // Sleeps ms, or less when stopped or woken; false when stopped.
    bool Sleep(int ms);
    // The count of wakes so far. A thread takes it before it looks at the
    // state and sleeps from it: a Wake that came in between ends that sleep
    // at once instead of being lost.
    uint64_t WakeMark();
    bool SleepFrom(uint64_t mark, int ms);

    // Clocks; real ones unless a test sets others.
    std::function<int64_t()> SteadyMs;      // monotonic milliseconds
    std::function<std::time_t()> WallNow;   // real time in seconds
    std::function<int64_t()> WallMs;        // real time in milliseconds (results lines)
    int PollMs = 1000;                      // period of the pause and step polls
    bool UseLocalTime = false;              // WAIT dates in local time

private:
    const std::atomic<int32_t>& m_State;
    const std::atomic<uint8_t>& m_Closing;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    uint64_t m_WakeCount = 0;
};

}  // namespace nv
