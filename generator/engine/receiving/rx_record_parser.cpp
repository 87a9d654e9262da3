#include "generator/engine/receiving/rx_record_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace nv {
namespace {

// Whether the first k (1..4) bytes agree with the little-endian bytes of magic.
bool PrefixOf(const uint8_t* p, size_t k, uint32_t magic) {
    for (size_t i = 0; i < k; ++i) {
        if (p[i] != uint8_t(magic >> (8 * i))) return false;
    }
    return true;
}

bool StartsLikeMagic(const uint8_t* p, size_t held, MagicSet set) {
    const size_t k = std::min<size_t>(held, 4);
    if (PrefixOf(p, k, SENDER_MAGIC)) return true;
    return set == MagicSet::SenderOrReceiver && PrefixOf(p, k, RECEIVER_MAGIC);
}

}  // namespace

PacketHeader ReadHeaderAt(const uint8_t* p) {
    PacketHeader h;
    ReadPacketHeader(p, kRecordHeaderSize, &h);
    return h;
}

bool IsAcceptedMagic(uint32_t magic, MagicSet set) {
    return magic == SENDER_MAGIC || (set == MagicSet::SenderOrReceiver && magic == RECEIVER_MAGIC);
}

bool DatagramHasHeader(const uint8_t* data, size_t n, MagicSet set) {
    return n >= kRecordHeaderSize && IsAcceptedMagic(GetLe32(data), set);
}

RecordStreamParser::RecordStreamParser(uint8_t* buffer, Options options) : buf_(buffer), opt_(options) {}

void RecordStreamParser::Reset() {
    head_ = fill_ = 0;
    framing_ = Framing::Undecided;
    oversized_ = false;
    skip_ = 0;
}

void RecordStreamParser::Compact() {
    if (head_ == 0) return;
    const size_t held = fill_ - head_;
    if (held) std::memmove(buf_, buf_ + head_, held);
    head_ = 0;
    fill_ = held;
}

bool RecordStreamParser::Step(RecordSink& sink) {
    const size_t held = fill_ - head_;
    if (held == 0) return false;
    const uint8_t* p = buf_ + head_;
    if (!StartsLikeMagic(p, held, opt_.Magics)) {
        if (opt_.LockRawOnFirstNoMagic && framing_ == Framing::Undecided) framing_ = Framing::Raw;
        sink.NoMagic(held);
        sink.RawData(p, held);
        head_ = fill_ = 0;
        return false;
    }
    if (held < kRecordHeaderSize) {
        // Part of a header: keep it for the next receive.
        sink.Incomplete(held, kRecordHeaderSize);
        return false;
    }
    const PacketHeader h = ReadHeaderAt(p);
    framing_ = Framing::Headed;
    const size_t need = kRecordHeaderSize + h.Length;
    if (need > kReassemblySize) {
        // Such a record can never be rebuilt here: count the stream raw.
        oversized_ = true;
        sink.Oversize(need);
        sink.RawData(p, held);
        head_ = fill_ = 0;
        return false;
    }
    if (held < need) {
        sink.Incomplete(held, need);
        return false;
    }
    sink.Record(h, p + kRecordHeaderSize);
    head_ += need;
    if (head_ == fill_) head_ = fill_ = 0;
    return true;
}

bool RecordStreamParser::FeedUncopied(const uint8_t*& data, size_t& n, RecordSink& sink) {
    for (;;) {
        if (skip_) {
            const size_t take = std::min(skip_, n);
            data += take;
            n -= take;
            skip_ -= take;
            if (skip_) {
                sink.Incomplete(pendingNeed_ - skip_, pendingNeed_);
                return true;
            }
            sink.Record(pending_, nullptr);
        }
        if (n == 0) return true;
        if (fill_ != head_ || n < kRecordHeaderSize || !IsAcceptedMagic(GetLe32(data), opt_.Magics))
            return false;
        const PacketHeader h = ReadHeaderAt(data);
        const size_t need = kRecordHeaderSize + h.Length;
        if (need > kReassemblySize) return false;
        framing_ = Framing::Headed;
        if (n >= need) {
            sink.Record(h, data + kRecordHeaderSize);
            data += need;
            n -= need;
            continue;
        }
        pending_ = h;
        pendingNeed_ = need;
        skip_ = need;  // taken from data at the top of the loop
    }
}

void RecordStreamParser::Feed(const uint8_t* data, size_t n, RecordSink& sink, bool keepPayload) {
    auto rawForGood = [&] { return oversized_ || (opt_.LockRawOnFirstNoMagic && framing_ == Framing::Raw); };
    if (rawForGood()) {
        if (n) sink.RawData(data, n);
        return;
    }
    if (!keepPayload && FeedUncopied(data, n, sink)) return;
    for (;;) {
        if (fill_ + n > kReassemblySize) Compact();
        const size_t take = std::min(kReassemblySize - fill_, n);
        if (take) std::memcpy(buf_ + fill_, data, take);
        fill_ += take;
        data += take;
        n -= take;
        while (Step(sink)) {
        }
        if (rawForGood()) {
            if (n) sink.RawData(data, n);
            return;
        }
        if (n == 0) return;
        // Held bytes form an incomplete record shorter than the buffer, so
        // there is room for more once they are moved to the front.
    }
}

void RecordStreamParser::Flush(RecordSink& sink) {
    const size_t held = fill_ - head_;
    if (held) sink.RawData(buf_ + head_, held);
    head_ = fill_ = 0;
    skip_ = 0;  // a record passed over: nobody keeps its bytes
}

int32_t TransitJitter(uint32_t recvNow, uint32_t sendTime, uint32_t prevRecv, uint32_t prevSend) {
    // Each gap is a signed distance on its wrapping clock: a packet sent
    // before the previous one (reordered, or from another stream) has a
    // negative send gap, not one of nearly 2^32.
    const int64_t dr = static_cast<int32_t>(recvNow - prevRecv);
    const int64_t ds = static_cast<int32_t>(sendTime - prevSend);
    const int64_t d = dr > ds ? dr - ds : ds - dr;
    return d > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(d);
}

}  // namespace nv
