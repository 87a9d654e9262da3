/*
 * Exercises the global runtime statistics record: per-connection counters and windows fed by the
 * Add* accounting calls, the refresh calls that turn windows into rates and means, the history
 * rings and the snapshot copy. Each fixture test resets g_RuntimeStatistics, sets a five-second
 * sampling period and runs on a fake clock at second 50000, so rates come from whole seconds
 * before the refresh. Means and rates hold -1 until a refresh finds data. Sender means are
 * refreshed when a reply is accounted, and receiver means on each receive. The last test runs
 * sixteen writer threads against one reader and checks that no count is lost.
 */
#include "generator/statistics/runtime_statistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "generator/config/context_record.h"
#include "platform/time/clock.h"

namespace {

class RuntimeStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context.SamplingPeriod = 5;
        // The statistics are a process-wide global, so each test starts from the reset state
        // instead of what the previous test left.
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    }
    // Milliseconds: 50,000,000 ms is second 50000.
    nv::ScopedFakeClock clock_{50'000'000};
};

TEST_F(RuntimeStatisticsTest, ResetGivesNoValueMarks) {
    const CnxRuntime& c = g_RuntimeStatistics.Cnx[3];
    EXPECT_EQ(c.TxBitRate.load(), -1.0);
    EXPECT_EQ(c.RxPacketRate.load(), -1.0);
    EXPECT_EQ(c.JitterMean.load(), -1);
    EXPECT_EQ(c.SeqErrors.load(), -1);
    EXPECT_EQ(c.RttMean.load(), -1);
    EXPECT_EQ(c.TxBytes.load(), 0u);
    EXPECT_EQ(c.State.load(), 0);
    const RxCnxRuntime& r = g_RuntimeStatistics.RxCnx[15];
    EXPECT_EQ(r.RxBitRate.load(), -1.0);
    EXPECT_EQ(r.JitterMean.load(), -1);
    EXPECT_EQ(r.SeqErrors.load(), -1);
}

TEST_F(RuntimeStatisticsTest, SenderAccountingCountsPacketsAndFeedsTheWindows) {
    // 10 x 1460 = 14600 bytes; with the zero-byte call, 11 packets.
    for (int k = 0; k < 10; ++k) AddSenderTx(2, 1460);
    AddSenderTx(2, 0);  // an ICMP request: one packet, no byte
    AddSenderTx(16, 1000);
    AddSenderTx(-1, 1000);  // outside 0..15: ignored
    const CnxRuntime& c = g_RuntimeStatistics.Cnx[2];
    EXPECT_EQ(c.TxBytes.load(), 14600u);
    EXPECT_EQ(c.TxPackets.load(), 11u);
    clock_.Advance(1000);
    nv::RefreshSenderRates(g_RuntimeStatistics, 2);
    // 14600 x 8 / 5 = 23360 bit/s, and 11 packets / 5 truncate to 2.
    EXPECT_DOUBLE_EQ(c.TxBitRate.load(), 14600.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(c.TxPacketRate.load(), 2.0);  // 11 / 5 truncated
    EXPECT_DOUBLE_EQ(c.RxBitRate.load(), -1.0);
    // The global sender Tx rate holds only connection 2's traffic, so indexes 16 and -1 added
    // nothing.
    EXPECT_DOUBLE_EQ(nv::GlobalBitRate(g_RuntimeStatistics, nv::StatSide::Sender, nv::StatDirection::Tx),
                     14600.0 * 8 / 5);
}

TEST_F(RuntimeStatisticsTest, EchoReceptionRecomputesTheMeans) {
    CnxRuntime& c = g_RuntimeStatistics.Cnx[0];
    c.State = CNX_CONNECTED;
    AddSenderRtt(0, 10);
    AddSenderRtt(0, 20);
    AddSenderJitter(0, 4);
    AddSenderSeqError(0);
    // SeqErrors ends at 2, so each call counts one error whatever its second argument.
    AddSenderSeqError(0, 99);
    clock_.Advance(1000);
    AddSenderRx(0, 100);
    EXPECT_EQ(c.RxBytes.load(), 100u);
    EXPECT_EQ(c.RxPackets.load(), 1u);
    // The reply refreshes the means from the previous second: RTT (10 + 20) / 2 = 15, jitter 4,
    // two sequence errors.
    EXPECT_EQ(c.RttMean.load(), 15);
    EXPECT_EQ(c.JitterMean.load(), 4);
    EXPECT_EQ(c.SeqErrors.load(), 2);

    // The jitter mean follows the connection's state; the others do not.
    c.State = CNX_VOLUME_DONE;
    AddSenderJitter(0, 40);
    AddSenderRtt(0, 45);
    clock_.Advance(1000);
    AddSenderRx(0, 100);
    EXPECT_EQ(c.JitterMean.load(), 4);
    // The RTT window now holds 10, 20 and 45 over seconds 50000 and 50001: 75 / 3 = 25.
    EXPECT_EQ(c.RttMean.load(), (10 + 20 + 45) / 3);

    // A zero-byte receive still counts a packet and refreshes the means.
    AddSenderRx(1, 0);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[1].RxPackets.load(), 1u);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[1].RttMean.load(), -1);
    // No sequence errors give 0, not the -1 mark, while no RTT samples leave -1.
    EXPECT_EQ(g_RuntimeStatistics.Cnx[1].SeqErrors.load(), 0);
}

