/*
 * Declares the configuration record, the row, generator, law and export blocks nested in it, the
 * numeric codes stored in their fields, and the live and saved instances. A static_assert pins
 * each struct's size and every field offset, so any change to a field's type, order or count fails
 * to compile until the asserted numbers change too. ContextRecord holds sixteen CnxParameters per
 * part, each carrying a GeneratorParameters, along with three tables of twenty LawEntry and two
 * ExportParameters. Three reference aliases let other code name fields of g_Context directly.
 */
#pragma once
// The configuration record of the traffic generator. The in-memory layout is
// the context file format of version 0x20700000 byte for byte: every field,
// padding byte and reserved area below is written to and read from files.
#include <cstddef>
#include <cstdint>

// Value modes of the packet contents, the data size and the delay.
inline constexpr int32_t MODE_FIXED = 0;
inline constexpr int32_t MODE_RANDOMIZED = 1;
inline constexpr int32_t MODE_ALTERNATED = 2;
inline constexpr int32_t MODE_RAMP = 3;
inline constexpr int32_t MODE_LAW = 4;  // delay only

// GeneratorParameters::GeneratorType
inline constexpr int32_t GENERATOR_LAW = 0;
// This is the generator type the defaults use.
inline constexpr int32_t GENERATOR_PACKETS = 1;
inline constexpr int32_t GENERATOR_FILE = 2;

// LawGenerator::Type
inline constexpr uint32_t LAW_UNIFORM = 0;
// The defaults give every law entry LAW_UNIFORM.
inline constexpr uint32_t LAW_EXPONENTIAL = 1;
inline constexpr uint32_t LAW_PARETO = 2;
inline constexpr uint32_t LAW_GAUSS = 3;

// Law table kinds (units: ms, bytes, ms).
inline constexpr int LAW_TABLE_START_TIME = 0;
inline constexpr int LAW_TABLE_VOLUME = 1;
inline constexpr int LAW_TABLE_DELAY = 2;

namespace nv {
// CnxParameters::Protocol
inline constexpr int32_t kProtocolTcp = 0;
inline constexpr int32_t kProtocolUdp = 1;
inline constexpr int32_t kProtocolIcmp = 2;  // sender rows only
inline constexpr int32_t kProtocolSctp = 3;

// CnxParameters::IpVersion
inline constexpr int32_t kIpVersion4 = 0;
inline constexpr int32_t kIpVersion6 = 1;
inline constexpr int32_t kIpVersionAuto = 2;

// CnxParameters::WorkingMode (receiver rows)
inline constexpr int32_t kModeAbsorber = 0;
inline constexpr int32_t kModeAbsorberFile = 1;
inline constexpr int32_t kModeEchoer = 2;
inline constexpr int32_t kModeEchoerFile = 3;
inline constexpr int32_t kModeGenerator = 4;
inline constexpr int32_t kModeDisable = 5;

// ContextRecord::GraphSource
inline constexpr int32_t kGraphSourceBoth = 0;
inline constexpr int32_t kGraphSourceSender = 1;
inline constexpr int32_t kGraphSourceReceiver = 2;

// ContextRecord::GraphScale: 10, 100, 1000, 10000 Mb/s or the user-defined scale.
inline constexpr int32_t kGraphScaleUser = -1;

// The struct arrays below are sized with literals (16, 20, 13, 7, 5), not with these constants, so
// changing a constant alone does not resize the record.
inline constexpr int kCnxCount = 16;     // rows per part
inline constexpr int kLawCount = 20;     // entries per law table
inline constexpr int kColumnCount = 13;  // statistics columns per part
inline constexpr int kSenderVisibleColumns = 7;
inline constexpr int kReceiverVisibleColumns = 5;

// Layout versions of context files.
inline constexpr uint32_t kContextVersion = 0x20700000u;
// A file carrying this version word has the same size as the current layout and is copied byte for
// byte, with no conversion.
inline constexpr uint32_t kContextVersion26 = 0x20600000u;  // same layout
// This equals sizeof(ContextRecord), as checked at the end of this header. The file reader
// compares file sizes against it.
inline constexpr std::size_t kContextRecordSize = 60328;
}  // namespace nv

