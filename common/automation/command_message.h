#pragma once
// The records exchanged between the automation tool and the traffic generator.
// CommandMessage is also the first 604 bytes of every scenario command and is
// stored as such in scenario files: its offsets are a file format and must not
// move. Integers are little-endian; texts are 8-bit Windows-1252, NUL-terminated
// inside their field (read them with a bound: a peer may send no terminator).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// ---------------------------------------------------------------------------
// Command codes. Sender part 0 to 15, receiver part 16 and up.
// ---------------------------------------------------------------------------
enum CommandCode : int32_t {
    S_COMMENT = 0,
    S_END_REPEAT = 1,
    S_LOAD_CONTEXT = 2,
    S_REGISTER_STATISTICS = 3,
    S_REPEAT = 4,
    S_SELECT_COLUMNS = 5,
    S_SELECT_INTERFACE = 6,
    S_SET_SPECIFIC_PARAMETERS = 7,
    S_SET_AND_START_CNX = 8,
    S_ENABLE_EXPORT = 9,
    S_STOP_ALL_CNX = 10,
    S_STOP_CNX = 11,
    S_DISABLE_EXPORT = 12,
    S_STOP_SCENARIO = 13,
    S_WAIT = 14,
    S_LAUNCH_APPLICATION = 15,
    R_COMMENT = 16,
    R_END_REPEAT = 17,
    R_LOAD_CONTEXT = 18,
    R_REGISTER_STATISTICS = 19,
    R_REPEAT = 20,
    R_SELECT_COLUMNS = 21,
    R_SELECT_INTERFACE = 22,
    R_SET_CNX = 23,
    R_SET_SPECIFIC_PARAMETERS = 24,
    R_START_RECEIVER = 25,
    R_ENABLE_EXPORT = 26,
    R_STOP_RECEIVER = 27,
    R_DISABLE_EXPORT = 28,
    R_STOP_SCENARIO = 29,
    R_WAIT = 30,
    R_LAUNCH_APPLICATION = 31,
};

// Modes of WaitParameters::Mode.
enum WaitMode : int32_t {
    WAIT_DURATION = 16,    // hours, minutes and seconds from now
    WAIT_DATE_TIME = 28,   // until a date and time
    WAIT_PERIOD = 29,      // days, hours, minutes and seconds from now
    WAIT_TIME_OF_DAY = 30  // until a time of day (today, or tomorrow once passed)
};

// Number of statistics columns and connections that the flag arrays cover.
inline constexpr int kStatisticsColumnCount = 13;
inline constexpr int kCommandConnectionCount = 16;
inline constexpr int kSelectableColumnCount = 7;

// ---------------------------------------------------------------------------
// Arms of CommandParameters. Offsets are within CommandParameters; add 4 for
// the offset within CommandMessage. Pad bytes are named so they are kept.
// ---------------------------------------------------------------------------

// LOAD CONTEXT (codes 2, 18).
struct LoadContextParameters {
    int32_t Mode;    // non-zero: new context (defaults); 0: load the file in Path
    char Path[255];  // context file path
    char Pad259;
};

// REGISTER STATISTICS (codes 3, 19).
struct RegisterStatisticsParameters {
    int32_t ColumnFlags[kStatisticsColumnCount];       // 1 = column exported
    int32_t ConnectionFlags[kCommandConnectionCount];  // 1 = connection exported
    char FileName[255];                                // export file path
    char Pad371;
    int32_t MaxFileSize;  // MB (MiB with binary units)
};

// REPEAT (codes 4, 20), executed by the tool.
struct RepeatParameters {
    int32_t Count;
};

// SELECT STATISTICS COLUMNS (codes 5, 21).
struct SelectColumnsParameters {
    int32_t Columns[kSelectableColumnCount];  // column index 0..12, -1 = empty slot
};

// SELECT INTERFACE FOR CONNECTION(S) (codes 6, 22).
struct SelectInterfaceParameters {
    int32_t ConnectionFlags[kCommandConnectionCount];
    char IpVersion[5];       // "IPv4" or "IPv6"; anything but "IPv6" means IPv4
    char LocalAddress[255];  // numeric local address; "" = only the IP version
};

// SET SPECIFIC PARAMETERS (codes 7, 24).
struct SetDelayParameters {
    int32_t RefreshTime;     // seconds; 0 or less = unchanged
    int32_t SamplingPeriod;  // seconds; 0 or less = unchanged
};

