// Random datagrams through both UDP receive paths: a receiver row's header,
// sequence and jitter accounting with its received-data file, and a sender's
// echo accounting with its file. Nothing may read or write outside the
// buffers, and every accepted byte must reach the files exactly once.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "generator/engine/receiving/recv_path.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/snd_recv_thread.h"

namespace {

off_t FileSize(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

// An in-memory file that is emptied again after each datagram.
int ScratchFile() {
    return memfd_create("fuzz-udp", MFD_CLOEXEC);
}
void Empty(int fd) {
    if (ftruncate(fd, 0) != 0) abort();
    lseek(fd, 0, SEEK_SET);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        g_Context.SamplingPeriod = 5;
        return true;
    }();
    (void)once;
    // Receiver row 0 in the Absorber File mode, sender connection 0 with a file.
    RecvContext& x = g_RecvContexts[0];
    nv::ClaimRecvContext(x, 0);
    x.WorkingMode = nv::kModeAbsorberFile;
    x.DestFile = ScratchFile();
    SendContext& s = g_SendContexts[0];
    nv::ClearSendContext(s);
    s.DestFile = ScratchFile();
    // The input is a list of datagrams: two length bytes, then the bytes.
    size_t pos = 0;
    while (pos + 2 <= size) {
        size_t n = size_t(data[pos]) | size_t(data[pos + 1]) << 8;
        pos += 2;
        if (n > size - pos) n = size - pos;
        std::memcpy(x.RecvBuffers[0], data + pos, n);
        const off_t before = FileSize(x.DestFile);
        ParseUdpHeader(0, static_cast<uint32_t>(n));
        const off_t written = FileSize(x.DestFile) - before;
        const bool headed = nv::DatagramHasHeader(data + pos, n, nv::MagicSet::SenderOnly);
        if (written != static_cast<off_t>(headed ? n - PACKET_HEADER_SIZE : n)) abort();

        std::memcpy(s.RecvBuffer, data + pos, n);
        const off_t sBefore = FileSize(s.DestFile);
        CheckUdpSequence(0, static_cast<uint32_t>(n));
        const off_t sWritten = FileSize(s.DestFile) - sBefore;
        const bool echoHeaded = nv::DatagramHasHeader(data + pos, n, nv::MagicSet::SenderOrReceiver);
        if (sWritten != static_cast<off_t>(echoHeaded ? n - PACKET_HEADER_SIZE : n)) abort();
        Empty(x.DestFile);
        Empty(s.DestFile);
        pos += n;
    }
    close(x.DestFile);
    x.DestFile = -1;
    close(s.DestFile);
    s.DestFile = -1;
    x.InUse = 0;
    return 0;
}
