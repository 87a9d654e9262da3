#pragma once
// The three send loops (law, packet generator, file) written once for both
// sides that send traffic: a sender connection, and a receiver row in the
// Generator working mode. What differs between the two (state, running flag,
// header magic, destination, send errors, the wait between packets, the
// accounting) is supplied by a Side type with these members:
//
//   int Index() const;                         connection or row 0..15
//   GeneratorParameters& Params();             the traffic description
//   bool Running();                            the loop goes on while set
//   uint8_t* Buffer();                         the 64 KiB send buffer
//   int32_t NextPacketSize(); uint8_t NextFillChar(); int32_t NextDelay();
//   PacketSizeBounds Bounds(int32_t h);        what one packet of h header
//                                              bytes may be (packet_size_rule)
//   void SetUpRegulator(ThroughputRegulator&);
//   void SetVolume(uint64_t);                  volume to send and remaining
//   void VolumeSent(uint64_t);                 remaining volume drops
//   int Send(Loop, int32_t h, int32_t size, uint32_t* events);
//                                              1 sent, 0 end (error), 2 skipped
//   bool Pause(Loop, int32_t delay, uint32_t events);
//                                              the wait between packets; false
//                                              ends the loop with result 0
//   bool BeginGeneratorLoop();                 false ends it at once, result 0
//   int& SourceFile(); int32_t& FileLoopsLeft(); int32_t& FileLoopIdle();
//   void IdleWait(int32_t ms);                 wait between file passes
//   int FileLoopResult();                      result of a file loop that ended
//                                              without an error
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/log/trace.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/engine/laws/live_laws.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/packet_size_rule.h"
#include "generator/engine/sending/regulator.h"
#include "generator/config/context_record.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"

