#pragma once
// Run-time record of one receiver connection. Header only and free of other
// engine headers, so that the statistics area (built before the engine) can
// hold the 16 records.
#include <atomic>
#include <cstdint>

// One record per receiver row. Written by the row's receive thread (and the
// accounting operations it calls), by the accept filter under g_AcceptLock and
// by the start and stop handlers; read by the pages without a lock. Every
// field is atomic so that readers on other threads see whole values.
struct RxCnxRuntime {
    std::atomic<double> TxBitRate{-1.0};       // bit rate sent (echoed or generated); -1.0 = no value
    std::atomic<double> RxBitRate{-1.0};       // bit rate received; -1.0 = no value
    std::atomic<double> TxPacketRate{-1.0};    // packets per second sent; -1.0 = no value
    std::atomic<double> RxPacketRate{-1.0};    // packets per second received; -1.0 = no value
    std::atomic<uint64_t> TxBytes{0};          // bytes sent (echoed or generated)
    std::atomic<uint64_t> RxBytes{0};          // bytes received
    std::atomic<uint64_t> TxPackets{0};        // send operations
    std::atomic<uint64_t> RxPackets{0};        // receive operations
    std::atomic<int64_t> JitterMean{-1};       // mean jitter (ms) over the window; -1 = no value
    std::atomic<int64_t> SeqErrors{-1};        // sequence errors over the window; -1 = no value
    std::atomic<uint8_t> Active{0};            // start acknowledge, then "connection active"
    std::atomic<uint8_t> Receiving{0};         // a thread serves the row and receives
    std::atomic<uint8_t> ReceivingShown{0};    // Receiving at the last START/END export line
    std::atomic<uint8_t> InUse{0};             // the row takes part in the running receiver
    std::atomic<int32_t> Status{0};            // RxCnxStatus code; 0 = no problem
    std::atomic<int32_t> StatusDetail{0};      // what the code's text names: errno, first free port
    std::atomic<uint64_t> VolumeToSend{0};     // Generator mode: bytes to send
    std::atomic<uint64_t> VolumeRemaining{0};  // Generator mode: bytes still to send
    std::atomic<uint8_t> FirstHeaderSeen{0};   // a headed packet has been accounted
    std::atomic<int32_t> DataNotEchoed{0};     // bytes (TCP) or datagrams (UDP) the echo had no room for
    std::atomic<uint8_t> Grouped{0};           // working mark of the receiver start's grouping
    std::atomic<uint8_t> Generating{0};        // the Generator working mode is sending
    std::atomic<uint8_t> ErrorExported{0};     // an ERROR export line was written since the start
};

namespace nv {

// Zero every field (rates 0.0, means 0), optionally keeping InUse: what a
// starting UDP thread and an accepted TCP connection do.
inline void ClearRxCnxRuntime(RxCnxRuntime& r, bool keepInUse) {
    constexpr auto o = std::memory_order_relaxed;
    r.TxBitRate.store(0.0, o);
    r.RxBitRate.store(0.0, o);
    r.TxPacketRate.store(0.0, o);
    r.RxPacketRate.store(0.0, o);
    r.TxBytes.store(0, o);
    r.RxBytes.store(0, o);
    r.TxPackets.store(0, o);
    r.RxPackets.store(0, o);
    r.JitterMean.store(0, o);
    r.SeqErrors.store(0, o);
    r.Active.store(0, o);
    r.Receiving.store(0, o);
    r.ReceivingShown.store(0, o);
    if (!keepInUse) r.InUse.store(0, o);
    r.Status.store(0, o);
    r.StatusDetail.store(0, o);
    r.VolumeToSend.store(0, o);
    r.VolumeRemaining.store(0, o);
    r.FirstHeaderSeen.store(0, o);
    r.DataNotEchoed.store(0, o);
    r.Grouped.store(0, o);
    r.Generating.store(0, o);
    r.ErrorExported.store(0, o);
}

// The "no value" marks: four rates -1.0, jitter mean and sequence errors -1.
inline void SetRxNoValues(RxCnxRuntime& r) {
    constexpr auto o = std::memory_order_relaxed;
    r.TxBitRate.store(-1.0, o);
    r.RxBitRate.store(-1.0, o);
    r.TxPacketRate.store(-1.0, o);
    r.RxPacketRate.store(-1.0, o);
    r.JitterMean.store(-1, o);
    r.SeqErrors.store(-1, o);
}

// Field-by-field copy (live record -> display snapshot).
inline void CopyRxCnxRuntime(RxCnxRuntime& d, const RxCnxRuntime& s) {
    constexpr auto o = std::memory_order_relaxed;
    d.TxBitRate.store(s.TxBitRate.load(o), o);
    d.RxBitRate.store(s.RxBitRate.load(o), o);
    d.TxPacketRate.store(s.TxPacketRate.load(o), o);
    d.RxPacketRate.store(s.RxPacketRate.load(o), o);
    d.TxBytes.store(s.TxBytes.load(o), o);
    d.RxBytes.store(s.RxBytes.load(o), o);
    d.TxPackets.store(s.TxPackets.load(o), o);
    d.RxPackets.store(s.RxPackets.load(o), o);
    d.JitterMean.store(s.JitterMean.load(o), o);
    d.SeqErrors.store(s.SeqErrors.load(o), o);
    d.Active.store(s.Active.load(o), o);
    d.Receiving.store(s.Receiving.load(o), o);
    d.ReceivingShown.store(s.ReceivingShown.load(o), o);
    d.InUse.store(s.InUse.load(o), o);
    d.Status.store(s.Status.load(o), o);
    d.VolumeToSend.store(s.VolumeToSend.load(o), o);
    d.VolumeRemaining.store(s.VolumeRemaining.load(o), o);
    d.FirstHeaderSeen.store(s.FirstHeaderSeen.load(o), o);
    d.DataNotEchoed.store(s.DataNotEchoed.load(o), o);
    d.Grouped.store(s.Grouped.load(o), o);
    d.Generating.store(s.Generating.load(o), o);
    d.ErrorExported.store(s.ErrorExported.load(o), o);
}

}  // namespace nv
