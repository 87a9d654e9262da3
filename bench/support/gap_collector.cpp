/*
 * Records when UDP datagrams arrive on a loopback port, on a background thread, and can sit as a
 * relay between a client and a server. The constructor binds a UDP socket on a free port;
 * `RelayTo`, called before `Start`, replaces it with a TCP listener and a UDP socket on one shared
 * port plus a socket towards the server. `Start` runs `Run`, which polls these sockets, stores
 * kernel receive timestamps and forwards UDP both ways and one TCP connection at a time. `Stop`
 * waits for traffic to go quiet, joins the thread and returns the arrivals, which `AnalyseGaps`
 * turns into gap percentiles, rates and the share near a nominal gap.
 */
#include "bench/support/gap_collector.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "bench/support/figures.h"
#include "bench/support/thread_cpu.h"

namespace nvbench {
namespace {

// One receive call takes up to 64 datagrams, each into a slot large enough for any UDP payload.
constexpr int kBatch = 64;
constexpr std::size_t kMaxDatagram = 65536;

int64_t TimespecNs(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

int64_t RealNowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return TimespecNs(t);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A UDP socket on 127.0.0.1:port; -1 when the port is taken.
int LoopbackUdp(uint16_t port) {
    // When `socket` itself fails, -1 is returned as it is.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(port);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The collector's socket: never blocks, timestamps what it takes in and has
// room for a burst.
void SetUpTimestamping(int fd) {
    // Non-blocking so `Run` can drain after `poll`. `SO_TIMESTAMPNS` attaches the kernel's receive
    // time and `SO_RXQ_OVFL` its drop count to each datagram. The kernel caps the requested buffer
    // at its limit, and no result is checked.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1, big = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
}

// Returns 0 when the address cannot be read.
uint16_t BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t l = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) return 0;
    return ntohs(a.sin_port);
}

}  // namespace

// The kernel picks a free TCP port, then UDP is tried on the same number; if that UDP port is
// taken, both are released and another attempt is made, up to 50 times. Returns 0 when a socket
// cannot be made or every attempt fails. On success the caller owns both descriptors.
uint16_t BindLoopbackPair(int* tcpListener, int* udp) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (tcp < 0) return 0;
        const sockaddr_in any = Loopback(0);
        const uint16_t port = bind(tcp, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 && listen(tcp, 8) == 0
                                  ? BoundPort(tcp)
                                  : 0;
        const int u = port != 0 ? LoopbackUdp(port) : -1;
        if (u >= 0) {
            *tcpListener = tcp;
            *udp = u;
            return port;
        }
        close(tcp);
    }
    return 0;
}

GapCollector::GapCollector(std::size_t capacity) : capacity_(capacity) {
    // Reserving the capacity keeps `Run`'s appends from reallocating. On a failed bind `fd_` stays
    // -1 and `port_` 0.
    arrivals_.reserve(capacity);
    fd_ = LoopbackUdp(0);
    if (fd_ < 0) return;
    SetUpTimestamping(fd_);
    port_ = BoundPort(fd_);
}

GapCollector::~GapCollector() {
    if (thread_.joinable()) {
        // Setting `stop_` before the join lets `Run` leave its loop within one 20 ms poll timeout.
        stop_ = true;
        thread_.join();
    }
    for (int fd : {fd_, listenFd_, upFd_})
        if (fd >= 0) close(fd);
}

