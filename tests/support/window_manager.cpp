/*
 * Starts a private X server (Xvfb) and openbox as child processes, records in skip_ why that
 * failed when it does, and ends both on destruction. Start runs in order: it checks that both
 * executables exist, creates a temporary home, reads the display number Xvfb picks through a pipe,
 * exports DISPLAY, then starts openbox with that home and waits for the file its startup command
 * touches. Each failure sets skip_ and returns, leaving the later steps undone and any child
 * already started to the destructor.
 */
#include "tests/support/window_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace nvtest {

namespace {

namespace fs = std::filesystem;

// Starts argv[0] with these words, its output to /dev/null; keep: a
// descriptor the child keeps; home: its own HOME and XDG_CONFIG_HOME.
pid_t Spawn(std::vector<std::string> words, int keep, const std::string& home = {}) {
    const pid_t pid = ::fork();
    // The parent gets the child's pid, or -1 when fork fails; only the child goes on.
    if (pid != 0) return pid;
    if (!home.empty()) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Closes every inherited descriptor from 3 to 1023 except keep, so that Xvfb holds only its
    // write end of the pipe.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep) ::close(fd);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// The display number Xvfb writes to fd once it listens; empty when it never does.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    pollfd p{fd, POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, an error, or 20 seconds without data;
    // e.g. "1\n" gives "1".
    for (char c = 0; ::poll(&p, 1, 20000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n';) number.push_back(c);
    return number;
}

}  // namespace

XvfbOpenbox::XvfbOpenbox(const char* name, const char* screen) {
    Start(name, screen);
}

void XvfbOpenbox::Start(const char* name, const char* screen) {
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/openbox"})
        if (::access(program, X_OK) != 0) {
            skip_ = std::string(program) + " is not installed (scripts/install-deps installs it)";
            return;
        }
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        skip_ = "no temporary folder";
        return;
    }
    home_ = pattern;
    int fds[2];
    if (::pipe(fds) != 0) {
        skip_ = "no pipe for Xvfb's display number";
        return;
    }
    xvfb_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp"},
                  fds[1]);
    ::close(fds[1]);
    // The parent closed its write end just before, so once Xvfb exits without writing, read sees
    // end of file instead of waiting for the poll timeout.
    const std::string number = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
    if (number.empty()) {
        skip_ = "Xvfb did not start";
        return;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    const std::string ready = home_ + "/openbox-ready";
    openbox_ = Spawn({"/usr/bin/openbox", "--startup", "touch " + ready}, -1, home_);
    // Polls up to 2000 times at 10 ms, about 20 seconds, for the marker that openbox's startup
    // command creates.
    for (int i = 0; i < 2000 && !fs::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(ready)) {
        skip_ = "openbox did not start";
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

XvfbOpenbox::~XvfbOpenbox() {
    // openbox is ended first, while its display still runs; waitpid reaps each child so that none
    // is left behind as a zombie.
    for (pid_t pid : {openbox_, xvfb_}) {
        if (pid <= 0) continue;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    if (!home_.empty()) fs::remove_all(home_, ec);
}

}  // namespace nvtest
