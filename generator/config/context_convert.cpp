/*
 * Turns a context record saved in an older layout into the current ContextRecord. Each public
 * record converter calls Start, which fills the defaults and the current version word, then copies
 * fields from fixed byte offsets of the old buffer, then calls Finish, which shifts every row's
 * DSCP right by two bits. Copy moves raw numbers and blocks, Text moves terminated texts, and
 * AddressText renders a raw IPv4 word. The row converters build on each other: V21 reuses the head
 * shared with 2.3 and V20's traffic block conversion, while V23 and V24 copy the traffic block
 * whole.
 */
#include "generator/config/context_convert.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/log/trace.h"
#include "generator/config/context_defaults.h"
#include "platform/text/fixed_text.h"

// Numbers are copied byte for byte with memcpy, so on a big-endian machine they would come out
// byte-swapped; the build stops instead.
static_assert(std::endian::native == std::endian::little,
              "context files are little-endian like this machine");

namespace {

// Copies a number (or a byte block) of size bytes from the old layout.
template <class T>
void Copy(T& field, const uint8_t* old, std::size_t off) {
    // The count is sizeof the current field, not of the old one, so the old field must be at least
    // that wide; this also copies arrays and whole structs such as a row's Generator block.
    std::memcpy(&field, old + off, sizeof field);
}

// Copies a text of an old field of oldSize bytes up to its terminator, cut to
// the current field.
template <std::size_t N>
void Text(char (&field)[N], const uint8_t* old, std::size_t off, std::size_t oldSize) {
    // oldSize is the old field's width, which can differ from N: for example, the 2.1 Interface
    // text is 510 bytes, and the 2.4 one is 502.
    nv::CopyToField(field, nv::FieldText(reinterpret_cast<const char*>(old + off), oldSize));
}

uint32_t U32(const uint8_t* old, std::size_t off) {
    // memcpy rather than a cast, because offsets such as row + 4 of a 960-byte row need not be
    // aligned for uint32_t.
    uint32_t v;
    std::memcpy(&v, old + off, 4);
    return v;
}

void AddressText(char (&field)[90], const uint8_t* old, std::size_t off) {
    char text[16];
    nv::Ipv4DottedText(old + off, text, sizeof text);
    nv::CopyToField(field, text);
}

void ShiftDscp(ContextRecord& ctx) {
    // Runs from Finish for every layout. An old value of 184 becomes 46, and the two low bits are
    // dropped.
    for (CnxParameters& row : ctx.SenderCnx) row.Generator.Dscp >>= 2;
    for (CnxParameters& row : ctx.ReceiverCnx) row.Generator.Dscp >>= 2;
}

void CopyLaws(ContextRecord& ctx, const uint8_t* old, std::size_t start, std::size_t volume,
              std::size_t delay) {
    // Each table is copied at the current table's size, so only the start offset of each table
    // varies between layouts.
    std::memcpy(ctx.StartTimeLaws, old + start, sizeof ctx.StartTimeLaws);
    std::memcpy(ctx.VolumeLaws, old + volume, sizeof ctx.VolumeLaws);
    std::memcpy(ctx.DelayLaws, old + delay, sizeof ctx.DelayLaws);
}

// The automatic block: volume law index, start law index, data size, starter flag.
void CopyAutoBlock(ContextRecord& ctx, const uint8_t* old, std::size_t off) {
    // The block's four words lie just before the delay table in each layout: 42272 + 16 = 42288
    // for 2.1, 42400 + 16 = 42416 for 2.3, and 22224 + 16 = 22240 for 2.0.12.
    Copy(ctx.AutoVolumeLawIndex, old, off);
    Copy(ctx.AutoStartLawIndex, old, off + 4);
    Copy(ctx.AutoDataSize, old, off + 8);
    Copy(ctx.CnxThreadRunning, old, off + 12);
}

// Echo time-outs, regulator window, largest packet, graph selection, source,
// Tx/Rx and sum: the same relative layout in every older version.
void CopyTail(ContextRecord& ctx, const uint8_t* old, std::size_t off) {
    Copy(ctx.TcpEchoTimeout, old, off);
    Copy(ctx.UdpEchoTimeout, old, off + 4);
    Copy(ctx.RegulatorWindow, old, off + 8);
    Copy(ctx.MaxPacketSize, old, off + 12);
    Copy(ctx.GraphSelection, old, off + 16);
    // The graph selection fills off + 16 up to off + 68. ShowTx and SumAll are single bytes at off
    // + 72 and off + 73.
    Copy(ctx.GraphSource, old, off + 68);
    Copy(ctx.GraphShowTx, old, off + 72);
    Copy(ctx.GraphSumAll, old, off + 73);
}

// The general block of the layouts 2.1.0 to 2.3.x; delta is the shift of the
// buffer sizes (+4 in 2.1.0 and 2.2.x) and of the graph fields.
void CopyGeneral(ContextRecord& ctx, const uint8_t* old, std::size_t buffers, std::size_t port,
                 std::size_t graph) {
    // Refresh and sampling always lie at 8 and 12. The three transfer texts follow the port at +4,
    // +264 and +524 (260, 260 and 100 bytes). 2.1 and 2.2 pass 24, 36 and 660; 2.3 passes 20, 32
    // and 656.
    Copy(ctx.RefreshTime, old, 8);
    Copy(ctx.SamplingPeriod, old, 12);
    Copy(ctx.ReceiveBufferSize, old, buffers);
    Copy(ctx.SendBufferSize, old, buffers + 4);
    Copy(ctx.FileTransferPort, old, port);
    Text(ctx.FileTransferRemoteFile, old, port + 4, 260);
    Text(ctx.FileTransferLocalFile, old, port + 264, 260);
    Text(ctx.FileTransferHost, old, port + 524, 100);
    Copy(ctx.GraphRefreshTime, old, graph);
    Copy(ctx.GraphScale, old, graph + 4);
    Copy(ctx.GraphUserMax, old, graph + 8);
}

// Export block of 2.1.0 (287 bytes) and 2.2.x (292 bytes).
void ConvertExport21(ExportParameters& e, const uint8_t* old, bool v22) {
    Copy(e.Armed, old, 0);
    Copy(e.AnyCnxSelected, old, 1);
    Copy(e.AnyColumnSelected, old, 2);
    Copy(e.IsReceiver, old, 3);
    Text(e.FileName, old, 4, 260);
    Copy(e.CnxSelected, old, 264);
    // Only the first seven column flags exist in these layouts, so the rest are cleared rather
    // than left at their defaults.
    std::memset(e.ColumnSelected, 0, sizeof e.ColumnSelected);
    std::memcpy(e.ColumnSelected, old + 280, 7);
    if (v22) {
        int32_t m;
        Copy(m, old, 288);
        // The stored size is divided by 1024 and rounded up by one step: 10240 gives 11, and 0
        // gives 1. Auto export follows the armed flag.
        e.MaxSizeMB = int32_t(int64_t(m) / 1024 + 1);
        e.AutoExport = e.Armed;
    } else {
        // 2.1.0 has no size field, so it gets 10 and no auto export.
        e.MaxSizeMB = 10;
        e.AutoExport = 0;
    }
}

// Rows of the 2.1 and 2.3 layouts share their first 1,560 bytes.
void ConvertRowHead21(CnxParameters& cur, const uint8_t* old) {
    // Bytes 604 to 1271 are not read. The traffic block starts at 1560, right after WorkingMode.
    Text(cur.Address, old, 0, 90);
    Text(cur.Interface, old, 90, 510);
    Copy(cur.IpVersion, old, 600);
    Copy(cur.Port, old, 1272);
    Copy(cur.Protocol, old, 1276);
    Text(cur.DataFileName, old, 1280, 260);
    Copy(cur.SenderOff, old, 1552);
    Copy(cur.WorkingMode, old, 1556);
}

void Start(ContextRecord& out, const char* what) {
    WriteTrace(TRACE_DETAIL, "Conversion of old context (%s)", what);
    // Defaults come first, so every field the old layout lacks, such as ClearOnStop or the column
    // sets before 2.3, keeps its default value.
    nv::FillContextDefaults(out);
    out.Version = nv::kContextVersion;
}

void Finish(ContextRecord& out, const char* what) {
    ShiftDscp(out);
    WriteTrace(TRACE_DETAIL, "Conversion of old context (%s) finished", what);
}

void Convert21Or22(ContextRecord& out, const uint8_t* old, bool v22) {
    // 2.1.0 has no auto-complete flag and enables it; 2.2 keeps it at byte 6.
    if (v22)
        Copy(out.AutoCompleteEnabled, old, 6);
    else
        out.AutoCompleteEnabled = 1;
    CopyGeneral(out, old, 24, 36, 660);
    // Row i starts at 672 + 2240·i, so row 2 starts at 5152. Receiver rows start at 45176 with the
    // same stride.
    for (int i = 0; i < nv::kCnxCount; ++i) ConvertCnxV21(out.SenderCnx[i], old + 672 + 2240 * i);
    CopyLaws(out, old, 36512, 39392, 42288);
    CopyAutoBlock(out, old, 42272);
    Copy(out.UnitaryMode, old, 45172);
    for (int i = 0; i < nv::kCnxCount; ++i) ConvertCnxV21(out.ReceiverCnx[i], old + 45176 + 2240 * i);
    CopyTail(out, old, 81016);
    // The export blocks sit two bytes later in 2.2. Each receiver block follows its sender block:
    // 81126 + 287 = 81413, and 81128 + 292 = 81420.
    ConvertExport21(out.SenderExport, old + (v22 ? 81128 : 81126), v22);
    ConvertExport21(out.ReceiverExport, old + (v22 ? 81420 : 81413), v22);
}

}  // namespace

