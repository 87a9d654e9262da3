// The ICMP sender: message layout and checksums, reply recognition, the
// socket choice and the echo loop against the system's own echo service on
// loopback (in this process, or in a child inside a network namespace of its
// own where a sysctl must differ).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "generator/config/context_record.h"
#include "generator/engine/icmp/icmp_message.h"
#include "generator/engine/icmp/icmp_sender.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"

namespace {

// The Internet checksum verified the long way: big-endian words of the whole
// message (checksum included) must add up to 0xFFFF.
bool ChecksumVerifies(const std::vector<uint8_t>& m) {
    uint32_t sum = 0;
    for (std::size_t k = 0; k < m.size(); k += 2) sum += (m[k] << 8) | (k + 1 < m.size() ? m[k + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum == 0xFFFF;
}

TEST(IcmpChecksum, KnownValueAndSelfCheckForEvenAndOddLengths) {
    // The worked example of RFC 1071: words 0001 f203 f4f5 f6f7 sum to ddf2.
    const uint8_t rfc[8] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint8_t stored[4] = {};
    nv::StoreIcmpChecksum(stored, IcmpChecksum(rfc, sizeof rfc));
    EXPECT_EQ(stored[2], 0x22);
    EXPECT_EQ(stored[3], 0x0d);

    for (std::size_t len : {16u, 17u, 115u, 1500u, 65550u}) {
        std::vector<uint8_t> m(len);
        for (std::size_t k = 0; k < len; ++k) m[k] = static_cast<uint8_t>(k * 7 + 3);
        m[2] = m[3] = 0;
        nv::StoreIcmpChecksum(m.data(), IcmpChecksum(m.data(), m.size()));
        EXPECT_TRUE(ChecksumVerifies(m)) << "length " << len;
    }
}

TEST(IcmpChecksum, Icmpv6SumCoversThePseudoHeader) {
    uint8_t src[16] = {}, dst[16] = {};
    src[15] = 1;
    dst[0] = 0xfe;
    dst[1] = 0x80;
    dst[15] = 9;
    for (std::size_t len : {16u, 115u}) {
        std::vector<uint8_t> m(len, 0x41);
        m[0] = ICMPV6_ECHO_REQUEST;
        m[1] = m[2] = m[3] = 0;
        const uint16_t c = Icmpv6Checksum(src, dst, m.data(), m.size());
        // Pseudo-header and message summed as one block must verify.
        nv::StoreIcmpChecksum(m.data(), c);
        std::vector<uint8_t> all(40 + len, 0);
        std::memcpy(all.data(), src, 16);
        std::memcpy(all.data() + 16, dst, 16);
        const uint32_t n = static_cast<uint32_t>(len);
        all[32] = uint8_t(n >> 24);
        all[33] = uint8_t(n >> 16);
        all[34] = uint8_t(n >> 8);
        all[35] = uint8_t(n);
        all[39] = 58;
        std::memcpy(all.data() + 40, m.data(), len);
        EXPECT_TRUE(ChecksumVerifies(all)) << "length " << len;
        // Another destination gives another sum.
        dst[15] = 10;
        EXPECT_NE(Icmpv6Checksum(src, dst, m.data(), m.size()), 0);
        m[2] = m[3] = 0;
        EXPECT_NE(Icmpv6Checksum(src, dst, m.data(), m.size()), c);
        dst[15] = 9;
    }
}

TEST(IcmpMessage, RequestLayout) {
    static uint8_t msg[kIcmpHeaderSize + kIcmpMaxFill + 8];
    std::memset(msg, 0xEE, sizeof msg);
    // Packet size 100: 114 bytes, 16 of header and stamp, then 98 fill bytes.
    const std::size_t n = nv::WriteEchoRequest(msg, ICMP_ECHO_REQUEST, 0x0201, 0x0403, 0x08070605, 'x', 100);
    ASSERT_EQ(n, 114u);
    const uint8_t head[16] = {8, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(std::memcmp(msg, head, 16), 0);
    for (std::size_t k = 16; k < 116; ++k) ASSERT_EQ(msg[k], 'x') << k;  // S bytes of fill are written
    EXPECT_EQ(msg[116], 0xEE);

    // The smallest sizes still carry the whole stamp; the largest fill fits.
    EXPECT_EQ(nv::WriteEchoRequest(msg, ICMPV6_ECHO_REQUEST, 1, 1, 0, 'a', 1), kIcmpMinMessage);
    EXPECT_EQ(msg[0], ICMPV6_ECHO_REQUEST);
    EXPECT_EQ(nv::WriteEchoRequest(msg, ICMP_ECHO_REQUEST, 1, 1, 0, 'a', 2), 16u);
    EXPECT_EQ(nv::WriteEchoRequest(msg, ICMP_ECHO_REQUEST, 1, 1, 0, 'a', 65536), 65550u);
}

// A reply as the wire brings it: optional IPv4 header of ihl words, then the
// echo message.
std::vector<uint8_t> Reply(uint8_t type, uint16_t id, uint16_t seq, uint32_t stamp, int ihlWords,
                           std::size_t fill = 20) {
    std::vector<uint8_t> m(16 + fill, 'f');
    nv::WriteEchoRequest(m.data(), type, id, seq, stamp, 'f', static_cast<int32_t>(fill));
    if (ihlWords == 0) return m;
    std::vector<uint8_t> ip(static_cast<std::size_t>(ihlWords) * 4, 0);
    ip[0] = static_cast<uint8_t>(0x40 | ihlWords);
    ip[8] = 61;
    ip.insert(ip.end(), m.begin(), m.end());
    return ip;
}

TEST(IcmpMessage, ReplyRecognition) {
    nv::IcmpExpectation v4;
    v4.withIpHeader = true;
    v4.identifier[0] = 0x34;
    v4.identifier[1] = 0x12;
    v4.sequence = 7;
    v4.stamp = 99;
    nv::IcmpExpectation v6 = v4;
    v6.ipv6 = true;
    v6.withIpHeader = false;
    nv::IcmpExpectation ping = v4;
    ping.withIpHeader = false;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const nv::IcmpExpectation* expect;
        nv::IcmpMatch result;
    };
    std::vector<uint8_t> shortIhl = Reply(0, 0x1234, 7, 1, 5);
    shortIhl[0] = 0x44;  // header length 16
    std::vector<uint8_t> longIhl = Reply(0, 0x1234, 7, 1, 5);
    longIhl[0] = 0x4F;  // 60 bytes of header in a 56-byte packet
    std::vector<uint8_t> v6Packet = Reply(0, 0x1234, 7, 1, 5);
    v6Packet[0] = 0x65;
    std::vector<uint8_t> cut = Reply(0, 0x1234, 7, 1, 5);
    cut.resize(20 + 15);  // the stamp is one byte short
    const Case cases[] = {
        {"reply", Reply(0, 0x1234, 7, 99, 5), &v4, nv::IcmpMatch::Matched},
        {"reply after IP options", Reply(0, 0x1234, 7, 99, 6), &v4, nv::IcmpMatch::Matched},
        {"own request seen on a raw socket", Reply(8, 0x1234, 7, 99, 5), &v4, nv::IcmpMatch::NotReply},
        {"error message", Reply(3, 0x1234, 7, 99, 5), &v4, nv::IcmpMatch::NotReply},
        {"reply of another program", Reply(0, 0x1235, 7, 99, 5), &v4, nv::IcmpMatch::OtherIdentifier},
        {"late reply", Reply(0, 0x1234, 6, 99, 5), &v4, nv::IcmpMatch::OtherSequence},
        {"another sender's reply with the same numbers", Reply(0, 0x1234, 7, 0x63000000, 5), &v4,
         nv::IcmpMatch::OtherStamp},
        {"the same numbers, a stamp one tick off", Reply(0, 0x1234, 7, 98, 0), &ping,
         nv::IcmpMatch::OtherStamp},
        {"ICMPv6 reply with another stamp", Reply(129, 0x1234, 7, 100, 0), &v6, nv::IcmpMatch::OtherStamp},
        {"empty", {}, &v4, nv::IcmpMatch::Truncated},
        {"IP header only", std::vector<uint8_t>(20, 0x45), &v4, nv::IcmpMatch::Truncated},
        {"stamp cut", cut, &v4, nv::IcmpMatch::Truncated},
        {"header length below 20", shortIhl, &v4, nv::IcmpMatch::BadIpHeader},
        {"header length past the packet", longIhl, &v4, nv::IcmpMatch::BadIpHeader},
        {"not IPv4", v6Packet, &v4, nv::IcmpMatch::BadIpHeader},
        {"ping socket reply", Reply(0, 0x1234, 7, 99, 0), &ping, nv::IcmpMatch::Matched},
        {"ICMPv6 reply", Reply(129, 0x1234, 7, 99, 0), &v6, nv::IcmpMatch::Matched},
        {"own ICMPv6 request", Reply(128, 0x1234, 7, 99, 0), &v6, nv::IcmpMatch::NotReply},
        {"ICMPv4 reply type on ICMPv6", Reply(0, 0x1234, 7, 99, 0), &v6, nv::IcmpMatch::NotReply},
    };
    for (const Case& c : cases) {
        nv::IcmpReplyInfo info;
        EXPECT_EQ(nv::MatchEchoReply(c.bytes.data(), c.bytes.size(), *c.expect, &info), c.result) << c.what;
        if (c.result == nv::IcmpMatch::Matched) {
            EXPECT_EQ(info.stamp, 99u) << c.what;
            EXPECT_EQ(info.messageLength, 36u) << c.what;
            EXPECT_EQ(info.ttl, c.expect->withIpHeader ? 61 : -1) << c.what;
        }
    }
}

// --- sockets and the loop ---------------------------------------------------

struct ChoiceGuard {
    explicit ChoiceGuard(nv::IcmpSocketChoice c) { nv::SetIcmpSocketChoice(c); }
    ~ChoiceGuard() { nv::SetIcmpSocketChoice(nv::IcmpSocketChoice::Automatic); }
};

TEST(IcmpSocket, ForcedUnavailableSaysWhatIsMissing) {
    ChoiceGuard g(nv::IcmpSocketChoice::Unavailable);
    for (int family : {AF_INET, AF_INET6}) {
        const nv::IcmpSocketResult r = nv::OpenIcmpSocket(family);
        EXPECT_LT(r.fd, 0);
        EXPECT_EQ(r.kind, nv::IcmpSocketKind::None);
        const std::string text = nv::IcmpSocketFailureText(r);
        EXPECT_EQ(text.rfind("Connection failed: Netvolley V2 can't create this Ping socket. ", 0), 0u)
            << text;
        EXPECT_NE(text.find("CAP_NET_RAW"), std::string::npos) << text;
        EXPECT_NE(text.find("net.ipv4.ping_group_range"), std::string::npos) << text;
    }
}

// What a test's echo loop or row counted; trivially copyable, so that a
// child in a namespace of its own can send it back through a pipe.
struct LoopResult {
    int opened = 0;  // 1 raw, 2 ping, -1 none
    uint64_t tx = 0;
    uint64_t rx = 0;
    uint64_t seqErrors = 0;
    uint64_t rttSamples = 0;
    int64_t rttSum = 0;
    int rttValid = 0;
    int64_t seqErrorsTotal = 0;  // the row's own sequence error figure
    uint64_t volumeToSend = 0;   // the row's volume to send
    uint8_t bytes[2] = {};       // bytes a test picked from what it received
    char range[32] = {};         // the ping group range as its namespace reads it
    int badRttSeconds = 0;       // seconds with a round trip out of range
    char badRtt[80] = {};        // the first of them
    char text[400] = {};
};

// The reply time-out of the rows the send thread runs.
constexpr int32_t kRowReplyTimeoutMs = 2000;

void SetUpRow(int i, uint32_t count, int32_t waitMs, int32_t size) {
    g_Context.UnitaryMode = 1;
    g_Context.SamplingPeriod = 60;
    CnxParameters& row = g_Context.SenderCnx[i];
    row = CnxParameters{};
    row.Protocol = nv::kProtocolIcmp;
    GeneratorParameters& g = row.Generator;
    g.PacketsNumber = count;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = size;
    g.FillMode = MODE_FIXED;
    g.FillFixed = 'p';
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = waitMs;
}

LoopResult RunLoop(int i, const char* dest, uint32_t count, int32_t waitMs, int32_t size = 56) {
    LoopResult out;
    SetUpRow(i, count, waitMs, size);
    SendContext& c = g_SendContexts[i];
    nv::ClearSendContext(c);
    const bool v6 = std::strchr(dest, ':') != nullptr;
    c.ResolvedDest.family = v6 ? AF_INET6 : AF_INET;
    if (v6) {
        c.Dest6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, dest, &c.Dest6.sin6_addr);
    } else {
        c.Dest4.sin_family = AF_INET;
        inet_pton(AF_INET, dest, &c.Dest4.sin_addr);
    }
    const nv::IcmpSocketResult s = nv::OpenIcmpSocket(v6 ? AF_INET6 : AF_INET);
    if (s.fd < 0) {
        out.opened = -1;
        std::snprintf(out.text, sizeof out.text, "%s", nv::IcmpSocketFailureText(s).c_str());
        return out;
    }
    out.opened = s.kind == nv::IcmpSocketKind::Raw ? 1 : 2;
    c.Socket = s.fd;
    CnxRuntime& r = g_RuntimeStatistics.Cnx[i];
    nv::ClearCnxRuntime(r);
    nv::ClearWindow(g_RuntimeStatistics.SenderSeqErrorWindows[i]);
    nv::ClearWindow(g_RuntimeStatistics.RttWindows[i]);
    r.Running = 1;
    EXPECT_EQ(SendWithICMP(s.fd, i), 1);
    close(s.fd);
    c.Socket = -1;
    const uint64_t now = nv::CurrentSecond() + 1;
    out.tx = r.TxPackets.load();
    out.rx = r.RxPackets.load();
    out.seqErrors = nv::SumCounts(g_RuntimeStatistics.SenderSeqErrorWindows[i], now, 60);
    const nv::WindowSum rtt = nv::SumSamples(g_RuntimeStatistics.RttWindows[i], now, 60);
    out.rttSum = static_cast<int64_t>(rtt.a);
    out.rttSamples = rtt.b;
    out.rttValid = r.RttValid.load();
    return out;
}

// --- runs in a network namespace of their own ---------------------------------
//
// A raw ICMP socket receives every ICMP message of its network namespace, so
// the echo tests run in a namespace of their own wherever one can be made:
// another program's echo traffic on the host then never reaches them. As
// root the child makes a network namespace; otherwise a user namespace with
// one inside (where the kernel allows it), whose root may use raw sockets
// and set the namespace's own sysctls.

// A sysctl value that stands for "the process's own group, as a range" (the
// only range that a user namespace's root may write).
constexpr const char* kOwnGroup = "own group";
constexpr const char* kPingRange = "/proc/sys/net/ipv4/ping_group_range";

bool WriteText(const char* path, const std::string& text) {
    const int f = open(path, O_WRONLY | O_CLOEXEC);
    if (f < 0) return false;
    const bool ok = write(f, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(f);
    return ok;
}

bool SetSysctl(const char* path, const char* value) {
    return WriteText(path,
                     value == kOwnGroup ? std::to_string(getgid()) + " " + std::to_string(getgid()) : value);
}

// In the child: a network namespace of its own, as root or inside a user
// namespace that maps the caller to root.
bool EnterOwnNetns() {
    if (unshare(CLONE_NEWNET) == 0) return true;
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    return WriteText("/proc/self/setgroups", "deny") &&
           WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Runs fn in a child process inside a fresh network namespace (loopback up),
// after writing the given sysctls there. fn's result travels back through a
// pipe. False when no namespace can be made here; a child that fails
// otherwise is a test failure.
bool RunInNetns(const std::vector<std::pair<const char*, const char*>>& sysctls,
                const std::function<LoopResult()>& fn, LoopResult* out) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        if (!EnterOwnNetns()) _exit(77);
        for (const auto& [path, value] : sysctls)
            if (!SetSysctl(path, value)) _exit(78);
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0) _exit(79);
        ifr.ifr_flags |= IFF_UP;
        if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) _exit(79);
        close(s);
        const LoopResult r = fn();
        if (write(p[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(80);
        _exit(0);
    }
    close(p[1]);
    *out = LoopResult{};
    const ssize_t n = pid > 0 ? read(p[0], out, sizeof *out) : -1;
    close(p[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 77)) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == static_cast<ssize_t>(sizeof *out))
        << "the child in its own namespace ended with status " << status << " (78: a sysctl was refused)";
    return true;
}

// fn in a namespace of its own where one can be made, else here (then the
// host's other ICMP traffic reaches the sockets; the row's filter still
// keeps it out of the row's queue).
LoopResult InOwnNetnsElseHere(const std::function<LoopResult()>& fn) {
    LoopResult r;
    if (!RunInNetns({}, fn, &r)) r = fn();
    return r;
}

// --- the echo loop --------------------------------------------------------------

TEST(IcmpEcho, HundredRequestsToBothLoopbacksAreAllAnswered) {
    // The kernel only answers requests whose checksum is right, so matched
    // replies also prove the IPv4 sum.
    for (const char* dest : {"127.0.0.1", "::1"}) {
        const LoopResult r = InOwnNetnsElseHere([&] {
            LoopResult out = RunLoop(3, dest, 100, 2000);
            out.seqErrorsTotal = g_RuntimeStatistics.Cnx[3].SeqErrors.load();
            out.volumeToSend = g_RuntimeStatistics.Cnx[3].VolumeToSend.load();
            return out;
        });
        if (r.opened < 0) GTEST_SKIP() << r.text;
        ASSERT_GT(r.opened, 0) << dest;
        EXPECT_EQ(r.tx, 100u) << dest;
        EXPECT_EQ(r.rx, 100u) << dest;
        EXPECT_EQ(r.seqErrors, 0u) << dest;
        EXPECT_EQ(r.rttSamples, 100u) << dest;
        EXPECT_EQ(r.rttValid, 1) << dest;
        EXPECT_GE(r.rttSum, 0) << dest;
        EXPECT_LT(r.rttSum, 100 * 2000) << dest;
        EXPECT_EQ(r.seqErrorsTotal, 0) << dest;
        EXPECT_EQ(r.volumeToSend, ~0ull) << dest;
    }
}

TEST(IcmpEcho, CountersNumberRequestsPerFamilyAndWrapAfter0xFFFF) {
    nv::ResetIcmpCounters();
    SetUpRow(5, 1, 100, 30);
    SendContext& c = g_SendContexts[5];
    nv::ClearSendContext(c);
    c.ResolvedDest.family = AF_INET;
    c.Dest4.sin_family = AF_INET;
    c.Dest4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    c.Dest6.sin6_family = AF_INET6;
    c.Dest6.sin6_addr = in6addr_loopback;
    ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
    const nv::IcmpSocketResult s4 = nv::OpenIcmpSocket(AF_INET);
    const nv::IcmpSocketResult s6 = nv::OpenIcmpSocket(AF_INET6);
    if (s4.fd < 0 || s6.fd < 0) GTEST_SKIP() << "no raw sockets here: " << s4.missing;

    // The first request of a run: identifier 1, sequence 1, in each family.
    EXPECT_EQ(BuildIcmpEchoRequest(s4.fd, 5), 44);
    EXPECT_EQ(g_IcmpPacket[0], ICMP_ECHO_REQUEST);
    EXPECT_EQ(g_IcmpPacket[4] | g_IcmpPacket[5] << 8, 1);
    EXPECT_EQ(g_IcmpPacket[6] | g_IcmpPacket[7] << 8, 1);
    EXPECT_EQ(c.IcmpSequence, 1u);
    EXPECT_EQ(BuildIcmpv6EchoRequest(s6.fd, 5), 44);
    EXPECT_EQ(g_Icmpv6Packet[0], ICMPV6_ECHO_REQUEST);
    EXPECT_EQ(g_Icmpv6Packet[4] | g_Icmpv6Packet[5] << 8, 1);
    EXPECT_EQ(g_Icmpv6Packet[6] | g_Icmpv6Packet[7] << 8, 1);
    EXPECT_EQ(BuildIcmpEchoRequest(s4.fd, 5), 44);
    EXPECT_EQ(g_IcmpPacket[4] | g_IcmpPacket[5] << 8, 2);
    EXPECT_EQ(g_IcmpPacket[6] | g_IcmpPacket[7] << 8, 2);

    // After sequence 0xFFFF the family's counter starts again at 0.
    c.IcmpSequence = 0xFFFF;
    EXPECT_EQ(BuildIcmpEchoRequest(s4.fd, 5), 44);
    EXPECT_EQ(g_IcmpPacket[6] | g_IcmpPacket[7] << 8, 0);
    EXPECT_EQ(c.IcmpSequence, 0u);
    uint32_t id = 0, seq = 0;
    nv::ReadIcmpCounters(false, &id, &seq);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(seq, 1u);

    // A packet size of 0 sends nothing and takes no numbers.
    g_Context.SenderCnx[5].Generator.SizeFixed = 0;
    EXPECT_EQ(BuildIcmpEchoRequest(s4.fd, 5), -1);
    nv::ReadIcmpCounters(false, &id, &seq);
    EXPECT_EQ(id, 4u);
    close(s4.fd);
    close(s6.fd);
}

TEST(IcmpEcho, ZeroWaitTakesOnlyWhatIsThereAtOnce) {
    // A time-out of 0 takes only what is already there. Where nothing
    // answers, every request counts as lost at once; where the echo service
    // answers, each request is counted once, answered or lost.
    ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
    LoopResult silent;
    if (RunInNetns(
            {{"/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"}}, [] { return RunLoop(6, "127.0.0.1", 5, 0); },
            &silent)) {
        if (silent.opened < 0) GTEST_SKIP() << silent.text;
        EXPECT_EQ(silent.tx, 5u);
        EXPECT_EQ(silent.rx, 0u);
        EXPECT_EQ(silent.seqErrors, 5u);
        EXPECT_EQ(silent.rttValid, 1);
    }
    const LoopResult r = InOwnNetnsElseHere([] { return RunLoop(6, "127.0.0.1", 5, 0); });
    if (r.opened < 0) GTEST_SKIP() << r.text;
    EXPECT_EQ(r.tx, 5u);
    EXPECT_EQ(r.rx + r.seqErrors, 5u);
    EXPECT_EQ(r.rttValid, 1);
}

// An ICMP row started as the sender page starts it: the send thread opens
// the socket and runs the echo loop. What the row counted. A row of count 0
// runs for runMs and is then stopped as the page's Stop does. tune changes
// the row's parameters before the start.
LoopResult StartIcmpRow(int i, const char* address, uint32_t count, uint16_t port = 0, int runMs = 0,
                        const std::function<void(GeneratorParameters&)>& tune = {}) {
    LoopResult out;
    std::memset(&g_Context, 0, sizeof g_Context);
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    SetUpRow(i, count, kRowReplyTimeoutMs, 56);
    if (tune) tune(g_Context.SenderCnx[i].Generator);
    g_Context.SamplingPeriod = 60;
    g_Context.RegulatorWindow = 2;
    CnxParameters& row = g_Context.SenderCnx[i];
    nv::CopyToField(row.Address, address);
    nv::CopyToField(row.Interface, "Undefined");
    row.IpVersion = 2;
    row.Port = port;
    const bool started = nv::StartSendCnx(i) == nv::kStartOk;
    if (started && count == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
        nv::StopSendCnx(i);
    }
    if (!started || !nv::WaitSendThreadEnd(i, 120'000)) {
        std::snprintf(out.text, sizeof out.text, "the row did not start or end");
        return out;
    }
    const CnxRuntime& r = g_RuntimeStatistics.Cnx[i];
    out.tx = r.TxPackets.load();
    out.rx = r.RxPackets.load();
    out.seqErrors = nv::SumCounts(g_RuntimeStatistics.SenderSeqErrorWindows[i], nv::CurrentSecond() + 1, 60);
    const nv::WindowSum rtt = nv::SumSamples(g_RuntimeStatistics.RttWindows[i], nv::CurrentSecond() + 1, 60);
    out.rttSum = static_cast<int64_t>(rtt.a);
    out.rttSamples = rtt.b;
    out.rttValid = r.RttValid.load();
    const std::string text = r.StatusText();
    out.opened = out.tx > 0 || text.empty() ? 1 : -1;
    std::snprintf(out.text, sizeof out.text, "%s", text.c_str());
    return out;
}

// Seconds of row i's round-trip window whose samples do not all lie within
// 0..kRowReplyTimeoutMs (a second's sum outside count x that range); the
// first such second is described in *what.
int SecondsWithRttOutOfRange(int i, char* what, std::size_t whatSize) {
    const nv::RttWindow& w = g_RuntimeStatistics.RttWindows[i];
    int bad = 0;
    for (int k = 0; k < nv::kWindowSlots; ++k) {
        const int64_t sum = static_cast<int64_t>(w.sum[k].load());
        const int64_t count = static_cast<int64_t>(w.count[k].load());
        if (sum >= 0 && sum <= count * kRowReplyTimeoutMs) continue;
        if (bad++ == 0)
            std::snprintf(what, whatSize, "%lld replies summing to %lld ms in one second",
                          static_cast<long long>(count), static_cast<long long>(sum));
    }
    return bad;
}

TEST(IcmpEcho, SendThreadRunsTheEchoLoopOfAnIcmpRow) {
    for (const char* dest : {"127.0.0.1", "::1"}) {
        const LoopResult r = InOwnNetnsElseHere([&] { return StartIcmpRow(4, dest, 100); });
        if (r.opened < 0) GTEST_SKIP() << r.text;
        EXPECT_EQ(r.tx, 100u) << dest << ": " << r.text;
        EXPECT_EQ(r.rx, 100u) << dest;
        EXPECT_EQ(r.seqErrors, 0u) << dest;
        EXPECT_EQ(r.rttValid, 1) << dest;
    }
}

// Another program on the host pings as fast as it can, over IPv4 and IPv6,
// with 4 KB requests, until stopped.
class EchoFlood {
public:
    EchoFlood() : thread_([this] { Run(); }) {
        while (sent_.load() < 1000 && !failed_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~EchoFlood() {
        stop_ = true;
        thread_.join();
    }
    bool running() const { return !failed_.load(); }

private:
    void Run() {
        const int s4 = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        const int s6 = socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6);
        if (s4 < 0 || s6 < 0) {
            failed_ = true;
            return;
        }
        sockaddr_in to4{};
        to4.sin_family = AF_INET;
        to4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in6 to6{};
        to6.sin6_family = AF_INET6;
        to6.sin6_addr = in6addr_loopback;
        static uint8_t msg[kIcmpHeaderSize + 4096];
        uint8_t scrap[8192];
        for (uint16_t seq = 1; !stop_.load(); ++seq) {
            // Identifiers far above the few a test's rows take.
            const std::size_t n = nv::WriteEchoRequest(msg, ICMP_ECHO_REQUEST, 0xF00D, seq, 0, 'z', 4000);
            nv::StoreIcmpChecksum(msg, IcmpChecksum(msg, n));
            sendto(s4, msg, n, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to4), sizeof to4);
            msg[0] = ICMPV6_ECHO_REQUEST;  // the kernel sums an ICMPv6 message itself
            sendto(s6, msg, n, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to6), sizeof to6);
            while (recv(s4, scrap, sizeof scrap, MSG_DONTWAIT) > 0 ||
                   recv(s6, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
            }
            sent_.fetch_add(1);
        }
        close(s4);
        close(s6);
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<uint64_t> sent_{0};
    std::thread thread_;
};

// Another program pings the row's host with the numbers a fresh run of this
// program takes (identifier = sequence, walking 0..65,535), with random bytes
// where the stamp lies, as fast as it can until stopped. It never reads: the
// replies and its own requests are dropped before its queue.
class NumberWalkFlood {
public:
    explicit NumberWalkFlood(const char* dest) : v6_(std::strchr(dest, ':') != nullptr) {
        fd_ = v6_ ? socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6)
                  : socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        sock_filter none[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
        const sock_fprog program{1, none};
        if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~NumberWalkFlood() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool running() const { return fd_ >= 0; }

private:
    void Run() {
        sockaddr_storage to{};
        if (v6_) {
            reinterpret_cast<sockaddr_in6&>(to).sin6_family = AF_INET6;
            reinterpret_cast<sockaddr_in6&>(to).sin6_addr = in6addr_loopback;
        } else {
            reinterpret_cast<sockaddr_in&>(to).sin_family = AF_INET;
            reinterpret_cast<sockaddr_in&>(to).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
        std::mt19937 random(55);
        uint8_t msg[kIcmpHeaderSize + 56];
        for (uint16_t k = 0; !stop_.load(); ++k) {
            // The kernel sums an ICMPv6 message itself.
            const std::size_t n = nv::WriteEchoRequest(msg, v6_ ? ICMPV6_ECHO_REQUEST : ICMP_ECHO_REQUEST, k,
                                                       k, static_cast<uint32_t>(random()), 'z', 56);
            if (!v6_) nv::StoreIcmpChecksum(msg, IcmpChecksum(msg, n));
            sendto(fd_, msg, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

    const bool v6_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(IcmpEcho, AnotherProgramsEchoFloodNeitherFillsNorAnswersARow) {
    // A raw socket receives every ICMP message of the host: a row must still
    // see each of its replies while another program floods the loopback
    // with echo traffic (the flood stays in the test's own namespace).
    for (const char* dest : {"127.0.0.1", "::1"}) {
        LoopResult r;
        const bool ran = RunInNetns(
            {},
            [&] {
                ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
                EchoFlood flood;
                if (!flood.running()) {
                    LoopResult none;
                    none.opened = -1;
                    std::snprintf(none.text, sizeof none.text, "no raw socket for the flood");
                    return none;
                }
                return StartIcmpRow(8, dest, 200);
            },
            &r);
        if (!ran) GTEST_SKIP() << "no network namespace can be made here (the flood would reach the host)";
        if (r.opened < 0) GTEST_SKIP() << r.text;
        EXPECT_EQ(r.tx, 200u) << dest << ": " << r.text;
        EXPECT_EQ(r.rx, 200u) << dest;
        EXPECT_EQ(r.seqErrors, 0u) << dest;
    }
}

TEST(IcmpEcho, AnotherProgramsRepliesWithTheRowsNumbersSetNoRoundTrip) {
    // Another program pings the row's host with the numbers the row takes;
    // its replies carry the row's identifier and sequence but not its stamp,
    // and must neither answer the row nor give it a round trip.
    for (const char* dest : {"127.0.0.1", "::1"}) {
        LoopResult r;
        const bool ran = RunInNetns(
            {},
            [&] {
                ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
                nv::ResetIcmpCounters();
                NumberWalkFlood flood(dest);
                if (!flood.running()) {
                    LoopResult none;
                    none.opened = -1;
                    std::snprintf(none.text, sizeof none.text, "no raw socket for the flood");
                    return none;
                }
                LoopResult out = StartIcmpRow(8, dest, 0, 0, 2000);
                out.badRttSeconds = SecondsWithRttOutOfRange(8, out.badRtt, sizeof out.badRtt);
                return out;
            },
            &r);
        if (!ran) GTEST_SKIP() << "no network namespace can be made here (the flood would reach the host)";
        if (r.opened < 0) GTEST_SKIP() << r.text;
        EXPECT_GT(r.rx, 0u) << dest << ": " << r.text;
        EXPECT_LE(r.rx, r.tx) << dest;
        EXPECT_EQ(r.rttSamples, r.rx) << dest;
        EXPECT_EQ(r.badRttSeconds, 0) << dest << ": " << r.badRtt;
    }
}

TEST(IcmpEcho, AnotherProgramsFloodWithTheRowsNumbersCostsTheRowNoReply) {
    // A row of 100 requests a second, each waiting 10 ms for its reply, loses
    // no more replies beside another program's flood of requests with the
    // row's numbers than without it: 0.5 % of its requests at most, for the
    // flood's own load on a busy machine can make a reply a few milliseconds
    // late (replies taken by the flood's numbers cost 2 to 3 %). Only the
    // row's own replies may reach its queue, and the queue is never full.
    constexpr uint32_t kRequests = 1000;
    const auto paced = [](GeneratorParameters& g) {
        g.DelayFixed = 10;
        g.UsePacketRate = 1;
        g.PacketsPerSecond = 100;
    };
    for (const char* dest : {"127.0.0.1", "::1"}) {
        LoopResult quiet, flooded;
        const auto run = [&](bool flood, LoopResult* out) {
            return RunInNetns(
                {},
                [&] {
                    ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
                    nv::ResetIcmpCounters();
                    std::optional<NumberWalkFlood> walk;
                    if (flood) walk.emplace(dest);
                    if (walk && !walk->running()) {
                        LoopResult none;
                        none.opened = -1;
                        std::snprintf(none.text, sizeof none.text, "no raw socket for the flood");
                        return none;
                    }
                    return StartIcmpRow(8, dest, kRequests, 0, 0, paced);
                },
                out);
        };
        if (!run(false, &quiet) || !run(true, &flooded))
            GTEST_SKIP() << "no network namespace can be made here (the flood would reach the host)";
        if (quiet.opened < 0 || flooded.opened < 0) GTEST_SKIP() << quiet.text << flooded.text;
        EXPECT_EQ(quiet.tx, kRequests) << dest << ": " << quiet.text;
        EXPECT_EQ(flooded.tx, kRequests) << dest << ": " << flooded.text;
        EXPECT_EQ(flooded.rx + flooded.seqErrors, kRequests) << dest;
        EXPECT_LE(flooded.seqErrors, quiet.seqErrors + kRequests / 200)
            << dest << ": replies lost beside the flood, " << quiet.seqErrors << " without it";
    }
}

TEST(IcmpEcho, SendThreadShowsWhatIsMissingWhenNoIcmpSocketOpens) {
    ChoiceGuard g(nv::IcmpSocketChoice::Unavailable);
    StartIcmpRow(9, "127.0.0.1", 5);
    const CnxRuntime& r = g_RuntimeStatistics.Cnx[9];
    // The row's own words; what is missing stands in its detail (the tooltip).
    EXPECT_EQ(r.StatusText(), "Connection failed: Netvolley V2 can't create this Ping socket.");
    const std::string detail = r.StatusDetail();
    EXPECT_NE(detail.find("setcap cap_net_raw+ep"), std::string::npos) << detail;
    EXPECT_NE(detail.find("ping_group_range"), std::string::npos) << detail;
    EXPECT_EQ(r.TxPackets.load(), 0u);
}

TEST(IcmpEcho, PingSocketPathWhereTheGroupRangeAllowsIt) {
    for (const char* dest : {"127.0.0.1", "::1"}) {
        LoopResult r;
        const bool ran = RunInNetns(
            {{kPingRange, kOwnGroup}},
            [&] {
                ChoiceGuard g(nv::IcmpSocketChoice::PingOnly);
                return RunLoop(2, dest, 30, 2000);
            },
            &r);
        if (!ran) GTEST_SKIP() << "no network namespace can be made here";
        ASSERT_EQ(r.opened, 2) << r.text;
        EXPECT_EQ(r.tx, 30u) << dest;
        EXPECT_EQ(r.rx, 30u) << dest;
        EXPECT_EQ(r.seqErrors, 0u) << dest;
        EXPECT_EQ(r.rttSamples, 30u) << dest;
    }
}

// A row keeps the port typed for other protocols: an echo request goes to
// the address alone, on either socket kind and in both families.
LoopResult RunRowWithPort(const char* dest, nv::IcmpSocketChoice choice) {
    ChoiceGuard g(choice);
    return StartIcmpRow(7, dest, 20, 2009);
}

TEST(IcmpEcho, RowPortHasNoPartInTheDestination) {
    int ran = 0;
    for (const char* dest : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(dest);
        const LoopResult raw =
            InOwnNetnsElseHere([&] { return RunRowWithPort(dest, nv::IcmpSocketChoice::RawOnly); });
        if (raw.opened > 0) {
            EXPECT_EQ(raw.tx, 20u) << raw.text;
            EXPECT_EQ(raw.rx, 20u) << raw.text;
            ++ran;
        }
        LoopResult r;
        if (RunInNetns(
                {{kPingRange, kOwnGroup}},
                [&] { return RunRowWithPort(dest, nv::IcmpSocketChoice::PingOnly); }, &r)) {
            EXPECT_EQ(r.tx, 20u) << "ping socket: " << r.text;
            EXPECT_EQ(r.rx, 20u) << "ping socket: " << r.text;
            ++ran;
        }
    }
    if (ran == 0) GTEST_SKIP() << "neither a raw socket nor a ping socket is permitted here";
}

// What a namespace's ping group range reads, as the status text quotes it.
std::string PingRangeText() {
    char held[64] = {};
    const int f = open(kPingRange, O_RDONLY | O_CLOEXEC);
    const ssize_t n = f >= 0 ? read(f, held, sizeof held - 1) : -1;
    if (f >= 0) close(f);
    std::string text(held, n > 0 ? static_cast<std::size_t>(n) : 0);
    for (char& ch : text)
        if (ch == '\t') ch = ' ';
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A fresh network namespace opens ping sockets to no group ("1 0"; a user
// namespace reads its unmapped groups as the overflow group).
TEST(IcmpEcho, PingSocketRefusedByTheGroupRange) {
    LoopResult r;
    const bool ran = RunInNetns(
        {},
        [&] {
            ChoiceGuard g(nv::IcmpSocketChoice::PingOnly);
            LoopResult out = RunLoop(2, "127.0.0.1", 3, 100);
            std::snprintf(out.range, sizeof out.range, "%s", PingRangeText().c_str());
            return out;
        },
        &r);
    if (!ran) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(r.opened, -1);
    const std::string text = r.text;
    if (geteuid() == 0) {
        EXPECT_STREQ(r.range, "1 0");
    }
    EXPECT_NE(text.find("net.ipv4.ping_group_range (now " + std::string(r.range) + ")"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("CAP_NET_RAW"), std::string::npos) << text;
}

bool DropNetRaw() {
    __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct d[2] = {};
    if (syscall(SYS_capget, &h, d) != 0) return false;
    d[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    d[CAP_NET_RAW / 32].permitted &= ~(1u << (CAP_NET_RAW % 32));
    return syscall(SYS_capset, &h, d) == 0;
}

TEST(IcmpEcho, WithoutCapabilityNorPingGroupTheConnectionGetsAClearText) {
    LoopResult r;
    const bool ran = RunInNetns(
        {},
        [&] {
            LoopResult bad;
            if (!DropNetRaw()) {
                bad.opened = -2;
                return bad;
            }
            return RunLoop(2, "::1", 3, 100);
        },
        &r);
    if (!ran) GTEST_SKIP() << "no network namespace can be made here";
    ASSERT_NE(r.opened, -2) << "capability not dropped";
    EXPECT_EQ(r.opened, -1);
    const std::string text = r.text;
    EXPECT_NE(text.find("CAP_NET_RAW"), std::string::npos) << text;
    EXPECT_NE(text.find("ping_group_range"), std::string::npos) << text;
}

TEST(IcmpEcho, OwnRequestsAreNeverTakenAsReplies) {
    // With the echo service off, a raw socket on loopback sees only its own
    // requests: every one must count as lost.
    for (const char* dest : {"127.0.0.1", "::1"}) {
        LoopResult r;
        const bool ran = RunInNetns(
            {{"/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"},
             {"/proc/sys/net/ipv6/icmp/echo_ignore_all", "1"}},
            [&] {
                ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
                return RunLoop(2, dest, 4, 50);
            },
            &r);
        if (!ran) GTEST_SKIP() << "no network namespace can be made here";
        ASSERT_EQ(r.opened, 1) << r.text;
        EXPECT_EQ(r.tx, 4u) << dest;
        EXPECT_EQ(r.rx, 0u) << dest;
        EXPECT_EQ(r.seqErrors, 4u) << dest;
        EXPECT_EQ(r.rttSamples, 0u) << dest;
    }
}

TEST(IcmpEcho, StopEndsAnEndlessLoopWithoutALostReply) {
    // A count of 0 runs until the connection is stopped. With nobody
    // answering and a reply wait longer than any test, only the stop can end
    // the wait, and the unanswered request is not counted as lost.
    LoopResult r;
    const bool ran = RunInNetns(
        {{"/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"}},
        [&] {
            ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
            const int i = 7;
            CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
            nv::ClearCnxRuntime(rt);
            std::thread stopper([&] {
                while (rt.TxPackets.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                rt.Running = 0;
                g_SendContexts[i].StopEvent.Set();
            });
            LoopResult out = RunLoop(i, "127.0.0.1", 0, 0x7FFFFFFF);
            stopper.join();
            return out;
        },
        &r);
    if (!ran) GTEST_SKIP() << "no network namespace can be made here";
    ASSERT_EQ(r.opened, 1) << r.text;
    EXPECT_EQ(r.tx, 1u);
    EXPECT_EQ(r.rx, 0u);
    EXPECT_EQ(r.seqErrors, 0u);
}

TEST(IcmpEcho, KernelChecksumOfOwnIcmpv6RequestMatchesOurs) {
    // A raw ICMPv6 socket without the row's filter sees its own request to
    // ::1 with the checksum the kernel computed from the real addresses; ours
    // must agree.
    uint8_t msg[64];
    const std::size_t n = nv::WriteEchoRequest(msg, ICMPV6_ECHO_REQUEST, 0xBEEF, 0x1234, 777, 'k', 41);
    const LoopResult r = InOwnNetnsElseHere([&] {
        LoopResult out;
        ChoiceGuard g(nv::IcmpSocketChoice::RawOnly);
        const nv::IcmpSocketResult s = nv::OpenIcmpSocket(AF_INET6);
        if (s.fd < 0) {
            out.opened = -1;
            std::snprintf(out.text, sizeof out.text, "%s", s.missing.c_str());
            return out;
        }
        out.opened = 1;
        const int unused = 0;
        setsockopt(s.fd, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_addr = in6addr_loopback;
        if (sendto(s.fd, msg, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(n))
            ++out.tx;
        // Other ICMPv6 messages may come first where the test shares the
        // host's namespace.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        uint8_t in[128];
        while (out.rx == 0 && std::chrono::steady_clock::now() < until) {
            pollfd f{s.fd, POLLIN, 0};
            if (poll(&f, 1, 200) <= 0) continue;
            const ssize_t got = recv(s.fd, in, sizeof in, MSG_DONTWAIT);
            if (got == static_cast<ssize_t>(n) && in[0] == ICMPV6_ECHO_REQUEST && in[4] == 0xEF &&
                in[5] == 0xBE && in[6] == 0x34 && in[7] == 0x12) {
                out.rx = 1;
                out.bytes[0] = in[2];
                out.bytes[1] = in[3];
            }
        }
        close(s.fd);
        return out;
    });
    if (r.opened < 0) GTEST_SKIP() << r.text;
    ASSERT_EQ(r.tx, 1u);
    ASSERT_EQ(r.rx, 1u) << "the own request was not seen";
    uint8_t expected[4] = {};
    nv::StoreIcmpChecksum(expected,
                          Icmpv6Checksum(in6addr_loopback.s6_addr, in6addr_loopback.s6_addr, msg, n));
    EXPECT_EQ(r.bytes[0], expected[2]);
    EXPECT_EQ(r.bytes[1], expected[3]);
}

}  // namespace
