#pragma once
// A connection-oriented DCE/RPC server over TCP (ncacn_ip_tcp). It listens on
// 127.0.0.1 only, serves only peers of the same user, and serves each
// connection on its own thread. Every thread is joined by Stop().
//
// A peer that holds a connection without using it cannot lock others out: a
// connection that sends nothing for a while, or sends a PDU slower than any
// real client does, is closed; and when every place is taken, a newcomer gets
// the place of the connection that has made no progress for the longest time
// (never one whose call is running).
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rpc/server_connection.h"

namespace nv::rpc {

// Connections served at once.
inline constexpr int kMaxServedConnections = 64;
// A connection with no PDU under way is closed after this long without one:
// a client keeps its connection for the next call, and the automation tool
// calls at least every second during a run.
inline constexpr int kIdleConnectionTimeoutMs = 120000;
// A PDU must have arrived whole this long after its first byte; a client
// sends one (at most a few kilobytes) at once.
inline constexpr int kPduArrivalTimeoutMs = 30000;

struct ServerOptions {
    uint16_t port = 0;                             // 0 = any free port (see RpcServer::Port)
    int maxCalls = 20;                             // calls served at once; more are refused as too busy
    int maxConnections = kMaxServedConnections;    // more take the place of the longest stalled one
    int midPduTimeoutMs = kPduArrivalTimeoutMs;    // from the first byte of a PDU to its last
    int idleTimeoutMs = kIdleConnectionTimeoutMs;  // from the end of the last PDU to the next one
    bool sameUserOnly = true;                      // close connections whose peer belongs to another user
};

class RpcServer {
public:
    explicit RpcServer(ServerInterface iface);
    ~RpcServer();
    RpcServer(const RpcServer&) = delete;
    RpcServer& operator=(const RpcServer&) = delete;

    // Binds 127.0.0.1:port and starts serving. Returns RPC_S_OK,
    // RPC_S_DUPLICATE_ENDPOINT when the port is in use, RPC_S_ACCESS_DENIED
    // when this user may not listen on it (a port below 1024),
    // RPC_S_NO_PROTSEQS when this computer has no address 127.0.0.1,
    // RPC_S_ALREADY_LISTENING, or RPC_S_CANT_CREATE_ENDPOINT.
    int32_t Listen(const ServerOptions& options);
    // The port actually bound (useful with port 0), 0 when not listening.
    uint16_t Port() const { return port_.load(std::memory_order_relaxed); }
    // Stops listening and shuts every connection down, without waiting: no
    // new call is taken, calls in progress finish (their answers are lost).
    // Use it before the things those calls wait for go away; then Stop().
    void StopListening();
    // StopListening, then joins every thread: calls in progress are waited for.
    void Stop();

    // Connections refused because their peer belonged to another user.
    int RefusedPeers() const { return refused_.load(std::memory_order_relaxed); }

private:
    // A connection is idle (no call running), running a call, or being
    // closed to make room for a newcomer; only an idle one may be closed.
    enum Use : int { kIdle, kInCall, kMakingRoom };
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<int> use{kIdle};
        // Since when (steady ms) the peer has made no progress: the first
        // byte of the PDU under way, or the end of its last PDU.
        std::atomic<int64_t> stalledSinceMs{0};
    };
    void AcceptLoop();
    void Serve(Connection& c);
    void ReapLocked(bool all);
    // With every place taken: closes the idle connection stalled longest;
    // false when every connection runs a call.
    bool MakeRoomLocked();

    ServerInterface iface_;
    ServerOptions options_;
    std::unique_ptr<CallLimiter> limiter_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<uint16_t> port_{0};
    bool stopping_ = false;  // guarded by mutex_
    std::atomic<int> refused_{0};
    std::atomic<uint32_t> nextGroup_{0x1000};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<Connection> connections_;
};

}  // namespace nv::rpc