namespace nv {

void Ipv4DottedText(const uint8_t* b, char* out, std::size_t outSize) {
    std::snprintf(out, outSize, "%u.%u.%u.%u", unsigned(b[0]), unsigned(b[1]), unsigned(b[2]),
                  unsigned(b[3]));
}

}  // namespace nv

void ConvertCnxV20(GeneratorParameters& cur, const uint8_t* old) {
    // Fields 0 to 407 lie at their current offsets; padding is not read.
    std::memcpy(&cur, old, offsetof(GeneratorParameters, FileToSend));
    Text(cur.FileToSend, old, offsetof(GeneratorParameters, FileToSend), 260);
    std::memcpy(&cur.LoopCount, old + offsetof(GeneratorParameters, LoopCount),
                offsetof(GeneratorParameters, Pad393) - offsetof(GeneratorParameters, LoopCount));
    Copy(cur.Dscp, old, offsetof(GeneratorParameters, Dscp));
    Copy(cur.UseMeanThroughput, old, offsetof(GeneratorParameters, UseMeanThroughput));
    Copy(cur.MeanThroughputKbps, old, offsetof(GeneratorParameters, MeanThroughputKbps));
    // AdjustDelay and Ttl sit at 408 and 412 of the 676-byte block, not at their current offsets.
    Copy(cur.AdjustDelay, old, 408);
    Copy(cur.Ttl, old, 412);
}

