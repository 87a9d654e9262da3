/*
 * Thin wrappers over POSIX sockets that report failures as Windows Sockets numbers through
 * LastSocketError. PollOneOrStop is the one waiting primitive: PollOne, ConnectWithTimeout and
 * SendAll all wait through it. Sends use MSG_DONTWAIT, so a blocking socket never blocks inside
 * send, and the wait for room happens in poll with its bound.
 */
#include "platform/net/socket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/net/socket_error.h"
#include "platform/time/wait.h"

namespace nv {

int OpenSocket(int family, int type, int protocol, int* error) {
    int fd = socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        if (error) *error = LastSocketError();
        return kInvalidSocket;
    }
    if (family == AF_INET6) {
        int one = 1;
        // On failure the descriptor is closed so nothing leaks, and the error is taken before
        // close() can change errno.
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) {
            int e = LastSocketError();
            close(fd);
            if (error) *error = e;
            return kInvalidSocket;
        }
    }
    if (error) *error = 0;
    return fd;
}

void CloseSocket(int fd) {
    if (fd >= 0) close(fd);
}

int SetNonBlocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return LastSocketError();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0 ? 0 : LastSocketError();
}

int SetIntOption(int fd, int level, int name, int value) {
    return setsockopt(fd, level, name, &value, sizeof value) == 0 ? 0 : LastSocketError();
}

int GetIntOption(int fd, int level, int name, int* value) {
    socklen_t len = sizeof *value;
    *value = 0;
    return getsockopt(fd, level, name, value, &len) == 0 ? 0 : LastSocketError();
}

int PollOne(int fd, short events, int timeoutMs, short* revents) {
    return PollOneOrStop(fd, events, -1, timeoutMs, revents);
}

int PollOneOrStop(int fd, short events, int stopFd, int timeoutMs, short* revents) {
    // A negative timeout keeps wait negative on every pass, which makes poll wait without limit.
    // The deadline itself is only 0 as an unused marker.
    uint64_t deadline = timeoutMs < 0 ? 0 : SteadyNowNs() + static_cast<uint64_t>(timeoutMs) * 1'000'000u;
    for (;;) {
        int wait = timeoutMs;
        if (timeoutMs >= 0) {
            uint64_t now = SteadyNowNs();
            // The wait is recomputed after each EINTR and rounded up to whole ms. For example, 1.2
            // ms left gives 2, so the wait never drops to 0 while time remains.
            wait = now >= deadline ? 0 : static_cast<int>((deadline - now + 999'999u) / 1'000'000u);
        }
        pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        // With stopFd -1 only the first pollfd is passed, so its second entry is ignored.
        int r = poll(p, stopFd >= 0 ? 2 : 1, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -LastSocketError();
        }
        if (revents) *revents = r > 0 ? p[0].revents : 0;
        // Something was reported, but not on fd, so only the stop descriptor fired. When both
        // fire, fd wins and 1 is returned.
        if (r > 0 && p[0].revents == 0) return kPollStopped;
        return r > 0 ? 1 : 0;
    }
}

int PendingSocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return LastSocketError();
    return WsaFromErrno(err);
}

int UnsentBytes(int fd) {
    int n = 0;
    if (ioctl(fd, SIOCOUTQNSD, &n) != 0) return 0;
    return n;
}

int ConnectWithTimeout(int fd, const sockaddr* to, socklen_t tolen, int timeoutMs) {
    int flags = fcntl(fd, F_GETFL, 0);
    // When F_GETFL fails, the socket counts as non-blocking and its mode is left untouched.
    bool wasBlocking = flags >= 0 && !(flags & O_NONBLOCK);
    if (wasBlocking) SetNonBlocking(fd, true);
    int result = 0;
    if (connect(fd, to, tolen) != 0) {
        if (errno != EINPROGRESS) {
            result = LastSocketError();
        } else {
            short rev = 0;
            int r = PollOne(fd, POLLOUT, timeoutMs, &rev);
            if (r < 0)
                result = -r;
            else if (r == 0)
                result = WSAETIMEDOUT;
            else
                result = PendingSocketError(fd);
        }
    }
    if (wasBlocking) SetNonBlocking(fd, false);
    return result;
}

int SendAll(int fd, const void* data, std::size_t len, int timeoutMs, std::size_t* sent, const sockaddr* to,
            socklen_t tolen, int stopFd) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    if (sent) *sent = 0;
    for (;;) {
        ssize_t n = to ? sendto(fd, p + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT, to, tolen)
                       : send(fd, p + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            if (sent) *sent = done;
            // A stream send goes on until len bytes are handed over; a zero-byte write does not
            // advance but retries.
            if (to || done >= len) return 0;  // a datagram goes whole or not at all
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return LastSocketError();
        short rev = 0;
        // timeoutMs bounds each wait for room, not the whole send, so a send that keeps getting
        // room can take longer in total.
        int r = PollOneOrStop(fd, POLLOUT, stopFd, timeoutMs, &rev);
        if (r < 0) return -r;
        if (r == 0) return WSAETIMEDOUT;
        if (r == kPollStopped) return kSendStopped;
        // Error or hang-up without room: SO_ERROR names the cause, with a reset assumed when it
        // holds none.
        if ((rev & (POLLERR | POLLHUP)) && !(rev & POLLOUT)) {
            int e = PendingSocketError(fd);
            return e ? e : WSAECONNRESET;
        }
    }
}

}  // namespace nv
