#pragma once
// CPU time of the threads of this process, read by thread id, so that the
// time of a thread the engine started can be told apart from the others.
#include <cstdint>
#include <map>

namespace nvbench {

// CPU time (user + system) of thread tid of this process, in ns; 0 when the
// thread is gone.
int64_t ThreadCpuTimeNs(int tid);

// CPU time of every thread of this process now, by thread id.
std::map<int, int64_t> ThreadCpuTimes();

// The id of the calling thread.
int CurrentThreadId();

}  // namespace nvbench