TEST_F(RuntimeStatisticsTest, ReceiverAccountingAndHistorySamples) {
    RxCnxRuntime& r = g_RuntimeStatistics.RxCnx[5];
    AddReceiverJitter(5, 3);
    AddReceiverJitter(5, 6);
    AddReceiverSeqError(5);
    AddReceiverRx(5, 1000);
    AddReceiverRx(5, 1000);
    AddReceiverTx(5, 500);
    AddSenderTx(9, 250);
    clock_.Advance(1000);
    AddReceiverRx(5, 0);
    EXPECT_EQ(r.RxBytes.load(), 2000u);
    EXPECT_EQ(r.RxPackets.load(), 3u);
    EXPECT_EQ(r.TxBytes.load(), 500u);
    EXPECT_EQ(r.TxPackets.load(), 1u);
    // (3 + 6) / 2 truncates to 4.
    EXPECT_EQ(r.JitterMean.load(), 4);
    EXPECT_EQ(r.SeqErrors.load(), 1);

    // Putting the position on the last slot checks that storing a sample wraps it back to 0.
    g_RuntimeStatistics.HistoryPos = HISTORY_SAMPLES - 1;
    nv::StoreHistorySample(g_RuntimeStatistics);
    const int p = HISTORY_SAMPLES - 1;
    EXPECT_EQ(g_RuntimeStatistics.HistoryPos, 0);
    // No sender received anything: its -1.0 is added as it is.
    EXPECT_DOUBLE_EQ(g_RuntimeStatistics.TotalRxHistory[p], 2000.0 * 8 / 5 - 1.0);
    // Receiver 5's 500 x 8 / 5 = 800 bit/s plus sender 9's 250 x 8 / 5 = 400 bit/s.
    EXPECT_DOUBLE_EQ(g_RuntimeStatistics.TotalTxHistory[p], 500.0 * 8 / 5 + 250.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(g_RuntimeStatistics.ReceiverCnxHistory[5].RxHistory[p], 2000.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(g_RuntimeStatistics.SenderCnxHistory[9].TxHistory[p], 250.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(g_RuntimeStatistics.SenderCnxHistory[0].TxHistory[p], -1.0);
    EXPECT_DOUBLE_EQ(r.RxPacketRate.load(), 0.0);  // 2 packets over 5 s
    // Nothing in the windows: both totals are the sum of two -1.0 rates.
    clock_.Advance(120'000);
    // After 120 s every window is empty, and the sample goes to slot 0, where the wrap left the
    // position.
    nv::StoreHistorySample(g_RuntimeStatistics);
    EXPECT_DOUBLE_EQ(g_RuntimeStatistics.TotalTxHistory[0], -2.0);
    EXPECT_EQ(g_RuntimeStatistics.HistoryPos, 1);

    nv::ClearHistoryRings(g_RuntimeStatistics);
    EXPECT_EQ(g_RuntimeStatistics.TotalRxHistory[p], 0.0);
}

TEST_F(RuntimeStatisticsTest, SnapshotCopiesTheRecords) {
    CnxRuntime& c = g_RuntimeStatistics.Cnx[7];
    c.State = CNX_FAILED;
    // 400 characters are set; the snapshot keeps 254.
    c.SetStatusText(std::string(400, 'x'));
    ThroughputRegulator reg;
    reg.Active = 1;
    reg.Rate = 6.25;
    c.SetRegulator(reg);
    AddSenderTx(7, 42);
    g_RuntimeStatistics.RxCnx[7].Status = 9;
    // Copies state, counters, status text, regulator and receiver status into g_RuntimeSnapshot.
    nv::TakeRecordSnapshot(g_RuntimeSnapshot, g_RuntimeStatistics);
    const CnxRuntime& s = g_RuntimeSnapshot.Cnx[7];
    EXPECT_EQ(s.State.load(), CNX_FAILED);
    EXPECT_EQ(s.TxBytes.load(), 42u);
    EXPECT_EQ(s.StatusText(), std::string(254, 'x'));  // cut to 254 characters
    EXPECT_EQ(s.Regulator().Rate, 6.25);
    EXPECT_EQ(g_RuntimeSnapshot.RxCnx[7].Status.load(), 9);
}

// All connections write at once while a reader sums the windows; run under
// ThreadSanitizer in CI.
TEST(RuntimeStatisticsConcurrency, SixteenWritersAndAReader) {
    nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    constexpr int kPackets = 20'000;
    std::atomic<bool> stop{false};
    // The reader refreshes and snapshots in a loop for as long as the writers run, so its reads
    // overlap the writes.
    std::thread reader([&] {
        while (!stop.load()) {
            nv::RefreshGlobalRates(g_RuntimeStatistics);
            for (int i = 0; i < 16; ++i) nv::RefreshSenderRates(g_RuntimeStatistics, i);
            nv::TakeRecordSnapshot(g_RuntimeSnapshot, g_RuntimeStatistics);
        }
    });
    std::vector<std::thread> writers;
    for (int i = 0; i < 16; ++i) {
        writers.emplace_back([i] {
            for (int k = 0; k < kPackets; ++k) {
                AddSenderTx(i, 100);
                AddReceiverRx(i, 10);
                // A reply every 64 packets also runs the sender-side mean refresh while the
                // writers are busy.
                if (k % 64 == 0) AddSenderRx(i, 1);
            }
        });
    }
    for (auto& t : writers) t.join();
    // Stop is set only after every writer has joined, so the reader spans the whole write phase.
    stop = true;
    reader.join();
    for (int i = 0; i < 16; ++i) {
        // Exact totals: no increment may be lost to the concurrent writers or the reader.
        EXPECT_EQ(g_RuntimeStatistics.Cnx[i].TxBytes.load(), 100u * kPackets);
        EXPECT_EQ(g_RuntimeStatistics.Cnx[i].TxPackets.load(), static_cast<uint64_t>(kPackets));
        EXPECT_EQ(g_RuntimeStatistics.RxCnx[i].RxBytes.load(), 10u * kPackets);
    }
}

}  // namespace
