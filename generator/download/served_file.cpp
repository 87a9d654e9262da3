#include "generator/download/served_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/text/file_name.h"

namespace nv::ft {
namespace {

ServedFile Refuse(int error, const char* reason = nullptr) {
    ServedFile r;
    r.error = error;
    r.reason = reason ? reason : std::strerror(error);
    return r;
}

std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// The part of an absolute path below the folder (given as written or as its
// real path); false when it does not lie inside.
bool BelowFolder(const std::string& absolute, const std::string& folder, std::string* rel) {
    namespace fs = std::filesystem;
    std::string path = fs::path(absolute).lexically_normal().string();
    for (const std::string& base : {fs::path(folder).lexically_normal().string(), RealPath(folder)}) {
        if (base.empty()) continue;
        std::string prefix = base.back() == '/' ? base : base + "/";
        if (path.compare(0, prefix.size(), prefix) == 0) {
            *rel = path.substr(prefix.size());
            return true;
        }
    }
    return false;
}

long OpenAt2(int dirfd, const std::string& rel, uint64_t resolve) {
    open_how how{};
    how.flags = static_cast<uint64_t>(O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    how.resolve = resolve;
    return ::syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
}

// A name that passes outside the folder only through a symbolic link of the
// folder (an absolute link to a file of the folder, or a link through "..")
// is served when the link's real target lies beneath the folder. That
// target is opened beneath the folder with no link followed at all, so a
// link changed meanwhile cannot lead the open out. A name whose own text
// leaves the folder ("../x") never comes here.
int OpenRealTargetBeneath(int dirfd, const std::string& rel, const std::string& realFolder) {
    const std::string normal = std::filesystem::path(rel).lexically_normal().string();
    if (realFolder.empty() || normal == ".." || normal.rfind("../", 0) == 0) {
        errno = EXDEV;
        return -1;
    }
    const std::string real = RealPath(realFolder + "/" + rel);
    if (real.empty()) return -1;  // errno of the look-up (a link to nothing)
    const std::string prefix = realFolder + "/";
    if (real.compare(0, prefix.size(), prefix) != 0) {
        errno = EXDEV;
        return -1;
    }
    long fd = OpenAt2(dirfd, real.substr(prefix.size()), RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
    if (fd < 0 && errno == ELOOP) errno = EXDEV;  // a link put in place meanwhile
    return static_cast<int>(fd);
}

// Opens rel beneath dirfd (whose real path is realFolder); -1 with errno set
// when it cannot be opened or leads out of the folder.
int OpenBeneath(int dirfd, const std::string& rel, const std::string& realFolder) {
    long fd = OpenAt2(dirfd, rel, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EXDEV) return OpenRealTargetBeneath(dirfd, rel, realFolder);
    if (errno != ENOSYS) return -1;
    // Kernels without openat2: open, then check where the descriptor leads.
    const int plain = ::openat(dirfd, rel.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (plain < 0) return -1;
    std::string where = RealPath("/proc/self/fd/" + std::to_string(plain));
    std::string prefix = realFolder + "/";
    if (realFolder.empty() || where.compare(0, prefix.size(), prefix) != 0) {
        ::close(plain);
        errno = EXDEV;
        return -1;
    }
    return plain;
}

}  // namespace

ServedFile OpenServedFile(const std::string& folder, std::string_view requestPath) {
    if (folder.empty()) return Refuse(ENOENT, "no shared folder");
    std::string path = nv::FileSystemName(requestPath);
    std::string rel = path;
    if (!path.empty() && path.front() == '/') {
        if (!BelowFolder(path, folder, &rel)) return Refuse(EACCES, "outside the shared folder");
    }
    if (rel.empty()) return Refuse(ENOENT);
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return Refuse(errno);
    // The real path of the folder opened, not of its name, which may change.
    std::string realFolder = RealPath("/proc/self/fd/" + std::to_string(dirfd));
    if (realFolder.empty()) realFolder = RealPath(folder);
    int fd = OpenBeneath(dirfd, rel, realFolder);
    int openError = errno;
    ::close(dirfd);
    if (fd < 0) return Refuse(openError, openError == EXDEV ? "outside the shared folder" : nullptr);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return Refuse(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) >= (uint64_t{1} << 32)) {
        ::close(fd);
        return Refuse(EFBIG, "4 GiB or more");
    }
    // Regular files never block; reads go on in the ordinary mode.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ServedFile r;
    r.fd = fd;
    r.size = static_cast<uint64_t>(st.st_size);
    return r;
}

}  // namespace nv::ft
