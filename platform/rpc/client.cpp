/*
 * A DCE/RPC client over non-blocking TCP sockets, whose every wait goes through poll against one
 * Deadline per call. Call takes an idle connection under mutex_ or has Open connect and bind a new
 * one. It then runs CallOn to send the request fragments and gather the response. The connection
 * goes back to idle_ only when the call ended cleanly and the binding has not changed since.
 * mutex_ guards the binding, generation_, idle_, busy_ and cancelled_; busy_ lists the sockets in
 * use, so CancelCalls can shut them down from another thread.
 */
#include "platform/rpc/client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/rpc/rpc_status.h"
#include "platform/rpc/server.h"

namespace nv::rpc {

// Keeps the reuse window at most half of kIdleConnectionTimeoutMs, leaving a wide margin before a
// server closes an idle connection.
static_assert(kIdleConnectionReuseMs * 2 <= kIdleConnectionTimeoutMs);

struct RpcClient::Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point idleSince;
    // Until the bind acknowledgement gives the server's receive size, requests are cut to the
    // smallest fragment size.
    uint16_t maxXmit = kMinFragmentSize;
    uint16_t maxRecv = kMaxFragmentSize;
    // Call ids count up per connection: the bind takes 1 and the first call 2.
    uint32_t nextCallId = 1;
    // The client's generation_ when the connection was opened; a mismatch after a call drops the
    // connection instead of keeping it idle.
    uint32_t generation = 0;
    ~Connection() {
        if (fd >= 0) close(fd);
    }
};

namespace {

constexpr uint16_t kContextId = 0;

enum class IoResult { Ok, Lost, TimedOut };

// Waits until fd is ready for events or the deadline passes.
IoResult WaitReady(int fd, short events, const RpcClient::Deadline& deadline);

}  // namespace

// The end of a call's time (none: no limit).
struct RpcClient::Deadline {
    bool limited = false;
    std::chrono::steady_clock::time_point at;
    static Deadline In(int timeoutMs) {
        Deadline d;
        d.limited = timeoutMs > 0;
        if (d.limited) d.at = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        return d;
    }
    // Milliseconds for poll: -1 without a limit, 0 once it has passed.
    int PollMs() const {
        if (!limited) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::steady_clock::now());
        // The +1 keeps poll from waking just before the deadline after truncation: 250.7 ms left
        // gives 251, and under 1 ms left gives 0.
        return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count() + 1, 1 << 30));
    }
};

namespace {

IoResult WaitReady(int fd, short events, const RpcClient::Deadline& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ms = deadline.PollMs();
        const int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return IoResult::Lost;
        if (r == 0) {
            // poll returned 0 with a timeout of 0, so the deadline has passed; a PollMs of -1
            // never reaches here.
            if (ms == 0) return IoResult::TimedOut;
            continue;  // woke a little early: look at the clock again
        }
        // An error or a hang-up still lets recv report what is left to read.
        return IoResult::Ok;
    }
}

// The socket is non-blocking: every wait goes through WaitReady.
IoResult SendAll(int fd, std::span<const uint8_t> bytes, const RpcClient::Deadline& deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (IoResult w = WaitReady(fd, POLLOUT, deadline); w != IoResult::Ok) return w;
            continue;
        }
        if (n <= 0) return IoResult::Lost;
        sent += static_cast<std::size_t>(n);
    }
    return IoResult::Ok;
}

IoResult RecvAll(int fd, uint8_t* p, std::size_t n, const RpcClient::Deadline& deadline) {
    while (n) {
        ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (IoResult w = WaitReady(fd, POLLIN, deadline); w != IoResult::Ok) return w;
            continue;
        }
        // A recv of 0 is the peer closing, so the PDU can never be completed.
        if (r <= 0) return IoResult::Lost;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return IoResult::Ok;
}

enum class ReadResult { Ok, Lost, Bad, TimedOut };

ReadResult ReadOf(IoResult r) { return r == IoResult::TimedOut ? ReadResult::TimedOut : ReadResult::Lost; }

