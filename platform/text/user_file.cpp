/*
 * Opens names chosen by the user so that anything but a regular file on a stored file system is
 * refused before it can block the caller or be truncated. UserFileNameError first judges the name
 * through stat. OpenUserFile then opens it non-blocking without O_TRUNC, judges the descriptor
 * again with PlainFileError (its type, and its file system's magic number), truncates only after
 * that, and restores blocking mode. Every error is either an errno value or one of the negative
 * kFile codes, and FileReason words both kinds.
 */
#include "platform/text/user_file.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace nv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// File systems whose files are the kernel's views, not stored data: writing
// one changes the system or never ends, reading one may never end.
bool IsSystemFileSystem(long type) {
    switch (type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case 0x62656570:  // configfs
        case 0x1cd1:      // devpts
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string FileReason(int error) {
    switch (error) {
        case kFileNameBlank: return "The file name is blank";
        case kFileIsNamedPipe: return "It is a named pipe (FIFO), not a plain file";
        case kFileIsDevice: return "It is a device, not a plain file";
        case kFileIsSocket: return "It is a socket, not a plain file";
        case kFileIsSystemFile: return "It is a file of the system (/proc, /sys), not a plain file";
        case EISDIR: return "It is a folder, not a plain file";
        // With O_NONBLOCK, opening a FIFO for writing when it has no reader fails with ENXIO, as
        // does opening a device with no driver behind it.
        case ENXIO: return "It is a named pipe (FIFO) or a device, not a plain file";
        default: return std::generic_category().message(error);
    }
}

std::string FileAndReason(std::string_view path, int error) {
    return std::string(path) + ": " + FileReason(error);
}

bool IsBlankFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    // Only the part after the last slash is checked: "dir/  " and "dir/" (whose last part is
    // empty) are both blank.
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (char c : last)
        if (!IsBlank(c)) return false;
    return true;
}

int PlainFileError(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISFIFO(st.st_mode)) return kFileIsNamedPipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return kFileIsDevice;
    if (S_ISSOCK(st.st_mode)) return kFileIsSocket;
    if (!S_ISREG(st.st_mode)) return kFileIsDevice;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && IsSystemFileSystem(static_cast<long>(fs.f_type))) return kFileIsSystemFile;
    return 0;
}

int UserFileNameError(const std::string& path) {
    if (path.find('\0') != std::string::npos) return kFileNameBlank;
    // A blank last part after a trailing slash names a folder, so "out/" gives EISDIR, while ""
    // and "out/ " give kFileNameBlank.
    if (IsBlankFileName(path)) return path.empty() || path.back() != '/' ? kFileNameBlank : EISDIR;
    struct stat st {};
    // A stat failure such as ENOENT passes, because the open may create the file; the open then
    // reports any other failure itself.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode)    ? EISDIR
           : S_ISFIFO(st.st_mode) ? kFileIsNamedPipe
           : S_ISSOCK(st.st_mode) ? kFileIsSocket
                                  : kFileIsDevice;
}

OpenedFile OpenUserFile(const std::string& path, int flags, mode_t mode) {
    OpenedFile out;
    // A name that leads to something else than a plain file is refused before
    // an open could wait on it or a truncation touch it.
    if (const int refused = UserFileNameError(path); refused != 0) {
        out.error = refused;
        return out;
    }
    // O_TRUNC is withheld so that nothing is emptied before the descriptor is known to be a plain
    // file, and O_NONBLOCK keeps a FIFO from holding the open.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    // What was opened may differ from what stat saw (a file replaced in
    // between): judged again on the descriptor.
    if (const int e = PlainFileError(fd); e != 0) {
        ::close(fd);
        out.error = e;
        return out;
    }
    // Truncation happens only with write access: O_RDONLY together with O_TRUNC leaves the file as
    // it is.
    if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY && ::ftruncate(fd, 0) != 0) {
        out.error = errno;
        ::close(fd);
        return out;
    }
    if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out.fd = fd;
    return out;
}

int CheckUserFile(const std::string& path, int flags, mode_t mode) {
    // O_TRUNC is dropped so that a check never empties an existing file; O_CREAT still creates a
    // missing one, and it stays.
    const OpenedFile f = OpenUserFile(path, flags & ~O_TRUNC, mode);
    if (!f.ok()) return f.error;
    ::close(f.fd);
    return 0;
}

}  // namespace nv
