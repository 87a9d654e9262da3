#pragma once
// A connection-oriented DCE/RPC server over TCP (ncacn_ip_tcp). It listens on
// 127.0.0.1 only, serves only peers of the same user, and serves each
// connection on its own thread. Every thread is joined by Stop().
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rpc/server_connection.h"

namespace nv::rpc {

struct ServerOptions {
    uint16_t port = 0;            // 0 = any free port (see RpcServer::Port)
    int maxCalls = 20;            // calls served at once; more are refused as too busy
    int maxConnections = 64;      // connections served at once; more are closed at once
    int midPduTimeoutMs = 30000;  // a peer that stops inside a PDU is dropped after this
    bool sameUserOnly = true;     // close connections whose peer belongs to another user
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
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void Serve(Connection& c);
    void ReapLocked(bool all);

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
