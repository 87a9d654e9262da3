// Export parameter blocks and connection rows come from context files: any
// bytes there must give whole lines, never a crash or a write past a field.
// The input fills the selections of both export blocks, the rows' fields the export reads and
// the run-time records, then a session of every line kind is written to a
// temporary file (never to a name from the input).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_lines.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    template <typename T>
    T Take() {
        T v{};
        size_t k = sizeof(T) < n_ - p_ ? sizeof(T) : n_ - p_;
        std::memcpy(&v, d_ + p_, k);
        p_ += k;
        return v;
    }
    void Fill(void* out, size_t size) {
        size_t k = size < n_ - p_ ? size : n_ - p_;
        std::memcpy(out, d_ + p_, k);
        p_ += k;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t p_ = 0;
};

// An unlinked temporary file, reached by its descriptor's path, so nothing
// is left behind however the run ends.
int g_TempFd = -1;

std::string TempPath() {
    static std::string path = [] {
        char tmpl[] = "/tmp/nv_fuzz_export_XXXXXX";
        g_TempFd = mkstemp(tmpl);
        if (g_TempFd < 0) std::abort();
        unlink(tmpl);
        return "/proc/self/fd/" + std::to_string(g_TempFd);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    SetUsedUnit(in.Take<uint8_t>() & 1);
    ExportParameters* blocks[2] = {&g_SenderExport, &g_ReceiverExport};
    for (ExportParameters* b : blocks) {
        in.Fill(b->CnxSelected, sizeof b->CnxSelected);
        in.Fill(b->ColumnSelected, sizeof b->ColumnSelected);
        b->MaxSizeMB = 1 + (in.Take<uint8_t>() & 3);
    }
    for (int i = 0; i < 16; ++i) {
        for (CnxParameters* row : {&g_Context.SenderCnx[i], &g_Context.ReceiverCnx[i]}) {
            row->Protocol = in.Take<int32_t>();
            row->WorkingMode = in.Take<int32_t>();
            row->Generator.GeneratorType = in.Take<int32_t>();
            row->Generator.RttOption = in.Take<uint8_t>();
        }
        CnxRuntime& s = g_RuntimeStatistics.Cnx[i];
        s.State = in.Take<int32_t>();
        s.Running = in.Take<uint8_t>();
        s.PreviousState = in.Take<int32_t>();
        s.TxBitRate = in.Take<double>();
        s.RxPacketRate = in.Take<double>();
        s.TxPackets = in.Take<uint64_t>();
        s.VolumeRemaining = in.Take<uint64_t>();
        s.RttMean = in.Take<int64_t>();
        s.RttValid = in.Take<uint8_t>();
        s.HeaderSeen = in.Take<uint8_t>();
        s.ErrorExported = in.Take<uint8_t>();
        RxCnxRuntime& r = g_RuntimeStatistics.RxCnx[i];
        r.Receiving = in.Take<uint8_t>();
        r.ReceivingShown = in.Take<uint8_t>();
        r.TxPacketRate = in.Take<double>();
        r.DataNotEchoed = in.Take<int32_t>();
        r.JitterMean = in.Take<int64_t>();
        r.FirstHeaderSeen = in.Take<uint8_t>();
        r.ErrorExported = in.Take<uint8_t>();
    }
    const std::string path = TempPath();
    if (ftruncate(g_TempFd, 0) != 0) std::abort();
    for (int side = 0; side < 2; ++side) {
        const bool receiver = side == 1;
        nv::ExportFile& file = nv::SideExportFile(receiver);
        const ExportParameters& b = *blocks[side];
        nv::OpenExportFile(file, path, receiver, b.MaxSizeMB);
        WriteExportLines(g_RuntimeStatistics, nullptr, receiver, file, false, -1, b.MaxSizeMB, false, "");
        for (int i = -1; i <= 16; ++i) {
            WriteExportLines(g_RuntimeStatistics, nullptr, receiver, file, true, i, b.MaxSizeMB, false, "");
            WriteExportLines(g_RuntimeStatistics, nullptr, receiver, file, true, i, b.MaxSizeMB, true, "error");
        }
        nv::CloseExportFile(file);
    }
    return 0;
}