void ConvertCnxV21(CnxParameters& cur, const uint8_t* old) {
    ConvertRowHead21(cur, old);
    // In 2.1 the multicast flag lies at 2236 = 1560 + 676, right after the converted block. In 2.3
    // it lies at 2240, because that block is 680 bytes and matches the current one.
    ConvertCnxV20(cur.Generator, old + 1560);
    Copy(cur.MulticastDestination, old, 2236);
    Copy(cur.IsReceiverRow, old, 2237);
}

void ConvertCnxV23(CnxParameters& cur, const uint8_t* old) {
    ConvertRowHead21(cur, old);
    Copy(cur.Generator, old, 1560);
    Copy(cur.MulticastDestination, old, 2240);
    Copy(cur.IsReceiverRow, old, 2241);
}

void ConvertCnxV24(CnxParameters& cur, const uint8_t* old) {
    // Every field lies at its current offset; only the Interface text is read from a narrower
    // 502-byte field.
    Text(cur.Address, old, offsetof(CnxParameters, Address), 90);
    Text(cur.Interface, old, offsetof(CnxParameters, Interface), 502);
    Copy(cur.IpVersion, old, offsetof(CnxParameters, IpVersion));
    Copy(cur.Port, old, offsetof(CnxParameters, Port));
    Copy(cur.Protocol, old, offsetof(CnxParameters, Protocol));
    Text(cur.DataFileName, old, offsetof(CnxParameters, DataFileName), 260);
    Copy(cur.SenderOff, old, offsetof(CnxParameters, SenderOff));
    Copy(cur.WorkingMode, old, offsetof(CnxParameters, WorkingMode));
    Copy(cur.Generator, old, offsetof(CnxParameters, Generator));
    Copy(cur.MulticastDestination, old, offsetof(CnxParameters, MulticastDestination));
    Copy(cur.IsReceiverRow, old, offsetof(CnxParameters, IsReceiverRow));
}

