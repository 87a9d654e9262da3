// Unpaced UDP sending hands packets to the system in batches: every packet
// must still be headed in order, counted and accounted exactly once, whether
// the loop ends by its count, its volume or a stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "generator/engine/packet_header.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/config/context_record.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/engine/sending/sender_fixture.h"
#include "tests/support/free_port.h"

namespace {

// A UDP socket on 127.0.0.1 with room for everything a test sends.
class Sink {
public:
    Sink() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int big = 16 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        port_ = nvtest::BindLoopback(fd_);
    }
    ~Sink() { close(fd_); }
    int port() const { return port_; }
    // Everything queued, until 300 ms pass without a datagram.
    std::vector<std::string> Drain() {
        std::vector<std::string> out;
        std::vector<char> b(70000);
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 300) <= 0) return out;
            ssize_t n = recv(fd_, b.data(), b.size(), 0);
            if (n >= 0) out.emplace_back(b.data(), static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    int port_ = 0;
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
        uint64_t bytes;  // sent, headers included
    } cases[] = {
        // 1,001 packets: 31 full batches and a part batch at the end.
        {GENERATOR_PACKETS, 1001, 0, 64, 1001, 1001 * 64},
        // 100,000 payload bytes in 1,446-byte payloads: the last one cut.
        {GENERATOR_LAW, 0, 100'000, 1460, 70, 100'000 + 70 * 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        Sink sink;
        GeneratorParameters& g = Row(2, sink.port(), c.type, c.size);
        g.PacketsNumber = c.count;
        g_Context.VolumeLaws[0].Generator.Type = LAW_UNIFORM;
        g_Context.VolumeLaws[0].Generator.A = c.volume;
        g_Context.VolumeLaws[0].Generator.B = c.volume;
        ASSERT_EQ(nv::StartSendCnx(2), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(2, 30'000));
        std::vector<std::string> d = sink.Drain();
        ASSERT_EQ(d.size(), c.packets);
        ExpectHeadedInOrder(d);
        uint64_t bytes = 0;
        for (const auto& p : d) bytes += p.size();
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(Rec(2).TxPackets.load(), c.packets);
        EXPECT_EQ(Rec(2).TxBytes.load(), c.bytes);
    }
}

TEST_F(SendBatchTest, StopSendsAndAccountsEveryPacketTheLoopMade) {
    Sink sink;
    Row(3, sink.port(), GENERATOR_PACKETS, 100).PacketsNumber = 0;  // until stopped
    ASSERT_EQ(nv::StartSendCnx(3), nv::kStartOk);
    // Stopped once the first batch is out, wherever the loop then is.
    for (int k = 0; k < 5000 && Rec(3).TxPackets.load() == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    nv::StopSendCnx(3);
    ASSERT_TRUE(nv::WaitSendThreadEnd(3, 30'000));
    std::vector<std::string> d = sink.Drain();
    ASSERT_GT(d.size(), 0u);
    ExpectHeadedInOrder(d);
    EXPECT_EQ(Rec(3).TxPackets.load(), d.size());
    EXPECT_EQ(Rec(3).TxBytes.load(), d.size() * 100);
    EXPECT_EQ(g_SendContexts[3].HeaderSequence, d.size());
}

}  // namespace
