/*
 * Serves one RPC interface over TCP on 127.0.0.1. Listen binds the socket and starts an accept
 * thread; that thread checks the peer's owner when sameUserOnly is set, caps the number of
 * connections, and gives each accepted socket its own thread running Serve. Serve feeds received
 * bytes to a ServerConnection, sends back what it produces, and gives up on idle or mid-PDU
 * timeouts. Connections share a list under mutex_, and each one's use field decides whether a call
 * starts or the accept thread closes that idle connection to admit a newcomer. StopListening wakes
 * and shuts everything down; Stop then joins and reaps all threads.
 */
#include "platform/rpc/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/rpc/peer_owner.h"
#include "platform/rpc/rpc_status.h"

namespace nv::rpc {
namespace {

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A steady clock keeps timeouts from moving when the wall clock is set.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds left of limitMs since since (-1: no limit).
int MsLeft(int64_t since, int limitMs) {
    if (limitMs <= 0) return -1;
    // Example: since 1000, limit 30000, now 29500 gives 1500 ms; once past it gives 0, which Serve
    // takes as time up.
    const int64_t left = since + limitMs - NowMs();
    return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 1 << 30));
}

}  // namespace

RpcServer::RpcServer(ServerInterface iface) : iface_(std::move(iface)) {}

RpcServer::~RpcServer() {
    Stop();
}

int32_t RpcServer::Listen(const ServerOptions& options) {
    if (listenFd_ >= 0) return RPC_S_ALREADY_LISTENING;
    options_ = options;
    limiter_ = std::make_unique<CallLimiter>(options.maxCalls);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RPC_S_CANT_CREATE_ENDPOINT;
    int one = 1;
    // Lets the port be bound again while old connections linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(options.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int err = errno;
        close(fd);
        if (err == EADDRINUSE) return RPC_S_DUPLICATE_ENDPOINT;
        if (err == EADDRNOTAVAIL) return RPC_S_NO_PROTSEQS;
        return err == EACCES || err == EPERM ? RPC_S_ACCESS_DENIED : RPC_S_CANT_CREATE_ENDPOINT;
    }
    socklen_t n = sizeof a;
    // getsockname reads back the bound port, which the kernel picks when options.port is 0.
    if (listen(fd, 32) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        close(fd);
        return RPC_S_CANT_CREATE_ENDPOINT;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        close(fd);
        return RPC_S_OUT_OF_RESOURCES;
    }
    listenFd_ = fd;
    port_.store(ntohs(a.sin_port), std::memory_order_relaxed);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return RPC_S_OK;
}

void RpcServer::StopListening() {
    if (listenFd_ < 0) return;
    uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    // A listening socket that is shut down refuses further connections.
    shutdown(listenFd_, SHUT_RDWR);
    std::lock_guard lock(mutex_);
    // AcceptLoop reads stopping_ under the same lock, so it closes any socket it accepts after
    // this point.
    stopping_ = true;
    // Shutting down each connection makes its recv return 0, so Serve leaves its loop.
    for (auto& c : connections_) shutdown(c.fd, SHUT_RDWR);
}

void RpcServer::Stop() {
    if (listenFd_ < 0) return;
    StopListening();
    // Joining first means no connection is added while the rest are reaped.
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        ReapLocked(true);
        // Cleared so that Listen can be called again after Stop.
        stopping_ = false;
    }
    close(listenFd_);
    close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    port_.store(0, std::memory_order_relaxed);
}

void RpcServer::ReapLocked(bool all) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || it->done.load(std::memory_order_acquire)) {
            if (it->thread.joinable()) it->thread.join();
            // The fd is closed only after its thread has been joined, so its number cannot be
            // reused while Serve or MakeRoomLocked still uses it.
            close(it->fd);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void RpcServer::AcceptLoop() {
    const uid_t me = geteuid();
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (options_.sameUserOnly) {
            auto owner = PeerOwnerOfSocket(fd);
            // A peer whose owner cannot be found is refused as well.
            if (!owner || *owner != me) {
                refused_.fetch_add(1, std::memory_order_relaxed);
                close(fd);
                continue;
            }
        }
        std::lock_guard lock(mutex_);
        // Finished connections are reaped first so they do not count toward the limit.
        ReapLocked(false);
        int served = 0;
        for (const auto& c : connections_)
            served += c.use.load(std::memory_order_acquire) != kMakingRoom ? 1 : 0;
        if (stopping_ || (served >= options_.maxConnections && !MakeRoomLocked())) {
            close(fd);
            continue;
        }
        Connection& c = connections_.emplace_back();
        c.fd = fd;
        // Starts the idle clock at accept time; MakeRoomLocked also orders connections by this
        // value.
        c.stalledSinceMs.store(NowMs(), std::memory_order_relaxed);
        c.thread = std::thread([this, &c] { Serve(c); });
    }
}