// SET AND START CONNECTION(S) (code 8, sender part only).
struct StartCnxParameters {
    int32_t ConnectionFlags[kCommandConnectionCount];
    char Address[255];  // destination address or host name; "" = unchanged
    char Pad319;
    int32_t Port;              // 0 or less = unchanged
    char Protocol[3];          // "TCP", "UDP", "ICMP", "SCTP"; a four-letter name fills
    char ProtocolPad;          // this pad byte too, without a terminator
    int32_t Volume;            // in VolumeUnit; 0 or less = unchanged
    int32_t Duration;          // seconds; 0 or less = none
    int32_t DataSize;          // bytes; 0 or less = unchanged
    int32_t InterPacketDelay;  // ms; -1 = unchanged
    int32_t MeanThroughput;    // kb/s; 0 or less = no regulation
    char AdjustDelay;          // 1 = adjust the delay, 0 = adjust the data size
    char Pad349;
    int16_t Dscp;        // -1 = unchanged
    char VolumeUnit[4];  // "B", "KB", "MB", "GB" or "Pkt"
};

// SET CONNECTION(S) (code 23, receiver part only).
struct SetCnxParameters {
    int32_t ConnectionFlags[kCommandConnectionCount];
    char Address[255];  // remote address filter; "" = unchanged
    char Pad319;
    int32_t Port;      // listening port; 0 or less = unchanged
    char Protocol[3];  // "TCP", "UDP"; other non-empty text = SCTP
    char ProtocolPad;
    int32_t DataSize;          // Generator mode only; 0 or less = unchanged
    int32_t InterPacketDelay;  // Generator mode only; -1 = unchanged
    int32_t MeanThroughput;    // Generator mode only; 0 or less = none
    int32_t WorkingMode;       // 0..5; negative = unchanged
    char AdjustDelay;
    char FileName[255];  // received-data file (working modes 1 and 3)
};

// STOP CONNECTION(S) (code 11, sender part only).
struct StopCnxParameters {
    int32_t ConnectionFlags[kCommandConnectionCount];
};

// WAIT (codes 14, 30), executed by the tool.
struct WaitParameters {
    int32_t Mode;  // WaitMode
    int32_t Month;
    int32_t Year;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
};

// LAUNCH EXTERNAL APPLICATION (codes 15, 31), executed by the tool.
struct LaunchApplicationParameters {
    char CommandLine[255];
};

// The parameters of a command, switched on CommandMessage::Code. Always 600
// bytes in memory; on the wire only the arm of the current code travels.
union CommandParameters {
    LoadContextParameters LoadContext;
    RegisterStatisticsParameters RegisterStatistics;
    RepeatParameters Repeat;
    SelectColumnsParameters SelectColumns;
    SelectInterfaceParameters SelectInterface;
    SetDelayParameters SetDelay;
    StartCnxParameters StartCnx;
    SetCnxParameters SetCnx;
    StopCnxParameters StopCnx;
    WaitParameters Wait;
    LaunchApplicationParameters LaunchApplication;
    int32_t Default;  // codes without an arm: never read
    uint8_t Bytes[600];
};

struct CommandMessage {
    int32_t Code;  // CommandCode; discriminant of Parameters
    CommandParameters Parameters;
};

// Outcome text of a command as the tool reads it. Byte-aligned.
struct CommandResult {
    char Status[3];     // STATUS_OK, STATUS_WARNING or STATUS_ERROR
    char Message[512];  // warning or error text; empty with STATUS_OK
};

inline constexpr char STATUS_OK[] = "0";
inline constexpr char STATUS_WARNING[] = "1";
inline constexpr char STATUS_ERROR[] = "2";

// ---------------------------------------------------------------------------
// Layout pins.
// ---------------------------------------------------------------------------
static_assert(sizeof(LoadContextParameters) == 260 && alignof(LoadContextParameters) == 4);
static_assert(offsetof(LoadContextParameters, Mode) == 0);
static_assert(offsetof(LoadContextParameters, Path) == 4);
static_assert(offsetof(LoadContextParameters, Pad259) == 259);

static_assert(sizeof(RegisterStatisticsParameters) == 376 && alignof(RegisterStatisticsParameters) == 4);
static_assert(offsetof(RegisterStatisticsParameters, ColumnFlags) == 0);
static_assert(offsetof(RegisterStatisticsParameters, ConnectionFlags) == 52);
static_assert(offsetof(RegisterStatisticsParameters, FileName) == 116);
static_assert(offsetof(RegisterStatisticsParameters, Pad371) == 371);
static_assert(offsetof(RegisterStatisticsParameters, MaxFileSize) == 372);

