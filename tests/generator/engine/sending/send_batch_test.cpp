// Unpaced UDP sending, and a packet rate's, hands packets to the system in
// batches: every packet must still be headed in order, counted and accounted
// exactly once, whether the loop ends by its count, its volume or a stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/engine/sending/sender_fixture.h"
#include "tests/support/exact_law.h"
#include "tests/support/free_port.h"

namespace {

// A UDP socket on 127.0.0.1 that reads while the row sends and learns from
// the system how many datagrams it dropped for want of room (SO_RXQ_OVFL):
// an unpaced sender may make more than any socket holds before a stop lands.
class Sink {
public:
    Sink() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int big = 16 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
        port_ = nvtest::BindLoopback(fd_);
        reader_ = std::thread([this] { Read(); });
    }
    ~Sink() {
        if (reader_.joinable()) Finish();
        close(fd_);
    }
    int port() const { return port_; }
    // Once the sender has ended: everything queued, until 300 ms pass
    // without a datagram. Then a datagram of the sink's own tells what the
    // system dropped before it (dropped()), and the reading ends.
    std::vector<std::string> Finish() {
        for (auto last = count_.load();;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const auto now = count_.load();
            if (now == last) break;
            last = now;
        }
        const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port_));
        sendto(probe, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(probe);
        reader_.join();
        return std::move(datagrams_);
    }
    uint32_t dropped() const { return dropped_; }

private:
    void Read() {
        std::vector<char> b(70000);
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t))];
        for (;;) {
            iovec v{b.data(), b.size()};
            msghdr m{};
            m.msg_iov = &v;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(fd_, &m, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                    std::memcpy(&dropped_, CMSG_DATA(c), sizeof dropped_);
            if (n == 0) return;  // the sink's own last datagram (the rows send none empty)
            datagrams_.emplace_back(b.data(), static_cast<std::size_t>(n));
            count_.store(datagrams_.size());
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread reader_;
    std::vector<std::string> datagrams_;
    std::atomic<std::size_t> count_{0};
    uint32_t dropped_ = 0;
};

class SendBatchTest : public ::testing::Test {
protected:
    void SetUp() override { nvtest::ResetSenderContext(); }
    void TearDown() override { nv::StopAllSendCnxAndWait(30'000); }

    GeneratorParameters& Row(int i, int port, int32_t type, int32_t size) {
        GeneratorParameters& g = nvtest::LoopbackUdpRow(i, port, size, 'B');
        g.GeneratorType = type;
        return g;
    }
    const CnxRuntime& Rec(int i) { return g_RuntimeStatistics.Cnx[i]; }
};

// Sequences 0..n-1 in order, each datagram's length in its header.
void ExpectHeadedInOrder(const std::vector<std::string>& d) {
    for (std::size_t k = 0; k < d.size(); ++k) {
        PacketHeader h;
        ASSERT_TRUE(nv::ReadPacketHeader(reinterpret_cast<const uint8_t*>(d[k].data()), d[k].size(), &h));
        ASSERT_EQ(h.Magic, SENDER_MAGIC);
        ASSERT_EQ(h.Sequence, k);
        ASSERT_EQ(h.Length + PACKET_HEADER_SIZE, d[k].size());
    }
}

TEST_F(SendBatchTest, CountAndVolumeEndsSendEveryPacketOnceInOrder) {
    struct Case {
        int32_t type;
        uint32_t count;  // packet generator
        double volume;   // law loop
        int32_t size;
        uint64_t packets;
        uint64_t bytes;     // sent, headers included
        uint32_t rate = 0;  // packets per second asked of the regulator (0: unpaced)
    } cases[] = {
        // 1,001 packets: 31 full batches and a part batch at the end.
        {GENERATOR_PACKETS, 1001, 0, 64, 1001, 1001 * 64},
        // 100,000 payload bytes in 1,446-byte payloads: the last one cut.
        {GENERATOR_LAW, 0, 100'000, 1460, 70, 100'000 + 70 * 14},
        // 20,000 packets a second: the packets due at each wake-up go together.
        {GENERATOR_PACKETS, 2001, 0, 64, 2001, 2001 * 64, 20'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        Sink sink;
        GeneratorParameters& g = Row(2, sink.port(), c.type, c.size);
        g.PacketsNumber = c.count;
        g.UsePacketRate = c.rate ? 1 : 0;
        g.PacketsPerSecond = c.rate;
        g_Context.VolumeLaws[0].Generator = nvtest::ExactLaw(c.volume);
        nvtest::ZeroDraws draws;
        ASSERT_EQ(nv::StartSendCnx(2), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(2, 30'000));
        std::vector<std::string> d = sink.Finish();
        ASSERT_EQ(sink.dropped(), 0u) << "the sink holds a bounded run";
        ASSERT_EQ(d.size(), c.packets);
        ExpectHeadedInOrder(d);
        uint64_t bytes = 0;
        for (const auto& p : d) bytes += p.size();
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(Rec(2).TxPackets.load(), c.packets);
        EXPECT_EQ(Rec(2).TxBytes.load(), c.bytes);
    }
}

// A stop lands wherever the loop is: every packet it made until then was
// handed to the system and accounted once. The sink receives them in order,
// or learns that the system dropped some of them for want of room: what it
// received and what was dropped make up what the row counts as sent.
TEST_F(SendBatchTest, StopSendsAndAccountsEveryPacketTheLoopMade) {
    Sink sink;
    Row(3, sink.port(), GENERATOR_PACKETS, 100).PacketsNumber = 0;  // until stopped
    ASSERT_EQ(nv::StartSendCnx(3), nv::kStartOk);
    // Stopped once the first batch is out, wherever the loop then is.
    for (int k = 0; k < 5000 && Rec(3).TxPackets.load() == 0; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    nv::StopSendCnx(3);
    ASSERT_TRUE(nv::WaitSendThreadEnd(3, 30'000));
    std::vector<std::string> d = sink.Finish();
    ASSERT_GT(d.size(), 0u);
    const uint64_t sent = Rec(3).TxPackets.load();
    EXPECT_EQ(g_SendContexts[3].HeaderSequence, sent) << "every packet made was sent";
    EXPECT_EQ(Rec(3).TxBytes.load(), sent * 100);
    EXPECT_EQ(d.size() + sink.dropped(), sent) << d.size() << " received, " << sink.dropped() << " dropped";
    // In order, each once; the gaps are the dropped ones.
    uint32_t next = 0;
    for (const std::string& p : d) {
        PacketHeader h;
        ASSERT_TRUE(nv::ReadPacketHeader(reinterpret_cast<const uint8_t*>(p.data()), p.size(), &h));
        ASSERT_EQ(h.Magic, SENDER_MAGIC);
        ASSERT_GE(h.Sequence, next);
        ASSERT_EQ(h.Length + PACKET_HEADER_SIZE, p.size());
        next = h.Sequence + 1;
    }
    if (sink.dropped() == 0) ExpectHeadedInOrder(d);
}

}  // namespace