bool ConvertContextV2012(ContextRecord& out, const uint8_t* old) {
    static constexpr const char* kWhat = "v2.0.12";
    Start(out, kWhat);
    // 2.0.12 has no auto-complete flag, so it is enabled.
    out.AutoCompleteEnabled = 1;
    Copy(out.RefreshTime, old, 4);
    Copy(out.SamplingPeriod, old, 8);
    Copy(out.ReceiveBufferSize, old, 20);
    Copy(out.SendBufferSize, old, 24);
    Copy(out.FileTransferPort, old, 32);
    Text(out.FileTransferRemoteFile, old, 36, 260);
    Text(out.FileTransferLocalFile, old, 296, 260);
    {
        char host[16];
        // This layout keeps the transfer host as a raw four-byte address, which is rendered
        // dotted.
        nv::Ipv4DottedText(old + 556, host, sizeof host);
        nv::CopyToField(out.FileTransferHost, host);
    }
    Copy(out.GraphRefreshTime, old, 1088);
    Copy(out.GraphScale, old, 1092);
    Copy(out.GraphUserMax, old, 1096);
    for (int i = 0; i < nv::kCnxCount; ++i) {
        // 2.0.12 rows are 960 bytes, starting at 1104, with the traffic block at +284.
        const uint8_t* row = old + 1104 + 960 * i;
        CnxParameters& cur = out.SenderCnx[i];
        // A zero address word becomes the NO_ADDRESS text.
        if (U32(row, 0) == 0)
            nv::CopyToField(cur.Address, "NO_ADDRESS");
        else
            AddressText(cur.Address, row, 0);
        Copy(cur.Port, row, 4);
        Copy(cur.Protocol, row, 8);
        Text(cur.DataFileName, row, 12, 260);
        Copy(cur.SenderOff, row, 280);
        ConvertCnxV20(cur.Generator, row + 284);
        // The 2.0.12 row has none of these fields, so they take fixed values: an undefined
        // interface, the automatic IP version, unicast, and a sender row.
        nv::CopyToField(cur.Interface, "Undefined");
        cur.IpVersion = nv::kIpVersionAuto;
        cur.MulticastDestination = 0;
        cur.WorkingMode = 0;
        cur.IsReceiverRow = 0;
    }
    CopyLaws(out, old, 16464, 19344, 22240);
    CopyAutoBlock(out, old, 22224);
    Copy(out.UnitaryMode, old, 25124);
    for (int i = 0; i < nv::kCnxCount; ++i) {
        const uint8_t* row = old + 25128 + 960 * i;
        CnxParameters& cur = out.ReceiverCnx[i];
        // The word at +8 chooses which word is checked. An index above 1, or a checked word of 0
        // or 0xFFFFFFFF, gives ANY_ADDRESS: index 2, for example, always does.
        const uint32_t index = U32(row, 8);
        const uint32_t selected = index == 0 ? U32(row, 0) : U32(row, 4);
        if (index <= 1 && selected != 0 && selected != 0xFFFFFFFFu)
            AddressText(cur.Address, row, 4);
        else
            nv::CopyToField(cur.Address, "ANY_ADDRESS");
        Copy(cur.Port, row, 12);
        Copy(cur.Protocol, row, 16);
        Copy(cur.WorkingMode, row, 20);
        Text(cur.DataFileName, row, 24, 260);
        ConvertCnxV20(cur.Generator, row + 284);
        nv::CopyToField(cur.Interface, "Undefined");
        cur.IpVersion = nv::kIpVersionAuto;
        cur.MulticastDestination = 0;
        cur.IsReceiverRow = 1;
    }
    // 2.0.12 holds no export blocks, column sets or ClearOnStop, so these keep their defaults.
    CopyTail(out, old, 40488);
    Finish(out, kWhat);
    return true;
}

bool ConvertContextV210(ContextRecord& out, const uint8_t* old) {
    static constexpr const char* kWhat = "v2.1.0";
    Start(out, kWhat);
    // The 2.1.0 and 2.2 layouts differ only in the auto-complete flag and the export blocks, which
    // Convert21Or22 handles.
    Convert21Or22(out, old, false);
    Finish(out, kWhat);
    return true;
}

