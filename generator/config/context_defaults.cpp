/*
 * Builds the default configuration record and resets either connection part of it.
 * FillContextDefaults zeroes the whole record and then sets the top-level values, the sender rows
 * with a default generator each, the receiver rows, the three law tables and both export blocks.
 * Each receiver row copies the generator of the sender row with the same index, so the sender rows
 * must be filled first. ResetContextPart reuses the same row helpers without zeroing, so any field
 * they do not name keeps its value. The global SetContextDefaults and ResetContextPart apply these
 * functions to g_Context.
 */
#include "generator/config/context_defaults.h"

#include <cstring>

#include "generator/format/value_text.h"
#include "generator/config/context_file.h"
#include "platform/text/fixed_text.h"

namespace {

// Indices into the statistics columns; each is below kColumnCount, and the count matches
// kSenderVisibleColumns.
constexpr int32_t kSenderColumns[7] = {0, 2, 3, 4, 6, 7, 11};
// Copied in this order as given, not sorted, into ReceiverColumns.
constexpr int32_t kReceiverColumns[5] = {4, 6, 0, 2, 11};

// Name and the two bounds of a uniform law, copied by FillLaws into a LawEntry.
struct DefaultLaw {
    const char* name;
    double a, b;
};
constexpr DefaultLaw kStartTimeLaws[4] = {
    {"Default", 20, 50},
    {"Close connection law", 100, 200},
    {"Far off connection law", 10000, 20000},
    {"Variable connection law", 1, 100000},
};
constexpr DefaultLaw kVolumeLaws[4] = {
    {"Default", 10000, 2500000},
    {"Small volume", 5000000, 10000000},
    {"High volume", 110000000, 1050000000},
    {"Variable", 11000000, 950000000000.0},
};
constexpr DefaultLaw kDelayLaws[4] = {
    {"Default", 0, 5},
    {"Close delay law", 10, 20},
    {"Far off delay law", 500, 1000},
    {"Variable delay law", 1, 1000},
};

// Only the first four of the twenty entries are written; the others keep what the caller left,
// which is zero after the memset in FillContextDefaults. BuildLawDescription is called after the
// name and bounds are set, so it describes the finished entry; use selects the table kind and its
// unit.
void FillLaws(LawEntry (&table)[20], const DefaultLaw (&laws)[4], int use) {
    for (int i = 0; i < 4; ++i) {
        LawEntry& e = table[i];
        nv::CopyToField(e.Name, laws[i].name);
        e.Generator.Type = LAW_UNIFORM;
        e.Generator.A = laws[i].a;
        e.Generator.B = laws[i].b;
        nv::BuildLawDescription(e, use, nv::CurrentUsedUnit());
    }
}

// The memset clears the file name, the selections and the flags, so only MaxSizeMB is non-zero.
void FillExportDefaults(ExportParameters& e) {
    std::memset(&e, 0, sizeof e);
    e.MaxSizeMB = 10;
}

// The fields of a sender row that both the defaults and the part reset set.
void ResetSenderRow(CnxParameters& row) {
    // WorkingMode, DataFileName, PortInvalid, UseSourcePort, SourcePort, IsIPv6 and the generator
    // are not touched here, so a part reset keeps whatever they held.
    nv::CopyToField(row.Address, "NO_ADDRESS");
    row.IpVersion = nv::kIpVersionAuto;
    row.Port = 2009;
    row.IsReceiverRow = 0;
    row.Protocol = nv::kProtocolTcp;
    row.SenderOff = 0;
    nv::CopyToField(row.Interface, "Undefined");
    row.IsMulticast = 0;
    row.IsBroadcast = 0;
}

// The receiver row starts with the same traffic description as its sender row. SenderOff,
// UseSourcePort, SourcePort and IsIPv6 are left alone; FillContextDefaults sets the last three
// itself.
void ResetReceiverRow(CnxParameters& row, const GeneratorParameters& senderGenerator) {
    nv::CopyToField(row.Address, "ANY_ADDRESS");
    row.Port = 2009;
    row.IsReceiverRow = 1;
    row.Protocol = nv::kProtocolTcp;
    row.WorkingMode = nv::kModeAbsorber;
    // The whole block is copied, Dscp, Ttl and the reserved bytes included. During a part reset
    // these are the sender row's current values.
    std::memcpy(&row.Generator, &senderGenerator, sizeof row.Generator);
    row.IpVersion = nv::kIpVersionAuto;
    nv::CopyToField(row.Interface, "Undefined");
    nv::CopyToField(row.DataFileName, "");
    row.IsMulticast = 0;
    row.IsBroadcast = 0;
}

// The generator fields the defaults name; Dscp, Ttl, padding and the reserved
// area are left as they are.
void SetGeneratorFields(GeneratorParameters& g) {
    // Values are set for every mode, not only for the selected MODE_FIXED, so each mode has
    // defaults in the record.
    g.GeneratorType = GENERATOR_PACKETS;
    g.VolumeLawIndex = 0;
    g.PacketsNumber = 0;
    g.FillMode = MODE_FIXED;
    g.FillFixed = 0x5A;
    g.FillRandomMin = 0x41;
    g.FillRandomMax = 0x7A;
    g.FillAlternateFirst = 0x30;
    g.FillAlternateSecond = 0x31;
    g.FillRampFrom = 0x30;
    g.FillRampTo = 0x39;
    g.FillRampStep = 1;
    nv::CopyToField(g.FileToSend, "");
    g.LoopCount = 1;
    g.LoopIdleSeconds = 0;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 1460;
    g.SizeRandomMin = 128;
    g.SizeRandomMax = 1460;
    g.SizeAlternateFirst = 128;
    g.SizeAlternateSecond = 1460;
    g.SizeRampMin = 1;
    g.SizeRampMax = 1460;
    g.SizeRampStep = 1;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 0;
    g.DelayRandomMin = 10;
    g.DelayRandomMax = 500;
    g.DelayAlternateFirst = 10;
    g.DelayAlternateSecond = 100;
    g.DelayRampMin = 10;
    g.DelayRampMax = 200;
    g.DelayRampStep = 10;
    g.DelayLawIndex = 0;
    g.RttOption = 0;
    g.UseMeanThroughput = 0;
    g.MeanThroughputKbps = 50;
    g.AdjustDelay = 1;
    g.UsePacketRate = 0;
    g.PacketsPerSecond = 10;
}

}  // namespace

