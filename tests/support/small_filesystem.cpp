/*
 * Mounts a tmpfs of a given size on a fresh /tmp folder inside a mount namespace made for the
 * calling thread. Fill takes the remaining space with a filler file and MakeRoom deletes it;
 * SetReadOnly remounts the tmpfs either way. mounted_ and inMounts_ record how far the constructor
 * got, so the destructor undoes only that: detach, return to the home namespace, remove the
 * folder.
 */
#include "tests/support/small_filesystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace nvtest {
namespace {

constexpr const char* kFiller = ".filler";

}  // namespace

SmallFilesystem::SmallFilesystem(std::size_t bytes) {
    char path[] = "/tmp/nvtest-small-fs-XXXXXX";
    if (mkdtemp(path) == nullptr) {
        why_ = "no folder for the small filesystem";
        return;
    }
    root_ = path;
    homeMounts_ = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (homeMounts_ < 0 || unshare(CLONE_NEWNS) != 0) {
        why_ = "no mount namespace can be made here (the test needs root)";
        return;
    }
    inMounts_ = true;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_ = "the mounts cannot be made private to the test";
        return;
    }
    // mode=0777 lets a program run as another user write at the top.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("nvtest-small", path, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = "no tmpfs can be mounted here";
        return;
    }
    mounted_ = true;
}

SmallFilesystem::~SmallFilesystem() {
    // The detached unmount happens before leaving the namespace, which alone holds the mount; the
    // folder left in /tmp is then empty for rmdir.
    if (mounted_) umount2(root_.c_str(), MNT_DETACH);
    if (inMounts_) setns(homeMounts_, CLONE_NEWNS);
    if (homeMounts_ >= 0) close(homeMounts_);
    if (!root_.empty()) rmdir(root_.c_str());
}

bool SmallFilesystem::Fill() {
    if (!mounted_) return false;
    const std::string filler = (root_ / kFiller).string();
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A create already refused for space counts as full.
    if (fd < 0) return errno == ENOSPC;
    const std::vector<char> page(4096, 'f');
    bool full = false;
    // Pages while they fit, then the bytes left in the last one.
    for (std::size_t size = page.size();;) {
        const ssize_t n = write(fd, page.data(), size);
        // Partial writes and interrupts keep going; any error other than ENOSPC gives false.
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        if (n < 0 && errno != ENOSPC) break;
        if (size == 1) {
            full = true;
            break;
        }
        // After a page no longer fits, single bytes take the space left in the last page until
        // even one is refused.
        size = 1;
    }
    close(fd);
    return full;
}

void SmallFilesystem::MakeRoom() {
    if (mounted_) unlink((root_ / kFiller).c_str());
}

bool SmallFilesystem::SetReadOnly(bool readOnly) {
    if (!mounted_) return false;
    // A remount sets the flags anew, so the ones given at mounting are repeated.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return mount(nullptr, root_.c_str(), nullptr, flags, nullptr) == 0;
}

}  // namespace nvtest