bool ConvertContextV22(ContextRecord& out, const uint8_t* old) {
    static constexpr const char* kWhat = "v2.2.0 and v2.2.1";
    Start(out, kWhat);
    Convert21Or22(out, old, true);
    Finish(out, kWhat);
    return true;
}

bool ConvertContextV23(ContextRecord& out, const uint8_t* old) {
    static constexpr const char* kWhat = "v2.3.0 and v2.3.1";
    Start(out, kWhat);
    Copy(out.AutoCompleteEnabled, old, 6);
    // 2.3 rows grow to 2248 bytes. Laws, auto block and tail move by 128 to 256 bytes against 2.1.
    CopyGeneral(out, old, 20, 32, 656);
    for (int i = 0; i < nv::kCnxCount; ++i) ConvertCnxV23(out.SenderCnx[i], old + 672 + 2248 * i);
    CopyLaws(out, old, 36640, 39520, 42416);
    CopyAutoBlock(out, old, 42400);
    Copy(out.UnitaryMode, old, 45300);
    for (int i = 0; i < nv::kCnxCount; ++i) ConvertCnxV23(out.ReceiverCnx[i], old + 45304 + 2248 * i);
    CopyTail(out, old, 81272);
    Copy(out.ClearOnStop, old, 81382);
    // The export blocks and column sets are copied whole at their current sizes: 81688 − 81384 =
    // 304 bytes per export block, and 82044 − 81992 = 52 bytes per column set.
    Copy(out.SenderExport, old, 81384);
    Copy(out.ReceiverExport, old, 81688);
    Copy(out.SenderColumns, old, 81992);
    Copy(out.ReceiverColumns, old, 82044);
    Finish(out, kWhat);
    return true;
}

bool ConvertContextV24(ContextRecord& out, const uint8_t* old) {
    static constexpr const char* kWhat = "v2.4.x and v2.5.0";
    Start(out, kWhat);
    // Up to the sender rows the 2.4 offsets are written out, starting with the flag at byte 4 and
    // the rows at 656.
    Copy(out.AutoCompleteEnabled, old, 4);
    Copy(out.RefreshTime, old, 8);
    Copy(out.SamplingPeriod, old, 12);
    Copy(out.ReceiveBufferSize, old, 16);
    Copy(out.SendBufferSize, old, 20);
    Copy(out.FileTransferPort, old, 24);
    Text(out.FileTransferRemoteFile, old, 28, 260);
    Text(out.FileTransferLocalFile, old, 288, 260);
    Text(out.FileTransferHost, old, 548, 92);
    Copy(out.GraphRefreshTime, old, 644);
    Copy(out.GraphScale, old, 648);
    Copy(out.GraphUserMax, old, 652);
    for (int i = 0; i < nv::kCnxCount; ++i) ConvertCnxV24(out.SenderCnx[i], old + 656 + 1568 * i);
    // From the first law table on every field lies 8 bytes lower.
    constexpr std::size_t d = 8;
    // Each offset is the current one minus 8: a field the current record holds at offset X is read
    // at X − 8.
    CopyLaws(out, old, offsetof(ContextRecord, StartTimeLaws) - d, offsetof(ContextRecord, VolumeLaws) - d,
             offsetof(ContextRecord, DelayLaws) - d);
    CopyAutoBlock(out, old, offsetof(ContextRecord, AutoVolumeLawIndex) - d);
    Copy(out.UnitaryMode, old, offsetof(ContextRecord, UnitaryMode) - d);
    for (int i = 0; i < nv::kCnxCount; ++i)
        ConvertCnxV24(out.ReceiverCnx[i], old + offsetof(ContextRecord, ReceiverCnx) - d + 1568 * i);
    CopyTail(out, old, offsetof(ContextRecord, TcpEchoTimeout) - d);
    Copy(out.ClearOnStop, old, offsetof(ContextRecord, ClearOnStop) - d);
    Copy(out.SenderExport, old, offsetof(ContextRecord, SenderExport) - d);
    Copy(out.ReceiverExport, old, offsetof(ContextRecord, ReceiverExport) - d);
    Copy(out.SenderColumns, old, offsetof(ContextRecord, SenderColumns) - d);
    Copy(out.ReceiverColumns, old, offsetof(ContextRecord, ReceiverColumns) - d);
    Finish(out, kWhat);
    return true;
}