// 680 bytes. Each alignment gap is an explicit Pad field, so the struct has no hidden padding and
// every byte can be zeroed and compared.
struct GeneratorParameters {
    int32_t GeneratorType;
    int32_t VolumeLawIndex;
    uint32_t PacketsNumber;
    int32_t FillMode;
    int32_t FillFixed;
    int32_t FillRandomMin;
    int32_t FillRandomMax;
    int32_t FillAlternateFirst;
    int32_t FillAlternateSecond;
    int32_t FillRampFrom;
    int32_t FillRampTo;
    int32_t FillRampStep;
    // A fixed 260-byte text buffer, filled through CopyToField.
    char FileToSend[260];
    int32_t LoopCount;
    int32_t LoopIdleSeconds;
    int32_t SizeMode;
    int32_t SizeFixed;
    int32_t SizeRandomMin;
    int32_t SizeRandomMax;
    int32_t SizeAlternateFirst;
    int32_t SizeAlternateSecond;
    int32_t SizeRampMin;
    int32_t SizeRampMax;
    int32_t SizeRampStep;
    int32_t DelayMode;
    int32_t DelayFixed;
    int32_t DelayRandomMin;
    int32_t DelayRandomMax;
    int32_t DelayAlternateFirst;
    int32_t DelayAlternateSecond;
    int32_t DelayRampMin;
    int32_t DelayRampMax;
    int32_t DelayRampStep;
    int32_t DelayLawIndex;
    // One byte; the three pad bytes after it bring Dscp to offset 396.
    uint8_t RttOption;
    uint8_t Pad393[3];
    int32_t Dscp;
    uint8_t UseMeanThroughput;
    uint8_t Pad401[3];
    int32_t MeanThroughputKbps;
    uint8_t AdjustDelay;
    uint8_t UsePacketRate;
    uint8_t Pad410[2];
    int32_t PacketsPerSecond;
    int32_t Ttl;
    uint8_t Reserved420[260];
};

// 1568 bytes. The same layout serves sender and receiver rows, and IsReceiverRow tells which one a
// row is.
struct CnxParameters {
    // 90 + 502 bytes end at 592, so IpVersion is four-byte aligned without padding.
    char Address[90];
    char Interface[502];
    int32_t IpVersion;
    // No default sets this field, so it stays zero after the record is zeroed.
    uint8_t PortInvalid;
    uint8_t Pad597[3];
    int32_t Port;
    int32_t Protocol;
    char DataFileName[260];
    int32_t SenderOff;
    int32_t WorkingMode;
    GeneratorParameters Generator;
    uint8_t MulticastDestination;
    uint8_t IsReceiverRow;
    uint8_t UseSourcePort;
    uint8_t Pad1559;
    int32_t SourcePort;
    uint8_t IsMulticast;
    uint8_t IsBroadcast;
    uint8_t IsIPv6;
    uint8_t Pad1567;
};

// Pad4 moves A to offset 8 so the doubles are eight-byte aligned. The defaults store a uniform
// law's bounds in A and B.
struct LawGenerator {
    uint32_t Type;
    uint8_t Pad4[4];
    double A;
    double B;
};

// 40 + 80 + 24 = 144 bytes. Description is text that BuildLawDescription derives from the other
// fields.
struct LawEntry {
    char Name[40];
    char Description[80];
    LawGenerator Generator;
};

// 304 bytes. ColumnSelected ends at 280 + 13 = 293, so Pad293 brings MaxSizeMB to 296.
struct ExportParameters {
    uint8_t Armed;
    uint8_t AnyCnxSelected;
    uint8_t AnyColumnSelected;
    uint8_t IsReceiver;
    char FileName[260];
    uint8_t CnxSelected[16];
    uint8_t ColumnSelected[13];
    uint8_t Pad293[3];
    int32_t MaxSizeMB;
    uint8_t AutoExport;
    uint8_t Pad301[3];
};

