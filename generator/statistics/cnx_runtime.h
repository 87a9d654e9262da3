#pragma once
// Run-time record of one sender connection and the pacing state of its send
// loop. Header only and free of other engine headers, so that the statistics
// area (built before the engine) can hold the 16 records.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

// Connection states (CnxRuntime::State).
inline constexpr int32_t CNX_IDLE = 0;         // no send thread works for the connection
inline constexpr int32_t CNX_CONNECTED = 1;    // connected / socket ready; the loop runs
inline constexpr int32_t CNX_PENDING = 2;      // started, waiting for the remote
inline constexpr int32_t CNX_FAILED = 3;       // the start failed
inline constexpr int32_t CNX_VOLUME_DONE = 4;  // loop finished, waiting for late echoes
inline constexpr int32_t CNX_RESET = 5;        // the remote reset the connection

inline constexpr int kRegulatorSlots = 60;

// What a send loop sent in its last slots of time, for the bound on a late
// schedule's make-up (operations in engine/sending/pacing.h): slot n holds
// the volume sent from n * SlotNs on, at volume[n % size].
struct MakeUpWindow {
    static constexpr int kSlots = 21;
    uint64_t newest = 0;  // the number of the newest slot counted
    double volume[kSlots] = {};
};

// Pacing state of one send loop (operations in regulator.h). Belongs to one
// thread; the copy in CnxRuntime is read under the record's lock.
struct ThroughputRegulator {
    uint8_t Active = 0;                     // 1: in use
    uint8_t PacketMode = 0;                 // 1: the rate counts packets, 0: bytes
    uint8_t PaceByDelay = 0;                // 1: the regulator gives delays, 0: packet sizes
    double Rate = 0.0;                      // bytes (or packets) per millisecond
    uint32_t Volume[kRegulatorSlots] = {};  // slot k: second k+1 of the window
    int32_t WindowSeconds = 0;              // N, at most 60
    int32_t Second = 0;                     // current second of the window, from 1
    int64_t WindowStart = 0;                // clock time (ms) at which the window's first second begins
    int64_t Carry = 0;  // volume counted beside the slots: owed (-) by the schedule
    MakeUpWindow MakeUp;     // what went in the last 10 ms, for a late schedule's make-up
    int32_t LastVolume = 0;  // the volume of the last packet (bytes, or 1 packet)
};

inline constexpr std::size_t kStatusTextSize = 256;

// One record per sender row. Counters and flags are atomics (relaxed order is
// enough): the send thread, the echo reader, the accounting operations and the
// pages all touch them without a common lock. The status text and the
// regulator copy are guarded by the record's own lock.
struct CnxRuntime {
    std::atomic<double> RxBitRate{-1.0};
    std::atomic<double> TxBitRate{-1.0};
    std::atomic<double> TxPacketRate{-1.0};
    std::atomic<double> RxPacketRate{-1.0};
    std::atomic<uint64_t> TxBytes{0};
    std::atomic<uint64_t> RxBytes{0};
    std::atomic<int64_t> JitterMean{-1};  // ms; -1 = no value
    std::atomic<uint64_t> TxPackets{0};
    std::atomic<uint64_t> RxPackets{0};
    std::atomic<uint64_t> VolumeToSend{0};     // all ones: no volume
    std::atomic<uint64_t> VolumeRemaining{0};  // all ones: no volume
    std::atomic<int64_t> SeqErrors{-1};        // -1 = no value
    std::atomic<int64_t> RttMean{-1};          // ms; -1 = no value
    std::atomic<uint8_t> Running{0};           // start acknowledge; cleared = stop request
    std::atomic<int32_t> State{CNX_IDLE};
    std::atomic<int32_t> PreviousState{0};
    std::atomic<int32_t> WasConnected{0};
    std::atomic<int32_t> StatusShown{0};
    std::atomic<int32_t> StatusShownState{0};
    std::atomic<uint8_t> RttValid{0};
    std::atomic<uint8_t> HeaderSeen{0};
    std::atomic<uint8_t> SctpStarted{0};
    std::atomic<int32_t> ThreadAlive{0};
    std::atomic<uint8_t> ErrorExported{0};
    std::atomic<uint8_t> StartFailed{0};  // the run ended on a failure its status text names

