#include "platform/instance/instance_marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cctype>
#include <vector>

namespace nv {

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[4] = {'N', 'V', 'I', 'M'};
constexpr int kReadTimeoutMs = 1000;

// Room that a marker's file name (a program's name, a process id and
// ".sock") takes in a socket's address, which holds at most 107 bytes.
constexpr std::size_t kNameRoom = 40;

bool OwnPrivateFolder(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The folder, made 0700 when missing; empty when it is not a folder of ours
// that only we can enter (someone else made it, or opened it to others).
fs::path PrivateFolder(const fs::path& p) {
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return OwnPrivateFolder(p) ? p : fs::path{};
}

// Whether the markers of a folder have room for their names in a socket's
// address.
bool RoomForMarkers(const fs::path& dir) {
    return dir.native().size() + 1 + kNameRoom < sizeof(sockaddr_un{}.sun_path);
}

// A short fixed name for a long folder path (64-bit FNV-1a, in hexadecimal).
std::string ShortName(const std::string& path) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool FillAddress(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string& s = path.native();
    if (s.empty() || s.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr.sun_path, s.data(), s.size());
    return true;
}

bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

fs::path MarkerPath(const std::string& name) {
    fs::path dir = InstanceFolder();
    if (dir.empty() || !SafeName(name)) return {};
    return dir / (name + ".sock");
}

// What a connect to a marker finds. The connect never waits: a holder whose
// queue of connections is full (its process stopped, or too busy to accept)
// is busy, which still means that it runs.
enum class Probe { Connected, Busy, Nobody };

// Connects to the marker without waiting; fd is set when Connected. errno
// tells why on Busy and Nobody.
Probe Connect(const fs::path& path, int& fd) {
    fd = -1;
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return Probe::Nobody;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Probe::Nobody;
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        fd = s;
        return Probe::Connected;
    }
    const int saved = errno;
    ::close(s);
    errno = saved;
    return saved == EAGAIN || saved == EWOULDBLOCK || saved == EINPROGRESS ? Probe::Busy : Probe::Nobody;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

fs::path LockPathOf(const fs::path& sock) {
    fs::path lock = sock;
    lock += ".lock";
    return lock;
}

// Takes the marker's lock, its file made when missing. The lock file goes
// with its marker, so a lock taken on a file that has been removed meanwhile
// is taken again on the file now at that path. -1 (errno set) on failure.
int LockMarker(const fs::path& sock) {
    const fs::path lockPath = LockPathOf(sock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held {
        }, now{};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void Unlock(int lockFd) {
    const int saved = errno;
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    errno = saved;
}

// Removes a marker's socket and lock file; the caller holds the lock.
void RemoveMarkerFiles(const fs::path& sock) {
    ::unlink(sock.c_str());
    ::unlink(LockPathOf(sock).c_str());
}

// Whether nobody holds the socket: a connect is refused, or the file is gone.
bool IsStale(const fs::path& sock) {
    int fd = -1;
    const Probe found = Connect(sock, fd);
    if (fd >= 0) ::close(fd);
    return found == Probe::Nobody && (errno == ECONNREFUSED || errno == ENOENT);
}

// Removes the marker when it is stale, under its lock.
bool RemoveIfStale(const fs::path& sock) {
    if (!IsStale(sock)) return false;
    const int lock = LockMarker(sock);
    if (lock < 0) return false;
    const bool stale = IsStale(sock);
    if (stale) RemoveMarkerFiles(sock);
    Unlock(lock);
    return stale;
}

std::string UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    const std::string id = "uid " + std::to_string(uid);
    return pw && pw->pw_name ? std::string(pw->pw_name) + " (" + id + ")" : id;
}

constexpr const char* kOwnRuntimeFolder =
    " or set XDG_RUNTIME_DIR to a folder of yours that only you can enter (mode 0700).";

// What keeps a folder of the markers from being used; empty when nothing.
std::string FolderFault(const fs::path& p) {
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
        return "The folder " + p.string() + " cannot be made: " + std::strerror(errno) + ". Free it," +
               kOwnRuntimeFolder;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
        return "The folder " + p.string() + " cannot be read: " + std::strerror(errno) + "." +
               kOwnRuntimeFolder;
    if (!S_ISDIR(st.st_mode))
        return p.string() + " is not a folder: remove what stands there," + kOwnRuntimeFolder;
    if (st.st_uid != ::getuid())
        return "The folder " + p.string() + " belongs to another user, " + UserName(st.st_uid) +
               ": have it removed (by that user or an administrator)," + kOwnRuntimeFolder;
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "The folder " + p.string() + " is open to other users (mode " + mode +
               "): make it private (chmod 700 " + p.string() + ")," + kOwnRuntimeFolder;
    }
    return {};
}

}  // namespace

std::string EncodeInstanceMessage(InstanceMessage m) {
    std::string s(kMagic, sizeof kMagic);
    s.push_back(static_cast<char>(m));
    return s;
}

std::optional<InstanceMessage> DecodeInstanceMessage(std::string_view bytes) {
    if (bytes.size() != sizeof kMagic + 1 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    uint8_t code = static_cast<uint8_t>(bytes[sizeof kMagic]);
    if (code < 1 || code > 3) return std::nullopt;
    return static_cast<InstanceMessage>(code);
}

std::string SessionRuntimeFolder(const char* run) {
    if (run && run[0] != '\0') return run;
    const char* root = std::getenv("NV_LOGIN_RUNTIME_ROOT");
    const fs::path login = fs::path(root && root[0] == '/' ? root : "/run/user") / std::to_string(::getuid());
    return OwnPrivateFolder(login) ? login.string() : std::string();
}

fs::path InstanceFolder() {
    const fs::path tmp = fs::path("/tmp") / ("nv-" + std::to_string(::getuid()));
    const std::string run = SessionRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"));
    if (run[0] == '/' && OwnPrivateFolder(run)) {
        if (RoomForMarkers(run)) return run;
        // A path too long for a socket's address: a folder of ours under
        // /tmp named after it, so that each runtime folder still has its
        // own markers and the processes that share one find each other.
        if (PrivateFolder(tmp).empty()) return {};
        return PrivateFolder(tmp / ("run-" + ShortName(run)));
    }
    return PrivateFolder(tmp);
}

std::string InstanceFolderFault() {
    const fs::path tmp = fs::path("/tmp") / ("nv-" + std::to_string(::getuid()));
    const std::string run = SessionRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"));
    if (run[0] == '/' && OwnPrivateFolder(run) && RoomForMarkers(run)) return {};
    std::string fault = FolderFault(tmp);
    if (fault.empty() && run[0] == '/' && OwnPrivateFolder(run))
        fault = FolderFault(tmp / ("run-" + ShortName(run)));
    return fault;
}

std::string ProcessMarkerName(const std::string& program, uint32_t pid) {
    return program + "." + std::to_string(pid);
}

bool IsInstanceRunning(const std::string& name) {
    fs::path path = MarkerPath(name);
    if (path.empty()) return false;
    int fd = -1;
    const Probe found = Connect(path, fd);
    if (fd >= 0) ::close(fd);
    return found != Probe::Nobody;
}

std::optional<uint32_t> MarkerHolder(const std::string& name) {
    const fs::path path = MarkerPath(name);
    if (path.empty()) return std::nullopt;
    int fd = -1;
    if (Connect(path, fd) != Probe::Connected) return std::nullopt;
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid > 0;
    ::close(fd);
    if (!known) return std::nullopt;
    return static_cast<uint32_t>(cred.pid);
}

bool SendInstanceMessage(const std::string& name, InstanceMessage m) {
    fs::path path = MarkerPath(name);
    if (path.empty()) return false;
    int fd = -1;
    if (Connect(path, fd) != Probe::Connected) return false;  // a busy holder is not waited for
    std::string bytes = EncodeInstanceMessage(m);
    bool ok = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

Delivery DeliverInstanceMessage(const std::string& name, InstanceMessage m, int waitMs, std::string* why) {
    auto say = [why](Delivery d, const std::string& text) {
        if (why) *why = text;
        return d;
    };
    const fs::path path = MarkerPath(name);
    if (path.empty()) return say(Delivery::Failed, "no folder for the markers: " + InstanceFolderFault());
    int fd = -1;
    const Probe found = Connect(path, fd);
    if (found == Probe::Nobody) {
        const int err = errno;
        if (err == ECONNREFUSED || err == ENOENT) {
            RemoveIfStale(path);
            return say(Delivery::Nobody, err == ENOENT ? "no marker" : "a marker left by an ended process");
        }
        return say(Delivery::Failed, path.string() + ": " + std::strerror(err));
    }
    if (found == Probe::Busy) return say(Delivery::NoAnswer, "it takes no connection (stopped, or too busy)");
    // The holder reads the message, then closes: its end of the connection
    // shows that the message arrived.
    const std::string bytes = EncodeInstanceMessage(m);
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        const int err = errno;
        ::close(fd);
        return say(Delivery::Failed, std::string("the message could not be sent: ") + std::strerror(err));
    }
    ::shutdown(fd, SHUT_WR);
    pollfd p{fd, POLLIN, 0};
    int n;
    while ((n = ::poll(&p, 1, waitMs)) < 0 && errno == EINTR) {
    }
    char c;
    const bool ended = n > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    ::close(fd);
    if (!ended) {
        char text[80];
        std::snprintf(text, sizeof text, "it did not read the message within %.1f s", waitMs / 1000.0);
        return say(Delivery::NoAnswer, text);
    }
    return Delivery::Delivered;
}

bool RemoveStaleMarker(const std::string& name) {
    const fs::path path = MarkerPath(name);
    return !path.empty() && RemoveIfStale(path);
}

int RemoveStaleProcessMarkers(const std::string& program) {
    const fs::path dir = InstanceFolder();
    if (dir.empty()) return 0;
    const std::string prefix = program + ".";
    std::vector<std::string> sockets, locks;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry.compare(0, prefix.size(), prefix) != 0) continue;
            std::size_t i = prefix.size(), digits = 0;
            while (i + digits < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i + digits])))
                ++digits;
            if (digits == 0) continue;
            const std::string rest = entry.substr(i + digits);
            if (rest == ".sock")
                sockets.push_back(entry);
            else if (rest == ".sock.lock")
                locks.push_back(entry.substr(0, entry.size() - 5));
        }
        ::closedir(d);
    }
    int removed = 0;
    for (const std::string& s : sockets) removed += RemoveIfStale(dir / s) ? 1 : 0;
    // A lock file without its socket whose process has ended.
    for (const std::string& s : locks) {
        const std::string pid = s.substr(prefix.size(), s.size() - prefix.size() - 5);
        const long id = pid.size() < 10 ? std::strtol(pid.c_str(), nullptr, 10) : 0;
        if (id > 0 && !fs::exists(dir / s) && ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH)
            ::unlink((dir / (s + ".lock")).c_str());
    }
    return removed;
}

