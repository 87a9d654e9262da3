#include "tool/scenario/command_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/text/fixed_text.h"
#include "common/shared/column_names.h"
#include "tool/scenario/command_names.h"

const char* const WorkingModeNames[6] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator", "Disable"};

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(nv::FieldText(field));
}

// The four protocol bytes of an arm, read from the arm's own bytes.
template <typename Arm>
std::string Protocol(const Arm& arm) {
    return nv::ProtocolText(reinterpret_cast<const char*>(&arm) + offsetof(Arm, Protocol));
}

std::string LoadContextText(const LoadContextParameters& p) {
    if (p.Mode == 1) return " NEW";
    if (p.Mode == 0) return Text(p.Path);
    return {};
}

std::string RegisterStatisticsText(const RegisterStatisticsParameters& p, uint8_t part) {
    std::string text = "FOR CONNECTION(S) " + nv::ConnectionListText(p.ConnectionFlags) + "DATA ";
    for (int i = 0; i < kStatisticsColumnCount; ++i) {
        if (p.ColumnFlags[i] != 1) continue;
        // Sender lines quote the column names, receiver lines do not.
        if (part != 0)
            text += "\"" + nv::ShownColumnName(part, i) + "\" ";
        else
            text += nv::ShownColumnName(part, i) + " ";
    }
    text += "FILENAME " + Text(p.FileName);
    return " " + text + " MAXSIZE(in MB) " + std::to_string(p.MaxFileSize);
}

std::string SelectColumnsText(const SelectColumnsParameters& p, int32_t code, uint8_t part) {
    std::string text;
    const int slots = code == S_SELECT_COLUMNS ? kSelectableColumnCount : 5;
    for (int i = 0; i < slots; ++i) {
        const int32_t column = p.Columns[i];
        const bool taken = code == S_SELECT_COLUMNS ? column >= 0 : column != -1;
        // A slot that names no column (damaged file) shows nothing.
        if (!taken || column > 12 || column < 0) continue;
        text += " \"" + nv::ShownColumnName(part, column) + "\" ";
    }
    return text;
}

std::string SelectInterfaceText(const SelectInterfaceParameters& p) {
    std::string text = nv::ConnectionListText(p.ConnectionFlags) + " IPVERSION " + Text(p.IpVersion);
    if (p.LocalAddress[0] != '\0') text += " LOCAL IPADDRESS " + Text(p.LocalAddress);
    return text;
}

std::string SetDelayText(const SetDelayParameters& p) {
    if (p.RefreshTime > 0) return Format("REFRESH TIME %d second(s)", p.RefreshTime);
    return Format("THROUGHPUT SAMPLING PERIOD %d second(s)", p.SamplingPeriod);
}

// Throughput, packet size and inter-packet delay of a sending line. The
// delay is left out when it is adjusted to reach a mean throughput.
template <typename Arm>
std::string PacingText(const Arm& p, const CommandTextOptions& options) {
    std::string text;
    if (p.MeanThroughput > 0) text += " MEAN THROUGHPUT " + nv::ThroughputText(p.MeanThroughput, options.UsedUnit);
    if (p.DataSize > 0) text += Format(" PACKET SIZE %d bytes", p.DataSize);
    if (p.InterPacketDelay >= 0 && (p.MeanThroughput <= 0 || p.AdjustDelay == 0))
        text += Format(" INTERPACKETDELAY %d ms", p.InterPacketDelay);
    return text;
}

std::string StartCnxText(const StartCnxParameters& p, const CommandTextOptions& options) {
    std::string text = nv::ConnectionListText(p.ConnectionFlags);
    if (p.Address[0] != '\0') text += "GOING TO " + Text(p.Address);
    if (p.Port > 0) text += " PORT " + std::to_string(p.Port);
    const std::string protocol = Protocol(p);
    if (!protocol.empty()) text += " PROTOCOL " + protocol;
    text += PacingText(p, options);
    if (p.Dscp >= 0) text += " DSCP " + nv::DscpText(p.Dscp);
    if (p.Volume > 0) text += " VOLUME " + std::to_string(p.Volume) + " " + Text(p.VolumeUnit);
    if (p.Duration > 0) text += " DURATION " + nv::DurationText(p.Duration);
    return text;
}

