#pragma once
// A core that a busy loop shares, for tests of threads that must keep their
// share of a core other work also wants: the cores a test may hold threads
// to, a spinning thread held to one of them that tells how much of the core
// it had, and the CPU time of the threads that a test did not start itself.
// What threads get of the core is measured against what the loop gets in
// the same time, so that a busy machine changes neither.
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace nvtest {

// The first n cores this process may run on (*got of them, fewer when it
// may not run on that many).
inline cpu_set_t FirstCores(int n, int* got) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    *got = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return chosen;
    for (int c = 0; c < CPU_SETSIZE && *got < n; ++c) {
        if (!CPU_ISSET(c, &allowed)) continue;
        CPU_SET(c, &chosen);
        ++*got;
    }
    return chosen;
}

// Runs start with the calling thread held to cores: the threads it starts
// keep them. The calling thread gets its own cores back.
template <class Start>
auto StartHeldTo(const cpu_set_t& cores, Start&& start) {
    cpu_set_t before;
    pthread_getaffinity_np(pthread_self(), sizeof before, &before);
    pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
    auto result = start();
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    return result;
}

// A thread that spins on the given cores while it lives.
class BusyLoop {
public:
    explicit BusyLoop(const cpu_set_t& cores) {
        thread_ = std::thread([this, cores] {
            pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
            while (!stop_.load(std::memory_order_relaxed)) {
                timespec t{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                cpuNs_ = static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
            }
        });
    }
    ~BusyLoop() {
        stop_ = true;
        thread_.join();
    }
    BusyLoop(const BusyLoop&) = delete;
    BusyLoop& operator=(const BusyLoop&) = delete;
    // The CPU time the loop has had so far.
    uint64_t cpuNs() const { return cpuNs_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> cpuNs_{0};
    std::thread thread_;
};

// The threads of this process now.
inline std::set<long> ThreadIds() {
    std::set<long> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ids.insert(std::atol(e->d_name));
        closedir(d);
    }
    return ids;
}

// The CPU time (ns) that the threads of this process not in known have used,
// as far as they still run.
inline uint64_t CpuNsOfThreadsBut(const std::set<long>& known) {
    uint64_t sum = 0;
    for (long id : ThreadIds()) {
        if (known.count(id)) continue;
        std::ifstream f("/proc/self/task/" + std::to_string(id) + "/schedstat");
        uint64_t ns = 0;
        if (f >> ns) sum += ns;
    }
    return sum;
}

// What the threads started after known was taken had of the core, against
// what the busy loop had, from the moment begun() first held until the loop
// had loopNs (or a minute passed).
struct CoreShare {
    bool begun = false;
    uint64_t threadsNs = 0;
    uint64_t loopNs = 0;
    double ratio() const { return loopNs ? static_cast<double>(threadsNs) / static_cast<double>(loopNs) : 0; }
};

inline CoreShare MeasureCoreShare(const BusyLoop& loop, const std::set<long>& known,
                                  const std::function<bool()>& begun, uint64_t loopNs = 300'000'000) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    CoreShare s;
    while (!(s.begun = begun()) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!s.begun) return s;
    const uint64_t loopFrom = loop.cpuNs(), threadsFrom = CpuNsOfThreadsBut(known);
    while (loop.cpuNs() - loopFrom < loopNs && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.loopNs = loop.cpuNs() - loopFrom;
    s.threadsNs = CpuNsOfThreadsBut(known) - threadsFrom;
    return s;
}

}  // namespace nvtest
