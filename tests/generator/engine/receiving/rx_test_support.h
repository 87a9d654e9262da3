#pragma once
// Helpers of the receiver tests: rows, a started receiver part that stops and
// joins its threads at the end, free ports, headed packets, plain peers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/text/fixed_text.h"
#include "tests/support/free_port.h"

namespace rxtest {

inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

inline sockaddr_storage Addr(const char* ip, uint16_t port) {
    sockaddr_storage s{};
    if (std::strchr(ip, ':')) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, ip, &a->sin6_addr);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, ip, &a->sin_addr);
    }
    return s;
}

inline socklen_t Len(const sockaddr_storage& s) {
    return s.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// A port for a receiver row, free for both kinds and families. Not one the
// system just handed out for a moment: a port of its own range, closed
// again, could be taken by another program's outgoing connection before
// the row binds it.
inline uint16_t FreePort(int /*type*/, const char* /*ip*/) {
    return static_cast<uint16_t>(nvtest::FreeLoopbackPort());
}

inline CnxParameters Row(const char* source, int port, int protocol, int mode, const std::string& file = "",
                         int ipVersion = nv::kIpVersion4) {
    CnxParameters p{};
    nv::CopyToField(p.Address, source);
    nv::CopyToField(p.Interface, "Undefined");
    nv::CopyToField(p.DataFileName, file);
    p.Port = port;
    p.Protocol = protocol;
    p.WorkingMode = mode;
    p.IpVersion = ipVersion;
    p.IsIPv6 = ipVersion == nv::kIpVersion6;
    return p;
}

inline nv::RxInterface Interface4(const char* ip) {
    nv::RxInterface itf;
    itf.Defined = true;
    inet_pton(AF_INET, ip, &itf.Ipv4);
    return itf;
}

inline RxCnxRuntime& Rt(int row) {
    return g_RuntimeStatistics.RxCnx[row];
}

// Records what the threads tell the page.
struct Events : nv::ReceiverEvents {
    std::mutex m;
    std::vector<std::string> errors, boxes;
    std::atomic<int> refreshes[16] = {};
    std::atomic<int> exportEnabled{0};  // "enabled, unless stopped on a problem" requests
    void SetExportStatus(int state) override {
        if (state == nv::kExportStatusEnabledUnlessStopped) ++exportEnabled;
    }
    void RefreshCnx(int row) override {
        if (row >= 0 && row < 16) ++refreshes[row];
    }
    void WriteErrorLine(int, const std::string& t) override {
        std::lock_guard<std::mutex> g(m);
        errors.push_back(t);
    }
    void ShowError(const std::string& t, const std::string&) override {
        std::lock_guard<std::mutex> g(m);
        boxes.push_back(t);
    }
};

// A started receiver part; stops it and joins every thread on destruction.
class Receiver {
public:
    Receiver() {
        g_Context.SendBufferSize = 262144;
        g_Context.ReceiveBufferSize = 4 * 1024 * 1024;
        g_Context.SamplingPeriod = 5;
        for (int i = 0; i < 16; ++i) nv::UnprepareReceiverRow(i);
        nv::SetReceiverEvents(&events);
        nv::BeginReceiving();
    }
    ~Receiver() {
        nv::StopReceiving();
        for (int i = 0; i < 16; ++i) nv::UnprepareReceiverRow(i);
        nv::SetReceiverEvents(nullptr);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    }
    // What the receiver page does for a row before its thread starts.
    int32_t Prepare(int row, const CnxParameters& p, const nv::RxInterface& itf = {}) {
        nv::ClearRxCnxRuntime(Rt(row), false);
        Rt(row).InUse = 1;
        return nv::PrepareReceiverRow(row, p, itf);
    }
    bool StartUdp(int row, const CnxParameters& p, const nv::RxInterface& itf = {}) {
        Prepare(row, p, itf);
        const int before = events.refreshes[row].load();
        if (!nv::StartRcvUDP(row)) return false;
        if (!WaitFor([&] { return Rt(row).Active.load() == 1; }, 4000)) return false;
        // The acknowledge comes before the bind; the first refresh after it.
        return WaitFor([&] { return events.refreshes[row].load() > before; }, 4000);
    }
    bool StartTcp(int row, const CnxParameters& p, const nv::RxInterface& itf = {}) {
        Prepare(row, p, itf);
        if (!nv::StartRcvTCP(row)) return false;
        if (!WaitFor([&] { return Rt(row).Active.load() == 1; }, 4000)) return false;
        Rt(row).Active = 0;  // a TCP row turns active with its first connection
        return true;
    }
    Events events;
};

inline std::vector<uint8_t> Headed(uint32_t seq, uint32_t sendTime, size_t payload, uint8_t fill = 0x61,
                                   uint32_t magic = SENDER_MAGIC) {
    std::vector<uint8_t> d(PACKET_HEADER_SIZE + payload, fill);
    PacketHeader h;
    h.Magic = magic;
    h.Sequence = seq;
    h.SendTime = sendTime;
    h.Length = static_cast<uint16_t>(payload);
    nv::WritePacketHeader(d.data(), h);
    for (size_t k = 0; k < payload; ++k) d[PACKET_HEADER_SIZE + k] = static_cast<uint8_t>(fill + k);
    return d;
}

// A plain UDP peer bound to ip (port chosen by the system).
class UdpPeer {
public:
    explicit UdpPeer(const char* ip) {
        sockaddr_storage a = Addr(ip, 0);
        fd_ = nv::OpenSocket(a.ss_family, SOCK_DGRAM, 0);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), Len(a));
    }
    ~UdpPeer() { nv::CloseSocket(fd_); }
    void SendTo(const char* ip, uint16_t port, const std::vector<uint8_t>& d) {
        sockaddr_storage to = Addr(ip, port);
        sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), Len(to));
    }
    // One datagram, or empty with *got false after ms.
    std::vector<uint8_t> Receive(int ms, bool* got) {
        short rev = 0;
        *got = false;
        if (nv::PollOne(fd_, POLLIN, ms, &rev) <= 0) return {};
        std::vector<uint8_t> b(65536);
        ssize_t n = recv(fd_, b.data(), b.size(), 0);
        if (n < 0) return {};
        *got = true;
        b.resize(static_cast<size_t>(n));
        return b;
    }
    // The datagrams, of one size but the last, in one send that the system
    // cuts into them (UDP segmentation). False when the system does not.
    bool SendSegmented(const char* ip, uint16_t port, const std::vector<std::vector<uint8_t>>& all) {
        std::vector<uint8_t> joined;
        for (const auto& d : all) joined.insert(joined.end(), d.begin(), d.end());
        sockaddr_storage to = Addr(ip, port);
        iovec v{joined.data(), joined.size()};
        msghdr m{};
        m.msg_name = &to;
        m.msg_namelen = Len(to);
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(uint16_t))] = {};
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* h = CMSG_FIRSTHDR(&m);
        h->cmsg_level = SOL_UDP;
        h->cmsg_type = UDP_SEGMENT;
        h->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        const uint16_t size = static_cast<uint16_t>(all.front().size());
        std::memcpy(CMSG_DATA(h), &size, sizeof size);
        return sendmsg(fd_, &m, 0) == static_cast<ssize_t>(joined.size());
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A plain TCP client; from: local address to bind first (or nullptr).
inline int TcpConnect(const char* ip, uint16_t port, const char* from = nullptr) {
    sockaddr_storage to = Addr(ip, port);
    int s = nv::OpenSocket(to.ss_family, SOCK_STREAM, 0);
    if (from) {
        sockaddr_storage f = Addr(from, 0);
        bind(s, reinterpret_cast<sockaddr*>(&f), Len(f));
    }
    if (nv::ConnectWithTimeout(s, reinterpret_cast<sockaddr*>(&to), Len(to), 3000) != 0) {
        nv::CloseSocket(s);
        return -1;
    }
    return s;
}

// Reads exactly n bytes (or fewer when the peer closes or ms pass).
inline std::vector<uint8_t> ReadN(int fd, size_t n, int ms = 5000) {
    std::vector<uint8_t> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        short rev = 0;
        if (nv::PollOne(fd, POLLIN, 50, &rev) <= 0) continue;
        uint8_t b[65536];
        ssize_t r = recv(fd, b, std::min(sizeof b, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), b, b + r);
    }
    return out;
}

// Whether the peer ended the connection (EOF or reset) within ms.
inline bool PeerEnded(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        short rev = 0;
        if (nv::PollOne(fd, POLLIN, 50, &rev) <= 0) continue;
        uint8_t b[256];
        ssize_t r = recv(fd, b, sizeof b, 0);
        if (r <= 0) return true;
    }
    return false;
}

}  // namespace rxtest
