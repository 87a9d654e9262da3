// Random TCP streams, cut into random chunks, through the record reassembly of
// both sides. Every byte must come out exactly once (raw, as a record, or still
// held), and nothing may be read or written outside the buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "generator/engine/rx_record_parser.h"

namespace {

struct Count : nv::RecordSink {
    size_t bytes = 0;
    void RawData(const uint8_t*, size_t n) override { bytes += n; }
    void Record(const PacketHeader& h, const uint8_t* payload) override {
        // Touch the payload so that ASan sees every byte claimed as inside.
        volatile uint8_t x = 0;
        for (size_t i = 0; i < h.Length; ++i) x = x ^ payload[i];
        (void)x;
        bytes += nv::kRecordHeaderSize + h.Length;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: options; second: chunk size seed. The rest is the stream.
    const bool echoSide = data[0] & 1;
    const unsigned seed = data[1];
    data += 2;
    size -= 2;
    static std::vector<uint8_t> buffer(nv::kReassemblySize);
    nv::RecordStreamParser::Options opt;
    opt.Magics = echoSide ? nv::MagicSet::SenderOrReceiver : nv::MagicSet::SenderOnly;
    opt.LockRawOnFirstNoMagic = echoSide;
    nv::RecordStreamParser parser(buffer.data(), opt);
    Count out;
    size_t pos = 0;
    unsigned s = seed * 2654435761u + 1;
    while (pos < size) {
        s = s * 1103515245u + 12345u;
        size_t n = 1 + (s >> 8) % 70000;
        if (n > size - pos) n = size - pos;
        parser.Feed(data + pos, n, out);
        pos += n;
        if (out.bytes + parser.Held() != pos) abort();
        if (parser.Held() > nv::kReassemblySize) abort();
    }
    parser.Flush(out);
    if (out.bytes != size) abort();
    return 0;
}
