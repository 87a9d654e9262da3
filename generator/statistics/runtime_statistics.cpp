/*
 * Keeps the per-packet accounting of the sender and receiver connections and the readings made
 * from it, all on one live area and one display copy. Engine threads add bytes, packet counts and
 * jitter, round-trip and sequence-error samples to a connection's record and its time windows
 * without a lock, using relaxed atomics. Readers turn the windows into bit and packet rates, write
 * one history sample per timer tick into rings, and copy the records into the snapshot. A
 * mutex-guarded counter with a condition variable lets a thread wait until a sender row changes.
 */
#include "generator/statistics/runtime_statistics.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/time/clock.h"

// The area that engine threads write; every accounting function here updates this object.
RuntimeStatistics g_RuntimeStatistics;
// Display copy, filled from the live area by TakeRecordSnapshot.
RuntimeStatistics g_RuntimeSnapshot;

namespace {

// Relaxed order: each field reads whole, but a reader may see TxBytes already raised while
// TxPackets is not yet.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Accepts indices 0 to 15; any other index makes the caller return without effect.
inline bool ValidCnx(int cnx) {
    return cnx >= 0 && cnx < kStatCnxCount;
}

// Sign-extends through int64_t, so -1 becomes 0xFFFFFFFFFFFFFFFF, and adding that to a uint64_t
// counter lowers it by 1 modulo 2^64.
inline uint64_t Widen(int32_t v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// Guards g_changes, which counts sender row changes; the condition variable is waited on under
// this lock.
std::mutex g_changeLock;
std::condition_variable g_changed;
uint64_t g_changes = 0;

}  // namespace

void AddSenderTx(int cnx, int32_t bytes) {
    if (!ValidCnx(cnx)) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    st.Cnx[cnx].TxBytes.fetch_add(Widen(bytes), kRelaxed);
    // fetch_add returns the old count, so exactly one caller sees 0 after the counter was cleared,
    // even when threads race; that first packet wakes row waiters.
    const uint64_t before = st.Cnx[cnx].TxPackets.fetch_add(1, kRelaxed);
    nv::WriteTraffic(st.SenderCnxHistory[cnx].Tx, nv::CurrentSecond(), bytes);
    if (before == 0) nv::NoteSenderRowChange();
}

void AddSenderTxPackets(int cnx, uint32_t count, uint64_t bytes) {
    // An empty batch is ignored, so it neither records traffic nor counts as a first packet.
    if (!ValidCnx(cnx) || count == 0) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    st.Cnx[cnx].TxBytes.fetch_add(bytes, kRelaxed);
    const uint64_t before = st.Cnx[cnx].TxPackets.fetch_add(count, kRelaxed);
    // Unlike AddSenderTx, the packet count goes to the window too, so one call records a whole
    // batch at the current second.
    nv::WriteTraffic(st.SenderCnxHistory[cnx].Tx, nv::CurrentSecond(), bytes, count);
    if (before == 0) nv::NoteSenderRowChange();
}

void AddSenderTxPart(int cnx, uint64_t bytes) {
    if (!ValidCnx(cnx) || bytes == 0) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    st.Cnx[cnx].TxBytes.fetch_add(bytes, kRelaxed);
    // The count 0 adds volume to the window without a packet, matching TxPackets being left
    // unchanged.
    nv::WriteTraffic(st.SenderCnxHistory[cnx].Tx, nv::CurrentSecond(), bytes, 0);
}

void AddSenderRx(int cnx, int32_t bytes) {
    if (!ValidCnx(cnx)) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    CnxRuntime& r = st.Cnx[cnx];
    r.RxBytes.fetch_add(Widen(bytes), kRelaxed);
    r.RxPackets.fetch_add(1, kRelaxed);
    nv::WriteTraffic(st.SenderCnxHistory[cnx].Rx, nv::CurrentSecond(), bytes);
    // After the bytes are recorded, each of the three means is passed its current value through &v
    // and stored back.
    if (r.RxBytes.load(kRelaxed) == 0 && r.RxPackets.load(kRelaxed) == 0) return;
    int64_t v = r.JitterMean.load(kRelaxed);
    // The jitter mean is the only one of the three given the connection's State; the others get
    // -1.
    nv::GetMeanOverWindow(st.SenderJitterWindows[cnx], &v, r.State.load(kRelaxed));
    r.JitterMean.store(v, kRelaxed);
    v = r.SeqErrors.load(kRelaxed);
    nv::GetSumOverWindow(st.SenderSeqErrorWindows[cnx], &v, -1);
    r.SeqErrors.store(v, kRelaxed);
    v = r.RttMean.load(kRelaxed);
    nv::GetRttMeanOverWindow(st.RttWindows[cnx], &v, -1);
    r.RttMean.store(v, kRelaxed);
}

void AddSenderRtt(int cnx, int32_t ms) {
    if (ValidCnx(cnx)) nv::WriteSample(g_RuntimeStatistics.RttWindows[cnx], nv::CurrentSecond(), ms);
}

void AddSenderJitter(int cnx, int32_t ms) {
    if (ValidCnx(cnx)) nv::WriteSample(g_RuntimeStatistics.SenderJitterWindows[cnx], nv::CurrentSecond(), ms);
}

// The second argument is ignored; each call counts one error at the current second.
void AddSenderSeqError(int cnx, int32_t) {
    if (ValidCnx(cnx)) nv::WriteCount(g_RuntimeStatistics.SenderSeqErrorWindows[cnx], nv::CurrentSecond());
}

void AddReceiverTx(int cnx, int32_t bytes) {
    if (!ValidCnx(cnx)) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    st.RxCnx[cnx].TxBytes.fetch_add(Widen(bytes), kRelaxed);
    st.RxCnx[cnx].TxPackets.fetch_add(1, kRelaxed);
    nv::WriteTraffic(st.ReceiverCnxHistory[cnx].Tx, nv::CurrentSecond(), bytes);
}

void AddReceiverTxPart(int cnx, uint64_t bytes) {
    if (!ValidCnx(cnx) || bytes == 0) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    st.RxCnx[cnx].TxBytes.fetch_add(bytes, kRelaxed);
    nv::WriteTraffic(st.ReceiverCnxHistory[cnx].Tx, nv::CurrentSecond(), bytes, 0);
}

void AddReceiverRx(int cnx, int32_t bytes) {
    // The receiver entry points read MonotonicMs once and pass it on, so the At variants can also
    // be driven with a chosen time.
    nv::AddReceiverRxAt(cnx, bytes, nv::MonotonicMs());
}

void AddReceiverJitter(int cnx, int32_t ms) {
    nv::AddReceiverJitterAt(cnx, ms, nv::MonotonicMs());
}

void AddReceiverSeqError(int cnx, int32_t) {
    nv::AddReceiverSeqErrorAt(cnx, nv::MonotonicMs());
}

namespace nv {

void AddReceiverRxAt(int cnx, int32_t bytes, uint64_t nowMs) {
    if (!ValidCnx(cnx)) return;
    RuntimeStatistics& st = g_RuntimeStatistics;
    RxCnxRuntime& r = st.RxCnx[cnx];
    // Millisecond time becomes the window second: 12345 ms falls in second 12.
    const uint64_t s = nowMs / 1000u;
    r.RxBytes.fetch_add(Widen(bytes), kRelaxed);
    r.RxPackets.fetch_add(1, kRelaxed);
    nv::WriteTraffic(st.ReceiverCnxHistory[cnx].Rx, s, bytes);
    if (r.RxBytes.load(kRelaxed) == 0 && r.RxPackets.load(kRelaxed) == 0) return;
    int64_t v = r.JitterMean.load(kRelaxed);
    // The receiver passes the second s it was given, where the sender side passes no second.
    nv::GetMeanOverWindow(st.ReceiverJitterWindows[cnx], &v, -1, s);
    r.JitterMean.store(v, kRelaxed);
    v = r.SeqErrors.load(kRelaxed);
    nv::GetSumOverWindow(st.ReceiverSeqErrorWindows[cnx], &v, -1, s);
    r.SeqErrors.store(v, kRelaxed);
}

void AddReceiverJitterAt(int cnx, int32_t ms, uint64_t nowMs) {
    if (ValidCnx(cnx)) nv::WriteSample(g_RuntimeStatistics.ReceiverJitterWindows[cnx], nowMs / 1000u, ms);
}

void AddReceiverSeqErrorAt(int cnx, uint64_t nowMs) {
    if (ValidCnx(cnx)) nv::WriteCount(g_RuntimeStatistics.ReceiverSeqErrorWindows[cnx], nowMs / 1000u);
}

}  // namespace nv

namespace nv {

namespace {
double SideBitRate(const RuntimeStatistics& st, StatSide side, StatDirection dir, bool runningOnly) {
    // Selects the 16 history entries of one side; for the sender side with runningOnly, connection
    // i is kept only while Cnx[i].Running is nonzero.
    const CnxHistory* h = side == StatSide::Sender ? st.SenderCnxHistory : st.ReceiverCnxHistory;
    uint64_t s = CurrentSecond();
    int n = SamplingPeriodSeconds();
    uint64_t bytes = 0;
    for (int i = 0; i < kStatCnxCount; ++i) {
        if (runningOnly && st.Cnx[i].Running.load(kRelaxed) == 0) continue;
        // Adds each connection's .a total over the n seconds ending at s, then converts the sum
        // once over n.
        bytes += SumTraffic(dir == StatDirection::Tx ? h[i].Tx : h[i].Rx, s, n).a;
    }
    return BitRateOf(bytes, n);
}
}  // namespace

double GlobalBitRate(const RuntimeStatistics& st, StatSide side, StatDirection dir) {
    return SideBitRate(st, side, dir, false);
}

double RunningSenderBitRate(const RuntimeStatistics& st, StatDirection dir) {
    return SideBitRate(st, StatSide::Sender, dir, true);
}

void RefreshGlobalRates(RuntimeStatistics& st) {
    // Sender figures count running connections only; the receiver's two include every connection.
    st.SenderTxRate.store(RunningSenderBitRate(st, StatDirection::Tx), kRelaxed);
    st.SenderRxRate.store(RunningSenderBitRate(st, StatDirection::Rx), kRelaxed);
    st.ReceiverTxRate.store(GlobalBitRate(st, StatSide::Receiver, StatDirection::Tx), kRelaxed);
    st.ReceiverRxRate.store(GlobalBitRate(st, StatSide::Receiver, StatDirection::Rx), kRelaxed);
}

namespace {
void RatesOf(const CnxHistory& h, std::atomic<double>& txBit, std::atomic<double>& txPkt,
             std::atomic<double>& rxBit, std::atomic<double>& rxPkt) {
    // The same b and p are used for both directions; each is stored right after its
    // GetRateOverWindow call.
    double b = 0, p = 0;
    GetRateOverWindow(h.Tx, &b, &p, -1);
    txBit.store(b, kRelaxed);
    txPkt.store(p, kRelaxed);
    GetRateOverWindow(h.Rx, &b, &p, -1);
    rxBit.store(b, kRelaxed);
    rxPkt.store(p, kRelaxed);
}
}  // namespace

void RefreshSenderRates(RuntimeStatistics& st, int cnx) {
    if (cnx < 0 || cnx >= kStatCnxCount) return;
    CnxRuntime& r = st.Cnx[cnx];
    RatesOf(st.SenderCnxHistory[cnx], r.TxBitRate, r.TxPacketRate, r.RxBitRate, r.RxPacketRate);
}

void RefreshReceiverRates(RuntimeStatistics& st, int cnx) {
    if (cnx < 0 || cnx >= kStatCnxCount) return;
    RxCnxRuntime& r = st.RxCnx[cnx];
    RatesOf(st.ReceiverCnxHistory[cnx], r.TxBitRate, r.TxPacketRate, r.RxBitRate, r.RxPacketRate);
}

void StoreHistorySample(RuntimeStatistics& st) {
    int p = st.HistoryPos;
    // An out-of-range HistoryPos restarts the ring at 0 rather than writing outside it.
    if (p < 0 || p >= HISTORY_SAMPLES) p = 0;
    // The whole-program figure is the sender side plus the receiver side for the same direction.
    st.TotalTxHistory[p] = GlobalBitRate(st, StatSide::Sender, StatDirection::Tx) +
                           GlobalBitRate(st, StatSide::Receiver, StatDirection::Tx);
    st.TotalRxHistory[p] = GlobalBitRate(st, StatSide::Sender, StatDirection::Rx) +
                           GlobalBitRate(st, StatSide::Receiver, StatDirection::Rx);
    for (int i = 0; i < kStatCnxCount; ++i) {
        double b = 0, pk = 0;
        CnxHistory& sh = st.SenderCnxHistory[i];
        GetRateOverWindow(sh.Tx, &b, &pk, -1);
        // Bit rates go only into the ring slot, while packet rates are stored into the connection
        // records.
        sh.TxHistory[p] = b;
        st.Cnx[i].TxPacketRate.store(pk, kRelaxed);
        GetRateOverWindow(sh.Rx, &b, &pk, -1);
        sh.RxHistory[p] = b;
        st.Cnx[i].RxPacketRate.store(pk, kRelaxed);
        CnxHistory& rh = st.ReceiverCnxHistory[i];
        GetRateOverWindow(rh.Tx, &b, &pk, -1);
        rh.TxHistory[p] = b;
        st.RxCnx[i].TxPacketRate.store(pk, kRelaxed);
        GetRateOverWindow(rh.Rx, &b, &pk, -1);
        rh.RxHistory[p] = b;
        st.RxCnx[i].RxPacketRate.store(pk, kRelaxed);
    }
    // Wraps after the last slot: p = 19799 gives 0 with HISTORY_SAMPLES = 19800.
    st.HistoryPos = p + 1 >= HISTORY_SAMPLES ? 0 : p + 1;
}

// Zeroes the total and per-connection rings of both sides; HistoryPos is left where it is.
void ClearHistoryRings(RuntimeStatistics& st) {
    std::fill(std::begin(st.TotalTxHistory), std::end(st.TotalTxHistory), 0.0);
    std::fill(std::begin(st.TotalRxHistory), std::end(st.TotalRxHistory), 0.0);
    for (int i = 0; i < kStatCnxCount; ++i) {
        for (CnxHistory* h : {&st.SenderCnxHistory[i], &st.ReceiverCnxHistory[i]}) {
            std::fill(std::begin(h->TxHistory), std::end(h->TxHistory), 0.0);
            std::fill(std::begin(h->RxHistory), std::end(h->RxHistory), 0.0);
        }
    }
}

void ClearReceiverTrafficWindows(RuntimeStatistics& st) {
    for (auto& h : st.ReceiverCnxHistory) {
        ClearWindow(h.Tx);
        ClearWindow(h.Rx);
    }
}

void ResetRuntimeStatistics(RuntimeStatistics& st) {
    for (int i = 0; i < kStatCnxCount; ++i) {
        ClearCnxRuntime(st.Cnx[i]);
        // Clearing first and then setting the no-value marks leaves rates at -1.0 and means at -1
        // rather than 0.
        SetCnxNoValues(st.Cnx[i]);
        // false also clears InUse.
        ClearRxCnxRuntime(st.RxCnx[i], false);
        SetRxNoValues(st.RxCnx[i]);
        ClearWindow(st.SenderCnxHistory[i].Tx);
        ClearWindow(st.SenderCnxHistory[i].Rx);
        ClearWindow(st.SenderJitterWindows[i]);
        ClearWindow(st.ReceiverJitterWindows[i]);
        ClearWindow(st.RttWindows[i]);
        ClearWindow(st.SenderSeqErrorWindows[i]);
        ClearWindow(st.ReceiverSeqErrorWindows[i]);
    }
    // The loop clears only the sender traffic windows; this call clears the receiver ones.
    ClearReceiverTrafficWindows(st);
    ClearHistoryRings(st);
    st.SendLoopCount.store(0, kRelaxed);
    st.SenderErrorCount.store(0, kRelaxed);
    st.RecvThreadCount.store(0, kRelaxed);
    st.ReceiverErrorCount.store(0, kRelaxed);
    st.SenderTxRate.store(0.0, kRelaxed);
    st.SenderRxRate.store(0.0, kRelaxed);
    st.ReceiverTxRate.store(0.0, kRelaxed);
    st.ReceiverRxRate.store(0.0, kRelaxed);
    st.HistoryPos = 0;
}

// Copies only the 32 records; the snapshot's windows, rings and counters are not touched.
void TakeRecordSnapshot(RuntimeStatistics& snapshot, const RuntimeStatistics& live) {
    for (int i = 0; i < kStatCnxCount; ++i) {
        CopyCnxRuntime(snapshot.Cnx[i], live.Cnx[i]);
        CopyRxCnxRuntime(snapshot.RxCnx[i], live.RxCnx[i]);
    }
}

}  // namespace nv

namespace nv {

uint64_t SenderRowChanges() {
    std::lock_guard<std::mutex> g(g_changeLock);
    return g_changes;
}

void NoteSenderRowChange() {
    {
        std::lock_guard<std::mutex> g(g_changeLock);
        ++g_changes;
    }
    // Notified after the lock is released, so woken waiters can take it at once.
    g_changed.notify_all();
}

void WaitSenderRowChange(uint64_t seen, int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_changeLock);
    // The predicate compares the count with the one the caller read earlier, so a change made
    // before the wait starts still ends it. The call returns on timeout as well, with nothing to
    // tell the two apart.
    g_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return g_changes != seen; });
}

}  // namespace nv