// Reads one whole PDU.
ReadResult ReadPdu(int fd, uint16_t maxFrag, std::vector<uint8_t>& pdu, Header& h,
                   const RpcClient::Deadline& deadline) {
    pdu.resize(kHeaderSize);
    if (IoResult r = RecvAll(fd, pdu.data(), kHeaderSize, deadline); r != IoResult::Ok) return ReadOf(r);
    // ReadHeader has checked that fragLength is at least the header size and within maxFrag, so
    // the remaining size below cannot wrap.
    if (ReadHeader(pdu, maxFrag, h) != HeaderError::None) return ReadResult::Bad;
    pdu.resize(h.fragLength);
    if (IoResult r = RecvAll(fd, pdu.data() + kHeaderSize, h.fragLength - kHeaderSize, deadline); r != IoResult::Ok)
        return ReadOf(r);
    return ReadResult::Ok;
}

// Connects the non-blocking socket within the deadline.
bool ConnectWithin(int fd, const sockaddr_in& a, const RpcClient::Deadline& deadline) {
    int r;
    do r = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    if (r == 0) return true;
    // EINPROGRESS is the normal start of a non-blocking connect; writability marks it done, and
    // SO_ERROR tells whether it succeeded.
    if (errno != EINPROGRESS) return false;
    if (WaitReady(fd, POLLOUT, deadline) != IoResult::Ok) return false;
    int error = 0;
    socklen_t len = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

bool IsDigits(std::string_view s) {
    // At most five digits keep stoul clear of overflow; 99999 passes here and is refused by the
    // range check.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

int32_t ParseStringBinding(std::string_view b, std::string& host, uint16_t& port) {
    std::size_t colon = b.find(':');
    if (colon == std::string_view::npos) return RPC_S_INVALID_STRING_BINDING;
    std::string_view protseq = b.substr(0, colon);
    if (protseq.find('@') != std::string_view::npos) protseq = protseq.substr(protseq.find('@') + 1);
    if (protseq != "ncacn_ip_tcp") return RPC_S_PROTSEQ_NOT_SUPPORTED;
    std::string_view rest = b.substr(colon + 1);
    std::size_t open = rest.find('[');
    // The check for '[' runs first, so an empty rest never reaches back().
    if (open == std::string_view::npos || rest.back() != ']') return RPC_S_INVALID_STRING_BINDING;
    host.assign(rest.substr(0, open));
    std::string_view ep = rest.substr(open + 1, rest.size() - open - 2);
    if (ep.substr(0, 9) == "endpoint=") ep = ep.substr(9);
    if (ep.find(',') != std::string_view::npos) ep = ep.substr(0, ep.find(','));
    if (!IsDigits(ep)) return RPC_S_INVALID_ENDPOINT_FORMAT;
    unsigned long v = std::stoul(std::string(ep));
    if (v == 0 || v > 65535) return RPC_S_INVALID_ENDPOINT_FORMAT;
    if (host.empty()) host = "127.0.0.1";
    port = static_cast<uint16_t>(v);
    return RPC_S_OK;
}

RpcClient::RpcClient(SyntaxId iface) : iface_(iface) {}

RpcClient::~RpcClient() = default;

int32_t RpcClient::SetBinding(std::string_view stringBinding) {
    std::string host;
    uint16_t port = 0;
    // Parsed outside the lock; a failed parse leaves the client unbound, so later calls give
    // RPC_S_INVALID_BINDING.
    int32_t st = ParseStringBinding(stringBinding, host, port);
    std::lock_guard lock(mutex_);
    idle_.clear();
    // Raising the generation makes calls still running against the old server drop their
    // connections at the end instead of keeping them idle.
    ++generation_;
    bound_ = st == RPC_S_OK;
    if (bound_) {
        host_ = host;
        port_ = port;
    }
    return st;
}

void RpcClient::Reset() {
    std::lock_guard lock(mutex_);
    idle_.clear();
    ++generation_;
}

void RpcClient::CancelCalls() {
    std::lock_guard lock(mutex_);
    // Shutting the busy sockets down wakes threads waiting in poll or recv, and they see a lost
    // connection.
    cancelled_ = true;
    idle_.clear();
    // A socket leaves busy_ before it is closed, so these are still ours.
    for (int fd : busy_) shutdown(fd, SHUT_RDWR);
}

bool RpcClient::Track(int fd) {
    std::lock_guard lock(mutex_);
    // Refusing after cancellation keeps a socket opened while CancelCalls runs from escaping its
    // shutdown.
    if (cancelled_) return false;
    busy_.push_back(fd);
    return true;
}

void RpcClient::Untrack(int fd) {
    std::lock_guard lock(mutex_);
    std::erase(busy_, fd);
}

int32_t RpcClient::Open(std::unique_ptr<Connection>& out, const Deadline& deadline) {
    std::string host;
    uint16_t port;
    uint32_t generation;
    {
        // The binding and generation are copied under the lock; connecting and binding run without
        // it.
        std::lock_guard lock(mutex_);
        if (!bound_) return RPC_S_INVALID_BINDING;
        host = host_;
        port = port_;
        generation = generation_;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (host == "localhost") host = "127.0.0.1";
    // Only numeric IPv4 addresses and "localhost" are accepted; other host names give
    // RPC_S_SERVER_UNAVAILABLE.
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return RPC_S_SERVER_UNAVAILABLE;
    auto c = std::make_unique<Connection>();
    c->generation = generation;
    c->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c->fd < 0) return RPC_S_OUT_OF_RESOURCES;
    // The socket is tracked before connecting, so CancelCalls can break a slow connect or bind
    // too.
    if (!Track(c->fd)) return RPC_S_CALL_CANCELLED;
    // Declared after c, so on an early return it is destroyed first: the fd leaves busy_ before
    // c's destructor closes it, as CancelCalls requires.
    struct Untracker {
        RpcClient* self;
        Connection* c;
        ~Untracker() {
            if (c) self->Untrack(c->fd);
        }
    } untrack{this, c.get()};
    int one = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!ConnectWithin(c->fd, a, deadline)) return RPC_S_SERVER_UNAVAILABLE;

    BindBody bind;
    // One presentation context, kContextId, offers the interface with the NDR transfer syntax
    // only.
    bind.contexts.push_back({kContextId, iface_, {NdrSyntax()}});
    const uint32_t callId = c->nextCallId++;
    if (IoResult r = SendAll(c->fd, EncodeBind(PduType::Bind, callId, bind), deadline); r != IoResult::Ok)
        return r == IoResult::TimedOut ? RPC_S_CALL_CANCELLED : RPC_S_SERVER_UNAVAILABLE;
    std::vector<uint8_t> pdu;
    Header h;
    switch (ReadPdu(c->fd, kMaxFragmentSize, pdu, h, deadline)) {
        case ReadResult::Ok: break;
        case ReadResult::TimedOut: return RPC_S_CALL_CANCELLED;
        default: return RPC_S_SERVER_UNAVAILABLE;
    }
    if (h.type == PduType::BindNak) return RPC_S_SERVER_UNAVAILABLE;
    BindAckBody ack;
    // The reply must be a bind acknowledgement for this call id with exactly one context result.
    if (h.type != PduType::BindAck || h.callId != callId || !DecodeBindAck(pdu, h, ack) ||
        ack.results.size() != 1)
        return RPC_S_PROTOCOL_ERROR;
    if (ack.results[0].result != kResultAcceptance)
        return ack.results[0].reason == kReasonTransferSyntaxesNotSupported ? RPC_S_UNSUPPORTED_TRANS_SYN
                                                                            : RPC_S_UNKNOWN_IF;
    // The server's receive size, raised to at least the minimum, bounds our request fragments.
    c->maxXmit = std::max(ack.maxRecvFrag, kMinFragmentSize);
    c->maxRecv = kMaxFragmentSize;
    untrack.c = nullptr;  // the call goes on with it: still in progress
    out = std::move(c);
    return RPC_S_OK;
}

int32_t RpcClient::Call(uint16_t opnum, std::span<const uint8_t> in, std::vector<uint8_t>& out, int timeoutMs) {
    const Deadline deadline = Deadline::In(timeoutMs);
    std::unique_ptr<Connection> c;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return RPC_S_CALL_CANCELLED;
        if (!bound_) return RPC_S_INVALID_BINDING;
        // Idle connections are taken from the back, most recently used first; a stale one is
        // closed by reset and the next is tried.
        while (!idle_.empty() && !c) {
            c = std::move(idle_.back());
            idle_.pop_back();
            // An idle connection has nothing to read; if it has, the server
            // closed it (or it is out of step): do not use it. Nor one idle
            // so long that the server may be closing it.
            pollfd p{c->fd, POLLIN, 0};
            if (std::chrono::steady_clock::now() - c->idleSince >
                    std::chrono::milliseconds(kIdleConnectionReuseMs) ||
                poll(&p, 1, 0) != 0)
                c.reset();
        }
        // It is put in busy_ under the same lock, so CancelCalls can reach it from the moment it
        // leaves idle_.
        if (c) busy_.push_back(c->fd);
    }
    if (!c) {
        int32_t st = Open(c, deadline);
        if (st != RPC_S_OK) return st;
    }
    int32_t st = CallOn(*c, opnum, in, out, deadline);
    std::lock_guard lock(mutex_);
    std::erase(busy_, c->fd);
    // Keep a connection whose call ended cleanly (a fault leaves it usable;
    // after a time-out a late answer may still come: it is out of step).
    if (st != RPC_S_CALL_FAILED && st != RPC_S_PROTOCOL_ERROR && st != RPC_S_CALL_CANCELLED && !cancelled_ &&
        c->generation == generation_) {
        c->idleSince = std::chrono::steady_clock::now();
        idle_.push_back(std::move(c));
    }
    return st;
}

