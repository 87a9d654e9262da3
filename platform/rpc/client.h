#pragma once
// A connection-oriented DCE/RPC client over TCP (ncacn_ip_tcp). Each caller
// that calls while the others are busy gets a connection of its own; idle
// connections are kept bound for the next call.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rpc/pdu.h"

namespace nv::rpc {

// Reads a string binding "ncacn_ip_tcp:host[port]" (the endpoint may also be
// written "[endpoint=port]"). Returns RPC_S_OK, RPC_S_INVALID_STRING_BINDING,
// RPC_S_PROTSEQ_NOT_SUPPORTED or RPC_S_INVALID_ENDPOINT_FORMAT.
int32_t ParseStringBinding(std::string_view binding, std::string& host, uint16_t& port);

// An idle connection is used for a next call only this long after its last
// one, well inside the time after which a server closes it, so that a call
// never goes out on a connection the server is closing at that moment.
inline constexpr int kIdleConnectionReuseMs = 30000;

class RpcClient {
public:
    explicit RpcClient(SyntaxId iface);
    ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    // Sets the server to call; drops the connections to the previous one.
    int32_t SetBinding(std::string_view stringBinding);

    // Calls opnum with the request stub; on RPC_S_OK, out holds the response
    // stub. Failures: RPC_S_INVALID_BINDING (no binding set),
    // RPC_S_SERVER_UNAVAILABLE (no server, or the bind failed),
    // RPC_S_UNKNOWN_IF / RPC_S_UNSUPPORTED_TRANS_SYN (the server refused the
    // interface), RPC_S_CALL_FAILED (connection lost during the call),
    // RPC_S_PROTOCOL_ERROR (a reply that makes no sense), or the status that a
    // fault PDU carried (RPC_S_PROCNUM_OUT_OF_RANGE, ...).
    // timeoutMs above 0 bounds the whole call (connecting, binding, the
    // request and the response): a server that does not answer in time
    // gives RPC_S_CALL_CANCELLED (RPC_S_SERVER_UNAVAILABLE while still
    // connecting), and the connection is dropped.
    int32_t Call(uint16_t opnum, std::span<const uint8_t> in, std::vector<uint8_t>& out, int timeoutMs = 0);

    // Forgets every idle connection.
    void Reset();

    // Ends the calls in progress (they return RPC_S_CALL_FAILED) and makes
    // every later call of this client fail at once with
    // RPC_S_CALL_CANCELLED; for a caller that goes away and must not wait
    // for a server that does not answer.
    void CancelCalls();

    // The end of one call's time (the socket steps wait for it).
    struct Deadline;

private:
    struct Connection;
    int32_t Open(std::unique_ptr<Connection>& out, const Deadline& deadline);
    bool Track(int fd);  // false when the client was cancelled
    void Untrack(int fd);
    int32_t CallOn(Connection& c, uint16_t opnum, std::span<const uint8_t> in, std::vector<uint8_t>& out,
                   const Deadline& deadline);

    SyntaxId iface_;
    std::mutex mutex_;
    std::string host_;
    uint16_t port_ = 0;
    bool bound_ = false;
    uint32_t generation_ = 0;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::vector<int> busy_;  // sockets of the calls in progress
    bool cancelled_ = false;
};

}  // namespace nv::rpc
