#pragma once
// The run-time statistics area: the 16 sender and 16 receiver run-time
// records, the engine's counters, the per-connection windows and the
// throughput history rings; and the accounting operations that the engine
// threads call once per packet.
//
// The all-connection figures of a side are summed over that side's
// connection windows when they are read, so no packet takes a lock.
#include <atomic>
#include <cstdint>

#include "generator/statistics/cnx_runtime.h"
#include "generator/statistics/rx_cnx_runtime.h"
#include "generator/statistics/rate_windows.h"

inline constexpr int HISTORY_SAMPLES = 19800;  // 330 graph points of 60 seconds
inline constexpr int kStatCnxCount = 16;

// Windows and throughput history of one connection of one side.
struct CnxHistory {
    nv::TrafficWindow Tx;
    nv::TrafficWindow Rx;
    double TxHistory[HISTORY_SAMPLES] = {};  // bit rate sent in each second
    double RxHistory[HISTORY_SAMPLES] = {};  // bit rate received in each second
};

struct RuntimeStatistics {
    CnxRuntime Cnx[kStatCnxCount];
    RxCnxRuntime RxCnx[kStatCnxCount];
    std::atomic<int32_t> SendLoopCount{0};     // send threads inside a send loop
    std::atomic<int32_t> SenderErrorCount{0};  // sender socket and send errors
    std::atomic<double> SenderTxRate{-1.0};    // all sender connections, bits per second
    std::atomic<double> SenderRxRate{-1.0};
    double TotalRxHistory[HISTORY_SAMPLES] = {};  // whole program, received, per second
    double TotalTxHistory[HISTORY_SAMPLES] = {};  // whole program, sent, per second
    int32_t HistoryPos = 0;                       // next history sample (GUI thread only)
    std::atomic<int32_t> RecvThreadCount{0};      // running receive threads
    std::atomic<int32_t> ReceiverErrorCount{0};   // receiver socket and send errors
    std::atomic<double> ReceiverTxRate{-1.0};
    std::atomic<double> ReceiverRxRate{-1.0};
    CnxHistory SenderCnxHistory[kStatCnxCount];
    CnxHistory ReceiverCnxHistory[kStatCnxCount];
    nv::SampleWindow SenderJitterWindows[kStatCnxCount];
    nv::SampleWindow ReceiverJitterWindows[kStatCnxCount];
    nv::RttWindow RttWindows[kStatCnxCount];
    nv::CountWindow SenderSeqErrorWindows[kStatCnxCount];
    nv::CountWindow ReceiverSeqErrorWindows[kStatCnxCount];
};

// The live area (written by the engine) and the display copy (pages, export).
extern RuntimeStatistics g_RuntimeStatistics;
extern RuntimeStatistics g_RuntimeSnapshot;

// The names under which the rest of the program uses the counters.
inline std::atomic<int32_t>& g_SendLoopCount = g_RuntimeStatistics.SendLoopCount;
inline std::atomic<int32_t>& g_SenderErrorCount = g_RuntimeStatistics.SenderErrorCount;
inline std::atomic<int32_t>& g_RecvThreadCount = g_RuntimeStatistics.RecvThreadCount;
inline std::atomic<int32_t>& g_ReceiverErrorCount = g_RuntimeStatistics.ReceiverErrorCount;

// Accounting, called by the engine threads (cnx 0..15; other indices are
// ignored). Byte counts and samples are widened with their sign.
void AddSenderTx(int cnx, int32_t bytes);
// count packets of bytes in all that the system took together (a batch).
void AddSenderTxPackets(int cnx, uint32_t count, uint64_t bytes);
// The bytes of a stream packet that a stop cut short, which the system took
// and the peer receives: counted in the volume, not as a packet.
void AddSenderTxPart(int cnx, uint64_t bytes);
void AddSenderRx(int cnx, int32_t bytes);  // then the jitter, sequence and round-trip means
void AddSenderRtt(int cnx, int32_t ms);
void AddSenderJitter(int cnx, int32_t ms);
void AddSenderSeqError(int cnx, int32_t unused = 0);
void AddReceiverTx(int cnx, int32_t bytes);
void AddReceiverTxPart(int cnx, uint64_t bytes);  // as AddSenderTxPart
void AddReceiverRx(int cnx, int32_t bytes);  // then the jitter and sequence means
void AddReceiverJitter(int cnx, int32_t ms);
void AddReceiverSeqError(int cnx, int32_t unused = 0);

namespace nv {

// The receiver's accounting of one datagram or stream chunk at nowMs of the
// millisecond clock (MonotonicMs), which the receive path reads once for all
// the figures of that datagram.
void AddReceiverRxAt(int cnx, int32_t bytes, uint64_t nowMs);
void AddReceiverJitterAt(int cnx, int32_t ms, uint64_t nowMs);
void AddReceiverSeqErrorAt(int cnx, uint64_t nowMs);

enum class StatSide { Sender, Receiver };
enum class StatDirection { Tx, Rx };

// Bit rate of all connections of one side and direction over the sampling
// period (-1.0 when nothing was counted): the all-connection window.
double GlobalBitRate(const RuntimeStatistics& st, StatSide side, StatDirection dir);

// The same for the sender connections that run (CnxRuntime::Running): a
// connection that has stopped, for whatever reason, counts no more at once,
// as its row no longer shows running figures.
double RunningSenderBitRate(const RuntimeStatistics& st, StatDirection dir);

// Writes the four all-connection rates of the area (the status refresh); the
// sender's two count the running connections only.
void RefreshGlobalRates(RuntimeStatistics& st);

// Recomputes the four rates of a sender record over the sampling period
// (CSenderStatistics::RefreshCnx while the connection runs).
void RefreshSenderRates(RuntimeStatistics& st, int cnx);
// The same for a receiver record.
void RefreshReceiverRates(RuntimeStatistics& st, int cnx);

// One tick of the main timer: stores the history samples at HistoryPos and
// the per-connection packet rates, then moves HistoryPos on.
void StoreHistorySample(RuntimeStatistics& st);

// Clears the whole area, then gives every record its "no value" marks
// (context defaults and File New).
void ResetRuntimeStatistics(RuntimeStatistics& st);

// Clears the traffic windows of the receiver connections (receiver page's
// Reset Display) and every history ring (graph page's Reset Display).
void ClearReceiverTrafficWindows(RuntimeStatistics& st);
void ClearHistoryRings(RuntimeStatistics& st);

// Copies the 32 run-time records of the live area into the snapshot.
void TakeRecordSnapshot(RuntimeStatistics& snapshot, const RuntimeStatistics& live);

// Changes of the sender rows' run records (a new state, a stop asked, a
// thread ended, a first packet sent), counted, so that whoever waits for a
// row wakes as it changes: read the count, look at the rows, and if they are
// not there yet wait for the count to move past what was read (at most
// timeoutMs).
uint64_t SenderRowChanges();
void NoteSenderRowChange();
void WaitSenderRowChange(uint64_t seen, int timeoutMs);

}  // namespace nv
