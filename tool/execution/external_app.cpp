/*
 * Runs an external program from a split command line and polls waitpid every 50 ms until it ends
 * or stop is set. A program abandoned on stop is kept in a mutex-guarded list of pids.
 * ReapLeftPrograms, which also runs at the start of each run, collects the abandoned ones that
 * have ended.
 */
#include "tool/execution/external_app.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/log/trace.h"
#include "platform/process/spawn.h"
#include "tool/execution/command_splitter.h"

namespace nv {

namespace {

std::mutex g_LeftMutex;
std::vector<pid_t> g_LeftPrograms;

// Normal exit gives its status, and death by signal gives 128 plus the signal (signal 9 gives
// 137). Any other status gives 1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

void ReapLeftPrograms() {
    std::lock_guard lock(g_LeftMutex);
    // A pid is dropped once waitpid collects it or fails for it; one that is still running (r ==
    // 0) stays listed.
    std::erase_if(g_LeftPrograms, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || r < 0;
    });
}

ExternalRun RunExternalApplication(std::string_view commandLine, const std::atomic<bool>* stop) {
    ReapLeftPrograms();
    ExternalRun run;
    const std::vector<std::string> argv = SplitCommandLine(commandLine);
    int err = 0;
    // A line of only blanks counts as a failed start: Started stays false.
    const pid_t pid = argv.empty() ? -1 : SpawnChild(argv, err);
    if (pid < 0) {
        WriteTrace(1, "CreateProcess failed.");
        return run;
    }
    run.Started = true;
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            run.ExitCode = ExitCodeOf(status);
            break;
        }
        // EINTR just polls again; any other error ends the wait with exit code 1.
        if (r < 0 && errno != EINTR) {
            run.ExitCode = 1;
            break;
        }
        // The child is left running and recorded for reaping; the result has Started and Aborted
        // set and ExitCode 0.
        if (stop != nullptr && stop->load()) {
            std::lock_guard lock(g_LeftMutex);
            g_LeftPrograms.push_back(pid);
            run.Aborted = true;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string line(commandLine);
    WriteTrace(0x1000, "CreateProcess '%s' done.", line.c_str());
    return run;
}

}  // namespace nv
