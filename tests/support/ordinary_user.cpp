#include "tests/support/ordinary_user.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace nvtest {

namespace {

constexpr const char* kTestUser = "nvv2test";

// Runs a program to its end with its output dropped; its exit code or -1.
int RunQuietly(std::vector<std::string> argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<OrdinaryUser> TestUser(std::string* why) {
    if (geteuid() != 0) return OrdinaryUser{geteuid(), getegid(), {}};
    // Tests running side by side may both make the user: useradd then finds
    // the password file locked or the user there already; look again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const passwd* pw = getpwnam(kTestUser)) {
            OrdinaryUser u{pw->pw_uid, pw->pw_gid, {}};
            u.prefix = {"/usr/bin/setpriv", "--reuid=" + std::to_string(u.uid), "--regid=" + std::to_string(u.gid),
                        "--clear-groups", "--"};
            if (access(u.prefix[0].c_str(), X_OK) != 0) break;
            return u;
        }
        RunQuietly({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kTestUser});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (why) *why = "the test user cannot be made here (useradd and setpriv are needed)";
    return std::nullopt;
}

void HandOver(const std::filesystem::path& folder, const OrdinaryUser& user) {
    if (geteuid() != 0) return;
    std::error_code ec;
    if (lchown(folder.c_str(), user.uid, user.gid) != 0) return;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (lchown(it->path().c_str(), user.uid, user.gid) != 0) continue;
    }
}

std::filesystem::path FolderTheUserCannotWrite(const std::filesystem::path& parent) {
    namespace fs = std::filesystem;
    const fs::path locked = parent / "locked";
    fs::create_directory(locked);
    fs::permissions(parent, fs::perms::all);  // others may look in
    using p = fs::perms;
    fs::permissions(locked, geteuid() == 0 ? p::owner_all | p::group_read | p::group_exec | p::others_read |
                                                 p::others_exec
                                           : p::owner_read | p::owner_exec);
    return locked;
}

ActingAs::ActingAs(const OrdinaryUser& user) {
    if (geteuid() != 0 || user.uid == 0) return;
    // Real and effective ids both (access() judges by the real ones); the
    // saved ids stay root's, so that root can be taken back.
    ok_ = setresgid(user.gid, user.gid, 0) == 0 && setresuid(user.uid, user.uid, 0) == 0;
    changed_ = true;
}

ActingAs::~ActingAs() {
    if (!changed_) return;
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0) std::abort();  // the rest of the run would be someone else's
}

bool LowPortsArePrivileged() {
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int start = 1024;
    in >> start;
    return start > 1003;
}

}  // namespace nvtest
