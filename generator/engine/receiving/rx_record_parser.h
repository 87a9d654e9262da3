#pragma once
// Framing of headed packets on a byte stream and in datagrams: the part of the
// receive paths (receiver rows and the sender's echo reception) that decides
// what is a headed record, what is raw data and what waits for more bytes.
// Pure code on a caller-owned buffer, so it can be tested and fuzzed alone.
#include <cstddef>
#include <cstdint>

#include "generator/engine/packet_header.h"

namespace nv {

inline constexpr uint32_t kRecordHeaderSize = PACKET_HEADER_SIZE;
inline constexpr uint32_t kReassemblySize = 65536;

// Reads the 14 header bytes at p (the caller guarantees 14 readable bytes).
PacketHeader ReadHeaderAt(const uint8_t* p);

// Which magic values count as a header.
enum class MagicSet { SenderOnly, SenderOrReceiver };

bool IsAcceptedMagic(uint32_t magic, MagicSet set);

// A datagram holds at most one packet: a header when it is at least 14 bytes
// long and starts with an accepted magic.
bool DatagramHasHeader(const uint8_t* data, size_t n, MagicSet set);

// What the stream parser reports.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Bytes that are not part of a headed record (to be written as they are).
    virtual void RawData(const uint8_t* data, size_t n) = 0;
    // One complete record: its header and payload.Length bytes of payload.
    virtual void Record(const PacketHeader& header, const uint8_t* payload) = 0;
    // The held bytes did not start with a magic (they follow as RawData).
    virtual void NoMagic(size_t /*held*/) {}
    // A record is not complete yet: held bytes, bytes the record needs.
    virtual void Incomplete(size_t /*held*/, size_t /*needed*/) {}
    // A record announced more bytes than the reassembly buffer holds; the
    // stream is counted raw from here on.
    virtual void Oversize(size_t /*recordSize*/) {}
};

// Reassembles headed records from a TCP byte stream in a fixed buffer of
// kReassemblySize bytes. Never writes past the buffer, always makes progress:
// every byte given to Feed ends up in exactly one of RawData, a Record (header
// and payload) or the held bytes.
class RecordStreamParser {
public:
    enum class Framing : int32_t { Undecided = -1, Raw = 0, Headed = 1 };

    struct Options {
        MagicSet Magics = MagicSet::SenderOnly;
        // The first data without a magic turns the whole stream raw for good
        // (the sender's echo reception); otherwise every chunk is examined.
        bool LockRawOnFirstNoMagic = false;
    };

    // buffer: kReassemblySize bytes owned by the caller (part of its context).
    RecordStreamParser(uint8_t* buffer, Options options);

    // Restart on a fresh stream.
    void Reset();
    // Handles n received bytes. Without keepPayload nobody reads the records'
    // payloads (Record gets none): they are counted where they arrive
    // instead of being copied into the buffer.
    void Feed(const uint8_t* data, size_t n, RecordSink& sink, bool keepPayload = true);
    // End of the stream: held bytes that never completed a record go out raw.
    void Flush(RecordSink& sink);

    size_t Held() const { return fill_ - head_ + (skip_ ? pendingNeed_ - skip_ : 0); }
    Framing framing() const { return framing_; }
    bool oversized() const { return oversized_; }

private:
    void Compact();
    // Works on the held bytes; false when more bytes are needed.
    bool Step(RecordSink& sink);
    // The records of data that start at a record boundary, their payloads
    // not copied. False when the general path must take the rest.
    bool FeedUncopied(const uint8_t*& data, size_t& n, RecordSink& sink);

    uint8_t* buf_;
    Options opt_;
    size_t head_ = 0;  // first held byte
    size_t fill_ = 0;  // one past the last held byte
    Framing framing_ = Framing::Undecided;
    bool oversized_ = false;
    // A record whose payload is passed over: its header and the bytes of it
    // still to come.
    PacketHeader pending_{};
    size_t pendingNeed_ = 0;
    size_t skip_ = 0;
};

// Jitter sample between two headed packets: |(R - prevR) - (S - prevS)|, each
// gap taken as a signed 32-bit distance on its wrapping millisecond clock, so
// that a packet sent before the previous one gives its true, small sample.
// Never negative; held to the largest signed 32-bit value.
int32_t TransitJitter(uint32_t recvNow, uint32_t sendTime, uint32_t prevRecv, uint32_t prevSend);

}  // namespace nv