    // The status text (at most 254 characters, Windows-1252 bytes).
    std::string StatusText() const {
        std::lock_guard<std::mutex> g(lock_);
        return std::string(statusText_, strnlen(statusText_, kStatusTextSize));
    }
    // A new status text drops the detail of the text before it.
    void SetStatusText(std::string_view text) { SetStatusText(text, {}); }
    // The status text with its detail: what the short text in the row cannot
    // say (what to change), shown in the row's tooltip.
    void SetStatusText(std::string_view text, std::string_view detail) {
        std::lock_guard<std::mutex> g(lock_);
        std::size_t n = text.size() < kStatusTextSize - 2 ? text.size() : kStatusTextSize - 2;
        std::memcpy(statusText_, text.data(), n);
        statusText_[n] = '\0';
        statusDetail_.assign(detail);
    }
    std::string StatusDetail() const {
        std::lock_guard<std::mutex> g(lock_);
        return statusDetail_;
    }
    // The copy of the send loop's regulator, for display.
    ThroughputRegulator Regulator() const {
        std::lock_guard<std::mutex> g(lock_);
        return regulator_;
    }
    void SetRegulator(const ThroughputRegulator& r) {
        std::lock_guard<std::mutex> g(lock_);
        regulator_ = r;
    }

private:
    mutable std::mutex lock_;
    char statusText_[kStatusTextSize] = {};
    std::string statusDetail_;
    ThroughputRegulator regulator_{};
};

namespace nv {

// Zero every field: rates 0.0, means 0, empty text, inactive regulator.
inline void ClearCnxRuntime(CnxRuntime& r) {
    constexpr auto o = std::memory_order_relaxed;
    r.RxBitRate.store(0.0, o);
    r.TxBitRate.store(0.0, o);
    r.TxPacketRate.store(0.0, o);
    r.RxPacketRate.store(0.0, o);
    r.TxBytes.store(0, o);
    r.RxBytes.store(0, o);
    r.JitterMean.store(0, o);
    r.TxPackets.store(0, o);
    r.RxPackets.store(0, o);
    r.VolumeToSend.store(0, o);
    r.VolumeRemaining.store(0, o);
    r.SeqErrors.store(0, o);
    r.RttMean.store(0, o);
    r.Running.store(0, o);
    r.State.store(0, o);
    r.PreviousState.store(0, o);
    r.WasConnected.store(0, o);
    r.StatusShown.store(0, o);
    r.StatusShownState.store(0, o);
    r.RttValid.store(0, o);
    r.HeaderSeen.store(0, o);
    r.SctpStarted.store(0, o);
    r.ThreadAlive.store(0, o);
    r.ErrorExported.store(0, o);
    r.StartFailed.store(0, o);
    r.SetStatusText("");
    r.SetRegulator(ThroughputRegulator{});
}

// The "no value" marks: four rates -1.0; jitter, sequence errors and
// round trip -1.
inline void SetCnxNoValues(CnxRuntime& r) {
    constexpr auto o = std::memory_order_relaxed;
    r.RxBitRate.store(-1.0, o);
    r.TxBitRate.store(-1.0, o);
    r.TxPacketRate.store(-1.0, o);
    r.RxPacketRate.store(-1.0, o);
    r.JitterMean.store(-1, o);
    r.SeqErrors.store(-1, o);
    r.RttMean.store(-1, o);
}

// Field-by-field copy (live record -> display snapshot).
inline void CopyCnxRuntime(CnxRuntime& d, const CnxRuntime& s) {
    constexpr auto o = std::memory_order_relaxed;
    d.RxBitRate.store(s.RxBitRate.load(o), o);
    d.TxBitRate.store(s.TxBitRate.load(o), o);
    d.TxPacketRate.store(s.TxPacketRate.load(o), o);
    d.RxPacketRate.store(s.RxPacketRate.load(o), o);
    d.TxBytes.store(s.TxBytes.load(o), o);
    d.RxBytes.store(s.RxBytes.load(o), o);
    d.JitterMean.store(s.JitterMean.load(o), o);
    d.TxPackets.store(s.TxPackets.load(o), o);
    d.RxPackets.store(s.RxPackets.load(o), o);
    d.VolumeToSend.store(s.VolumeToSend.load(o), o);
    d.VolumeRemaining.store(s.VolumeRemaining.load(o), o);
    d.SeqErrors.store(s.SeqErrors.load(o), o);
    d.RttMean.store(s.RttMean.load(o), o);
    d.Running.store(s.Running.load(o), o);
    d.State.store(s.State.load(o), o);
    d.PreviousState.store(s.PreviousState.load(o), o);
    d.WasConnected.store(s.WasConnected.load(o), o);
    d.StatusShown.store(s.StatusShown.load(o), o);
    d.StatusShownState.store(s.StatusShownState.load(o), o);
    d.RttValid.store(s.RttValid.load(o), o);
    d.HeaderSeen.store(s.HeaderSeen.load(o), o);
    d.SctpStarted.store(s.SctpStarted.load(o), o);
    d.ThreadAlive.store(s.ThreadAlive.load(o), o);
    d.ErrorExported.store(s.ErrorExported.load(o), o);
    if (&d != &s) {
        d.SetStatusText(s.StatusText(), s.StatusDetail());
        d.SetRegulator(s.Regulator());
    }
}

// Copies a regulator (all fields).
inline void CopyRegulatorState(ThroughputRegulator& d, const ThroughputRegulator& s) {
    d = s;
}

}  // namespace nv