// Called before `Start`: `Run` reads `serverPort_` once when it begins. Returns false without
// touching the current socket when no port pair is found.
bool GapCollector::RelayTo(uint16_t serverPort) {
    serverPort_ = serverPort;
    int tcp = -1, udp = -1;
    const uint16_t port = BindLoopbackPair(&tcp, &udp);
    if (port == 0) return false;
    SetUpTimestamping(udp);
    if (fd_ >= 0) close(fd_);
    fd_ = udp;
    listenFd_ = tcp;
    port_ = port;
    // The upstream socket gets its own ephemeral loopback port so that the server's replies come
    // back to it.
    upFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int big = 8 << 20;
    setsockopt(upFd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(upFd_, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    const sockaddr_in any = Loopback(0);
    return bind(upFd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
}

void GapCollector::Start() {
    stop_ = false;
    // `lastNs_` starts at now, so `Stop`'s quiet wait counts from the start when nothing arrives.
    lastNs_ = RealNowNs();
    thread_ = std::thread([this] { Run(); });
}

std::vector<Arrival> GapCollector::Stop(int quietMs) {
    const int64_t begin = RealNowNs();
    while (RealNowNs() - lastNs_.load() < int64_t{quietMs} * 1'000'000 && RealNowNs() - begin < 3'000'000'000) usleep(5'000);
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // Returns a copy of the arrivals, taken after the thread has been joined.
    return arrivals_;
}

int64_t GapCollector::ThreadCpuNs() const { return ThreadCpuTimeNs(tid_.load()); }

// One read per call, all of which is written on, retrying after `EINTR`. End of stream or an error
// on either side clears `*open`, which makes `Run` close both sockets.
void GapCollector::PassStream(int from, int to, bool* open) {
    char b[16384];
    ssize_t n = read(from, b, sizeof b);
    if (n <= 0) {
        *open = false;
        return;
    }
    for (ssize_t done = 0; done < n;) {
        ssize_t w = write(to, b + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            *open = false;
            return;
        }
        done += w;
    }
}

void GapCollector::Run() {
    // The thread id is kept for `ThreadCpuNs`; priority and core affinity are applied to this
    // thread only.
    tid_ = static_cast<int>(syscall(SYS_gettid));
    if (nice_ != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid_.load()), nice_);
    if (haveCores_) pthread_setaffinity_np(pthread_self(), sizeof cores_, &cores_);
    static thread_local std::vector<uint8_t> buffers;
    // One 64 × 65536-byte area holds a batch of datagrams and is reused for the server's replies.
    buffers.assign(kBatch * kMaxDatagram, 0);
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    char control[kBatch][64];
    sockaddr_in from[kBatch];
    sockaddr_in client{};
    bool haveClient = false;
    const sockaddr_in server = Loopback(serverPort_);
    // Relay: the accepted client connection and ours to the server.
    int down = -1, up = -1;
    bool downOpen = false;

    while (!stop_) {
        // `poll` ignores entries whose descriptor is -1, so sockets not in use need no special
        // case; the 20 ms timeout lets `stop_` be seen.
        pollfd fds[5] = {{fd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {upFd_, POLLIN, 0}, {down, POLLIN, 0}, {up, POLLIN, 0}};
        int r = poll(fds, 5, 20);
        if (r <= 0) continue;
        if (fds[0].revents & POLLIN) {
            // The headers are rebuilt for every batch because `recvmmsg` overwrites their control
            // and address lengths.
            for (int k = 0; k < kBatch; ++k) {
                iov[k] = {buffers.data() + k * kMaxDatagram, kMaxDatagram};
                msgs[k].msg_hdr = {};
                msgs[k].msg_hdr.msg_iov = &iov[k];
                msgs[k].msg_hdr.msg_iovlen = 1;
                msgs[k].msg_hdr.msg_control = control[k];
                msgs[k].msg_hdr.msg_controllen = sizeof control[k];
                msgs[k].msg_hdr.msg_name = &from[k];
                msgs[k].msg_hdr.msg_namelen = sizeof from[k];
            }
            int n = recvmmsg(fd_, msgs, kBatch, MSG_DONTWAIT, nullptr);
            for (int k = 0; k < n; ++k) {
                int64_t ns = 0;
                // The drop count is the kernel's running total, so only its latest value is
                // stored.
                for (cmsghdr* c = CMSG_FIRSTHDR(&msgs[k].msg_hdr); c; c = CMSG_NXTHDR(&msgs[k].msg_hdr, c))
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS)
                        ns = TimespecNs(*reinterpret_cast<const timespec*>(CMSG_DATA(c)));
                    else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                        drops_.store(*reinterpret_cast<const uint32_t*>(CMSG_DATA(c)));
                // Without a kernel timestamp the current real time is used; it is on the same
                // clock as `SO_TIMESTAMPNS`, so the values stay comparable.
                if (ns == 0) ns = RealNowNs();
                // Once full, further arrivals are only counted in `overflow_`.
                if (arrivals_.size() < capacity_) arrivals_.push_back({ns, msgs[k].msg_len});
                else overflow_.fetch_add(1);
                // In relay mode the latest sender becomes the client that replies go to, so only
                // one UDP client is served.
                if (upFd_ >= 0) {
                    client = from[k];
                    haveClient = true;
                    sendto(upFd_, iov[k].iov_base, msgs[k].msg_len, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&server),
                           sizeof server);
                }
            }
            // Only a batch that took datagrams moves `lastNs_`, which `Stop`'s quiet wait depends
            // on.
            if (n > 0) lastNs_ = RealNowNs();
        }
        if (fds[1].revents & POLLIN) {
            // A new connection replaces any earlier pair; if the server refuses, both sockets are
            // closed.
            int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) {
                    if (down >= 0) close(down);
                    if (up >= 0) close(up);
                    down = c;
                    up = s;
                    downOpen = true;
                } else {
                    close(c);
                    close(s);
                }
            }
        }
        if (fds[2].revents & POLLIN) {
            uint8_t* b = buffers.data();
            ssize_t n;
            // Drains replies until `recv` fails (nothing left), sending each to the client from
            // the collector's port.
            while ((n = recv(upFd_, b, kMaxDatagram, MSG_DONTWAIT)) >= 0)
                if (haveClient)
                    sendto(fd_, b, static_cast<std::size_t>(n), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&client),
                           sizeof client);
        }
        // `POLLHUP` is included so a closed peer is read and its end of stream is seen.
        if (downOpen && (fds[3].revents & (POLLIN | POLLHUP))) PassStream(down, up, &downOpen);
        if (downOpen && (fds[4].revents & (POLLIN | POLLHUP))) PassStream(up, down, &downOpen);
        if (!downOpen && down >= 0) {
            close(down);
            close(up);
            down = up = -1;
        }
    }
    if (down >= 0) close(down);
    if (up >= 0) close(up);
}

