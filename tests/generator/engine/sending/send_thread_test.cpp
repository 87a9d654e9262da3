// Sender connections against plain sockets written here, over 127.0.0.1 and ::1.
#include "generator/engine/sending/send_thread.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <mutex>
#include "generator/config/context_record.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_loops.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"
#include "tests/generator/engine/sending/sender_fixture.h"
#include "tests/support/exact_law.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tests/support/trace_capture.h"

namespace {

// A plain socket that stands for the far end: it binds a free port on the
// loopback address of its family and keeps everything it receives.
class Sink {
public:
    // Opens a socket of the given family and type and asks for a 4 MiB receive buffer, which the
    // system may grant only in part. It binds the loopback address of that family with port 0, so
    // the system picks a free port, and reads that port back. A stream socket then listens. The
    // reader thread starts last, once fd_, type_ and port_ are set, because Run uses all three.
    Sink(int family, int type) : family_(family), type_(type) {
        fd_ = socket(family, type | SOCK_CLOEXEC, 0);
        int big = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        int one = 1;
        // Only IPv4 sinks ask for the TOS byte of each datagram; on ::1 no IP_TOS control message
        // comes, and tos records -1 for every datagram.
        if (family == AF_INET) setsockopt(fd_, IPPROTO_IP, IP_RECVTOS, &one, sizeof one);
        if (family == AF_INET6) {
            // Value-initialized, so sin6_port is 0 and bind picks the port.
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            // Port left 0 by the value-initialization: the system chooses a free one.
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        sockaddr_storage s{};
        socklen_t l = sizeof s;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&s), &l);
        // getsockname gives the port in network order; ntohs turns it into the number the row's
        // Port field takes.
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(s).sin6_port
                                         : reinterpret_cast<sockaddr_in&>(s).sin_port);
        // Backlog of 16 pending connections; Run accepts each as poll reports the listener
        // readable.
        if (type == SOCK_STREAM) listen(fd_, 16);
        thread_ = std::thread([this] { Run(); });
    }
    // Raises stop_ and joins. Run polls with a 20 ms time-out, so the join waits at most about one
    // poll round. After Finish, thread_ holds an empty thread, so this join still has a joinable
    // thread.
    ~Sink() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    // Waits (bounded) until the far end has closed every accepted connection
    // (TCP), or (UDP) nothing waits in the socket and no datagram came for
    // quietMs, then stops reading. A reader that the machine leaves behind
    // the sender still gets every datagram already sent.
    void Finish(int quietMs = 300) {
        // Bounded by 20 s. A TCP sink that never accepts a connection waits all 20 s, because it
        // leaves early only once at least one was accepted and all are closed again.
        uint64_t start = nv::SystemMonotonicMs();
        while (nv::SystemMonotonicMs() - start < 20'000) {
            if (type_ == SOCK_STREAM && accepted_ > 0 && open_ == 0) break;
            // For UDP, FIONREAD must show nothing queued and lastMs_ must be older than quietMs.
            // With the default of 300, the reader has to stay idle for 300 ms before Finish stops
            // it.
            if (type_ == SOCK_DGRAM && Pending() == 0 &&
                nv::SystemMonotonicMs() - lastMs_.load() > static_cast<uint64_t>(quietMs))
                break;
            nv::SleepMs(10);
        }
        // Stops the reader and joins it, so the public vectors can be read without racing the
        // thread that fills them.
        stop_ = true;
        thread_.join();
        // An empty thread so that the destructor's join still has something to join.
        thread_ = std::thread([] {});
    }
    // Waits (bounded) until every accepted connection has been closed here.
    void WaitAllClosed() {
        // Polls every 5 ms for up to 10 s; open_ drops only when Run reads end of stream or an
        // error on an accepted socket.
        for (uint64_t start = nv::SystemMonotonicMs(); open_ > 0 && nv::SystemMonotonicMs() - start < 10'000;)
            nv::SleepMs(5);
    }
    // All public vectors are filled only by the reader thread. They are safe to read once Finish
    // has joined it.
    std::vector<std::string> datagrams;                      // UDP: each datagram
    std::vector<int> tos;                                    // UDP IPv4: TOS byte of each datagram
    // Filled only for IPv4 sources, so it lines up with datagrams only on an IPv4 sink.
    std::vector<sockaddr_in> sources;                        // UDP IPv4: where each datagram came from
    std::string stream;                                      // TCP: every byte, in order
    // Pairs of (monotonic ms at the read, stream length after it).
    // FileIsSentLoopCountTimesWithTheIdleTimeBetween looks for the gaps between consecutive pairs.
    std::vector<std::pair<uint64_t, std::size_t>> arrivals;  // TCP: (time, bytes so far)

private:
    // Bytes of the next datagram waiting in the socket (0: none).
    int Pending() const {
        // A failed ioctl counts as nothing pending, so Finish can then end on quiet time alone.
        int n = 0;
        return ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
    }
    // Each round rebuilds the poll set: fd_ at index 0, then each accepted connection. The 20 ms
    // time-out lets stop_ be noticed even when nothing arrives.
    void Run() {
        std::vector<int> conns;
        std::vector<char> buf(70000);
        while (!stop_) {
            std::vector<pollfd> fds;
            fds.push_back({fd_, POLLIN, 0});
            for (int c : conns) fds.push_back({c, POLLIN, 0});
            // A time-out returns 0 and an interrupted poll returns -1. Both simply start the next
            // round, which checks stop_ again.
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                if (type_ == SOCK_STREAM) {
                    // Readable on a listening socket means a connection is waiting. accepted_ and
                    // open_ both rise, and Finish compares them to see every connection closed.
                    int c = accept(fd_, nullptr, nullptr);
                    if (c >= 0) {
                        conns.push_back(c);
                        ++accepted_;
                        ++open_;
                    }
                } else {
                    // Room for the IP_TOS control message that recvmsg may attach.
                    char control[128];
                    iovec iov{buf.data(), buf.size()};
                    msghdr m{};
                    m.msg_iov = &iov;
                    m.msg_iovlen = 1;
                    m.msg_control = control;
                    m.msg_controllen = sizeof control;
                    sockaddr_storage from{};
                    // recvmsg fills in the sender's address, which
                    // ChosenInterfaceAndSourcePortNameTheSource checks.
                    m.msg_name = &from;
                    m.msg_namelen = sizeof from;
                    ssize_t n = recvmsg(fd_, &m, 0);
                    // n of 0 is an empty datagram and is still recorded. Only a failed read is
                    // skipped.
                    if (n >= 0) {
                        if (from.ss_family == AF_INET)
                            sources.push_back(reinterpret_cast<sockaddr_in&>(from));
                        datagrams.emplace_back(buf.data(), static_cast<std::size_t>(n));
                        int t = -1;
                        // t stays -1 unless an IP_TOS message is present. Its single byte is read
                        // through CMSG_DATA.
                        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) t = *CMSG_DATA(c);
                        tos.push_back(t);
                        // Marks the last arrival; Finish measures the quiet time from it.
                        lastMs_ = nv::SystemMonotonicMs();
                    }
                }
            }
            // Starts at 1 to skip fd_. POLLHUP and POLLERR are included so that a connection
            // closed by the sender is read, gets 0 or -1, and is closed here.
            for (std::size_t k = 1; k < fds.size(); ++k) {
                if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = read(fds[k].fd, buf.data(), buf.size());
                if (n > 0) {
                    stream.append(buf.data(), static_cast<std::size_t>(n));
                    arrivals.emplace_back(nv::SystemMonotonicMs(), stream.size());
                } else {
                    // A read of 0 (orderly close) or below (error, e.g. reset) closes the accepted
                    // socket and lowers open_. The break leaves any other ready connections to the
                    // next round, where poll reports them again.
                    close(fds[k].fd);
                    conns.erase(std::find(conns.begin(), conns.end(), fds[k].fd));
                    --open_;
                    break;
                }
            }
        }
        // Connections still open at stop are closed here without lowering open_.
        for (int c : conns) close(c);
    }
    int family_, type_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0}, open_{0};
    // Starts at construction time, so a UDP sink that never receives anything counts its quiet
    // time from when it was made.
    std::atomic<uint64_t> lastMs_{nv::SystemMonotonicMs()};
    std::thread thread_;
};

