#pragma once
// The plain-text form of a command line: the command name, its parameters as
// keywords and values, and its remark. The text export writes it, and the
// drawn form of a line uses the same renderings. Texts are the records' own
// Windows-1252 bytes.
#include <cstdint>
#include <string>

#include "tool/scenario/scenario_command.h"

// Receiver working mode names, indexed by SetCnxParameters::WorkingMode.
extern const char* const WorkingModeNames[6];

// The two settings the texts depend on.
struct CommandTextOptions {
    bool UsedUnit = false;      // binary units: throughputs in Kib/s, else kb/s
    bool UseLocalTime = false;  // WAIT times are local times, else UTC
};

// The parameters of a line as plain text, as they follow its command name
// (empty for commands without parameters and for unknown codes).
std::string BuildTextDescription(const ScenarioCommand& cmd, const CommandTextOptions& options);

// The plain text of one line; a line without record gives the empty text.
std::string GetCommandText(const ScenarioCommand* cmd, const CommandTextOptions& options);

namespace nv {

// "#01 #03 " for connections 1 and 3: only flags that are exactly 1 count.
std::string ConnectionListText(const int32_t (&flags)[kCommandConnectionCount]);
// "%d Kib/s" with binary units, else "%d kb/s".
std::string ThroughputText(int32_t value, bool usedUnit);
// The protocol text, at most its four bytes (a four-letter name runs into
// the pad byte without a terminator).
std::string ProtocolText(const char* protocolField);
// "hh:mm:ss" of a duration in seconds; whole days are not shown.
std::string DurationText(int32_t seconds);
// Two upper-case hexadecimal digits of the low byte.
std::string DscpText(int16_t dscp);
// The name of a working mode, empty outside 0 to 5.
const char* WorkingModeName(int32_t mode);

}  // namespace nv
