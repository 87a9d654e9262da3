#include "bench/support/thread_cpu.h"

#include <dirent.h>
#include <cstdlib>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace nvbench {

int64_t ThreadCpuTimeNs(int tid) {
    if (tid <= 0) return 0;
    // The per-thread CPU clock of a thread id (the kernel's encoding that
    // pthread_getcpuclockid uses): ~tid << 3 | per-thread | scheduler clock.
    const clockid_t id = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u);
    timespec t{};
    if (clock_gettime(id, &t) != 0) return 0;
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::map<int, int64_t> ThreadCpuTimes() {
    std::map<int, int64_t> out;
    DIR* d = opendir("/proc/self/task");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        int tid = std::atoi(e->d_name);
        if (tid > 0) out[tid] = ThreadCpuTimeNs(tid);
    }
    closedir(d);
    return out;
}

int CurrentThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

}  // namespace nvbench
