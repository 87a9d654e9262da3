/*
 * Checks the process table functions against real children forked from this test: finding
 * processes by an image-name prefix in either letter case, refusing to end a process of another
 * executable while ending one of the same program, and reporting elevation from the effective
 * user. SpawnSelf children stay copies of this program, while SpawnOther waits until its child
 * runs another executable. Each test kills and reaps its children.
 */
#include "common/shared/process_table.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/process/process_list.h"

namespace {

// A child of this very executable that waits to be ended.
pid_t SpawnSelf() {
    pid_t pid = fork();
    if (pid == 0) {
        // pause returns after each handled signal, so the loop keeps the child waiting until a
        // signal ends it.
        for (;;) pause();
    }
    return pid;
}

// A child running another executable; returns once it runs it (until the
// exec the child is still a copy of this program).
pid_t SpawnOther() {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        // Reached only if exec fails; _exit leaves the copied program's exit handlers and buffers
        // alone.
        _exit(127);
    }
    const std::string own = nv::OwnExecutablePath();
    // Polls up to 5000 times, 1 ms apart (about 5 s), and returns the pid even if the exec was
    // never seen.
    for (int i = 0; pid > 0 && i < 5000; ++i) {
        nv::ProcessInfo info;
        if (nv::ReadProcessInfo(static_cast<uint32_t>(pid), info) && !info.exePath.empty() && info.exePath != own) break;
        usleep(1000);
    }
    return pid;
}

bool Contains(const uint32_t (&ids)[kProcessTableSize], int n, pid_t pid) {
    // Only the first n entries are filled, so the search stops there.
    return std::find(ids, ids + n, static_cast<uint32_t>(pid)) != ids + n;
}

std::string OwnImage() {
    std::string exe = nv::OwnExecutablePath();
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is kept.
    return exe.substr(exe.rfind('/') + 1);
}

TEST(ProcessTable, FindsInstancesByPrefixInAnyLetterCase) {
    pid_t a = SpawnSelf(), b = SpawnSelf();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    std::string prefix = OwnImage().substr(0, 10);
    std::string lower = prefix;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& p : {prefix, lower}) {
        uint32_t ids[kProcessTableSize];
        int n = FindProcessesByName(ids, p.c_str());
        // The two children plus this test process itself.
        EXPECT_GE(n, 3) << p;
        EXPECT_TRUE(Contains(ids, n, a) && Contains(ids, n, b) && Contains(ids, n, getpid())) << p;
        // The entry just after the last match must be a zero terminator.
        EXPECT_EQ(ids[n], 0u);
    }
    uint32_t none[kProcessTableSize];
    EXPECT_EQ(FindProcessesByName(none, "NoSuchProgramImageName"), 0);
    kill(a, SIGKILL);
    kill(b, SIGKILL);
    waitpid(a, nullptr, 0);
    waitpid(b, nullptr, 0);
}

TEST(ProcessTable, EndsOnlyTheSameProgram) {
    pid_t same = SpawnSelf();
    pid_t other = SpawnOther();
    ASSERT_GT(same, 0);
    ASSERT_GT(other, 0);
    // Another executable is refused and left running.
    EXPECT_EQ(KillProcess(static_cast<uint32_t>(other)), -2);
    // WNOHANG returns 0 while the child is still running.
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);
    // The same program is ended.
    EXPECT_EQ(KillProcess(static_cast<uint32_t>(same)), 0);
    int status = 0;
    // Reaping here is what makes the later lookup of this pid fail.
    ASSERT_EQ(waitpid(same, &status, 0), same);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Gone (and reaped): not found.
    EXPECT_EQ(KillProcessById(static_cast<uint32_t>(same)), -1);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

TEST(ProcessTable, ElevationFollowsTheEffectiveUser) {
    // A value of 7 shows whether the call wrote its output.
    int elevated = 7;
    int32_t rc = IsProcessElevated(&elevated);
    if (geteuid() == 0) {
        EXPECT_EQ(rc, S_OK_RESULT);
        EXPECT_EQ(elevated, 1);
    } else {
        EXPECT_EQ(rc, S_FALSE_RESULT);
        EXPECT_EQ(elevated, 0);
    }
    // A null output pointer must give the same result code.
    EXPECT_EQ(IsProcessElevated(nullptr), rc);
}

}  // namespace