// Version is the first four bytes of a file; ParseContextBytes reads it and accepts the file only
// if it matches the version word listed for that file size.
struct ContextRecord {
    uint32_t Version;
    uint8_t AutoCompleteEnabled;
    uint8_t Pad5[3];
    uint32_t RefreshTime;
    uint32_t SamplingPeriod;
    uint32_t ReceiveBufferSize;
    uint32_t SendBufferSize;
    uint32_t FileTransferPort;
    char FileTransferRemoteFile[260];
    char FileTransferLocalFile[260];
    char FileTransferHost[92];
    int32_t FileTransferHostIsIPv6;
    uint32_t GraphRefreshTime;
    int32_t GraphScale;
    int32_t GraphUserMin;
    int32_t GraphUserMax;
    // 16 × 1568 = 25088 bytes, from offset 660 to 25748, where the reserved word starts.
    CnxParameters SenderCnx[16];
    uint8_t Reserved25748[4];
    // Each table takes 20 × 144 = 2880 bytes: 25752 to 28632, then 28632 to 31512.
    LawEntry StartTimeLaws[20];
    LawEntry VolumeLaws[20];
    int32_t AutoVolumeLawIndex;
    int32_t AutoStartLawIndex;
    int32_t AutoDataSize;
    // This flag is saved with the file, but a load of the whole record or of the sender part sets
    // it to 0 afterwards.
    uint8_t CnxThreadRunning;  // g_CnxThreadRunning
    uint8_t Pad31525[3];
    LawEntry DelayLaws[20];
    uint8_t UnitaryMode;
    uint8_t Pad34409[3];
    // Also 25088 bytes, ending at 59500 where TcpEchoTimeout starts.
    CnxParameters ReceiverCnx[16];
    uint32_t TcpEchoTimeout;
    uint32_t UdpEchoTimeout;
    uint32_t RegulatorWindow;
    uint32_t MaxPacketSize;
    // 48 bytes; the defaults leave them zero.
    uint8_t GraphSelection[3][16];
    uint8_t Reserved59564[4];
    int32_t GraphSource;
    uint8_t GraphShowTx;
    uint8_t GraphSumAll;
    uint8_t Reserved59574[36];
    uint8_t ClearOnStop;
    uint8_t Pad59611;
    // A part reset or a partial load replaces this block as a whole.
    ExportParameters SenderExport;    // g_SenderExport
    ExportParameters ReceiverExport;  // g_ReceiverExport
    // 28 bytes ending at 60248. Holds the column indices copied from the defaults' table.
    int32_t SenderColumns[7];
    uint8_t Reserved60248[24];
    int32_t ReceiverColumns[5];
    uint8_t Reserved60292[36];
};

// The live record and the copy of the last load, save or File New.
extern ContextRecord g_Context;
// HasUnsavedChanges compares this copy with g_Context byte by byte, padding included.
extern ContextRecord g_SavedContext;

// The names under which the rest of the program uses three fields of the live record.
inline uint8_t& g_CnxThreadRunning = g_Context.CnxThreadRunning;
// Bound once to a member of g_Context. A memcpy over g_Context changes what these names read; they
// never refer to another object.
inline ExportParameters& g_SenderExport = g_Context.SenderExport;
inline ExportParameters& g_ReceiverExport = g_Context.ReceiverExport;

// The assertion message names the type and field whose offset moved; the macro is undefined at the
// end of the header.
#define NV_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")