GapFigures AnalyseGaps(const std::vector<Arrival>& arrivals, uint32_t size, double nominalGapNs) {
    GapFigures f;
    std::vector<int64_t> t;
    double bytes = 0;
    t.reserve(arrivals.size());
    for (const Arrival& a : arrivals) {
        // A `size` of 0 takes every arrival; otherwise only datagrams of exactly that size count.
        if (size != 0 && a.size != size) continue;
        t.push_back(a.ns);
        bytes += a.size;
    }
    f.packets = t.size();
    if (t.size() < 2) return f;
    // The first packet opens the span instead of filling it, so one packet's bytes are removed:
    // 1001 packets of 1000 bytes over 1 s give 1,000,000 bytes, 8 Mbit/s.
    bytes -= size != 0 ? size : arrivals.back().size;
    std::vector<double> gaps;
    gaps.reserve(t.size() - 1);
    std::size_t within = 0;
    for (std::size_t k = 1; k < t.size(); ++k) {
        double g = static_cast<double>(t[k] - t[k - 1]);
        gaps.push_back(g / 1000.0);
        // Gaps are kept in microseconds; a gap counts as within when it is no more than 10% from
        // the nominal gap.
        if (nominalGapNs > 0 && std::fabs(g - nominalGapNs) <= 0.1 * nominalGapNs) ++within;
    }
    const double span = static_cast<double>(t.back() - t.front()) / 1e9;
    f.p99Us = Percentile(gaps, 99);
    f.p999Us = Percentile(gaps, 99.9);
    // n arrivals span n − 1 gaps, so the rate is gaps per second of span.
    f.meanRate = span > 0 ? static_cast<double>(t.size() - 1) / span : 0;
    f.bitsPerSecond = span > 0 ? bytes * 8 / span : 0;
    if (nominalGapNs > 0) {
        f.withinShare = static_cast<double>(within) / static_cast<double>(gaps.size());
        const double nominalRate = 1e9 / nominalGapNs;
        // The mean rate's relative distance from the nominal rate: 950/s against a nominal 1000/s
        // gives 0.05.
        f.rateErrorShare = std::fabs(f.meanRate - nominalRate) / nominalRate;
    }
    return f;
}

}  // namespace nvbench
