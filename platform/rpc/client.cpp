#include "platform/rpc/client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/rpc/rpc_status.h"

namespace nv::rpc {

struct RpcClient::Connection {
    int fd = -1;
    uint16_t maxXmit = kMinFragmentSize;
    uint16_t maxRecv = kMaxFragmentSize;
    uint32_t nextCallId = 1;
    uint32_t generation = 0;
    ~Connection() {
        if (fd >= 0) close(fd);
    }
};

namespace {

constexpr uint16_t kContextId = 0;

bool SendAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RecvAll(int fd, uint8_t* p, std::size_t n) {
    while (n) {
        ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

enum class ReadResult { Ok, Lost, Bad };

// Reads one whole PDU.
ReadResult ReadPdu(int fd, uint16_t maxFrag, std::vector<uint8_t>& pdu, Header& h) {
    pdu.resize(kHeaderSize);
    if (!RecvAll(fd, pdu.data(), kHeaderSize)) return ReadResult::Lost;
    if (ReadHeader(pdu, maxFrag, h) != HeaderError::None) return ReadResult::Bad;
    pdu.resize(h.fragLength);
    if (!RecvAll(fd, pdu.data() + kHeaderSize, h.fragLength - kHeaderSize)) return ReadResult::Lost;
    return ReadResult::Ok;
}

bool IsDigits(std::string_view s) {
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
    int32_t st = ParseStringBinding(stringBinding, host, port);
    std::lock_guard lock(mutex_);
    idle_.clear();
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
    cancelled_ = true;
    idle_.clear();
    // A socket leaves busy_ before it is closed, so these are still ours.
    for (int fd : busy_) shutdown(fd, SHUT_RDWR);
}

bool RpcClient::Track(int fd) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return false;
    busy_.push_back(fd);
    return true;
}

void RpcClient::Untrack(int fd) {
    std::lock_guard lock(mutex_);
    std::erase(busy_, fd);
}

int32_t RpcClient::Open(std::unique_ptr<Connection>& out) {
    std::string host;
    uint16_t port;
    uint32_t generation;
    {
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
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return RPC_S_SERVER_UNAVAILABLE;
    auto c = std::make_unique<Connection>();
    c->generation = generation;
    c->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c->fd < 0) return RPC_S_OUT_OF_RESOURCES;
    if (!Track(c->fd)) return RPC_S_CALL_CANCELLED;
    struct Untracker {
        RpcClient* self;
        Connection* c;
        ~Untracker() {
            if (c) self->Untrack(c->fd);
        }
    } untrack{this, c.get()};
    int one = 1;
    setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int r;
    do r = connect(c->fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    if (r != 0) return RPC_S_SERVER_UNAVAILABLE;

    BindBody bind;
    bind.contexts.push_back({kContextId, iface_, {NdrSyntax()}});
    const uint32_t callId = c->nextCallId++;
    if (!SendAll(c->fd, EncodeBind(PduType::Bind, callId, bind))) return RPC_S_SERVER_UNAVAILABLE;
    std::vector<uint8_t> pdu;
    Header h;
    if (ReadPdu(c->fd, kMaxFragmentSize, pdu, h) != ReadResult::Ok) return RPC_S_SERVER_UNAVAILABLE;
    if (h.type == PduType::BindNak) return RPC_S_SERVER_UNAVAILABLE;
    BindAckBody ack;
    if (h.type != PduType::BindAck || h.callId != callId || !DecodeBindAck(pdu, h, ack) ||
        ack.results.size() != 1)
        return RPC_S_PROTOCOL_ERROR;
    if (ack.results[0].result != kResultAcceptance)
        return ack.results[0].reason == kReasonTransferSyntaxesNotSupported ? RPC_S_UNSUPPORTED_TRANS_SYN
                                                                            : RPC_S_UNKNOWN_IF;
    c->maxXmit = std::max(ack.maxRecvFrag, kMinFragmentSize);
    c->maxRecv = kMaxFragmentSize;
    untrack.c = nullptr;  // the call goes on with it: still in progress
    out = std::move(c);
    return RPC_S_OK;
}

int32_t RpcClient::Call(uint16_t opnum, std::span<const uint8_t> in, std::vector<uint8_t>& out) {
    std::unique_ptr<Connection> c;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return RPC_S_CALL_CANCELLED;
        if (!bound_) return RPC_S_INVALID_BINDING;
        while (!idle_.empty() && !c) {
            c = std::move(idle_.back());
            idle_.pop_back();
            // An idle connection has nothing to read; if it has, the server
            // closed it (or it is out of step): do not use it.
            pollfd p{c->fd, POLLIN, 0};
            if (poll(&p, 1, 0) != 0) c.reset();
        }
        if (c) busy_.push_back(c->fd);
    }
    if (!c) {
        int32_t st = Open(c);
        if (st != RPC_S_OK) return st;
    }
    int32_t st = CallOn(*c, opnum, in, out);
    std::lock_guard lock(mutex_);
    std::erase(busy_, c->fd);
    // Keep a connection whose call ended cleanly (a fault leaves it usable).
    if (st != RPC_S_CALL_FAILED && st != RPC_S_PROTOCOL_ERROR && !cancelled_ && c->generation == generation_)
        idle_.push_back(std::move(c));
    return st;
}

int32_t RpcClient::CallOn(Connection& c, uint16_t opnum, std::span<const uint8_t> in,
                          std::vector<uint8_t>& out) {
    const uint32_t callId = c.nextCallId++;
    for (const auto& frag : EncodeRequest(callId, kContextId, opnum, in, c.maxXmit))
        if (!SendAll(c.fd, frag)) return RPC_S_CALL_FAILED;
    out.clear();
    std::vector<uint8_t> pdu;
    for (bool first = true;; first = false) {
        Header h;
        switch (ReadPdu(c.fd, c.maxRecv, pdu, h)) {
            case ReadResult::Ok:
                break;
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
        if (first != ((h.flags & PFC_FIRST_FRAG) != 0)) return RPC_S_PROTOCOL_ERROR;
        if (out.size() + r.stub.size() > 1024 * 1024) return RPC_S_PROTOCOL_ERROR;
        out.insert(out.end(), r.stub.begin(), r.stub.end());
        if (h.flags & PFC_LAST_FRAG) return RPC_S_OK;
    }
}

}  // namespace nv::rpc