std::unique_ptr<InstanceMarker> InstanceMarker::Claim(const std::string& name, Handler handler, ClaimResult& result) {
    result = ClaimResult::Failed;
    fs::path path = MarkerPath(name);
    if (path.empty()) {
        errno = EACCES;
        return nullptr;
    }
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return nullptr;
    // The lock makes "probe, remove a stale socket, bind" one step among
    // processes that start at the same moment.
    const int lockFd = LockMarker(path);
    if (lockFd < 0) return nullptr;
    std::unique_ptr<InstanceMarker> marker;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (!bound && errno == EADDRINUSE) {
            int probe = -1;
            const Probe found = Connect(path, probe);
            if (probe >= 0) ::close(probe);
            if (found != Probe::Nobody) {
                result = ClaimResult::AlreadyRunning;
            } else if (errno == ECONNREFUSED || errno == ENOENT) {
                ::unlink(path.c_str());  // left by a process that ended
                bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            }
        }
        int wake = -1;
        if (bound && ::listen(fd, 16) == 0 && (wake = ::eventfd(0, EFD_CLOEXEC)) >= 0) {
            marker.reset(new InstanceMarker(fd, wake, path, std::move(handler)));
            result = ClaimResult::Claimed;
        } else {
            int saved = errno;
            if (bound) ::unlink(path.c_str());
            ::close(fd);
            errno = saved;
        }
    }
    Unlock(lockFd);
    return marker;
}

