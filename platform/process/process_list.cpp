/*
 * Reads processes from a /proc tree: lists PIDs, the owner, executable path, image name and start
 * time of each. These facts serve EndProcess, which signals a process only when it belongs to the
 * current user and runs the expected executable. Where pidfd calls exist, EndProcess pins the
 * process before checking it, so the signal reaches the very process that was checked. procRoot
 * lets callers point the readers at another tree.
 */
#include "platform/process/process_list.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

namespace nv {

namespace {

std::string ReadLink(const std::string& path) {
    char buf[4096];
    // One byte is kept back and the result is sized by n, since readlink writes no terminator. A
    // failure or an empty link yields an empty string.
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only all-digit names fit into 32 bits. For example, "self", "net" and an empty name are
// rejected, and "4294967296" fails the overflow check.
bool ParsePid(const char* name, uint32_t& pid) {
    if (!name[0]) return false;
    uint64_t v = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > 0xffffffffu) return false;
    }
    pid = static_cast<uint32_t>(v);
    return true;
}

// Without the syscall number, ENOSYS is reported, so EndProcess falls back to kill() by PID.
int PidfdOpen(uint32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

int PidfdSendSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
    (void)pidfd;
    (void)sig;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

bool ReadProcessInfo(uint32_t pid, ProcessInfo& out, const std::string& procRoot) {
    std::string dir = procRoot + "/" + std::to_string(pid);
    struct stat st {};
    // stat fails when the process is gone; st_uid of the PID directory serves as the process's
    // owner.
    if (::stat(dir.c_str(), &st) != 0) return false;
    out.pid = pid;
    out.uid = st.st_uid;
    out.exePath = ReadLink(dir + "/exe");
    if (!out.exePath.empty()) {
        out.imageName = BaseName(out.exePath);
        // A replaced executable reads "path (deleted)": the name stays the file's.
        const std::string deleted = " (deleted)";
        // For example, "/opt/x/app (deleted)" gives imageName "app", while exePath keeps the
        // suffix.
        if (out.imageName.size() > deleted.size() &&
            out.imageName.compare(out.imageName.size() - deleted.size(), deleted.size(), deleted) == 0)
            out.imageName.resize(out.imageName.size() - deleted.size());
    } else {
        // Another user's process: only its short command name can be read.
        std::ifstream comm(dir + "/comm");
        std::getline(comm, out.imageName);
    }
    return true;
}

int ListProcesses(std::vector<ProcessInfo>& out, const std::string& procRoot) {
    out.clear();
    DIR* d = ::opendir(procRoot.c_str());
    // -1 means the root could not be opened; otherwise the count of processes read.
    if (!d) return -1;
    while (dirent* e = ::readdir(d)) {
        uint32_t pid = 0;
        if (!ParsePid(e->d_name, pid)) continue;
        ProcessInfo info;
        // A process that ended between readdir and stat is skipped.
        if (ReadProcessInfo(pid, info, procRoot)) out.push_back(std::move(info));
    }
    ::closedir(d);
    return static_cast<int>(out.size());
}

uint64_t ProcessStartTicks(uint32_t pid, const std::string& procRoot) {
    std::ifstream in(procRoot + "/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // The command name (field 2) is in parentheses and may hold anything:
    // the fields are counted from its last ')', which is field 2's end.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return 0;
    // at is the space after ')'. Each of the 19 passes moves to the next space, ending before
    // field 22, the start time in clock ticks. Any missing field gives 0.
    std::size_t at = end + 1;
    for (int field = 3; field < 22; ++field) {
        at = line.find(' ', at + 1);
        if (at == std::string::npos) return 0;
    }
    return std::strtoull(line.c_str() + at + 1, nullptr, 10);
}

std::string OwnExecutablePath() { return ReadLink("/proc/self/exe"); }

bool IsSameUserAndProgram(uint32_t pid) {
    ProcessInfo info;
    if (!ReadProcessInfo(pid, info)) return false;
    std::string own = OwnExecutablePath();
    // An unreadable own path refuses, so two empty paths never count as a match.
    return info.uid == ::getuid() && !own.empty() && info.exePath == own;
}

EndResult EndProcess(uint32_t pid, const std::string& expectedExe, int sig) {
    // PID 0 is refused because kill(0, sig) would signal the caller's whole process group.
    if (pid == 0 || expectedExe.empty()) return EndResult::Refused;
    int pidfd = PidfdOpen(pid);
    // Any other pidfd failure, such as ENOSYS, falls back to the unpinned PID checks and kill().
    if (pidfd < 0 && errno == ESRCH) return EndResult::NotFound;
    // With the process pinned, /proc/PID below is this very process.
    ProcessInfo info;
    if (!ReadProcessInfo(pid, info)) {
        if (pidfd >= 0) ::close(pidfd);
        return EndResult::NotFound;
    }
    if (info.uid != ::getuid() || info.exePath != expectedExe) {
        if (pidfd >= 0) ::close(pidfd);
        return EndResult::Refused;
    }
    int rc = pidfd >= 0 ? PidfdSendSignal(pidfd, sig) : ::kill(static_cast<pid_t>(pid), sig);
    // errno is saved because close() may overwrite it before the result is classified.
    int saved = errno;
    if (pidfd >= 0) ::close(pidfd);
    if (rc == 0) return EndResult::Ended;
    errno = saved;
    return saved == ESRCH ? EndResult::NotFound : EndResult::Failed;
}

}  // namespace nv
