#pragma once
// Programs started as an ordinary user, as most people run them: root (as
// the tests run in CI) hides privileged ports, raw sockets and other users'
// files. When the tests run as root, the test user "nvv2test" is made on
// first use (useradd, no home, no login shell) and programs start through
// setpriv with its ids; when they already run as an ordinary user, that user
// is used as it is.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nvtest {

struct OrdinaryUser {
    uid_t uid = 0;
    gid_t gid = 0;
    // The words put before a program's path and arguments to run it as this
    // user (empty when the tests already run as an ordinary user).
    std::vector<std::string> prefix;
};

// The user, or nullopt (with the reason in why) when none can be had.
std::optional<OrdinaryUser> TestUser(std::string* why);

// Gives a folder and everything in it to the user, so that programs started
// as the user may write there.
void HandOver(const std::filesystem::path& folder, const OrdinaryUser& user);

// A folder "locked" in parent that the user may look into but not write
// (root's when the tests run as root; else without its write right); parent
// is opened to everybody. Its path.
std::filesystem::path FolderTheUserCannotWrite(const std::filesystem::path& parent);

// While it lives, this process acts with the user's real and effective ids (when the
// tests run as root; as an ordinary user nothing changes): a file's access
// rights are then judged as for anyone else. Every thread of the process
// takes the ids; the destructor gives root back.
class ActingAs {
public:
    explicit ActingAs(const OrdinaryUser& user);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    // Whether the ids were taken (or needed no change).
    bool ok() const { return ok_; }

private:
    bool changed_ = false;
    bool ok_ = true;
};

// Whether this machine keeps ports below 1024 for privileged programs.
bool LowPortsArePrivileged();

}  // namespace nvtest
