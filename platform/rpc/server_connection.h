#pragma once
// The server side of one connection-oriented association: bytes in, PDUs out.
// It knows nothing of sockets, so it can be driven directly by tests and by
// the fuzzer.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/rpc/pdu.h"

namespace nv::rpc {

// Outcome of one call: the response stub, or a fault status.
struct CallOutcome {
    bool fault = false;
    uint32_t faultStatus = 0;
    std::vector<uint8_t> stub;
    static CallOutcome Fault(uint32_t status) { return {true, status, {}}; }
};

// The interface a server offers. The handler is called with an opnum below
// opCount and the reassembled stub data (NDR, little-endian).
struct ServerInterface {
    SyntaxId id;
    uint16_t opCount = 0;
    std::function<CallOutcome(uint16_t opnum, std::span<const uint8_t> stub)> handler;
};

// Caps the number of calls that run at once across every connection.
class CallLimiter {
public:
    explicit CallLimiter(int maxCalls) : max_(maxCalls) {}
    bool TryEnter() {
        int n = active_.fetch_add(1, std::memory_order_relaxed);
        if (n >= max_) {
            active_.fetch_sub(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }
    void Leave() { active_.fetch_sub(1, std::memory_order_relaxed); }

private:
    int max_;
    std::atomic<int> active_{0};
};

class ServerConnection {
public:
    // Largest stub data one call may carry after reassembly.
    static constexpr std::size_t kMaxCallStub = 64 * 1024;

    // secondaryAddress: the endpoint (port) as the bind_ack names it.
    ServerConnection(const ServerInterface& iface, std::string secondaryAddress, CallLimiter& limiter,
                     uint32_t assocGroupId);

    // Consumes received bytes, calls the interface for complete requests and
    // appends the PDUs to send to out. Returns false when the connection must
    // be closed (after sending what out holds).
    bool Feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

    // Part of a PDU is buffered: the rest is due.
    bool MidPdu() const { return !pending_.empty(); }
    // Whole PDUs taken so far.
    uint64_t PdusHandled() const { return handled_; }

private:
    bool HandlePdu(std::span<const uint8_t> pdu, const Header& h, std::vector<uint8_t>& out);
    bool HandleBind(std::span<const uint8_t> pdu, const Header& h, std::vector<uint8_t>& out);
    bool HandleRequest(std::span<const uint8_t> pdu, const Header& h, std::vector<uint8_t>& out);
    void Call(std::vector<uint8_t>& out);

    const ServerInterface& iface_;
    std::string secondaryAddress_;
    CallLimiter& limiter_;
    uint32_t assocGroupId_;

    std::vector<uint8_t> pending_;  // bytes of an unfinished PDU
    uint64_t handled_ = 0;
    bool bound_ = false;
    uint16_t maxRecv_ = kMaxFragmentSize;  // largest fragment we accept
    uint16_t maxXmit_ = kMinFragmentSize;  // largest fragment we send
    std::vector<uint16_t> accepted_;       // presentation contexts accepted

    // Request being reassembled.
    bool inCall_ = false;
    bool callLittleEndian_ = true;
    uint32_t callId_ = 0;
    uint16_t callContext_ = 0;
    uint16_t callOpnum_ = 0;
    std::vector<uint8_t> callStub_;
};

}  // namespace nv::rpc