InstanceMarker::InstanceMarker(int fd, int wakeFd, fs::path path, Handler handler)
    : fd_(fd), wakeFd_(wakeFd), path_(std::move(path)), handler_(std::move(handler)) {
    thread_ = std::thread([this] { Serve(); });
}

InstanceMarker::~InstanceMarker() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    const int lock = LockMarker(path_);
    if (lock >= 0) {
        RemoveMarkerFiles(path_);
        Unlock(lock);
    } else {
        ::unlink(path_.c_str());
    }
    ::close(fd_);
    ::close(wakeFd_);
}

void InstanceMarker::Serve() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        if (!PeerIsSameUser(c)) {
            refused_.fetch_add(1, std::memory_order_relaxed);
            ::close(c);
            continue;
        }
        // Read one message with a bounded wait; a probe closes without one.
        std::string bytes;
        char buf[16];
        for (;;) {
            pollfd p[2] = {{c, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(p, 2, kReadTimeoutMs) <= 0 || p[1].revents) break;
            ssize_t r = ::recv(c, buf, sizeof buf, 0);
            if (r <= 0) break;
            bytes.append(buf, static_cast<std::size_t>(r));
            if (bytes.size() >= 5) break;
        }
        ::close(c);
        if (bytes.empty()) continue;
        std::optional<InstanceMessage> m = DecodeInstanceMessage(bytes);
        if (!m) {
            refused_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (handler_) handler_(*m);
    }
}

}  // namespace nv
