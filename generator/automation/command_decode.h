#pragma once
// One command line of the automation tool turned into checked plain values,
// and the changes that a SET AND START or SET CONNECTION(S) line makes to a
// connection row. No Qt: the decoding takes any bytes a peer may send.
#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "common/automation/command_message.h"
#include "generator/config/context_record.h"

namespace nv {

using CnxSelection = std::array<bool, kCommandConnectionCount>;

struct LoadContextValues {
    bool newContext = false;  // Mode non-zero
    std::string path;         // Windows-1252 bytes
};

struct RegisterStatisticsValues {
    std::array<bool, kStatisticsColumnCount> columns{};
    CnxSelection cnx{};
    std::string fileName;     // Windows-1252 bytes
    int32_t maxFileSize = 1;  // as the command gives it: only 1..999 is taken
};

// The maximum sizes of a statistics export file (MB) that a command may set,
// as the export dialog takes them.
inline constexpr int32_t kMinExportSizeMB = 1;
inline constexpr int32_t kMaxExportSizeMB = 999;

struct SelectColumnsValues {
    std::array<int32_t, kSelectableColumnCount> columns{};  // -1..12
};

struct SelectInterfaceValues {
    CnxSelection cnx{};
    bool ipv6 = false;
    std::string localAddress;
};

struct SetDelayValues {
    int32_t refreshTime = 0;     // 0 = unchanged, else 1..60
    int32_t samplingPeriod = 0;  // 0 = unchanged, else 1..60
};

enum class VolumeUnit { Bytes, KB, MB, GB, Packets };

struct StartCnxValues {
    CnxSelection cnx{};
    std::string address;        // empty = unchanged
    bool addressTooLong = false;  // does not fit CnxParameters::Address
    int32_t port = 0;           // 0 = unchanged, else 1..65535
    bool portInvalid = false;   // above 65,535: the row keeps its port and must not start
    std::string protocol;       // empty = unchanged
    int32_t volume = 0;         // 0 = unchanged
    VolumeUnit unit = VolumeUnit::Packets;
    int32_t duration = 0;       // 0 = none
    int32_t dataSize = 0;       // 0 = unchanged
    int32_t delay = -1;         // -1 = unchanged, else 0 or more
    int32_t meanThroughput = 0; // 0 = none
    bool adjustDelay = false;
    int32_t dscp = -1;          // -1 = unchanged, else 0..0x3F
    bool dscpInvalid = false;   // another value was given: the row must not start
};

struct SetCnxValues {
    CnxSelection cnx{};
    std::string address;
    bool addressTooLong = false;
    int32_t port = 0;
    std::string protocol;
    int32_t dataSize = 0;
    int32_t delay = -1;
    int32_t meanThroughput = 0;
    int32_t workingMode = -1;  // -1 = unchanged, else 0..5
    bool adjustDelay = false;
    std::string fileName;
};

struct StopCnxValues {
    CnxSelection cnx{};
};

struct NoValues {};

using CommandValues = std::variant<NoValues, LoadContextValues, RegisterStatisticsValues, SelectColumnsValues,
                                   SelectInterfaceValues, SetDelayValues, StartCnxValues, SetCnxValues,
                                   StopCnxValues>;

// The values of the arm that message.Code selects. Texts end at their first
// zero byte or at the end of their field; a value outside its range becomes
// the field's "unchanged" (or, for DSCP and long addresses, a refusal mark),
// and each such value is traced.
CommandValues DecodeCommand(const CommandMessage& message);

// The byte count of a volume (64 bits: 3 GB does not fit 32).
int64_t VolumeInBytes(int32_t volume, VolumeUnit unit, bool binaryUnits);

// Writes the fields of a SET AND START line into a sender row (address,
// port, protocol, volume, data size, delay, DSCP, mean throughput). The
// duration goes to the statistics page, not into the row. A volume is
// counted in packets of the size the line leaves the row with. Returns false
// when the volume's packet count was held to 99,999,999, the most a row sends.
[[nodiscard]] bool ApplySenderCnx(CnxParameters& row, const StartCnxValues& v, bool binaryUnits);
// Writes the fields of a SET CONNECTION(S) line into a receiver row.
void ApplyReceiverCnx(CnxParameters& row, const SetCnxValues& v);

// Protocol numbers of a protocol text: "TCP" 0, "UDP" 1, "ICMP" 2 (sender
// only), anything else SCTP (3).
int32_t SenderProtocolOf(const std::string& text);
int32_t ReceiverProtocolOf(const std::string& text);

}  // namespace nv