std::string SetCnxText(const SetCnxParameters& p, const CommandTextOptions& options) {
    std::string text = nv::ConnectionListText(p.ConnectionFlags);
    if (p.Address[0] != '\0') text += "COMING FROM " + Text(p.Address);
    if (p.Port > 0) text += " PORT " + std::to_string(p.Port);
    const std::string protocol = Protocol(p);
    if (!protocol.empty()) text += " PROTOCOL " + protocol;
    if (p.WorkingMode >= 0) text += std::string(" MODE ") + nv::WorkingModeName(p.WorkingMode);
    if (p.WorkingMode == 4) text += PacingText(p, options);
    if ((p.WorkingMode == 1 || p.WorkingMode == 3) && p.FileName[0] != '\0') text += " FILENAME " + Text(p.FileName);
    return text;
}

std::string WaitText(const WaitParameters& p, const CommandTextOptions& options) {
    std::string text;
    if (p.Mode == WAIT_DATE_TIME) text += Format(" %2.2d/%2.2d/%2.2d ", p.Month, p.Day, p.Year);
    if (p.Mode == WAIT_PERIOD) text += Format(" %d Day(s)", p.Day);
    if (p.Mode == WAIT_DATE_TIME || p.Mode == WAIT_TIME_OF_DAY)
        text += Format(options.UseLocalTime ? " %2.2d:%2.2d:%2.2d (Local Time)" : " %2.2d:%2.2d:%2.2d (UTC Time)",
                       p.Hour, p.Minute, p.Second);
    else
        text += Format(" %2.2d:%2.2d:%2.2d ", p.Hour, p.Minute, p.Second);
    return text;
}

}  // namespace

namespace nv {

std::string ConnectionListText(const int32_t (&flags)[kCommandConnectionCount]) {
    std::string text;
    for (int i = 1; i <= kCommandConnectionCount; ++i) {
        if (IsConnectionSelected(flags[i - 1])) text += Format("#%2.2d ", i);
    }
    return text;
}

std::string ThroughputText(int32_t value, bool usedUnit) { return Format(usedUnit ? "%d Kib/s" : "%d kb/s", value); }

std::string ProtocolText(const char* protocolField) { return std::string(protocolField, strnlen(protocolField, 4)); }

std::string DurationText(int32_t seconds) {
    const int32_t inDay = seconds % 86400;
    return Format("%2.2d:%2.2d:%2.2d", inDay / 3600, inDay / 60 % 60, inDay % 60);
}

std::string DscpText(int16_t dscp) { return Format("%2.2X", static_cast<unsigned>(static_cast<uint16_t>(dscp) & 0xFFu)); }

const char* WorkingModeName(int32_t mode) { return mode >= 0 && mode <= 5 ? WorkingModeNames[mode] : ""; }

}  // namespace nv

std::string BuildTextDescription(const ScenarioCommand& cmd, const CommandTextOptions& options) {
    const CommandParameters& p = cmd.Message.Parameters;
    const int32_t code = cmd.Message.Code;
    switch (code) {
        case S_LOAD_CONTEXT: case R_LOAD_CONTEXT:
            return LoadContextText(p.LoadContext);
        case S_REGISTER_STATISTICS: case R_REGISTER_STATISTICS:
            return RegisterStatisticsText(p.RegisterStatistics, cmd.Part);
        case S_REPEAT: case R_REPEAT:
            return Format(" %d TIME(S)", p.Repeat.Count);
        case S_SELECT_COLUMNS: case R_SELECT_COLUMNS:
            return SelectColumnsText(p.SelectColumns, code, cmd.Part);
        case S_SELECT_INTERFACE: case R_SELECT_INTERFACE:
            return SelectInterfaceText(p.SelectInterface);
        case S_SET_SPECIFIC_PARAMETERS: case R_SET_SPECIFIC_PARAMETERS:
            return SetDelayText(p.SetDelay);
        case S_SET_AND_START_CNX:
            return StartCnxText(p.StartCnx, options);
        case S_STOP_CNX:
            return nv::ConnectionListText(p.StopCnx.ConnectionFlags);
        case R_SET_CNX:
            return SetCnxText(p.SetCnx, options);
        case S_WAIT: case R_WAIT:
            return WaitText(p.Wait, options);
        case S_LAUNCH_APPLICATION: case R_LAUNCH_APPLICATION:
            return " USING COMMANDLINE" + Text(p.LaunchApplication.CommandLine);
        default:
            return {};
    }
}

std::string GetCommandText(const ScenarioCommand* cmd, const CommandTextOptions& options) {
    if (!cmd) return {};
    const std::string comment(nv::FieldText(cmd->Comment));
    if (nv::IsCommentLike(cmd->Message.Code)) return "-- " + comment;
    std::string text = nv::CommandNameForPart(cmd->Part, cmd->Message.Code);
    text += BuildTextDescription(*cmd, options);
    if (!comment.empty()) text += "-- " + comment;
    return text;
}
