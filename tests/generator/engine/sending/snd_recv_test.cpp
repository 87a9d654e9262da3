// Echo reception of a sender connection over real loopback sockets: the
// remote side is played by plain sockets of the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "generator/engine/sending/peer_reset.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/snd_recv_thread.h"
#include "platform/time/clock.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/temp_env.h"

using namespace rxtest;

namespace {

// The run-time figures of sender connection i; the echo reader thread writes these counters while
// the test reads them, which is why every read goes through load().
CnxRuntime& Tx(int i) {
    return g_RuntimeStatistics.Cnx[i];
}

// A sender connection whose echo reader reads socket fd.
class EchoReader {
public:
    // Everything the reader uses (protocol, socket, file, state, Running) is set before
    // StartEchoReader, so the thread never sees a half-built connection; O_TRUNC makes the file
    // hold only this run's payload.
    EchoReader(int i, int protocol, int fd, const std::string& file = "") : i_(i) {
        g_Context.SamplingPeriod = 5;
        g_Context.SenderCnx[i].Protocol = protocol;
        SendContext& x = g_SendContexts[i];
        nv::ClearSendContext(x);
        x.Socket = fd;
        if (!file.empty()) x.DestFile = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        nv::ClearCnxRuntime(Tx(i));
        nv::SetCnxNoValues(Tx(i));
        Tx(i).State = CNX_CONNECTED;
        Tx(i).Running = 1;
        nv::ArmPeerReset(i);  // a start, as the send thread makes it
        EXPECT_TRUE(nv::StartEchoReader(i));
    }
    ~EchoReader() { Stop(); }
    // Stop is kept idempotent so a test can stop the reader before its assertions and the
    // destructor then does nothing; the file is closed only after the join, once no more writes
    // can come.
    void Stop() {
        if (stopped_) return;
        stopped_ = true;
        Tx(i_).Running = 0;
        nv::JoinEchoReader(i_);
        SendContext& x = g_SendContexts[i_];
        if (x.DestFile >= 0) close(x.DestFile);
        x.DestFile = -1;
        nv::CloseSocket(x.Socket);
        x.Socket = -1;
    }

private:
    int i_;
    bool stopped_ = false;
};

// Both ends of a loopback TCP connection: the sender's socket and the remote's.
void ConnectedPair(int* client, int* remote) {
    // The connect completes against the listen backlog before accept runs, so one thread can build
    // both ends; closing the listening socket afterwards leaves the accepted pair open.
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    sockaddr_storage a = Addr("127.0.0.1", port);
    int lsock = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(bind(lsock, reinterpret_cast<sockaddr*>(&a), Len(a)), 0);
    listen(lsock, 1);
    *client = TcpConnect("127.0.0.1", port);
    *remote = accept(lsock, nullptr, nullptr);
    nv::CloseSocket(lsock);
    ASSERT_GE(*client, 0);
    ASSERT_GE(*remote, 0);
}

// Waits until at least the given number of packets have been counted on connection i.
void WaitRx(int i, uint64_t packets) {
    ASSERT_TRUE(WaitFor([&] { return Tx(i).RxPackets.load() >= packets; }));
}

}  // namespace

TEST(SndRecv, UdpEchoesGiveRoundTripSequenceErrorsAndTheFile) {
    // The fake clock moves only on Advance, so a timestamp of now - 7 gives every echo a round
    // trip of exactly 7 ms.
    nv::ScopedFakeClock clock(70'000'000);
    nvtest::TempDir dir;
    const std::string file = (dir / "echo.Data").string();
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    int fd = nv::OpenSocket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_storage a = Addr("127.0.0.1", port);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), Len(a)), 0);
    UdpPeer remote("127.0.0.1");
    {
        EchoReader reader(0, nv::kProtocolUdp, fd, file);
        const uint32_t now = nv::TickMs32();
        // With fill 'a' and size 3, the payload is abc; the next packet gives def, then raw and
        // xy. Headers are not written, so the file ends as abcdefrawxy, 3+3+3+2 = 11 bytes.
        remote.SendTo("127.0.0.1", port, Headed(0, now - 7, 3, 'a'));
        remote.SendTo("127.0.0.1", port, Headed(1, now - 7, 3, 'd'));
        remote.SendTo("127.0.0.1", port, {'r', 'a', 'w'});             // no header: written whole
        // Expected is 2 here, so sequence 5 counts one error and expected becomes 6.
        remote.SendTo("127.0.0.1", port, Headed(5, now - 7, 2, 'x'));  // expected 2: an error
        WaitRx(0, 4);
        // The fifth packet takes its stamp from the advanced clock minus 7, so its round trip is
        // still 7 and the jitter stays 0.
        clock.Advance(1000);
        remote.SendTo("127.0.0.1", port, Headed(6, nv::TickMs32() - 7, 0));
        WaitRx(0, 5);
        EXPECT_EQ(Tx(0).RttValid.load(), 1);
        EXPECT_EQ(Tx(0).HeaderSeen.load(), 1);
        // The figures are stored just after the packet count.
        EXPECT_TRUE(WaitFor([] { return Tx(0).RttMean.load() == 7; })) << Tx(0).RttMean.load();
        EXPECT_TRUE(WaitFor([] { return Tx(0).SeqErrors.load() == 1; })) << Tx(0).SeqErrors.load();
        EXPECT_TRUE(WaitFor([] { return Tx(0).JitterMean.load() == 0; })) << Tx(0).JitterMean.load();
        reader.Stop();
        // Sequence 6 matched, so the next expected sequence is 7.
        EXPECT_EQ(g_SendContexts[0].ExpectedSequence, 7u);
    }
    EXPECT_EQ(nvtest::ReadFileBytes(file), "abcdefrawxy");
}

