#pragma once
// Programs a test starts as real processes, each in a folder of the test;
// those still running when the test leaves (also on a failed assertion) are
// killed and reaped.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace nvtest {

class ChildProcesses {
public:
    // dir: the working folder of every program started here.
    explicit ChildProcesses(std::filesystem::path dir) : dir_(std::move(dir)) {}
    ~ChildProcesses() {
        for (pid_t p : running_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    }
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    // Starts exe with args; its pid. Its standard error goes to errFile
    // when one is named.
    pid_t Start(const std::string& exe, const std::vector<std::string>& args,
                const std::filesystem::path& errFile = {}) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            if (!errFile.empty()) {
                const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
            }
            std::vector<std::string> copy = args;
            std::string path = exe;
            std::vector<char*> argv{path.data()};
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        if (pid > 0) running_.push_back(pid);
        return pid;
    }

    // Whether the process still runs; an ended one is reaped and its wait
    // status kept for WaitEnd.
    bool Alive(pid_t pid) {
        if (ended_.count(pid)) return false;
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == 0) return true;
        if (got == pid) ended_[pid] = status;
        std::erase(running_, pid);
        return false;
    }

    // Waits (bounded) for the process to end; its wait status, or -1 when
    // it still runs at the limit.
    int WaitEnd(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        for (const auto end = Clock::now() + limit; Alive(pid) && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto it = ended_.find(pid);
        return it == ended_.end() ? -1 : it->second;
    }

    // Runs exe with args to its end (bounded); its exit code, or -1 when it
    // did not exit by itself in time.
    int Run(const std::string& exe, const std::vector<std::string>& args,
            std::chrono::milliseconds limit = std::chrono::seconds(30),
            const std::filesystem::path& errFile = {}) {
        const int status = WaitEnd(Start(exe, args, errFile), limit);
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits (bounded) until ready() holds; false at the limit or as soon as
    // the process has ended.
    bool WaitReady(pid_t pid, const std::function<bool()>& ready,
                   std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        for (const auto end = Clock::now() + limit; Alive(pid) && Clock::now() < end;) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;

    std::filesystem::path dir_;
    std::vector<pid_t> running_;
    std::map<pid_t, int> ended_;
};

}  // namespace nvtest