namespace nv {

// Zeroing first makes Dscp, Ttl, padding and the reserved area zero; SetGeneratorFields alone, as
// the part reset uses it, would keep them.
void FillGeneratorDefaults(GeneratorParameters& g) {
    std::memset(&g, 0, sizeof g);
    SetGeneratorFields(g);
}

void FillContextDefaults(ContextRecord& ctx) {
    // Every field not named below becomes zero, such as the file transfer names, GraphSource,
    // GraphSelection and law entries 4 to 19. Padding is zeroed too, so the byte comparison in
    // HasUnsavedChanges sees no stray bytes.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.Version = kContextVersion;
    ctx.RefreshTime = 2;
    ctx.SamplingPeriod = 5;
    ctx.AutoCompleteEnabled = 1;
    ctx.ReceiveBufferSize = 65535;
    ctx.SendBufferSize = 65535;
    ctx.GraphRefreshTime = 2;
    ctx.GraphScale = 10;
    ctx.GraphUserMin = 1;
    ctx.GraphUserMax = 5;
    ctx.FileTransferPort = 2500;

    for (CnxParameters& row : ctx.SenderCnx) {
        ResetSenderRow(row);
        row.UseSourcePort = 0;
        row.SourcePort = 1024;
        row.IsIPv6 = 0;
        FillGeneratorDefaults(row.Generator);
    }
    std::memcpy(ctx.SenderColumns, kSenderColumns, sizeof ctx.SenderColumns);
    // Indexed rather than range-based, so receiver row i can take the generator of sender row i
    // that the loop above has just filled.
    for (int i = 0; i < kCnxCount; ++i) {
        CnxParameters& row = ctx.ReceiverCnx[i];
        ResetReceiverRow(row, ctx.SenderCnx[i].Generator);
        row.UseSourcePort = 0;
        row.SourcePort = 1024;
        row.IsIPv6 = 0;
    }
    std::memcpy(ctx.ReceiverColumns, kReceiverColumns, sizeof ctx.ReceiverColumns);

    // Each table gets its four named laws; the third argument picks the unit of the description.
    FillLaws(ctx.StartTimeLaws, kStartTimeLaws, LAW_TABLE_START_TIME);
    FillLaws(ctx.VolumeLaws, kVolumeLaws, LAW_TABLE_VOLUME);
    FillLaws(ctx.DelayLaws, kDelayLaws, LAW_TABLE_DELAY);

    ctx.AutoDataSize = 1460;
    ctx.UnitaryMode = 1;
    ctx.TcpEchoTimeout = 500;
    ctx.UdpEchoTimeout = 700;
    ctx.RegulatorWindow = 2;
    ctx.MaxPacketSize = 1460;
    ctx.GraphShowTx = 1;
    ctx.ClearOnStop = 0;
    FillExportDefaults(ctx.SenderExport);
    FillExportDefaults(ctx.ReceiverExport);
}

// Nothing is zeroed here. Resetting the receiver part copies the sender rows' current generators,
// so edits made to the sender rows carry over. ClearOnStop counts as part of the sender side.
void ResetContextPart(ContextRecord& ctx, bool senderPart) {
    if (senderPart) {
        for (CnxParameters& row : ctx.SenderCnx) {
            ResetSenderRow(row);
            SetGeneratorFields(row.Generator);
        }
        FillExportDefaults(ctx.SenderExport);
        std::memcpy(ctx.SenderColumns, kSenderColumns, sizeof ctx.SenderColumns);
        ctx.ClearOnStop = 0;
    } else {
        std::memcpy(ctx.ReceiverColumns, kReceiverColumns, sizeof ctx.ReceiverColumns);
        for (int i = 0; i < kCnxCount; ++i) ResetReceiverRow(ctx.ReceiverCnx[i], ctx.SenderCnx[i].Generator);
        FillExportDefaults(ctx.ReceiverExport);
    }
}

}  // namespace nv

// The record is complete before the host is told, so OnContextDefaults sees the new values.
void SetContextDefaults() {
    nv::FillContextDefaults(g_Context);
    nv::CurrentContextHost().OnContextDefaults();
}

// Works on g_Context; the other part and the shared top-level fields are left unchanged.
void ResetContextPart(bool senderPart) {
    nv::ResetContextPart(g_Context, senderPart);
}