static_assert(sizeof(RepeatParameters) == 4 && alignof(RepeatParameters) == 4);
static_assert(offsetof(RepeatParameters, Count) == 0);

static_assert(sizeof(SelectColumnsParameters) == 28 && alignof(SelectColumnsParameters) == 4);
static_assert(offsetof(SelectColumnsParameters, Columns) == 0);

static_assert(sizeof(SelectInterfaceParameters) == 324 && alignof(SelectInterfaceParameters) == 4);
static_assert(offsetof(SelectInterfaceParameters, ConnectionFlags) == 0);
static_assert(offsetof(SelectInterfaceParameters, IpVersion) == 64);
static_assert(offsetof(SelectInterfaceParameters, LocalAddress) == 69);

static_assert(sizeof(SetDelayParameters) == 8 && alignof(SetDelayParameters) == 4);
static_assert(offsetof(SetDelayParameters, RefreshTime) == 0);
static_assert(offsetof(SetDelayParameters, SamplingPeriod) == 4);

static_assert(sizeof(StartCnxParameters) == 356 && alignof(StartCnxParameters) == 4);
static_assert(offsetof(StartCnxParameters, ConnectionFlags) == 0);
static_assert(offsetof(StartCnxParameters, Address) == 64);
static_assert(offsetof(StartCnxParameters, Pad319) == 319);
static_assert(offsetof(StartCnxParameters, Port) == 320);
static_assert(offsetof(StartCnxParameters, Protocol) == 324);
static_assert(offsetof(StartCnxParameters, ProtocolPad) == 327);
static_assert(offsetof(StartCnxParameters, Volume) == 328);
static_assert(offsetof(StartCnxParameters, Duration) == 332);
static_assert(offsetof(StartCnxParameters, DataSize) == 336);
static_assert(offsetof(StartCnxParameters, InterPacketDelay) == 340);
static_assert(offsetof(StartCnxParameters, MeanThroughput) == 344);
static_assert(offsetof(StartCnxParameters, AdjustDelay) == 348);
static_assert(offsetof(StartCnxParameters, Pad349) == 349);
static_assert(offsetof(StartCnxParameters, Dscp) == 350);
static_assert(offsetof(StartCnxParameters, VolumeUnit) == 352);

static_assert(sizeof(SetCnxParameters) == 600 && alignof(SetCnxParameters) == 4);
static_assert(offsetof(SetCnxParameters, ConnectionFlags) == 0);
static_assert(offsetof(SetCnxParameters, Address) == 64);
static_assert(offsetof(SetCnxParameters, Pad319) == 319);
static_assert(offsetof(SetCnxParameters, Port) == 320);
static_assert(offsetof(SetCnxParameters, Protocol) == 324);
static_assert(offsetof(SetCnxParameters, ProtocolPad) == 327);
static_assert(offsetof(SetCnxParameters, DataSize) == 328);
static_assert(offsetof(SetCnxParameters, InterPacketDelay) == 332);
static_assert(offsetof(SetCnxParameters, MeanThroughput) == 336);
static_assert(offsetof(SetCnxParameters, WorkingMode) == 340);
static_assert(offsetof(SetCnxParameters, AdjustDelay) == 344);
static_assert(offsetof(SetCnxParameters, FileName) == 345);

static_assert(sizeof(StopCnxParameters) == 64 && alignof(StopCnxParameters) == 4);
static_assert(offsetof(StopCnxParameters, ConnectionFlags) == 0);

static_assert(sizeof(WaitParameters) == 28 && alignof(WaitParameters) == 4);
static_assert(offsetof(WaitParameters, Mode) == 0);
static_assert(offsetof(WaitParameters, Month) == 4);
static_assert(offsetof(WaitParameters, Year) == 8);
static_assert(offsetof(WaitParameters, Day) == 12);
static_assert(offsetof(WaitParameters, Hour) == 16);
static_assert(offsetof(WaitParameters, Minute) == 20);
static_assert(offsetof(WaitParameters, Second) == 24);

static_assert(sizeof(LaunchApplicationParameters) == 255 && alignof(LaunchApplicationParameters) == 1);
static_assert(offsetof(LaunchApplicationParameters, CommandLine) == 0);

static_assert(sizeof(CommandParameters) == 600 && alignof(CommandParameters) == 4);
static_assert(sizeof(CommandMessage) == 604 && alignof(CommandMessage) == 4);
static_assert(offsetof(CommandMessage, Code) == 0);
static_assert(offsetof(CommandMessage, Parameters) == 4);

