#include "tool/scenario/scenario_convert.h"

#include <cstring>
#include <limits>

#include "platform/log/trace.h"

namespace {

// Offsets below are record offsets (code at 0, parameters from 4).
constexpr std::size_t kParams = 4;
constexpr std::size_t kStatsColumns = kParams + offsetof(RegisterStatisticsParameters, ColumnFlags);
constexpr std::size_t kStatsConnections = kParams + offsetof(RegisterStatisticsParameters, ConnectionFlags);
constexpr std::size_t kStatsFileName = kParams + offsetof(RegisterStatisticsParameters, FileName);
constexpr std::size_t kStatsMaxSize = kParams + offsetof(RegisterStatisticsParameters, MaxFileSize);
constexpr std::size_t kSetCnxAddress = kParams + offsetof(SetCnxParameters, Address);
constexpr std::size_t kSetCnxPort = kParams + offsetof(SetCnxParameters, Port);
constexpr std::size_t kSetCnxProtocol = kParams + offsetof(SetCnxParameters, Protocol);
static_assert(kStatsConnections == 56 && kStatsFileName == 120 && kStatsMaxSize == 376);
static_assert(kSetCnxAddress == 68 && kSetCnxPort == 324 && kSetCnxProtocol == 328);

// The statistics registration of version 0x10000001 lines.
constexpr std::size_t kV11StatsColumns = 4;
constexpr std::size_t kV11StatsConnections = 32;
constexpr std::size_t kV11StatsFileName = 96;
constexpr std::size_t kV11StatsFileNameSize = 256;  // up to the maximum size
constexpr std::size_t kV11StatsMaxSize = 352;

// New column index of the seven old column flags, by part.
constexpr int kSenderColumnMap[7] = {0, 2, 6, 7, 8, 12, 10};
constexpr int kReceiverColumnMap[7] = {4, 2, 6, 12, 8, 12, 10};

// Byte views of the old and the new record.
struct Copier {
    const uint8_t* src;
    uint8_t* dst;

    void Bytes(std::size_t dstOff, std::size_t srcOff, std::size_t n) const {
        std::memcpy(dst + dstOff, src + srcOff, n);
    }
    void Int(std::size_t dstOff, std::size_t srcOff) const { Bytes(dstOff, srcOff, 4); }
    // A NUL-terminated text: at most srcField bytes read, kept within the
    // dstField bytes of the new field with its terminator.
    void Text(std::size_t dstOff, std::size_t dstField, std::size_t srcOff, std::size_t srcField) const {
        std::size_t len = strnlen(reinterpret_cast<const char*>(src + srcOff), srcField);
        if (len > dstField - 1) len = dstField - 1;
        std::memcpy(dst + dstOff, src + srcOff, len);
        dst[dstOff + len] = 0;
    }
    // The column flags of a statistics registration, moved to their current
    // column positions; later flags overwrite earlier ones on the same column.
    void Columns(std::size_t srcOff, uint8_t part) const {
        const int* map = part != 0 ? kSenderColumnMap : kReceiverColumnMap;
        for (int i = 0; i < 7; ++i) Int(kStatsColumns + 4 * map[i], srcOff + 4 * i);
    }
    // The receiver connection settings the older versions had: flags, remote
    // address, port and the four protocol bytes (raw: "SCTP" fills them).
    void SetCnx() const {
        Bytes(kParams, kParams, 64);
        Text(kSetCnxAddress, 255, kSetCnxAddress, 255);
        Int(kSetCnxPort, kSetCnxPort);
        Bytes(kSetCnxProtocol, kSetCnxProtocol, 4);
    }
};

}  // namespace

namespace nv {

namespace {
// Codes come from the file: one too large for its shift stays at the largest
// code, which names no command either way.
int32_t Shifted(int32_t code, int32_t by) {
    return code > std::numeric_limits<int32_t>::max() - by ? std::numeric_limits<int32_t>::max() : code + by;
}
}  // namespace

int32_t ConvertCodeV11(int32_t oldCode) {
    if (oldCode >= 5 && oldCode <= 13) return oldCode + 1;
    if (oldCode >= 14 && oldCode <= 18) return oldCode + 2;
    if (oldCode >= 19) return Shifted(oldCode, 3);
    return oldCode;
}

int32_t ConvertCodeV12(int32_t oldCode) { return oldCode > 14 ? Shifted(oldCode, 1) : oldCode; }

}  // namespace nv