TEST(SndRecv, TcpEchoRecordsAreRebuiltAndGeneratorPacketsDoNotMakeRoundTripsValid) {
    int client = -1, remote = -1;
    ConnectedPair(&client, &remote);
    EchoReader reader(1, nv::kProtocolTcp, client);
    // Records of a Generator-mode receiver, the second split inside its header.
    auto r0 = Headed(0, nv::TickMs32(), 100, 'a', RECEIVER_MAGIC);
    // The first write carries r0 whole plus only 6 bytes of r1, so just one record can be counted
    // until the rest of r1 arrives.
    auto r1 = Headed(1, nv::TickMs32(), 50, 'b', RECEIVER_MAGIC);
    std::vector<uint8_t> first(r0);
    first.insert(first.end(), r1.begin(), r1.begin() + 6);
    ASSERT_EQ(nv::SendAll(remote, first.data(), first.size(), 1000), 0);
    WaitRx(1, 1);
    ASSERT_EQ(nv::SendAll(remote, r1.data() + 6, r1.size() - 6, 1000), 0);
    WaitRx(1, 2);
    EXPECT_TRUE(WaitFor([] { return Tx(1).HeaderSeen.load() == 1; }));
    EXPECT_EQ(Tx(1).RttValid.load(), 0) << "packets a receiver generated measure no round trip";
    // A sender's own packet coming back does.
    auto r2 = Headed(2, nv::TickMs32(), 10, 'c');
    ASSERT_EQ(nv::SendAll(remote, r2.data(), r2.size(), 1000), 0);
    EXPECT_TRUE(WaitFor([] { return Tx(1).RttValid.load() == 1; }));
    reader.Stop();
    // Sequences 0, 1 and 2 arrived in order, so the next expected sequence is 3 and no gap was
    // added.
    EXPECT_EQ(g_SendContexts[1].ExpectedSequence, 3u);
    EXPECT_EQ(g_SendContexts[1].SequenceGapSum, 0);
    nv::CloseSocket(remote);
}

TEST(SndRecv, TcpEchoStreamWithoutMagicFirstIsWrittenRawForGood) {
    nvtest::TempDir dir;
    const std::string file = (dir / "raw.Data").string();
    int client = -1, remote = -1;
    ConnectedPair(&client, &remote);
    // The stream opens with bytes that are not a magic, so the reader leaves header mode off; the
    // record sent later is then also counted and written as raw bytes, and RxBytes reaches 5 plus
    // the record's size.
    std::vector<uint8_t> all = {'h', 'e', 'l', 'l', 'o'};
    auto rec = Headed(0, 0, 4);
    all.insert(all.end(), rec.begin(), rec.end());
    {
        EchoReader reader(2, nv::kProtocolTcp, client, file);
        ASSERT_EQ(nv::SendAll(remote, all.data(), 5, 1000), 0);
        WaitRx(2, 1);
        ASSERT_EQ(nv::SendAll(remote, all.data() + 5, all.size() - 5, 1000), 0);
        ASSERT_TRUE(WaitFor([&] { return Tx(2).RxBytes.load() == all.size(); }));
        reader.Stop();
        EXPECT_EQ(g_SendContexts[2].EchoHeaderMode, 0);
        EXPECT_EQ(Tx(2).HeaderSeen.load(), 0);
    }
    EXPECT_EQ(nvtest::ReadFileBytes(file), std::string(all.begin(), all.end()));
    nv::CloseSocket(remote);
}

TEST(SndRecv, ResetByTheRemoteShowsStateFiveAndItsText) {
    int client = -1, remote = -1;
    ConnectedPair(&client, &remote);
    EchoReader reader(3, nv::kProtocolTcp, client);
    // Linger on with a zero timeout makes close send a TCP reset instead of a normal close.
    linger l{1, 0};
    setsockopt(remote, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    nv::CloseSocket(remote);  // a reset
    ASSERT_TRUE(WaitFor([] { return Tx(3).State.load() == CNX_RESET; }));
    EXPECT_EQ(Tx(3).StatusText(), nv::SendStatusText(nv::kStrReset));
    EXPECT_EQ(Tx(3).StatusShown.load(), 1);
    EXPECT_EQ(Tx(3).Running.load(), 0) << "the connection stops; its send thread holds the reset's state";
}

TEST(SndRecv, TcpEchoSequenceGapsFromThePeerAddUpWithoutWrapping) {
    SendContext& x = g_SendContexts[3];
    nv::ClearSendContext(x);
    nv::ResetEchoReception(3);
    // Expected 0: a gap of 2^31 - 1, then from 2^31 to 2^32 - 2 another 2^31 - 2.
    std::vector<uint8_t> stream = Headed(0x7FFFFFFFu, 0, 0);
    const auto second = Headed(0xFFFFFFFEu, 0, 0);
    stream.insert(stream.end(), second.begin(), second.end());
    std::memcpy(x.RecvBuffer, stream.data(), stream.size());
    // The buffer is parsed directly, with no reader thread. The gaps are 0x7FFFFFFF and
    // 0x7FFFFFFE, which add up to 0xFFFFFFFD; that is above INT32_MAX, so the check shows the sum
    // is kept in 64 bits.
    ParseTcpEchoes(3, static_cast<uint32_t>(stream.size()));
    EXPECT_EQ(x.SequenceGapSum, int64_t{0xFFFFFFFD});
    EXPECT_EQ(x.ExpectedSequence, 0xFFFFFFFFu);
    // Leaves connection 3's echo reception cleared once the test is done.
    nv::ResetEchoReception(3);
}