// Size checks come before the offset lists, so a wrong total is reported even when every listed
// offset still holds.
static_assert(sizeof(GeneratorParameters) == 680);
NV_AT(GeneratorParameters, GeneratorType, 0);
NV_AT(GeneratorParameters, VolumeLawIndex, 4);
NV_AT(GeneratorParameters, PacketsNumber, 8);
NV_AT(GeneratorParameters, FillMode, 12);
NV_AT(GeneratorParameters, FillFixed, 16);
NV_AT(GeneratorParameters, FillRandomMin, 20);
NV_AT(GeneratorParameters, FillRandomMax, 24);
NV_AT(GeneratorParameters, FillAlternateFirst, 28);
NV_AT(GeneratorParameters, FillAlternateSecond, 32);
NV_AT(GeneratorParameters, FillRampFrom, 36);
NV_AT(GeneratorParameters, FillRampTo, 40);
NV_AT(GeneratorParameters, FillRampStep, 44);
NV_AT(GeneratorParameters, FileToSend, 48);
NV_AT(GeneratorParameters, LoopCount, 308);
NV_AT(GeneratorParameters, LoopIdleSeconds, 312);
NV_AT(GeneratorParameters, SizeMode, 316);
NV_AT(GeneratorParameters, SizeFixed, 320);
NV_AT(GeneratorParameters, SizeRandomMin, 324);
NV_AT(GeneratorParameters, SizeRandomMax, 328);
NV_AT(GeneratorParameters, SizeAlternateFirst, 332);
NV_AT(GeneratorParameters, SizeAlternateSecond, 336);
NV_AT(GeneratorParameters, SizeRampMin, 340);
NV_AT(GeneratorParameters, SizeRampMax, 344);
NV_AT(GeneratorParameters, SizeRampStep, 348);
NV_AT(GeneratorParameters, DelayMode, 352);
NV_AT(GeneratorParameters, DelayFixed, 356);
NV_AT(GeneratorParameters, DelayRandomMin, 360);
NV_AT(GeneratorParameters, DelayRandomMax, 364);
NV_AT(GeneratorParameters, DelayAlternateFirst, 368);
NV_AT(GeneratorParameters, DelayAlternateSecond, 372);
NV_AT(GeneratorParameters, DelayRampMin, 376);
NV_AT(GeneratorParameters, DelayRampMax, 380);
NV_AT(GeneratorParameters, DelayRampStep, 384);
NV_AT(GeneratorParameters, DelayLawIndex, 388);
NV_AT(GeneratorParameters, RttOption, 392);
NV_AT(GeneratorParameters, Pad393, 393);
NV_AT(GeneratorParameters, Dscp, 396);
NV_AT(GeneratorParameters, UseMeanThroughput, 400);
NV_AT(GeneratorParameters, Pad401, 401);
NV_AT(GeneratorParameters, MeanThroughputKbps, 404);
NV_AT(GeneratorParameters, AdjustDelay, 408);
NV_AT(GeneratorParameters, UsePacketRate, 409);
NV_AT(GeneratorParameters, Pad410, 410);
NV_AT(GeneratorParameters, PacketsPerSecond, 412);
NV_AT(GeneratorParameters, Ttl, 416);
NV_AT(GeneratorParameters, Reserved420, 420);

static_assert(sizeof(CnxParameters) == 1568);
NV_AT(CnxParameters, Address, 0);
NV_AT(CnxParameters, Interface, 90);
NV_AT(CnxParameters, IpVersion, 592);
NV_AT(CnxParameters, PortInvalid, 596);
NV_AT(CnxParameters, Pad597, 597);
NV_AT(CnxParameters, Port, 600);
NV_AT(CnxParameters, Protocol, 604);
NV_AT(CnxParameters, DataFileName, 608);
NV_AT(CnxParameters, SenderOff, 868);
NV_AT(CnxParameters, WorkingMode, 872);
NV_AT(CnxParameters, Generator, 876);
NV_AT(CnxParameters, MulticastDestination, 1556);
NV_AT(CnxParameters, IsReceiverRow, 1557);
NV_AT(CnxParameters, UseSourcePort, 1558);
NV_AT(CnxParameters, Pad1559, 1559);
NV_AT(CnxParameters, SourcePort, 1560);
NV_AT(CnxParameters, IsMulticast, 1564);
NV_AT(CnxParameters, IsBroadcast, 1565);
NV_AT(CnxParameters, IsIPv6, 1566);
NV_AT(CnxParameters, Pad1567, 1567);

static_assert(sizeof(LawGenerator) == 24);
NV_AT(LawGenerator, Type, 0);
NV_AT(LawGenerator, Pad4, 4);
NV_AT(LawGenerator, A, 8);
NV_AT(LawGenerator, B, 16);
static_assert(sizeof(LawEntry) == 144);
NV_AT(LawEntry, Name, 0);
NV_AT(LawEntry, Description, 40);
NV_AT(LawEntry, Generator, 120);

