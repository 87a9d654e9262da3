// Random TCP streams, cut into random chunks, through the record reassembly:
// first alone (every byte must come out exactly once: raw, as a record, or
// still held), then through a receiver row's stream path and a sender's echo
// path with their received-data files. Nothing may be read or written outside
// the buffers, and no chunk may make the parsers loop without progress.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "generator/engine/receiving/echo_mode.h"
#include "generator/engine/receiving/recv_path.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_record_parser.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/snd_recv_thread.h"

namespace {

struct Count : nv::RecordSink {
    size_t bytes = 0;
    void RawData(const uint8_t*, size_t n) override { bytes += n; }
    void Record(const PacketHeader& h, const uint8_t* payload) override {
        // Touch the payload so that ASan sees every byte claimed as inside.
        volatile uint8_t v = 0;
        for (size_t i = 0; i < h.Length; ++i) v = v ^ payload[i];
        (void)v;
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

    RecvContext& x = g_RecvContexts[0];
    nv::ClaimRecvContext(x, 0);
    x.WorkingMode = nv::kModeEchoerFile;
    x.DestFile = open("/dev/null", O_WRONLY | O_CLOEXEC);
    SendContext& s = g_SendContexts[0];
    nv::ClearSendContext(s);
    nv::ResetEchoReception(0);
    s.DestFile = open("/dev/null", O_WRONLY | O_CLOEXEC);

    size_t pos = 0;
    unsigned r = seed * 2654435761u + 1;
    while (pos < size) {
        r = r * 1103515245u + 12345u;
        size_t n = 1 + (r >> 8) % 70000;
        if (n > size - pos) n = size - pos;
        parser.Feed(data + pos, n, out);
        if (out.bytes + parser.Held() != pos + n) abort();
        if (parser.Held() > nv::kReassemblySize) abort();
        // The real paths take at most one receive buffer per call.
        for (size_t off = 0; off < n; off += 65536) {
            const size_t m = n - off < 65536 ? n - off : 65536;
            std::memcpy(x.RecvBuffers[0], data + pos + off, m);
            x.BytesReceived = static_cast<uint32_t>(m);
            if (echoSide) {
                x.WorkingMode = nv::kModeEchoer;
                nv::QueueEcho(0, static_cast<uint32_t>(m), false);
            }
            ParseTcpStream(0, static_cast<uint32_t>(m));
            std::memcpy(s.RecvBuffer, data + pos + off, m);
            ParseTcpEchoes(0, static_cast<uint32_t>(m));
        }
        pos += n;
    }
    parser.Flush(out);
    if (out.bytes != size) abort();
    nv::FlushTcpStream(0);
    close(x.DestFile);
    x.DestFile = -1;
    close(s.DestFile);
    s.DestFile = -1;
    x.InUse = 0;
    return 0;
}
