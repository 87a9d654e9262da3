/*
 * Runs real programs through RunExternalApplication and checks the ExternalRun it returns. The
 * tests cover the start flag and exit code, argument splitting without a shell, a non-executable
 * file that fails to start, and a stop flag already set that ends the wait while ReapLeftPrograms
 * later collects the program left running.
 */
#include "tool/execution/external_app.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A program ended by a signal reports 128 plus the signal number, so SIGTERM (15) gives 143. Lines
// that name no runnable program report not started with code 0.
TEST(ExternalApplication, ExitCodesAndStartFailures) {
    const struct {
        const char* line;
        bool started;
        int code;
    } cases[] = {
        {"true", true, 0},
        {"false", true, 1},
        {"sh -c \"exit 7\"", true, 7},
        {"sh -c \"kill -TERM $$\"", true, 128 + 15},
        {"no-such-program-nv-xyz", false, 0},
        {"   ", false, 0},
        {"\"/bin/sh -c\"", false, 0},  // one argument naming no program
    };
    for (const auto& c : cases) {
        // A null stop flag means nothing can abort the wait, so Aborted must stay false.
        const nv::ExternalRun r = nv::RunExternalApplication(c.line, nullptr);
        EXPECT_EQ(r.Started, c.started) << c.line;
        EXPECT_EQ(r.ExitCode, c.code) << c.line;
        EXPECT_FALSE(r.Aborted) << c.line;
    }
}

TEST(ExternalApplication, NoShellAndQuotedArguments) {
    // The process id in the folder name keeps parallel test runs apart.
    const fs::path dir = fs::temp_directory_path() / ("nv_extapp_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path f = dir / "f";
    // Redirection is an argument of echo, not a file.
    EXPECT_EQ(nv::RunExternalApplication("echo a > " + f.string(), nullptr).ExitCode, 0);
    // With no shell, ">" and the path reach echo as plain arguments, so no file is written.
    EXPECT_FALSE(fs::exists(f));
    // A quoted argument with a blank arrives as one argument.
    const std::string made = (dir / "a b").string();
    const nv::ExternalRun r = nv::RunExternalApplication("touch \"" + made + "\"", nullptr);
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(fs::exists(made));
    // A file without the right to execute does not start.
    const fs::path plain = dir / "plain";
    { std::ofstream(plain) << "#!/bin/sh\n"; }
    // Only read and write bits remain, so the file exists but has no execute right.
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(nv::RunExternalApplication(plain.string(), nullptr).Started);
    fs::remove_all(dir);
}

TEST(ExternalApplication, StopEndsTheWaitAndTheProgramIsReapedLater) {
    // The stop flag is already true, so the call must return at once with the program still
    // running.
    std::atomic<bool> stop{true};
    const auto begin = std::chrono::steady_clock::now();
    const nv::ExternalRun r = nv::RunExternalApplication("sleep 0.3", &stop);
    EXPECT_TRUE(r.Started);
    EXPECT_TRUE(r.Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    // Once it has ended it is reaped; no zombie stays behind.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        nv::ReapLeftPrograms();
        int status = 0;
        // ECHILD from waitpid(-1) means this process has no children left, so the program was
        // collected.
        if (::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD) return;
    }
    ADD_FAILURE() << "the program left running was never reaped";
}

}  // namespace