void ConvertCommandV11(const ScenarioCommandV11& old, ScenarioCommand& cmd) {
    WriteTrace(TRACE_ERROR, "Conversion of old scenario (from v1.1)");
    const Copier c{reinterpret_cast<const uint8_t*>(&old), reinterpret_cast<uint8_t*>(&cmd)};

    cmd.Message.Code = nv::ConvertCodeV11(old.Code);
    cmd.Part = old.Part;
    cmd.Indentation = old.Indentation;
    c.Text(offsetof(ScenarioCommand, Comment), sizeof cmd.Comment, offsetof(ScenarioCommandV11, Comment),
           sizeof old.Comment);

    switch (old.Code) {
        case 2: case 16:  // LOAD CONTEXT
            c.Bytes(kParams, kParams, 260);
            break;
        case 3: case 17:  // REGISTER STATISTICS
            c.Columns(kV11StatsColumns, old.Part);
            c.Bytes(kStatsConnections, kV11StatsConnections, 64);
            c.Text(kStatsFileName, 255, kV11StatsFileName, kV11StatsFileNameSize);
            c.Int(kStatsMaxSize, kV11StatsMaxSize);
            break;
        case 4: case 18:  // REPEAT
            c.Int(kParams, kParams);
            break;
        case 5: case 19:  // SELECT INTERFACE
            c.Bytes(kParams, kParams, 324);
            break;
        case 6: case 21:  // SET SPECIFIC PARAMETERS
            c.Bytes(kParams, kParams, 8);
            break;
        case 7:  // SET AND START CONNECTION(S)
            c.Bytes(kParams, kParams, 356);
            break;
        case 10:  // STOP CONNECTION(S)
            c.Bytes(kParams, kParams, 64);
            break;
        case 13: case 27:  // WAIT
            c.Bytes(kParams, kParams, 28);
            break;
        case 20:  // SET CONNECTION(S)
            c.SetCnx();
            break;
        default:
            break;
    }
}

void ConvertCommandV12(const ScenarioCommand& old, ScenarioCommand& cmd) {
    WriteTrace(TRACE_ERROR, "Conversion of old scenario (from v1.2)");
    const Copier c{reinterpret_cast<const uint8_t*>(&old), reinterpret_cast<uint8_t*>(&cmd)};

    const int32_t oldCode = old.Message.Code;
    cmd.Message.Code = nv::ConvertCodeV12(oldCode);
    cmd.Part = old.Part;
    cmd.Indentation = old.Indentation;
    c.Text(offsetof(ScenarioCommand, Comment), sizeof cmd.Comment, offsetof(ScenarioCommand, Comment),
           sizeof old.Comment);

    switch (oldCode) {
        case 2: case 17:  // LOAD CONTEXT
            c.Bytes(kParams, kParams, 260);
            break;
        case 3: case 18:  // REGISTER STATISTICS
            c.Columns(kStatsColumns, old.Part);
            c.Bytes(kStatsConnections, kStatsConnections, 64);
            c.Text(kStatsFileName, 255, kStatsFileName, 255);
            c.Int(kStatsMaxSize, kStatsMaxSize);
            break;
        case 4: case 19:  // REPEAT
            c.Int(kParams, kParams);
            break;
        case 5: case 20:    // SELECT STATISTICS COLUMNS
        case 14: case 29:  // WAIT
            c.Bytes(kParams, kParams, 28);
            break;
        case 6: case 21:  // SELECT INTERFACE
            c.Bytes(kParams, kParams, 324);
            break;
        case 7: case 23:  // SET SPECIFIC PARAMETERS
            c.Bytes(kParams, kParams, 8);
            break;
        case 8:  // SET AND START CONNECTION(S)
            c.Bytes(kParams, kParams, 356);
            break;
        case 11:  // STOP CONNECTION(S)
            c.Bytes(kParams, kParams, 64);
            break;
        case 22:  // SET CONNECTION(S)
            c.SetCnx();
            break;
        default:
            break;
    }
}