int32_t RpcClient::CallOn(Connection& c, uint16_t opnum, std::span<const uint8_t> in, std::vector<uint8_t>& out,
                          const Deadline& deadline) {
    // Each call takes a fresh call id, and every response fragment must carry it.
    const uint32_t callId = c.nextCallId++;
    // A time-out while sending leaves a partial request on the wire, so it becomes
    // RPC_S_CALL_CANCELLED and Call drops the connection.
    for (const auto& frag : EncodeRequest(callId, kContextId, opnum, in, c.maxXmit))
        if (IoResult r = SendAll(c.fd, frag, deadline); r != IoResult::Ok)
            return r == IoResult::TimedOut ? RPC_S_CALL_CANCELLED : RPC_S_CALL_FAILED;
    out.clear();
    std::vector<uint8_t> pdu;
    for (bool first = true;; first = false) {
        Header h;
        switch (ReadPdu(c.fd, c.maxRecv, pdu, h, deadline)) {
            case ReadResult::Ok:
                break;
            case ReadResult::TimedOut:
                return RPC_S_CALL_CANCELLED;
            case ReadResult::Lost:
                return RPC_S_CALL_FAILED;
            case ReadResult::Bad:
                return RPC_S_PROTOCOL_ERROR;
        }
        if (h.callId != callId) return RPC_S_PROTOCOL_ERROR;
        if (h.type == PduType::Fault) {
            FaultBody f;
            if (!DecodeFault(pdu, h, f)) return RPC_S_PROTOCOL_ERROR;
            return StatusOfFault(f.status);
        }
        ResponseBody r;
        if (h.type != PduType::Response || !DecodeResponse(pdu, h, r)) return RPC_S_PROTOCOL_ERROR;
        // The first fragment must carry PFC_FIRST_FRAG, and no later fragment may.
        if (first != ((h.flags & PFC_FIRST_FRAG) != 0)) return RPC_S_PROTOCOL_ERROR;
        // The response stub is capped at 1 MiB: with 1,048,000 bytes gathered, a 1,000-byte
        // fragment would make 1,049,000 and is refused.
        if (out.size() + r.stub.size() > 1024 * 1024) return RPC_S_PROTOCOL_ERROR;
        out.insert(out.end(), r.stub.begin(), r.stub.end());
        if (h.flags & PFC_LAST_FRAG) return RPC_S_OK;
    }
}

}  // namespace nv::rpc
