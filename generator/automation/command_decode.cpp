/*
 * Turns the fixed-size command parameters from the wire into checked values, then writes them into
 * connection rows. DecodeCommand picks the parameter arm by code. It holds or flags out-of-range
 * numbers, with a trace, and ends each text at its terminator or at the end of its field.
 * ApplySenderCnx and ApplyReceiverCnx then write only the values a line gives; zero, negative or
 * empty values leave the row as it was. A volume becomes a packet count, based on the packet size
 * the row will have.
 */
#include "generator/automation/command_decode.h"

#include <algorithm>
#include <cstring>

#include "generator/engine/packet_header.h"
#include "platform/log/trace.h"

namespace nv {

namespace {

constexpr int32_t kMaxDelaySeconds = 60;
constexpr int32_t kMaxDscp = 0x3F;
constexpr int32_t kMaxPort = 65535;
constexpr int32_t kLastWorkingMode = 5;
constexpr int32_t kDefaultDataSize = 1460;
constexpr int32_t kMaxPacketCount = 99999999;  // the most a row's packet count holds

std::string TextOf(const char* field, std::size_t size) {
    // strnlen stops at the field's size, so a field with no terminator yields all of its bytes and
    // nothing beyond them.
    return std::string(field, strnlen(field, size));
}

template <std::size_t N>
std::array<bool, N> FlagsOf(const int32_t (&flags)[N]) {
    std::array<bool, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = IsConnectionSelected(flags[i]);
    return out;
}

int32_t PortOf(int32_t port) {
    // Zero or negative means no port was given, and 0 leaves the row's port unchanged. A port
    // above 65535 is traced and also returns 0; StartCnxOf flags that case separately.
    if (port <= 0) return 0;
    if (port > kMaxPort) {
        WriteTrace(TRACE_ERROR, "Scenario mode : port %d out of range, left unchanged", port);
        return 0;
    }
    return port;
}

int32_t DelayOf(int32_t delay) {
    // -1 means no delay was given. Any value below -1 is treated the same way after a trace, and 0
    // and above pass through.
    if (delay < -1) {
        WriteTrace(TRACE_ERROR, "Scenario mode : delay %d out of range, left unchanged", delay);
        return -1;
    }
    return delay;
}

int32_t DelaySecondsOf(int32_t seconds) {
    if (seconds <= 0) return 0;
    // Seconds are held to 0..60: 90 gives 60, and -5 gives 0.
    return std::min(seconds, kMaxDelaySeconds);
}

VolumeUnit UnitOf(const char (&text)[4]) {
    const std::string unit = TextOf(text, sizeof text);
    if (unit == "B") return VolumeUnit::Bytes;
    if (unit == "KB") return VolumeUnit::KB;
    if (unit == "MB") return VolumeUnit::MB;
    if (unit == "GB") return VolumeUnit::GB;
    // Any unit text other than B, KB, MB or GB, an empty one included, counts the volume in
    // packets.
    return VolumeUnit::Packets;
}

// An address that CnxParameters::Address (with its terminator) cannot hold is
// refused, never cut.
void AddressOf(const char (&field)[255], std::string& address, bool& tooLong) {
    address = TextOf(field, sizeof field);
    // An address exactly as long as the field is refused as well, because its terminator would not
    // fit.
    if (address.size() >= sizeof(CnxParameters::Address)) {
        WriteTrace(TRACE_ERROR, "Scenario mode : address of %zu bytes too long", address.size());
        address.clear();
        tooLong = true;
    }
}

StartCnxValues StartCnxOf(const StartCnxParameters& p) {
    StartCnxValues v;
    v.cnx = FlagsOf(p.ConnectionFlags);
    AddressOf(p.Address, v.address, v.addressTooLong);
    v.port = PortOf(p.Port);
    // PortOf returns 0 both for a missing port and for one that is too large; this flag tells the
    // two cases apart.
    v.portInvalid = p.Port > kMaxPort;
    v.protocol = std::string(ProtocolText(p));
    v.volume = std::max<int32_t>(p.Volume, 0);
    v.unit = UnitOf(p.VolumeUnit);
    v.duration = std::max<int32_t>(p.Duration, 0);
    v.dataSize = std::max<int32_t>(p.DataSize, 0);
    v.delay = DelayOf(p.InterPacketDelay);
    v.meanThroughput = std::max<int32_t>(p.MeanThroughput, 0);
    v.adjustDelay = p.AdjustDelay != 0;
    // A DSCP of 0..63 is taken. -1 means none was given and leaves v.dscp as constructed; any
    // other value sets dscpInvalid.
    if (p.Dscp >= 0 && p.Dscp <= kMaxDscp) {
        v.dscp = p.Dscp;
    } else if (p.Dscp != -1) {
        WriteTrace(TRACE_ERROR, "Scenario mode : DSCP %d out of range", p.Dscp);
        v.dscpInvalid = true;
    }
    return v;
}

SetCnxValues SetCnxOf(const SetCnxParameters& p) {
    SetCnxValues v;
    v.cnx = FlagsOf(p.ConnectionFlags);
    AddressOf(p.Address, v.address, v.addressTooLong);
    v.port = PortOf(p.Port);
    v.protocol = std::string(ProtocolText(p));
    v.dataSize = std::max<int32_t>(p.DataSize, 0);
    v.delay = DelayOf(p.InterPacketDelay);
    v.meanThroughput = std::max<int32_t>(p.MeanThroughput, 0);
    v.adjustDelay = p.AdjustDelay != 0;
    // A working mode above 5 is traced and left out, a negative one means none was given, and 0..5
    // is copied.
    if (p.WorkingMode > kLastWorkingMode) {
        WriteTrace(TRACE_ERROR, "Scenario mode : working mode %d out of range, left unchanged", p.WorkingMode);
    } else if (p.WorkingMode >= 0) {
        v.workingMode = p.WorkingMode;
    }
    v.fileName = TextOf(p.FileName, sizeof p.FileName);
    return v;
}

RegisterStatisticsValues RegisterStatisticsOf(const RegisterStatisticsParameters& p) {
    RegisterStatisticsValues v;
    v.columns = FlagsOf(p.ColumnFlags);
    v.cnx = FlagsOf(p.ConnectionFlags);
    v.fileName = TextOf(p.FileName, sizeof p.FileName);
    v.maxFileSize = p.MaxFileSize;
    return v;
}

SelectColumnsValues SelectColumnsOf(const SelectColumnsParameters& p) {
    SelectColumnsValues v;
    for (int i = 0; i < kSelectableColumnCount; ++i) {
        const int32_t c = p.Columns[i];
        // Each slot takes a column index below kStatisticsColumnCount, or -1 for an empty slot;
        // any other value becomes -1 after a trace.
        if (c < -1 || c >= kStatisticsColumnCount) {
            WriteTrace(TRACE_ERROR, "Scenario mode : column %d out of range, slot left empty", c);
            v.columns[i] = -1;
        } else {
            v.columns[i] = c;
        }
    }
    return v;
}

SelectInterfaceValues SelectInterfaceOf(const SelectInterfaceParameters& p) {
    SelectInterfaceValues v;
    v.cnx = FlagsOf(p.ConnectionFlags);
    // Only the exact text "IPv6" sets ipv6; any other text, "ipv6" included, leaves it false.
    v.ipv6 = TextOf(p.IpVersion, sizeof p.IpVersion) == "IPv6";
    v.localAddress = TextOf(p.LocalAddress, sizeof p.LocalAddress);
    return v;
}

}  // namespace

CommandValues DecodeCommand(const CommandMessage& m) {
    const CommandParameters& p = m.Parameters;
    switch (ArmOfCode(m.Code)) {
        case CommandArm::LoadContext:
            return LoadContextValues{p.LoadContext.Mode != 0, TextOf(p.LoadContext.Path, sizeof p.LoadContext.Path)};
        case CommandArm::RegisterStatistics:
            return RegisterStatisticsOf(p.RegisterStatistics);
        case CommandArm::SelectColumns:
            return SelectColumnsOf(p.SelectColumns);
        case CommandArm::SelectInterface:
            return SelectInterfaceOf(p.SelectInterface);
        case CommandArm::SetDelay: {
            const SetDelayValues v{DelaySecondsOf(p.SetDelay.RefreshTime), DelaySecondsOf(p.SetDelay.SamplingPeriod)};
            if (p.SetDelay.RefreshTime > kMaxDelaySeconds || p.SetDelay.SamplingPeriod > kMaxDelaySeconds)
                WriteTrace(TRACE_ERROR, "Scenario mode : delays %d and %d held to %d", p.SetDelay.RefreshTime,
                           p.SetDelay.SamplingPeriod, kMaxDelaySeconds);
            return v;
        }
        case CommandArm::StartCnx:
            return StartCnxOf(p.StartCnx);
        case CommandArm::SetCnx:
            return SetCnxOf(p.SetCnx);
        case CommandArm::StopCnx:
            return StopCnxValues{FlagsOf(p.StopCnx.ConnectionFlags)};
        default:
            return NoValues{};
    }
}

int64_t VolumeInBytes(int32_t volume, VolumeUnit unit, bool binary) {
    int64_t factor = 1;
    switch (unit) {
        case VolumeUnit::KB: factor = binary ? 1024 : 1000; break;
        case VolumeUnit::MB: factor = binary ? 1048576 : 1000000; break;
        case VolumeUnit::GB: factor = binary ? 1073741824 : 1000000000; break;
        default: break;
    }
    // The volume is widened to 64 bits first: 3 GB binary is 3 * 1073741824 = 3221225472, which
    // does not fit in int32. Packets and Bytes keep a factor of 1.
    return int64_t{volume} * factor;
}

int32_t SenderProtocolOf(const std::string& text) {
    if (text == "TCP") return 0;
    if (text == "UDP") return 1;
    if (text == "ICMP") return 2;
    // Any text other than TCP, UDP or ICMP, an empty one included, maps to 3.
    return 3;
}

int32_t ReceiverProtocolOf(const std::string& text) {
    if (text == "TCP") return 0;
    if (text == "UDP") return 1;
    // Unlike the sender side, ICMP has no receiver entry and maps to 3.
    return 3;
}

namespace {

void CopyAddress(CnxParameters& row, const std::string& address) {
    std::memset(row.Address, 0, sizeof row.Address);
    // At least one zero byte is left at the end; AddressOf has already refused any address that
    // would need cutting.
    std::memcpy(row.Address, address.data(), std::min(address.size(), sizeof row.Address - 1));
}

// A line's data size is taken unless a mean throughput that keeps the delay
// gives the sizes.
bool LineSetsSize(int32_t dataSize, int32_t mean, bool adjust) {
    // For example, a size of 512 with no mean throughput is taken. With a mean of 2000 kbps it is
    // taken only when adjust is set; without adjust, the rate decides the size.
    return dataSize > 0 && (mean <= 0 || adjust);
}

// The size the row's packets have once the line is applied: the line's own
// data size where it sets one (as ApplyRate decides), else the row's.
int64_t SizeAfterLine(const GeneratorParameters& g, const StartCnxValues& v) {
    if (LineSetsSize(v.dataSize, v.meanThroughput, v.adjustDelay)) return v.dataSize;
    // When the line sets no size, the row's fixed size is used if positive, and 1460 otherwise.
    return g.SizeFixed > 0 ? g.SizeFixed : kDefaultDataSize;
}

// False when the count was held to the largest one a row sends.
bool ApplyVolume(GeneratorParameters& g, const StartCnxValues& v, bool binary) {
    const int64_t size = SizeAfterLine(g, v);
    // A volume always makes the row a fixed-size, packet-count generator that adjusts its delay.
    g.SizeMode = MODE_FIXED;
    g.GeneratorType = GENERATOR_PACKETS;
    g.AdjustDelay = 1;
    int64_t count = v.volume;
    if (v.unit != VolumeUnit::Packets) {
        const int64_t bytes = VolumeInBytes(v.volume, v.unit, binary);
        // Integer division drops the remainder: 10 KB decimal with 1460-byte packets gives 10000 /
        // 1460 = 6 packets.
        count = bytes / size;
        // A byte or kilobyte volume smaller than one packet becomes one packet of exactly that
        // many bytes: 500 B with a size of 1460 gives count 1 and SizeFixed 500. For MB and GB, a
        // count of 0 stays 0.
        if (count == 0 && (v.unit == VolumeUnit::Bytes || v.unit == VolumeUnit::KB)) {
            count = 1;
            g.SizeFixed = static_cast<int32_t>(bytes);
        }
    }
    // A count above 99999999 is stored as 99999999 and reported as false, so the caller knows the
    // volume was held.
    const bool whole = count <= kMaxPacketCount;
    if (!whole)
        WriteTrace(TRACE_ERROR, "Scenario mode : volume of %lld packets held to %d", static_cast<long long>(count),
                   kMaxPacketCount);
    g.PacketsNumber = static_cast<uint32_t>(std::min<int64_t>(count, kMaxPacketCount));
    return whole;
}

// Data size, delay and mean throughput: with a mean throughput, adjusting the
// delay keeps the given size and adjusting the size keeps the given delay.
void ApplyRate(GeneratorParameters& g, int32_t dataSize, int32_t delay, int32_t mean, bool adjust) {
    if (LineSetsSize(dataSize, mean, adjust)) {
        g.SizeFixed = dataSize;
        g.SizeMode = MODE_FIXED;
    }
    // An explicit delay is kept unless a mean throughput is set to adjust the delay, in which case
    // the rate decides the delay.
    if (delay != -1 && (mean <= 0 || !adjust)) {
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = delay;
        g.UsePacketRate = 0;
    }
    if (mean > 0) {
        g.UseMeanThroughput = 1;
        g.MeanThroughputKbps = mean;
        // This AdjustDelay replaces the 1 that ApplyVolume set, so with a mean throughput the
        // line's adjust flag decides.
        g.AdjustDelay = adjust ? 1 : 0;
    } else {
        // With no mean throughput, this switches mean throughput off, clearing any rate set
        // earlier on the row.
        g.UseMeanThroughput = 0;
    }
}

}  // namespace

bool ApplySenderCnx(CnxParameters& row, const StartCnxValues& v, bool binary) {
    if (!v.address.empty()) CopyAddress(row, v.address);
    if (v.port > 0) row.Port = v.port;
    if (!v.protocol.empty()) row.Protocol = SenderProtocolOf(v.protocol);
    GeneratorParameters& g = row.Generator;
    bool whole = true;
    // Volume is applied before duration, so a positive duration resets the packet count to 0 and
    // reports the line as whole again.
    if (v.volume > 0) whole = ApplyVolume(g, v, binary);
    if (v.duration > 0) {
        g.PacketsNumber = 0;
        whole = true;
    }
    if (v.dscp >= 0) g.Dscp = v.dscp;
    // ApplyRate runs last, so a line's own data size replaces the one-packet size that ApplyVolume
    // may have set.
    ApplyRate(g, v.dataSize, v.delay, v.meanThroughput, v.adjustDelay);
    return whole;
}

void ApplyReceiverCnx(CnxParameters& row, const SetCnxValues& v) {
    if (!v.address.empty()) CopyAddress(row, v.address);
    if (v.port > 0) row.Port = v.port;
    if (!v.protocol.empty()) row.Protocol = ReceiverProtocolOf(v.protocol);
    if (v.workingMode >= 0) row.WorkingMode = v.workingMode;
    // Only a line that sets working mode 4 applies rate values. Modes 1 and 3 take the file name
    // instead, and any other line changes only the address, port, protocol and mode.
    if (v.workingMode == 4) ApplyRate(row.Generator, v.dataSize, v.delay, v.meanThroughput, v.adjustDelay);
    if (v.workingMode == 1 || v.workingMode == 3) {
        std::memset(row.DataFileName, 0, sizeof row.DataFileName);
        // A zero byte is always left at the end of the field, and a longer name is cut to fit.
        std::memcpy(row.DataFileName, v.fileName.data(), std::min(v.fileName.size(), sizeof row.DataFileName - 1));
    }
}

}  // namespace nv