static_assert(sizeof(ExportParameters) == 304);
NV_AT(ExportParameters, Armed, 0);
NV_AT(ExportParameters, AnyCnxSelected, 1);
NV_AT(ExportParameters, AnyColumnSelected, 2);
NV_AT(ExportParameters, IsReceiver, 3);
NV_AT(ExportParameters, FileName, 4);
NV_AT(ExportParameters, CnxSelected, 264);
NV_AT(ExportParameters, ColumnSelected, 280);
NV_AT(ExportParameters, Pad293, 293);
NV_AT(ExportParameters, MaxSizeMB, 296);
NV_AT(ExportParameters, AutoExport, 300);
NV_AT(ExportParameters, Pad301, 301);

// Ties the record size to the constant used by the file parser and the layout table.
static_assert(sizeof(ContextRecord) == nv::kContextRecordSize);
NV_AT(ContextRecord, Version, 0);
NV_AT(ContextRecord, AutoCompleteEnabled, 4);
NV_AT(ContextRecord, Pad5, 5);
NV_AT(ContextRecord, RefreshTime, 8);
NV_AT(ContextRecord, SamplingPeriod, 12);
NV_AT(ContextRecord, ReceiveBufferSize, 16);
NV_AT(ContextRecord, SendBufferSize, 20);
NV_AT(ContextRecord, FileTransferPort, 24);
NV_AT(ContextRecord, FileTransferRemoteFile, 28);
NV_AT(ContextRecord, FileTransferLocalFile, 288);
NV_AT(ContextRecord, FileTransferHost, 548);
NV_AT(ContextRecord, FileTransferHostIsIPv6, 640);
NV_AT(ContextRecord, GraphRefreshTime, 644);
NV_AT(ContextRecord, GraphScale, 648);
NV_AT(ContextRecord, GraphUserMin, 652);
NV_AT(ContextRecord, GraphUserMax, 656);
NV_AT(ContextRecord, SenderCnx, 660);
NV_AT(ContextRecord, Reserved25748, 25748);
NV_AT(ContextRecord, StartTimeLaws, 25752);
NV_AT(ContextRecord, VolumeLaws, 28632);
NV_AT(ContextRecord, AutoVolumeLawIndex, 31512);
NV_AT(ContextRecord, AutoStartLawIndex, 31516);
NV_AT(ContextRecord, AutoDataSize, 31520);
NV_AT(ContextRecord, CnxThreadRunning, 31524);
NV_AT(ContextRecord, Pad31525, 31525);
NV_AT(ContextRecord, DelayLaws, 31528);
NV_AT(ContextRecord, UnitaryMode, 34408);
NV_AT(ContextRecord, Pad34409, 34409);
NV_AT(ContextRecord, ReceiverCnx, 34412);
NV_AT(ContextRecord, TcpEchoTimeout, 59500);
NV_AT(ContextRecord, UdpEchoTimeout, 59504);
NV_AT(ContextRecord, RegulatorWindow, 59508);
NV_AT(ContextRecord, MaxPacketSize, 59512);
NV_AT(ContextRecord, GraphSelection, 59516);
NV_AT(ContextRecord, Reserved59564, 59564);
NV_AT(ContextRecord, GraphSource, 59568);
NV_AT(ContextRecord, GraphShowTx, 59572);
NV_AT(ContextRecord, GraphSumAll, 59573);
NV_AT(ContextRecord, Reserved59574, 59574);
NV_AT(ContextRecord, ClearOnStop, 59610);
NV_AT(ContextRecord, Pad59611, 59611);
NV_AT(ContextRecord, SenderExport, 59612);
NV_AT(ContextRecord, ReceiverExport, 59916);
NV_AT(ContextRecord, SenderColumns, 60220);
NV_AT(ContextRecord, Reserved60248, 60248);
NV_AT(ContextRecord, ReceiverColumns, 60272);
// The 36 reserved bytes run from 60292 to 60328, the asserted record size, so nothing follows
// them.
NV_AT(ContextRecord, Reserved60292, 60292);

#undef NV_AT