// Each test runs sender rows against the engine's global tables (g_Context, g_SendContexts,
// g_RuntimeStatistics). Every row therefore starts from a reset context and ends with all
// connections stopped.
class SendThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        nvtest::ResetSenderContext();  // echo time-outs 0
    }
    // Stopping every row with a 30 s bound keeps a failed test from leaving a send thread running
    // into the next one.
    void TearDown() override { nv::StopAllSendCnxAndWait(30'000); }

    // Held for the whole test, so every draw made while it lives is 0. The exact volumes of
    // VolumeLaw depend on this.
    nvtest::ZeroDraws draws_;

    // A sender row of the law, packet-generator or file type.
    CnxParameters& Row(int i, const char* address, int port, int32_t protocol, int32_t type) {
        CnxParameters& r = g_Context.SenderCnx[i];
        // Zeroes the whole row first, so nothing set by an earlier test or case on the same index
        // stays. Callers must set any other field after Row returns.
        std::memset(&r, 0, sizeof r);
        nv::CopyToField(r.Address, address);
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = 2;
        r.Port = port;
        r.Protocol = protocol;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = type;
        g.SizeMode = MODE_FIXED;
        // Fixed 1460-byte packets. With a 14-byte header, a headed packet carries 1446 payload
        // bytes.
        g.SizeFixed = 1460;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 0;
        g.FillMode = MODE_FIXED;
        g.FillFixed = 'A';
        return r;
    }
    // An exact volume, drawn while the test's draws are all 0.
    void VolumeLaw(int k, double bytes) { g_Context.VolumeLaws[k].Generator = nvtest::ExactLaw(bytes); }
    // A fatal assertion here returns only from this helper; the calling test goes on past it.
    void RunToEnd(int i) {
        ASSERT_EQ(nv::StartSendCnx(i), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(i, 60'000));
    }
    const CnxRuntime& Rec(int i) { return g_RuntimeStatistics.Cnx[i]; }
};

// Checks headed packets: sequence 0..n-1, lengths, payload pattern 14, 15, ...
void CheckHeadedPackets(const std::vector<std::string>& packets, uint64_t volume) {
    // Byte b of every packet must equal b modulo 256, counted from the start of the packet, so the
    // payload starts at 14. For example, byte 300 must be 44. The sum of the header lengths must
    // equal the whole volume.
    uint64_t payload = 0;
    for (std::size_t k = 0; k < packets.size(); ++k) {
        const std::string& p = packets[k];
        PacketHeader h;
        ASSERT_TRUE(nv::ReadPacketHeader(reinterpret_cast<const uint8_t*>(p.data()), p.size(), &h));
        ASSERT_EQ(h.Magic, SENDER_MAGIC);
        ASSERT_EQ(h.Sequence, k);
        ASSERT_EQ(h.Length + PACKET_HEADER_SIZE, p.size());
        for (std::size_t b = PACKET_HEADER_SIZE; b < p.size(); ++b)
            ASSERT_EQ(static_cast<uint8_t>(p[b]), static_cast<uint8_t>(b)) << "packet " << k << " byte " << b;
        payload += h.Length;
    }
    EXPECT_EQ(payload, volume);
}

// The TCP stream cut into header + payload records.
std::vector<std::string> Records(const std::string& s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // Each record is a 14-byte header followed by h.Length payload bytes; pos advances by exactly
    // that much. The return of ReadPacketHeader is not checked here; a wrong length shows up as a
    // trailing remainder.
    while (pos + PACKET_HEADER_SIZE <= s.size()) {
        PacketHeader h;
        nv::ReadPacketHeader(reinterpret_cast<const uint8_t*>(s.data() + pos), PACKET_HEADER_SIZE, &h);
        std::size_t len = PACKET_HEADER_SIZE + h.Length;
        // A record cut short at the end stops the walk. The check below then fails, because pos
        // stays short of the stream's end.
        if (pos + len > s.size()) break;
        out.push_back(s.substr(pos, len));
        pos += len;
    }
    EXPECT_EQ(pos, s.size());
    return out;
}

TEST_F(SendThreadTest, LawVolumeWithHeadersOverUdpAndTcpOnBothFamilies) {
    struct Case {
        int family;
        const char* address;
        int type;
    } cases[] = {
        {AF_INET, "127.0.0.1", SOCK_DGRAM},
        {AF_INET, "127.0.0.1", SOCK_STREAM},
        {AF_INET6, "::1", SOCK_DGRAM},
        {AF_INET6, "::1", SOCK_STREAM},
    };
    for (const auto& c : cases) {
        // Cases on ::1 are skipped where the machine has no IPv6 loopback.
        if (c.family == AF_INET6 && !nvtest::HaveIpv6Loopback()) continue;
        SCOPED_TRACE(std::string(c.address) + (c.type == SOCK_STREAM ? " TCP" : " UDP"));
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        // A fresh sink per case, on a port of its own, so no data from an earlier case is counted.
        Sink sink(c.family, c.type);
        CnxParameters& r = Row(0, c.address, sink.port(),
                               c.type == SOCK_STREAM ? nv::kProtocolTcp : nv::kProtocolUdp, GENERATOR_LAW);
        r.Generator.RttOption = 1;
        // The 1 ms pause lets the UDP reader keep up with the sender; TCP needs none, since the
        // stream paces itself.
        r.Generator.DelayFixed = c.type == SOCK_DGRAM ? 1 : 0;  // keep the datagram sink ahead
        VolumeLaw(0, 1'000'000);
        RunToEnd(0);
        sink.Finish();
        std::vector<std::string> packets = c.type == SOCK_DGRAM ? sink.datagrams : Records(sink.stream);
        CheckHeadedPackets(packets, 1'000'000);
        // With 1446 payload bytes a packet: (1,000,000 + 1445) / 1446 rounds up to 692. That is
        // 691 full packets (999,186 bytes) and a last one of 814.
        const uint64_t n = (1'000'000 + 1445) / 1446;
        EXPECT_EQ(packets.size(), n);
        EXPECT_EQ(Rec(0).TxPackets.load(), n);
        // 1,000,000 + 14 × 692 = 1,009,688 bytes counted as sent.
        EXPECT_EQ(Rec(0).TxBytes.load(), 1'000'000 + 14 * n);  // the headers count as sent data
        EXPECT_EQ(Rec(0).VolumeToSend.load(), 1'000'000u);
        EXPECT_EQ(Rec(0).VolumeRemaining.load(), 0u);
        // After the end, the row is idle, not running, has no thread alive, no send loop is
        // counted, and the send context is released for reuse.
        EXPECT_EQ(Rec(0).State.load(), CNX_IDLE);
        EXPECT_EQ(Rec(0).Running.load(), 0);
        EXPECT_EQ(Rec(0).ThreadAlive.load(), 0);
        EXPECT_EQ(g_SendLoopCount.load(), 0);
        EXPECT_EQ(g_SendContexts[0].InUse.load(), 0);
    }
}

// RttOption stays 0 from Row, so the packets carry no header: each datagram is exactly 100 bytes
// of 'Z'. The packet generator reports UINT64_MAX as its volume to send, so no byte volume bounds
// it.
TEST_F(SendThreadTest, PacketGeneratorSendsCountPacketsOfTheFillCharacter) {
    Sink sink(AF_INET, SOCK_DGRAM);
    CnxParameters& r = Row(1, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_PACKETS);
    r.Generator.PacketsNumber = 37;
    r.Generator.SizeFixed = 100;
    r.Generator.FillFixed = 'Z';
    r.Generator.DelayFixed = 1;
    RunToEnd(1);
    sink.Finish();
    ASSERT_EQ(sink.datagrams.size(), 37u);
    for (const auto& d : sink.datagrams) EXPECT_EQ(d, std::string(100, 'Z'));
    EXPECT_EQ(Rec(1).TxPackets.load(), 37u);
    EXPECT_EQ(Rec(1).VolumeToSend.load(), UINT64_MAX);
}

// The row's protocol is taken once, when the run starts: a row changed to
// TCP under a UDP run changes nothing of the run.
TEST_F(SendThreadTest, ARunKeepsTheProtocolItStartedWith) {
    Sink sink(AF_INET, SOCK_DGRAM);
    CnxParameters& r = Row(3, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_PACKETS);
    r.Generator.PacketsNumber = 60;
    r.Generator.SizeFixed = 100;
    // Paced by a packet rate: every packet goes out on its own.
    r.Generator.UsePacketRate = 1;
    // At 200 packets a second, 60 packets take about 300 ms, so the protocol change lands while
    // the run is still sending.
    r.Generator.PacketsPerSecond = 200;
    ASSERT_EQ(nv::StartSendCnx(3), nv::kStartOk);
    // Waits up to 10 s for the first three packets, so the change below lands during the run and
    // not before it.
    for (uint64_t t0 = nv::SystemMonotonicMs(); Rec(3).TxPackets.load() < 3 && nv::SystemMonotonicMs() - t0 < 10'000;)
        nv::SleepMs(1);
    ASSERT_GE(Rec(3).TxPackets.load(), 3u);
    // Changed on the shared row while the thread runs; the sink must still get all 60 as UDP
    // datagrams.
    r.Protocol = nv::kProtocolTcp;
    ASSERT_TRUE(nv::WaitSendThreadEnd(3, 60'000));
    sink.Finish();
    EXPECT_EQ(sink.datagrams.size(), 60u);
    EXPECT_EQ(Rec(3).TxPackets.load(), 60u);
}

// A stop whose event is set while Running is still raised (the stopper
// between its two steps, or held up there on a busy machine): the wait it
// cuts short ends the loop; no packet follows without its pause.
TEST_F(SendThreadTest, AStopThatCutsAWaitEndsTheLoopBeforeRunningIsCleared) {
    Sink sink(AF_INET, SOCK_DGRAM);
    // One sink serves all three generator types in turn. The 1e12-byte volume and 20 ms pause keep
    // each run going until it is stopped.
    for (int32_t type : {GENERATOR_LAW, GENERATOR_PACKETS, GENERATOR_FILE}) {
        SCOPED_TRACE(type);
        CnxParameters& r = Row(2, "127.0.0.1", sink.port(), nv::kProtocolUdp, type);
        r.Generator.SizeFixed = 100;
        r.Generator.DelayFixed = 20;
        // VolumeLawIndex is 0 after Row's memset, so this sets law 0.
        VolumeLaw(r.Generator.VolumeLawIndex, 1e12);
        // A fresh temporary folder per type, removed when the iteration ends.
        nvtest::TempDir dir;
        if (type == GENERATOR_FILE) {
            nvtest::WriteFileBytes(dir / "data.bin", std::string(1'000'000, 'f'));
            nv::CopyToField(r.Generator.FileToSend, (dir / "data.bin").string());
            // One pass of a 1,000,000-byte file in 100-byte packets, which is far more than the
            // time the test lets it run.
            r.Generator.LoopCount = 1;
        }
        ASSERT_EQ(nv::StartSendCnx(2), nv::kStartOk);
        for (uint64_t t0 = nv::SystemMonotonicMs();
             Rec(2).TxPackets.load() < 3 && nv::SystemMonotonicMs() - t0 < 10'000;)
            nv::SleepMs(1);
        ASSERT_GE(Rec(2).TxPackets.load(), 3u);
        // Only the stop event is set, not the full stop, so Running is still raised when the
        // loop's 20 ms wait wakes.
        g_SendContexts[2].StopEvent.Set();
        const uint64_t sent = Rec(2).TxPackets.load();
        EXPECT_TRUE(nv::WaitSendThreadEnd(2, 5'000)) << "the loop went on sending";
        // One packet already on its way when the event was set may still be counted, but no more.
        EXPECT_LE(Rec(2).TxPackets.load(), sent + 1);
        // The full stop then clears the row, so the next type starts from a stopped connection.
        nv::StopSendCnx(2);
        ASSERT_TRUE(nv::WaitSendThreadEnd(2, 30'000));
    }
}

TEST_F(SendThreadTest, PacketGeneratorReadsItsEchoes) {
    // A plain echo: every datagram goes back to where it came from.
    int echo = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(echo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t l = sizeof a;
    getsockname(echo, reinterpret_cast<sockaddr*>(&a), &l);
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        char buf[2000];
        while (!stop) {
            pollfd p{echo, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(echo, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n > 0)
                sendto(echo, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });
    g_Context.UdpEchoTimeout = 500;
    CnxParameters& r = Row(8, "127.0.0.1", ntohs(a.sin_port), nv::kProtocolUdp, GENERATOR_PACKETS);
    r.Generator.PacketsNumber = 20;
    r.Generator.SizeFixed = 200;
    // Headed packets; the echoes come back with the same bytes.
    r.Generator.RttOption = 1;
    r.Generator.DelayFixed = 2;
    RunToEnd(8);
    stop = true;
    peer.join();
    close(echo);
    EXPECT_EQ(Rec(8).TxPackets.load(), 20u);
    EXPECT_EQ(Rec(8).RxPackets.load(), 20u);
    // The echo returns every byte unchanged, so the bytes received match the bytes sent, headers
    // included.
    EXPECT_EQ(Rec(8).RxBytes.load(), Rec(8).TxBytes.load());
    EXPECT_EQ(Rec(8).State.load(), CNX_IDLE);
}

TEST_F(SendThreadTest, FileIsSentLoopCountTimesWithTheIdleTimeBetween) {
    nvtest::TempDir dir;
    std::string content;
    // 10,000 bytes of a repeating a–z pattern, so a pass sent out of order or cut short would not
    // match the expected stream.
    for (int k = 0; k < 10'000; ++k) content += static_cast<char>('a' + k % 26);
    nvtest::WriteFileBytes(dir / "data.bin", content);
    Sink sink(AF_INET, SOCK_STREAM);
    CnxParameters& r = Row(2, "127.0.0.1", sink.port(), nv::kProtocolTcp, GENERATOR_FILE);
    nv::CopyToField(r.Generator.FileToSend, (dir / "data.bin").string());
    r.Generator.LoopCount = 3;
    r.Generator.LoopIdleSeconds = 1;
    // In 4000-byte pieces a pass is 4000, 4000 and 2000 bytes. Three passes give the 30,000 of
    // VolumeToSend.
    r.Generator.SizeFixed = 4000;
    RunToEnd(2);
    sink.Finish();
    EXPECT_EQ(sink.stream, content + content + content);
    EXPECT_EQ(Rec(2).VolumeToSend.load(), 30'000u);
    EXPECT_EQ(Rec(2).VolumeRemaining.load(), 0u);
    // Two idle times of at least a second between the passes.
    int gaps = 0;
    for (std::size_t k = 1; k < sink.arrivals.size(); ++k)
        if (sink.arrivals[k].first - sink.arrivals[k - 1].first >= 900) ++gaps;
    EXPECT_EQ(gaps, 2);
}

// Record texts are Windows-1252: a file chosen as "données.bin" is stored as
// the byte E9 and must open the file the file system names in UTF-8, on the
// first pass and when the loop opens it again for the second.
TEST_F(SendThreadTest, FileToSendWithANonAsciiNameOpensThatFile) {
    nvtest::TempDir dir;
    const std::string content(3000, 'q');
    // The real file's name is UTF-8 (C3 A9). A decoy named with the raw byte E9 holds other
    // content, so opening the record text as it stands would send "wrong file".
    nvtest::WriteFileBytes(dir / "donn\xC3\xA9" "es.bin", content);
    nvtest::WriteFileBytes(dir / "donn\xE9" "es.bin", "wrong file");
    Sink sink(AF_INET, SOCK_STREAM);
    CnxParameters& r = Row(4, "127.0.0.1", sink.port(), nv::kProtocolTcp, GENERATOR_FILE);
    std::string recordName;
    ASSERT_TRUE(nv::RecordFileName((dir / "donn\xC3\xA9" "es.bin").string(), sizeof r.Generator.FileToSend, recordName));
    // Confirms the record form really holds the single byte E9, or the test would not cover the
    // conversion.
    ASSERT_NE(recordName.find('\xE9'), std::string::npos);
    nv::CopyToField(r.Generator.FileToSend, recordName);
    r.Generator.LoopCount = 2;
    r.Generator.LoopIdleSeconds = 0;
    r.Generator.SizeFixed = 1000;
    RunToEnd(4);
    sink.Finish();
    // Two passes of 3000 bytes each, with no idle time between them.
    EXPECT_EQ(sink.stream, content + content);
}

TEST_F(SendThreadTest, ClosedTcpPortShowsTheFailureThenIdleWithTheTextKept) {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound to port 0 on loopback: the system picks a free port, which this socket holds without
    // listening.
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &l);
    // Held but never listening: connections are refused, and no other
    // program can take the port and listen there during the test.

    Row(3, "127.0.0.1", ntohs(a.sin_port), nv::kProtocolTcp, GENERATOR_LAW);
    VolumeLaw(0, 1000);
    // Captures error-level trace lines so that the connect attempts and the refusal text can be
    // matched below.
    nvtest::TraceCapture trace(TRACE_ERROR);
    ASSERT_EQ(nv::StartSendCnx(3), nv::kStartOk);
    uint64_t seen = 0;
    // Polls every 5 ms for up to 10 s for the failed state, and notes when it was first seen.
    for (uint64_t start = nv::SystemMonotonicMs(); nv::SystemMonotonicMs() - start < 10'000;) {
        if (Rec(3).State.load() == CNX_FAILED) {
            seen = nv::SystemMonotonicMs();
            break;
        }
        nv::SleepMs(5);
    }
    ASSERT_NE(seen, 0u) << "state 3 never shown";
    EXPECT_EQ(Rec(3).StatusText(), nv::SendStatusText(nv::kStrNoResponse));
    EXPECT_EQ(Rec(3).StatusShown.load(), 1);
    ASSERT_TRUE(nv::WaitSendThreadEnd(3, 10'000));
    // From the first sight of the failed state to the thread's end must take at least 1900 ms.
    EXPECT_GE(nv::SystemMonotonicMs() - seen, 1900u);  // shown for about two seconds
    EXPECT_EQ(Rec(3).State.load(), CNX_IDLE);
    EXPECT_EQ(Rec(3).StatusText(), nv::SendStatusText(nv::kStrNoResponse));
    EXPECT_EQ(Rec(3).StatusShown.load(), 1);
    EXPECT_EQ(Rec(3).TxPackets.load(), 0u);
    // Two attempts 100 ms apart (retry counter 1), then the refusal line.
    std::string lines = trace.Lines();
    // The trace names row 3 as "cnx 4" and "Cnx #04": rows are shown counting from 1. The cause
    // number is matched exactly as written.
    EXPECT_NE(lines.find("NetVo:1 connect TCP failed cnx 4 cause 10061 \r\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("NetVo:2 connect TCP failed"), std::string::npos);
    EXPECT_NE(
        lines.find(
            "NetVo:No connection could be made because the target machine actively refused it (Cnx #04)"),
        std::string::npos);
    // The closing line of a row that never sent or received anything.
    EXPECT_NE(lines.find("Tx cnx 4 - sent 0.000000e+00 recv 0.000000e+00"), std::string::npos);
    close(probe);
}

TEST_F(SendThreadTest, DscpMarksTheTypeOfServiceByte) {
    Sink sink(AF_INET, SOCK_DGRAM);
    CnxParameters& r = Row(4, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_PACKETS);
    r.Generator.PacketsNumber = 3;
    r.Generator.SizeFixed = 50;
    // DSCP 0x2E is 46. It fills the upper six bits of the TOS byte, so 46 × 4 = 184 with the two
    // low bits 0.
    r.Generator.Dscp = 0x2E;
    RunToEnd(4);
    sink.Finish();
    // One TOS value per datagram; all three must carry it.
    ASSERT_EQ(sink.tos.size(), 3u);
    for (int t : sink.tos) EXPECT_EQ(t, 184);
}

TEST_F(SendThreadTest, StartFailuresEndWithTheirStatusTexts) {
    nvtest::TempDir dir;
    const std::filesystem::path fifo = dir / "in.fifo";
    // A FIFO that nothing writes to, so that the file-to-send case meets a named pipe and not a
    // plain file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string kNoLaw = "Connection aborted: no Mathematical Law is selected for this connection.";
    struct Case {
        const char* what;
        const char* address;
        int32_t protocol;
        int32_t type;
        std::string file;
        std::string dataFile;
        std::string text;
        // Law index for the row, or for the automatic mode when automatic is true. The default of
        // 0 names the exact law set in each round.
        int32_t law = 0;         // the row's volume law, or the automatic mode's
        bool automatic = false;
    } cases[] = {
        // The row names the whole path of a file, its folder too.
        {"missing file to send", "127.0.0.1", nv::kProtocolUdp, GENERATOR_FILE, (dir / "none.dat").string(), "",
         "Connection aborted: Netvolley V2 can't open the file to send \"" + (dir / "none.dat").string() +
             "\" (No such file or directory)."},
        {"file to send that is a FIFO without a writer", "127.0.0.1", nv::kProtocolUdp, GENERATOR_FILE,
         fifo.string(), "",
         "Connection aborted: Netvolley V2 can't open the file to send \"" + fifo.string() +
             "\" (It is a named pipe (FIFO), not a plain file)."},
        {"received-data file in a missing folder", "127.0.0.1", nv::kProtocolUdp, GENERATOR_LAW, "",
         (dir / "no/dir/echo.txt").string(),
         "Connection aborted: Netvolley V2 can't create the Received Data file \"" +
             (dir / "no/dir/echo.txt").string() + "\" (No such file or directory)."},
        {"received-data file that is a device", "127.0.0.1", nv::kProtocolUdp, GENERATOR_LAW, "", "/dev/null",
         "Connection aborted: Netvolley V2 can't create the Received Data file \"/dev/null\" (It is a device, not a "
         "plain file)."},
        // The resolver's reason in words.
        {"destination that does not resolve", "", nv::kProtocolTcp, GENERATOR_LAW, "", "",
         "Connection failed: Name or service not known."},
        {"protocol outside the known ones", "127.0.0.1", 7, GENERATOR_LAW, "", "",
         "Connection failed: no response from the Remote. Please check your parameters."},
        {"law row naming no law", "127.0.0.1", nv::kProtocolUdp, GENERATOR_LAW, "", "", kNoLaw, -1},
        {"law row past the table", "127.0.0.1", nv::kProtocolTcp, GENERATOR_LAW, "", "", kNoLaw, 20},
        {"automatic mode naming no law", "127.0.0.1", nv::kProtocolUdp, GENERATOR_PACKETS, "", "", kNoLaw, -1,
         true},
    };
    // All cases reuse row 5. Row's memset clears the previous case, and the fields below set file,
    // data file, law and mode each round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CnxParameters& r = Row(5, c.address, 9, c.protocol, c.type);
        r.Generator.LoopCount = 1;  // sent once, as the parameters dialog leaves a file row
        nv::CopyToField(r.Generator.FileToSend, c.file);
        nv::CopyToField(r.DataFileName, c.dataFile);
        VolumeLaw(0, 1000);
        // In automatic mode the row keeps law 0 and the case's index goes to the context instead.
        // In the Unitary Mode it is the reverse.
        r.Generator.VolumeLawIndex = c.automatic ? 0 : c.law;
        g_Context.AutoVolumeLawIndex = c.automatic ? c.law : 0;
        g_Context.UnitaryMode = c.automatic ? 0 : 1;
        RunToEnd(5);
        // Every failed start still ends idle, shows its text, sends nothing and releases the send
        // context.
        EXPECT_EQ(Rec(5).State.load(), CNX_IDLE);
        EXPECT_EQ(Rec(5).StatusShown.load(), 1);
        EXPECT_EQ(Rec(5).StatusText(), c.text);
        EXPECT_EQ(Rec(5).TxPackets.load(), 0u);
        EXPECT_EQ(g_SendContexts[5].InUse.load(), 0);
    }
}

TEST_F(SendThreadTest, RefusedSizesFailTheStartWithoutSending) {
    Sink sink(AF_INET, SOCK_DGRAM);
    // Each on a row of its own, side by side: each failed start shows for a while.
    const int32_t sizes[] = {14, 13, 0, 65537};
    VolumeLaw(0, 5000);
    // Rows 6 to 9 are all started before any is waited on, so each shows its failure at the same
    // time as the others.
    for (int k = 0; k < 4; ++k) {
        CnxParameters& r = Row(6 + k, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_LAW);
        r.Generator.RttOption = 1;
        r.Generator.SizeFixed = sizes[k];
        ASSERT_EQ(nv::StartSendCnx(6 + k), nv::kStartOk);
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(sizes[k]);
        ASSERT_TRUE(nv::WaitSendThreadEnd(6 + k, 60'000));
        EXPECT_EQ(Rec(6 + k).TxPackets.load(), 0u);
        EXPECT_EQ(Rec(6 + k).StatusShown.load(), 1);
        // rfind with position 0 checks that the text starts with the prefix naming the refused
        // size.
        EXPECT_EQ(Rec(6 + k).StatusText().rfind("Connection failed: the packet size " + std::to_string(sizes[k]), 0), 0u);
    }
    // A draw below 1 byte is a volume of 0: nothing to send, a normal end.
    Row(6, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_LAW);
    VolumeLaw(0, 0.4);
    RunToEnd(6);
    EXPECT_EQ(Rec(6).TxPackets.load(), 0u);
    EXPECT_EQ(Rec(6).VolumeToSend.load(), 0u);
    // A law that only ever draws 0.0 ends the connection instead of looping.
    CnxParameters& r = Row(6, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_LAW);
    (void)r;
    // Type 77 is outside the law types the test sets elsewhere. The row must end sending nothing
    // and not wait on a nonzero draw.
    g_Context.VolumeLaws[0].Generator.Type = 77;
    RunToEnd(6);
    EXPECT_EQ(Rec(6).TxPackets.load(), 0u);
    sink.Finish();
    // None of the six runs above put a datagram on the wire.
    EXPECT_TRUE(sink.datagrams.empty());
}

// Records what the send threads hand to the pages.
class RecordingEvents : public nv::EngineEvents {
public:
    // Each call comes from a send thread while the test reads on its own thread. Every access goes
    // through lock_, and the getters return copies.
    void WriteErrorLine(int i, const std::string& text) override {
        std::lock_guard<std::mutex> g(lock_);
        // Stored as "row:text", so the tests can check which row reported it.
        errors_.push_back(std::to_string(i) + ":" + text);
    }
    void ResetCnxButton(int i) override {
        std::lock_guard<std::mutex> g(lock_);
        resets_.push_back(i);
    }
    std::vector<std::string> errors() {
        std::lock_guard<std::mutex> g(lock_);
        return errors_;
    }
    std::vector<int> resets() {
        std::lock_guard<std::mutex> g(lock_);
        return resets_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> errors_;
    std::vector<int> resets_;
};

// Installs the recorder for the scope and clears it on exit, so no later test calls into a
// recorder that has been destroyed.
struct ScopedEvents {
    explicit ScopedEvents(nv::EngineEvents* e) { nv::SetEngineEvents(e); }
    ~ScopedEvents() { nv::SetEngineEvents(nullptr); }
};

TEST_F(SendThreadTest, ChosenInterfaceAndSourcePortNameTheSource) {
    Sink sink(AF_INET, SOCK_DGRAM);
    // 127.0.0.2 is another loopback address; the source port one below the
    // system's own range, which no other program's connection takes for a
    // moment before the row binds it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000002);
    a.sin_port = htons(static_cast<uint16_t>(nvtest::FreeUdpLoopbackPort()));
    // A port of 0 would have let the system choose, and the source-port check below would mean
    // nothing.
    ASSERT_NE(a.sin_port, 0);
    CnxParameters& r = Row(14, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_PACKETS);
    nv::CopyToField(r.Interface, "lo (IPv4 Address: 127.0.0.2)");
    // Clears any selection left from earlier, then sets only the IPv4 address the row's interface
    // names.
    g_SenderInterfaces[14] = InterfaceSelection{};
    g_SenderInterfaces[14].Ipv4Address = a.sin_addr.s_addr;
    r.UseSourcePort = 1;
    r.SourcePort = ntohs(a.sin_port);
    r.Generator.PacketsNumber = 2;
    r.Generator.SizeFixed = 30;
    RunToEnd(14);
    sink.Finish();
    // Reset before the checks, so a failed assertion does not leave row 14 bound to this address
    // for later tests.
    g_SenderInterfaces[14] = InterfaceSelection{};
    ASSERT_EQ(sink.sources.size(), 2u);
    // Each datagram must come from the chosen address and port, both compared in network order.
    for (const auto& src : sink.sources) {
        EXPECT_EQ(src.sin_addr.s_addr, a.sin_addr.s_addr);
        EXPECT_EQ(src.sin_port, a.sin_port);
    }
}

TEST_F(SendThreadTest, LinkLocalDestinationWithoutInterfaceIsNotBound) {
    if (!nvtest::HaveIpv6Loopback()) GTEST_SKIP() << "no IPv6 here";
    nvtest::TraceCapture trace(TRACE_ERROR);
    // A link-local destination with the interface left as "Undefined"; the thread must go on
    // without binding and trace why.
    CnxParameters& r = Row(15, "fe80::1", 9, nv::kProtocolUdp, GENERATOR_PACKETS);
    // IpVersion 1 for this IPv6 destination, set after Row's default of 2.
    r.IpVersion = 1;
    r.Generator.PacketsNumber = 1;
    r.Generator.SizeFixed = 20;
    RunToEnd(15);
    EXPECT_NE(trace.Lines().find("Send Thread UDP IPv6: No adapter specified, no bind\r\n"),
              std::string::npos);
    EXPECT_EQ(Rec(15).State.load(), CNX_IDLE);
    EXPECT_EQ(g_SendContexts[15].InUse.load(), 0);
}

TEST_F(SendThreadTest, SourcePortInUseEndsTheStartWithAnErrorLine) {
    // A listening TCP socket holds the port that the row then asks for as its source, so the row's
    // bind must fail.
    int busy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    socklen_t l = sizeof a;
    getsockname(busy, reinterpret_cast<sockaddr*>(&a), &l);
    Sink sink(AF_INET, SOCK_STREAM);
    RecordingEvents events;
    ScopedEvents scope(&events);
    CnxParameters& r = Row(10, "127.0.0.1", sink.port(), nv::kProtocolTcp, GENERATOR_LAW);
    r.UseSourcePort = 1;
    r.SourcePort = ntohs(a.sin_port);
    VolumeLaw(0, 1000);
    RunToEnd(10);
    close(busy);
    ASSERT_EQ(events.errors().size(), 1u);
    // Prefixed with the row index as RecordingEvents stores it, followed by the bind failure and
    // its cause text.
    EXPECT_NE(events.errors()[0].find("10:NetVo: Snd TCP IPv4 Can't bind socket"), std::string::npos);
    EXPECT_NE(events.errors()[0].find("cause : Only one usage of each socket address"), std::string::npos);
    // The page's button for row 10 is reset exactly once.
    EXPECT_EQ(events.resets(), std::vector<int>{10});
    EXPECT_EQ(Rec(10).State.load(), CNX_IDLE);
    EXPECT_EQ(Rec(10).TxPackets.load(), 0u);
}

TEST_F(SendThreadTest, PeerResetEndsTheConnection) {
    int lst = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(lst, 1), 0);
    socklen_t l = sizeof a;
    getsockname(lst, reinterpret_cast<sockaddr*>(&a), &l);
    // The peer reads until it has 100,000 bytes or the stream ends. It then closes with a zero
    // linger, which ends the connection with a reset and not an orderly close.
    std::thread peer([lst] {
        int c = accept(lst, nullptr, nullptr);
        char buf[4096];
        std::size_t got = 0;
        while (got < 100'000) {
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        linger lg{1, 0};  // close with a reset
        setsockopt(c, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        close(c);
    });
    RecordingEvents events;
    ScopedEvents scope(&events);
    Row(11, "127.0.0.1", ntohs(a.sin_port), nv::kProtocolTcp, GENERATOR_LAW);
    // A 1e12-byte volume keeps the row sending long after the peer has read its 100,000 bytes, so
    // the reset always finds it running.
    VolumeLaw(0, 1e12);
    RunToEnd(11);
    peer.join();
    close(lst);
    ASSERT_FALSE(events.errors().empty());
    EXPECT_EQ(events.errors().back(),
              "11:NetVo: An existing connection was forcibly closed by the remote host.(Cnx #12)");
    EXPECT_EQ(Rec(11).State.load(), CNX_IDLE);
    // At least the 100,000 bytes the peer read must have been counted as sent before the reset.
    EXPECT_GE(Rec(11).TxBytes.load(), 100'000u);
    EXPECT_EQ(g_SendContexts[11].InUse.load(), 0);
}

TEST_F(SendThreadTest, AutomaticModeSendsTheLawVolumeInPlainPackets) {
    Sink sink(AF_INET, SOCK_DGRAM);
    g_Context.UnitaryMode = 0;
    // 500-byte packets from a 1700-byte volume: 500, 500, 500, then 200, so four datagrams with
    // the last cut.
    g_Context.AutoDataSize = 500;
    g_Context.AutoVolumeLawIndex = 2;
    VolumeLaw(2, 1700);
    CnxParameters& r = Row(12, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_FILE);
    // Set to show the automatic mode ignores it: byte b of each datagram equals b from offset 0,
    // with no header before it.
    r.Generator.RttOption = 1;                                 // headers only in the Unitary Mode
    nv::CopyToField(r.Generator.FileToSend, "/no/such/file");  // no file in the Automatic Mode
    RunToEnd(12);
    sink.Finish();
    ASSERT_EQ(sink.datagrams.size(), 4u);
    EXPECT_EQ(sink.datagrams[3].size(), 200u);
    for (const auto& d : sink.datagrams)
        for (std::size_t b = 0; b < d.size(); ++b)
            ASSERT_EQ(static_cast<uint8_t>(d[b]), static_cast<uint8_t>(b));
}

TEST_F(SendThreadTest, MulticastDestinationIsMarkedOnTheRow) {
    CnxParameters& r = Row(13, "239.1.1.1", 9, nv::kProtocolUdp, GENERATOR_PACKETS);
    r.Generator.PacketsNumber = 1;
    r.Generator.SizeFixed = 20;
    r.Generator.Ttl = 1;
    RunToEnd(13);
    EXPECT_EQ(r.MulticastDestination, 1);
    // Set after Row's memset, so the unicast run must be the one to clear the flag left by the
    // multicast run.
    Row(13, "127.0.0.1", 9, nv::kProtocolUdp, GENERATOR_PACKETS).MulticastDestination = 1;
    g_Context.SenderCnx[13].Generator.PacketsNumber = 1;
    g_Context.SenderCnx[13].Generator.SizeFixed = 20;
    RunToEnd(13);
    EXPECT_EQ(g_Context.SenderCnx[13].MulticastDestination, 0);
}

// This build sends no SCTP: the row's thread fails its start saying so, and
// ends having sent nothing.
TEST_F(SendThreadTest, SctpRowFailsItsStartSayingWhy) {
    Row(0, "127.0.0.1", 9, nv::kProtocolSctp, GENERATOR_LAW);
    RunToEnd(0);
    // The start fails, the status text says why, and the row ends idle with nothing sent and its
    // context released.
    EXPECT_EQ(Rec(0).StartFailed.load(), 1);
    EXPECT_EQ(Rec(0).StatusText(), "Problem: Error with the SCTP Library");
    EXPECT_EQ(Rec(0).StatusShown.load(), 1);
    EXPECT_EQ(Rec(0).SctpStarted.load(), 0);
    EXPECT_EQ(Rec(0).TxPackets.load(), 0u);
    EXPECT_EQ(Rec(0).State.load(), CNX_IDLE);
    EXPECT_EQ(Rec(0).Running.load(), 0);
    EXPECT_EQ(g_SendContexts[0].InUse.load(), 0);
}

TEST_F(SendThreadTest, StartGivenUpForALateAcknowledgeSendsNothing) {
    Sink sink(AF_INET, SOCK_DGRAM);
    CnxParameters& r = Row(5, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_PACKETS);
    r.Generator.PacketsNumber = 5;
    // A name resolution that outlasts the starter's wait.
    nv::SetSendThreadStartHook([](int) { nv::SleepMs(START_ACK_TIMEOUT_MS + 600); });
    EXPECT_EQ(nv::StartSendCnx(5), nv::kStartNoAcknowledge);
    ASSERT_TRUE(nv::WaitSendThreadEnd(5, 10'000));
    // Cleared before the next start, so the normal run below has no delay.
    nv::SetSendThreadStartHook({});
    sink.Finish();
    EXPECT_TRUE(sink.datagrams.empty());
    EXPECT_EQ(Rec(5).Running.load(), 0);
    EXPECT_EQ(Rec(5).State.load(), CNX_IDLE);
    EXPECT_EQ(Rec(5).TxPackets.load(), 0u);
    // The connection starts normally afterwards.
    RunToEnd(5);
    EXPECT_EQ(Rec(5).TxPackets.load(), 5u);
}

TEST_F(SendThreadTest, SixteenConnectionsAtOnce) {
    Sink sink(AF_INET, SOCK_DGRAM);
    // Rows 0 to 15, each filled with its own letter, so the sink can tell by the first byte which
    // row sent a datagram.
    for (int i = 0; i < 16; ++i) {
        CnxParameters& r = Row(i, "127.0.0.1", sink.port(), nv::kProtocolUdp, GENERATOR_PACKETS);
        r.Generator.PacketsNumber = 100;
        r.Generator.SizeFixed = 64;
        r.Generator.FillFixed = 'a' + i;
        r.Generator.DelayFixed = 2;
    }
    // All sixteen are started before any is waited on, so the runs overlap. 16 × 100 = 1600
    // datagrams reach one socket, paced 2 ms apart per row.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(nv::StartSendCnx(i), nv::kStartOk);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(nv::WaitSendThreadEnd(i, 60'000));
    sink.Finish();
    int perCnx[16] = {};
    for (const auto& d : sink.datagrams) {
        ASSERT_EQ(d.size(), 64u);
        int k = d[0] - 'a';
        ASSERT_TRUE(k >= 0 && k < 16);
        ++perCnx[k];
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Rec(i).TxPackets.load(), 100u) << i;
        EXPECT_EQ(perCnx[i], 100) << i;
    }
}

// Counts the entries of a directory whose names do not start with '.', which leaves out "." and
// "..".
int CountEntries(const char* dir) {
    int n = 0;
    DIR* d = opendir(dir);
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

TEST_F(SendThreadTest, HundredStartsAndStopsLeaveNoDescriptorOrThread) {
    Sink udp(AF_INET, SOCK_DGRAM);
    Sink tcp(AF_INET, SOCK_STREAM);
    int fds = 0, threads = 0;
    // k = -2 and -1 are two warm-up runs, one UDP and one TCP (-1 % 2 is -1, not 0). Counts are
    // taken at k = 0. Then 100 runs follow, 50 on each protocol, alternating from UDP.
    for (int k = -2; k < 100; ++k) {
        // Two runs first, so that what is made once per program is there.
        if (k == 0) {
            // The sink's accepted sockets are also listed in /proc/self/fd. Waiting for them to
            // close keeps them out of both counts.
            tcp.WaitAllClosed();  // the sink's own sockets are not the sender's
            fds = CountEntries("/proc/self/fd");
            threads = CountEntries("/proc/self/task");
        }
        bool useTcp = k % 2 != 0;
        CnxParameters& r = Row(7, "127.0.0.1", useTcp ? tcp.port() : udp.port(),
                               useTcp ? nv::kProtocolTcp : nv::kProtocolUdp, GENERATOR_PACKETS);
        // No packet count: each run goes until stopped, and it is stopped right after its start is
        // acknowledged.
        r.Generator.PacketsNumber = 0;  // until stopped
        r.Generator.SizeFixed = 200;
        r.Generator.DelayFixed = 1;
        ASSERT_EQ(nv::StartSendCnx(7), nv::kStartOk);
        nv::StopSendCnx(7);
        ASSERT_TRUE(nv::WaitSendThreadEnd(7, 30'000));
        ASSERT_EQ(Rec(7).State.load(), CNX_IDLE);
    }
    // Same wait before the last count, so the sink's sockets do not stand for leaked ones.
    tcp.WaitAllClosed();
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    // A joined thread may still be listed for a moment while the kernel
    // reaps it (longer on a busy machine); a leaked one stays.
    for (uint64_t start = nv::SystemMonotonicMs();
         CountEntries("/proc/self/task") != threads && nv::SystemMonotonicMs() - start < 2'000;)
        nv::SleepMs(5);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}

}  // namespace