bool RpcServer::MakeRoomLocked() {
    Connection* oldest = nullptr;
    for (auto& c : connections_) {
        // Only idle connections whose thread is still running may be closed.
        if (c.use.load(std::memory_order_acquire) != kIdle || c.done.load(std::memory_order_acquire))
            continue;
        if (!oldest || c.stalledSinceMs.load(std::memory_order_relaxed) <
                           oldest->stalledSinceMs.load(std::memory_order_relaxed))
            oldest = &c;
    }
    int idle = kIdle;
    // A call that starts meanwhile keeps its connection: then none is closed.
    if (!oldest || !oldest->use.compare_exchange_strong(idle, kMakingRoom, std::memory_order_acq_rel))
        return false;
    // shutdown, not close: Serve ends on its own and ReapLocked closes the fd later. use stays
    // kMakingRoom, so no call can start on this connection.
    shutdown(oldest->fd, SHUT_RDWR);
    return true;
}

void RpcServer::Serve(Connection& c) {
    // A call runs only on a connection that is not being closed for a
    // newcomer, and keeps it from being closed until it has ended.
    const ServerInterface guarded{
        iface_.id, iface_.opCount, [this, &c](uint16_t opnum, std::span<const uint8_t> stub) {
            int idle = kIdle;
            // Fails when the accept thread has claimed this connection, so the call gets a busy
            // fault instead of running.
            if (!c.use.compare_exchange_strong(idle, kInCall, std::memory_order_acq_rel))
                return CallOutcome::Fault(nca_s_server_too_busy);
            struct Release {
                Connection& c;
                // Puts the connection back to idle however the handler returns.
                ~Release() { c.use.store(kIdle, std::memory_order_release); }
            } release{c};
            return iface_.handler(opnum, stub);
        }};
    // Every connection gets its own association group number, and the port goes in as decimal
    // text.
    ServerConnection conn(guarded, std::to_string(Port()), *limiter_,
                          nextGroup_.fetch_add(1, std::memory_order_relaxed));
    std::vector<uint8_t> in(8192), out;
    int64_t stalledSince = c.stalledSinceMs.load(std::memory_order_relaxed);
    uint64_t handled = conn.PdusHandled();
    for (;;) {
        // An idle peer has its idle time for its next PDU; a PDU under way
        // must arrive whole in its own time, however it is trickled.
        const int wait =
            MsLeft(stalledSince, conn.MidPdu() ? options_.midPduTimeoutMs : options_.idleTimeoutMs);
        if (wait == 0) break;
        pollfd p{c.fd, POLLIN, 0};
        int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (r == 0) continue;  // the time left is looked at again
        ssize_t n = recv(c.fd, in.data(), in.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const bool wasMidPdu = conn.MidPdu();
        out.clear();
        bool keep = conn.Feed({in.data(), static_cast<std::size_t>(n)}, out);
        // The clock restarts only when a PDU begins or ends. Bytes that only extend a partial PDU
        // do not restart it, so with a 5000 ms mid-PDU limit, a PDU begun at t=0 and trickled one
        // byte a second is dropped at t=5000.
        if (!wasMidPdu || conn.PdusHandled() != handled) {
            // A PDU began, or one ended (and its call with it).
            stalledSince = NowMs();
            handled = conn.PdusHandled();
            // Published for MakeRoomLocked's choice of the oldest idle connection.
            c.stalledSinceMs.store(stalledSince, std::memory_order_relaxed);
        }
        if (!out.empty() && !SendAll(c.fd, out)) break;
        // Any reply is sent first, then the connection ends when ServerConnection asks for it.
        if (!keep) break;
    }
    shutdown(c.fd, SHUT_RDWR);
    // Set last, so ReapLocked's join returns at once and it closes the fd.
    c.done.store(true, std::memory_order_release);
}

}  // namespace nv::rpc
