// A TCP sender connection whose peer resets it, over 127.0.0.1: each part of
// the connection that can learn of the reset first (its echo reader, a send,
// the wait between packets, the end of its stream, read by the echo reader or
// by the send thread) shows it the same way: one ERROR line, the state
// "reset" with string 112 while the connection runs no more, held for about
// two seconds, then idle with the text kept. The peer is a socket of this
// test that resets (SO_LINGER 0) on what it has received, not after a sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "tests/generator/engine/sending/sender_fixture.h"
#include "tests/support/exact_law.h"
#include "tests/support/resetting_peer.h"

namespace {

using nvtest::ResetOn;
using nvtest::ResettingPeer;

// What the connection hands to its page and export: the ERROR lines, the
// looks of the row at each refresh, and when the row went idle after its
// reset showed.
class ResetEvents : public nv::EngineEvents {
public:
    explicit ResetEvents(int i) : i_(i) {}
    void WriteErrorLine(int i, const std::string& text) override {
        std::lock_guard<std::mutex> g(lock_);
        errors_.push_back(std::to_string(i) + ":" + text);
    }
    void RefreshCnx(int i) override {
        if (i != i_) return;
        const CnxRuntime& r = g_RuntimeStatistics.Cnx[i];
        const int32_t state = r.State.load();
        std::lock_guard<std::mutex> g(lock_);
        if (state == CNX_RESET) {
            resetShown_ = resetShown_ || (r.StatusShown.load() == 1 && r.Running.load() == 0 &&
                                          r.StatusText() == nv::SendStatusText(nv::kStrReset));
        } else if (state == CNX_IDLE && resetShown_ && idleAt_ == 0) {
            idleAt_ = nv::SystemMonotonicMs();
        }
    }
    std::vector<std::string> errors() {
        std::lock_guard<std::mutex> g(lock_);
        return errors_;
    }
    bool resetShown() {
        std::lock_guard<std::mutex> g(lock_);
        return resetShown_;
    }
    uint64_t idleAt() {
        std::lock_guard<std::mutex> g(lock_);
        return idleAt_;
    }

private:
    int i_;
    std::mutex lock_;
    std::vector<std::string> errors_;
    bool resetShown_ = false;
    uint64_t idleAt_ = 0;
};

class PeerResetTest : public ::testing::Test {
protected:
    void SetUp() override { nvtest::ResetSenderContext(); }
    void TearDown() override {
        nv::SetEngineEvents(nullptr);
        nv::StopAllSendCnxAndWait(30'000);
    }
    // The loopback row of the sender tests, as a TCP row of 1,000-byte
    // packets without the RTT header.
    CnxParameters& TcpRow(int i, int port, int32_t type) {
        GeneratorParameters& g = nvtest::LoopbackUdpRow(i, port, 1000, 'R');
        g.GeneratorType = type;
        g.RttOption = 0;
        CnxParameters& r = g_Context.SenderCnx[i];
        r.Protocol = nv::kProtocolTcp;
        return r;
    }
    nvtest::ZeroDraws draws_;
};

// One line whichever part learns of the reset (the echo reader too).
std::string ResetLine(int i) {
    return std::to_string(i) + ":NetVo: An existing connection was forcibly closed by the remote host.(Cnx #" +
           (i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + ")";
}

TEST_F(PeerResetTest, EachPartThatLearnsOfTheResetShowsItTheSameWay) {
    struct Case {
        const char* part;
        int32_t type;
        uint32_t packets;  // packets generator: how many (law: a volume of 1e12)
        int32_t delayMs;
        ResetOn on;
        std::size_t bytes;
        std::string (*line)(int);
    } cases[] = {
        // Between packets ten seconds apart (the longest delay a row takes), only the echo reader reads the socket.
        {"echo reader", GENERATOR_PACKETS, 3, 9'999, ResetOn::FirstBytes, 1000, ResetLine},
        // Packets without a pause: a send meets the reset.
        {"a send", GENERATOR_LAW, 0, 0, ResetOn::FirstBytes, 200'000, ResetLine},
        // Ten seconds between packets: the wait watches the socket.
        {"the wait between packets", GENERATOR_LAW, 0, 9'999, ResetOn::FirstBytes, 1000, ResetLine},
        // The volume sent, the end of the stream: the peer resets on it.
        {"the end of the stream, read by the send thread", GENERATOR_LAW, 0, 0, ResetOn::EndOfStream, 0,
         ResetLine},
        {"the end of the stream, read by the echo reader", GENERATOR_PACKETS, 5, 0, ResetOn::EndOfStream, 0,
         ResetLine},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        ResetEvents events(i);
        nv::SetEngineEvents(&events);
        ResettingPeer peer(c.on, c.bytes);
        CnxParameters& r = TcpRow(i, peer.port(), c.type);
        r.Generator.PacketsNumber = c.packets;
        r.Generator.DelayFixed = c.delayMs;
        g_Context.VolumeLaws[0].Generator = nvtest::ExactLaw(c.on == ResetOn::EndOfStream ? 5000 : 1e12);
        ASSERT_EQ(nv::StartSendCnx(i), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(i, 60'000));
        nv::SetEngineEvents(nullptr);
        const CnxRuntime& rec = g_RuntimeStatistics.Cnx[i];
        EXPECT_TRUE(events.resetShown()) << "the row never showed the reset";
        EXPECT_EQ(events.errors(), std::vector<std::string>{c.line(i)});
        // Idle again with the reset's text kept, two seconds after the reset
        // at the earliest.
        EXPECT_EQ(rec.State.load(), CNX_IDLE);
        EXPECT_EQ(rec.StatusShown.load(), 1);
        EXPECT_EQ(rec.StatusText(), nv::SendStatusText(nv::kStrReset));
        EXPECT_NE(peer.resetAt(), 0u);
        EXPECT_NE(events.idleAt(), 0u) << "no idle state after a shown reset";
        if (peer.resetAt() != 0 && events.idleAt() != 0) {
            EXPECT_GE(events.idleAt() - peer.resetAt(), 2000u);
        }
        EXPECT_EQ(g_SendContexts[i].InUse.load(), 0);
        ++i;
    }
}

}  // namespace