namespace nv {

// Which loop is sending, for the texts that differ between them.
enum class Loop { Law, Generator, File };

inline const char* LoopName(Loop loop) {
    return loop == Loop::Law ? "SendWithLaw" : loop == Loop::Generator ? "SendWithGenerator" : "SendWithFile";
}

inline constexpr std::size_t kLoopBufferSize = 65536;

// A law that keeps drawing exactly 0.0 is drawn again at most this often.
inline constexpr int kMaxZeroVolumeDraws = 1000;

inline int64_t LoopNowMs() { return static_cast<int64_t>(MonotonicMs()); }

// The payload size of the next packet. Sets *skip when the regulator has
// nothing due now. Returns -1 when the configured size is refused.
template <class Side>
int32_t NextPayloadSize(Side& s, const ThroughputRegulator& reg, int32_t h, bool* skip) {
    *skip = false;
    const PacketSizeBounds bounds = s.Bounds(h);
    if (IsRegulatorActive(reg, 1) && !IsPacedByDelay(reg)) {
        // The grant is held to the largest packet the connection can send.
        const uint32_t v = std::min(GetVolume(reg), static_cast<uint32_t>(bounds.largest));
        if (v == 0) {
            *skip = true;
            return 0;
        }
        if (h == 0) return static_cast<int32_t>(v);
        return v > static_cast<uint32_t>(h) ? static_cast<int32_t>(v) - h : h;
    }
    int32_t total = s.NextPacketSize();
    int32_t size = total - h;
    if (!PacketSizeAccepted(total, bounds)) {
        WriteTrace(TRACE_ERROR, "NetVo:Packet size %d invalid for cnx %d", total, s.Index() + 1);
        return -1;
    }
    return size;
}

// The regulator's schedule starts with the first packet: a thread held up
// between the set-up and its first send does not make it up with a burst
// that no receiver would see as part of the run.
inline void StartRegulatorClock(ThroughputRegulator& reg, int64_t start, bool* begun) {
    if (*begun) return;
    *begun = true;
    if (IsRegulatorActive(reg, 1)) reg.WindowStart = start;
}

// The delay after an iteration.
template <class Side>
int32_t DelayStep(Side& s, ThroughputRegulator& reg, int64_t start, int32_t bytes) {
    if (IsRegulatorActive(reg, 1)) {
        AddVolume(reg, start, bytes);
        return IsPacedByDelay(reg) ? GetDelay(reg) : s.NextDelay();
    }
    return s.NextDelay();
}

// What a loop's own part of a turn did with its packet.
struct TurnPacket {
    bool failed = false;     // the send failed: the loop ends with 0
    int32_t bytes = 0;       // what went out, header included; 0 when nothing did
    bool endOfData = false;  // no data was left to send: no pause follows
};

// A turn's result: go on, end the loop with 0, or the data ran out.
enum class TurnResult { GoOn, Failed, EndOfData };

// One turn of a send loop: the time and the regulator's clock, the payload
// size of the turn, the loop's own packet, then the pause after it.
// packet(size, &events) makes and sends a packet of that payload size; it is
// not called when the regulator has nothing due.
template <class Side, class Packet>
TurnResult SendTurn(Side& s, Loop loop, ThroughputRegulator& reg, bool* begun, int32_t h, Packet&& packet) {
    // Only the regulator needs the turn's start time.
    const int64_t start = IsRegulatorActive(reg, 1) ? LoopNowMs() : 0;
    StartRegulatorClock(reg, start, begun);
    bool skip = false;
    const int32_t size = NextPayloadSize(s, reg, h, &skip);
    if (size < 0) return TurnResult::Failed;
    uint32_t events = 0;
    int32_t bytes = 0;
    if (!skip) {
        const TurnPacket sent = packet(size, &events);
        if (sent.failed) return TurnResult::Failed;
        if (sent.endOfData) return TurnResult::EndOfData;
        bytes = sent.bytes;
    }
    const int32_t delay = DelayStep(s, reg, start, bytes);
    return s.Pause(loop, delay, events) ? TurnResult::GoOn : TurnResult::Failed;
}

// Sends a volume drawn from the volume law. 1 at the end, 0 on an error.
template <class Side>
int LawLoop(Side& s) {
    const int n = s.Index() + 1;
    uint8_t* buffer = s.Buffer();
    for (std::size_t k = 0; k < kLoopBufferSize; ++k) buffer[k] = static_cast<uint8_t>(k);
    const bool unitary = g_Context.UnitaryMode != 0;
    GeneratorParameters& g = s.Params();
    int lawIndex = unitary ? g.VolumeLawIndex : g_Context.AutoVolumeLawIndex;
    if (lawIndex < 0 || lawIndex >= kLawCount) {
        WriteTrace(TRACE_ERROR, "NetVo:SendWithLaw volume law %d invalid for cnx %d", lawIndex, n);
        return 0;
    }
    double draw = 0.0;
    for (int k = 0; k < kMaxZeroVolumeDraws && draw == 0.0; ++k)
        draw = DrawLiveLaw(g_Context.VolumeLaws[lawIndex]);
    if (draw == 0.0) {
        WriteTrace(TRACE_ERROR, "NetVo:SendWithLaw volume law %d gives no volume for cnx %d", lawIndex, n);
        return 0;
    }
    const uint64_t volume = draw >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(draw < 0 ? 0 : draw);
    const int32_t h = unitary && g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
    WriteTrace(TRACE_DETAIL, "NetVo:SendWithLaw %f bytes for cnx %d", static_cast<double>(volume), n);
    s.SetVolume(volume);
    ThroughputRegulator reg;
    s.SetUpRegulator(reg);
    bool begun = false;
    uint64_t sent = 0;
    while (s.Running() && sent < volume) {
        const TurnResult t = SendTurn(s, Loop::Law, reg, &begun, h, [&](int32_t size, uint32_t* events) {
            TurnPacket p;
            if (static_cast<uint64_t>(size) > volume - sent) size = static_cast<int32_t>(volume - sent);
            const int r = s.Send(Loop::Law, h, size, events);
            p.failed = r == 0;
            if (r == 1) {
                s.VolumeSent(static_cast<uint64_t>(size));
                sent += static_cast<uint64_t>(size);
                p.bytes = size + h;
                WriteTrace(TRACE_PACKET, "NetVo:SendWithLaw %f bytes sent for cnx %d", static_cast<double>(sent), n);
            }
            return p;
        });
        if (t == TurnResult::Failed) return 0;
    }
    return 1;
}

// Sends a number of packets filled with the fill character. 1 at the end, 0
// on an error.
template <class Side>
int GeneratorLoop(Side& s) {
    const int n = s.Index() + 1;
    if (!s.BeginGeneratorLoop()) return 0;
    GeneratorParameters& g = s.Params();
    const uint32_t count = g.PacketsNumber == 0 ? 0xFFFFFFFFu : g.PacketsNumber;
    WriteTrace(TRACE_PACKET, "NetVo:SendWithGenerator %d packets for cnx %d", static_cast<int32_t>(count), n);
    const int32_t h = g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
    s.SetVolume(UINT64_MAX);
    ThroughputRegulator reg;
    s.SetUpRegulator(reg);
    bool begun = false;
    uint32_t packets = 0;
    // The payload area already holds this many bytes of this character (only
    // the header in front of it is rewritten between packets).
    int filledChar = -1;
    int32_t filledSize = 0;
    while (s.Running() && packets < count) {
        const TurnResult t = SendTurn(s, Loop::Generator, reg, &begun, h, [&](int32_t size, uint32_t* events) {
            TurnPacket p;
            uint8_t ch = s.NextFillChar();
            if (ch != filledChar || size > filledSize) {
                std::memset(s.Buffer() + h, ch, static_cast<std::size_t>(size));
                filledChar = ch;
                filledSize = size;
            }
            WriteTrace(TRACE_DETAIL, "NetVo:SendWithGenerator packet filled with char x%x (%c) for cnx %d", ch, ch, n);
            const int r = s.Send(Loop::Generator, h, size, events);
            p.failed = r == 0;
            if (r == 1) {
                ++packets;
                p.bytes = size + h;
                WriteTrace(TRACE_PACKET, "NetVo:SendWithGenerator %d packets sent for cnx %d",
                           static_cast<int32_t>(packets), n);
            }
            return p;
        });
        if (t == TurnResult::Failed) return 0;
    }
    return 1;
}

// Sends the file of the side LoopCount times with the idle time between.
template <class Side>
int FileLoop(Side& s) {
    const int n = s.Index() + 1;
    GeneratorParameters& g = s.Params();
    int& file = s.SourceFile();
    s.FileLoopsLeft() = g.LoopCount;
    s.FileLoopIdle() = g.LoopIdleSeconds * 1000;
    off_t fileSize = file >= 0 ? lseek(file, 0, SEEK_END) : 0;
    if (file >= 0) lseek(file, 0, SEEK_SET);
    if (fileSize < 0) fileSize = 0;
    uint64_t volume = static_cast<uint64_t>(fileSize) * static_cast<uint64_t>(g.LoopCount > 0 ? g.LoopCount : 1);
    s.SetVolume(volume);
    const int32_t h = g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
    ThroughputRegulator reg;
    s.SetUpRegulator(reg);
    bool begun = false;
    while (s.Running()) {
        const TurnResult t = SendTurn(s, Loop::File, reg, &begun, h, [&](int32_t size, uint32_t* events) {
            TurnPacket p;
            const ssize_t got = file >= 0 ? read(file, s.Buffer() + h, static_cast<std::size_t>(size)) : 0;
            if (got <= 0) {
                if (got < 0) WriteTrace(TRACE_ERROR, "NetVo:Read file cnx %d failed %d", n, errno);
                p.endOfData = true;
                return p;
            }
            WriteTrace(TRACE_DETAIL, "NetVo:Read file %d bytes for cnx %d", static_cast<int>(got), n);
            const int32_t m = static_cast<int32_t>(got);
            const int r = s.Send(Loop::File, h, m, events);
            p.failed = r == 0;
            if (r == 1) {
                s.VolumeSent(static_cast<uint64_t>(m));
                p.bytes = m + h;
            }
            return p;
        });
        if (t == TurnResult::Failed) return 0;
        if (t == TurnResult::GoOn) continue;
        // End of one pass.
        s.FileLoopsLeft() -= 1;
        if (s.FileLoopsLeft() <= 0) break;
        int64_t idleStart = LoopNowMs();
        while (s.Running() && LoopNowMs() - idleStart < s.FileLoopIdle()) {
            int64_t left = s.FileLoopIdle() - (LoopNowMs() - idleStart);
            s.IdleWait(left < 1000 ? static_cast<int32_t>(left) : 1000);
        }
        if (file >= 0) close(file);
        const OpenedFile again = OpenUserFile(FileSystemName(FieldText(g.FileToSend)), O_RDONLY);
        file = again.fd;
        if (file < 0) {
            WriteTrace(TRACE_ERROR, "NetVo:Read file cnx %d failed: %s", n, FileReason(again.error).c_str());
            break;
        }
    }
    return s.FileLoopResult();
}

}  // namespace nv