static_assert(sizeof(CommandResult) == 515 && alignof(CommandResult) == 1);
static_assert(offsetof(CommandResult, Status) == 0);
static_assert(offsetof(CommandResult, Message) == 3);

namespace nv {

// The arm that a command code selects.
enum class CommandArm {
    Default,
    LoadContext,
    RegisterStatistics,
    Repeat,
    SelectColumns,
    SelectInterface,
    SetDelay,
    StartCnx,
    StopCnx,
    Wait,
    LaunchApplication,
    SetCnx,
};

constexpr CommandArm ArmOfCode(int32_t code) {
    switch (code) {
        case S_LOAD_CONTEXT:
        case R_LOAD_CONTEXT:
            return CommandArm::LoadContext;
        case S_REGISTER_STATISTICS:
        case R_REGISTER_STATISTICS:
            return CommandArm::RegisterStatistics;
        case S_REPEAT:
        case R_REPEAT:
            return CommandArm::Repeat;
        case S_SELECT_COLUMNS:
        case R_SELECT_COLUMNS:
            return CommandArm::SelectColumns;
        case S_SELECT_INTERFACE:
        case R_SELECT_INTERFACE:
            return CommandArm::SelectInterface;
        case S_SET_SPECIFIC_PARAMETERS:
        case R_SET_SPECIFIC_PARAMETERS:
            return CommandArm::SetDelay;
        case S_SET_AND_START_CNX:
            return CommandArm::StartCnx;
        case S_STOP_CNX:
            return CommandArm::StopCnx;
        case S_WAIT:
        case R_WAIT:
            return CommandArm::Wait;
        case S_LAUNCH_APPLICATION:
        case R_LAUNCH_APPLICATION:
            return CommandArm::LaunchApplication;
        case R_SET_CNX:
            return CommandArm::SetCnx;
        default:
            return CommandArm::Default;
    }
}

// Bytes that the arm of a code occupies on the wire. Every arm travels as its
// memory image except LoadContextParameters, which travels member by member
// without its trailing pad byte.
constexpr std::size_t WireSizeOfArm(CommandArm arm) {
    switch (arm) {
        case CommandArm::LoadContext:
            return 259;
        case CommandArm::RegisterStatistics:
            return sizeof(RegisterStatisticsParameters);
        case CommandArm::Repeat:
            return sizeof(RepeatParameters);
        case CommandArm::SelectColumns:
            return sizeof(SelectColumnsParameters);
        case CommandArm::SelectInterface:
            return sizeof(SelectInterfaceParameters);
        case CommandArm::SetDelay:
            return sizeof(SetDelayParameters);
        case CommandArm::StartCnx:
            return sizeof(StartCnxParameters);
        case CommandArm::StopCnx:
            return sizeof(StopCnxParameters);
        case CommandArm::Wait:
            return sizeof(WaitParameters);
        case CommandArm::LaunchApplication:
            return sizeof(LaunchApplicationParameters);
        case CommandArm::SetCnx:
            return sizeof(SetCnxParameters);
        case CommandArm::Default:
            return sizeof(int32_t);
    }
    return sizeof(int32_t);
}

// Whether element i of a ConnectionFlags array selects its connection: only
// the value 1 does.
constexpr bool IsConnectionSelected(int32_t flag) {
    return flag == 1;
}

// The protocol field: the three text bytes and the pad byte after them.
inline constexpr std::size_t kProtocolFieldSize = 4;
static_assert(offsetof(StartCnxParameters, Volume) - offsetof(StartCnxParameters, Protocol) == kProtocolFieldSize);
static_assert(offsetof(SetCnxParameters, DataSize) - offsetof(SetCnxParameters, Protocol) == kProtocolFieldSize);

// The protocol text of a line: its four bytes, up to the first zero among
// them. A four-letter name fills all four; whatever the next field holds
// (a volume, a data size) is never part of it.
inline std::string_view ProtocolText(const StartCnxParameters& p) {
    const char* s = reinterpret_cast<const char*>(&p) + offsetof(StartCnxParameters, Protocol);
    return {s, strnlen(s, kProtocolFieldSize)};
}
inline std::string_view ProtocolText(const SetCnxParameters& p) {
    const char* s = reinterpret_cast<const char*>(&p) + offsetof(SetCnxParameters, Protocol);
    return {s, strnlen(s, kProtocolFieldSize)};
}

}  // namespace nv
