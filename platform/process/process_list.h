#pragma once
// The process table read from /proc, and the ending of a process with the
// checks that keep it to our own program.
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nv {

struct ProcessInfo {
    uint32_t pid = 0;
    uid_t uid = static_cast<uid_t>(-1);
    std::string imageName;  // base name of the executable
    std::string exePath;    // target of /proc/PID/exe; empty when unreadable
};

// Lists the processes under procRoot (tests point it elsewhere). Returns the
// number of entries, or -1 (errno set) when the folder cannot be read.
int ListProcesses(std::vector<ProcessInfo>& out, const std::string& procRoot = "/proc");

// What /proc says about one process; false when it is gone.
bool ReadProcessInfo(uint32_t pid, ProcessInfo& out, const std::string& procRoot = "/proc");

// When pid started, in clock ticks after the boot (field 22 of
// /proc/PID/stat): with the pid, it names one process among all that ran
// since the boot, whatever pids were reused. 0 when the process is gone.
uint64_t ProcessStartTicks(uint32_t pid, const std::string& procRoot = "/proc");

// The running program's own executable path.
std::string OwnExecutablePath();

// Whether pid runs as this user and runs exactly this program's executable.
bool IsSameUserAndProgram(uint32_t pid);

enum class EndResult { Ended, NotFound, Refused, Failed };

// Ends pid with SIGKILL (or the signal given), only when it still runs as
// this user and runs exactly expectedExe. The process is pinned (pidfd) and
// checked again right before the signal, so a reused pid is never hit.
EndResult EndProcess(uint32_t pid, const std::string& expectedExe, int sig = SIGKILL);

}  // namespace nv
