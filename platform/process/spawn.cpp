/*
 * Starts programs with fork and execvp, and learns whether exec worked through a close-on-exec
 * pipe: a failing child writes its errno there, while a successful exec closes it, so the parent
 * reads end-of-file. SpawnChild leaves the program as our child. SpawnDetached forks through a
 * middle process that starts a session and exits, so the program is reparented.
 */
#include "platform/process/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nv {

namespace {

// In the child, before exec: every descriptor above 2 but the report pipe
// is closed, signals back to their defaults.
void PrepareChild(int reportFd) {
    // reportFd is above 2: the standard descriptors are open.
    if (::close_range(3, static_cast<unsigned>(reportFd) - 1, 0) != 0 ||
        ::close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0) != 0) {
        // For reportFd 5 the two calls close 3 to 4 and 6 upward; if either fails, this loop
        // closes 3 to 4095 one by one, skipping reportFd.
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != reportFd) ::close(fd);
    }
    // The signal mask and ignored signals survive exec, so both are reset before the program
    // starts.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
}

// Execution passes execvp only on failure; _exit skips the atexit handlers and the stdio buffers
// copied from the parent.
[[noreturn]] void ExecOrReport(const std::vector<char*>& args, int reportFd) {
    ::execvp(args[0], args.data());
    const int e = errno;
    (void)!::write(reportFd, &e, sizeof e);
    ::_exit(127);
}

std::vector<char*> Args(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// The errno the child reported through the pipe, or 0 once exec succeeded
// (the pipe closes on exec).
int ReadReport(int fd) {
    int e = 0;
    ssize_t n;
    do {
        n = ::read(fd, &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // Fewer than sizeof e bytes, such as 0 at end-of-file, counts as success.
    return n == static_cast<ssize_t>(sizeof e) ? e : 0;
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

pid_t SpawnChild(const std::vector<std::string>& argv, int& err) {
    err = 0;
    if (argv.empty() || argv[0].empty()) {
        err = ENOENT;
        return -1;
    }
    std::vector<char*> args = Args(argv);
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
        err = errno;
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        err = errno;
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(pipeFd[0]);
        PrepareChild(pipeFd[1]);
        ExecOrReport(args, pipeFd[1]);
    }
    ::close(pipeFd[1]);
    // Our write end was closed just above; otherwise this read would never see end-of-file after a
    // successful exec.
    err = ReadReport(pipeFd[0]);
    if (err != 0) {
        int status = 0;
        // The failed child exits at once with 127; reaping it here keeps it from staying a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

bool SpawnDetached(const std::vector<std::string>& argv, int& err, pid_t* pid) {
    err = 0;
    if (argv.empty() || argv[0].empty()) {
        err = ENOENT;
        return false;
    }
    std::vector<char*> args = Args(argv);
    int pipeFd[2];
    int pidPipe[2];  // the middle process hands the program's pid over
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
        err = errno;
        return false;
    }
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) {
        err = errno;
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        return false;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        err = errno;
        for (int fd : {pipeFd[0], pipeFd[1], pidPipe[0], pidPipe[1]}) ::close(fd);
        return false;
    }
    if (middle == 0) {
        ::close(pipeFd[0]);
        ::close(pidPipe[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int e = errno;
            (void)!::write(pipeFd[1], &e, sizeof e);
            ::_exit(1);
        }
        if (grandchild > 0) {
            (void)!::write(pidPipe[1], &grandchild, sizeof grandchild);
            ::_exit(0);
        }
        ::close(pidPipe[1]);
        PrepareChild(pipeFd[1]);
        ExecOrReport(args, pipeFd[1]);
    }
    ::close(pipeFd[1]);
    ::close(pidPipe[1]);
    int status = 0;
    // Reaping the middle process is what orphans the program; the pid it wrote stays in the pipe
    // after it exits.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t started = 0;
    if (::read(pidPipe[0], &started, sizeof started) != static_cast<ssize_t>(sizeof started)) started = 0;
    ::close(pidPipe[0]);
    // Only the program still holds the write end, until its exec, so this read waits for the exec
    // outcome.
    err = ReadReport(pipeFd[0]);
    if (pid) *pid = err == 0 ? started : 0;
    return err == 0;
}

}  // namespace nv
