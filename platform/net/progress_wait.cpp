#include "platform/net/progress_wait.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/time/wait.h"

namespace nv {

uint64_t TcpProgressMark(int fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return 0;
    // Each counter only grows (fields the system does not fill stay 0), so
    // their sum changes whenever one of them does. Selective
    // acknowledgements count in tcpi_delivered, out-of-order data in
    // tcpi_data_segs_in: a connection that repairs a loss behind a long
    // queue still moves.
    return info.tcpi_bytes_acked + info.tcpi_bytes_received + info.tcpi_delivered + info.tcpi_data_segs_in;
}

namespace {

// The idle bound of a wait: restarts whenever the connection moves.
class IdleClock {
public:
    IdleClock(int fd, int idleMs)
        : fd_(fd), idleNs_(static_cast<uint64_t>(std::max(idleMs, 0)) * 1'000'000u) {
        mark_ = TcpProgressMark(fd);
        last_ = SteadyNowNs();
    }
    void Moved() { last_ = SteadyNowNs(); }
    // Looks at the connection; true when idleMs have passed since it last moved.
    bool Expired() {
        const uint64_t mark = TcpProgressMark(fd_);
        if (mark != mark_) {
            mark_ = mark;
            Moved();
        }
        return SteadyNowNs() - last_ >= idleNs_;
    }
    // The next look: at most a slice, at most what is left of the bound.
    int NextLookMs() const {
        const uint64_t spent = SteadyNowNs() - last_;
        const uint64_t left = spent >= idleNs_ ? 0 : idleNs_ - spent;
        return static_cast<int>(std::min<uint64_t>((left + 999'999u) / 1'000'000u, kProgressSliceMs));
    }

private:
    int fd_;
    uint64_t idleNs_;
    uint64_t mark_ = 0;
    uint64_t last_ = 0;
};

}  // namespace

ProgressWait PollWhileProgressing(int fd, short events, int idleMs, const StopCheck& stop) {
    IdleClock clock(fd, idleMs);
    for (;;) {
        if (stop && stop()) return {WaitEnd::Stopped, 0, 0};
        short revents = 0;
        const int r = PollOne(fd, events, clock.NextLookMs(), &revents);
        if (r < 0) return {WaitEnd::Failed, 0, -r};
        if (r > 0) return {WaitEnd::Ready, revents, 0};
        if (clock.Expired()) return {WaitEnd::TimedOut, 0, 0};
    }
}

int SendWhileProgressing(int fd, const void* data, std::size_t len, int idleMs, const StopCheck& stop,
                         std::size_t* sent) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    if (sent) *sent = 0;
    IdleClock clock(fd, idleMs);
    while (done < len) {
        const ssize_t n = send(fd, p + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            if (sent) *sent = done;
            clock.Moved();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return LastSocketError();
        // No room: the system signals writability only once a good part of
        // the buffer is free, so the send is tried again at every look.
        if (stop && stop()) return WSAEINTR;
        short revents = 0;
        const int r = PollOne(fd, POLLOUT, clock.NextLookMs(), &revents);
        if (r < 0) return -r;
        if (r > 0 && (revents & (POLLERR | POLLHUP)) && !(revents & POLLOUT)) {
            const int e = PendingSocketError(fd);
            return e ? e : WSAECONNRESET;
        }
        if (!(r > 0 && (revents & POLLOUT)) && clock.Expired()) return WSAETIMEDOUT;
    }
    return 0;
}

}  // namespace nv
