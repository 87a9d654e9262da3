#pragma once
// The plain-text form of a command line: the command name, its parameters as
// keywords and values, and its remark. The text export writes it, and the
// drawn form of a line uses the same renderings. Texts are the records' own
// Windows-1252 bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The drawn form: a line is a row of separately coloured segments.
enum class SegmentKind {
    Name,     // the command name (keyword colour)
    Keyword,  // a parameter keyword
    Value,    // a parameter value
    Comment,  // "-- " and the comment
};

struct DrawnSegment {
    std::string text;
    SegmentKind kind;
    bool operator==(const DrawnSegment&) const = default;
};

// The parameter segments of a line, as they follow its name. countdown is
// appended to the time of a WAIT for a duration (the caller passes it only
// while that wait runs on the line).
std::vector<DrawnSegment> BuildDrawnDescription(const ScenarioCommand& cmd, const CommandTextOptions& options,
                                                std::string_view countdown = {});

// The segments of one whole line: comment lines and the placeholder are one
// comment segment; other lines are the name, the description and, when there
// is one, the comment. A line without record has no segment.
std::vector<DrawnSegment> BuildDrawnLine(const ScenarioCommand* cmd, const CommandTextOptions& options,
                                         std::string_view countdown = {});

namespace nv {

// "#01 #03 " for connections 1 and 3: only flags that are exactly 1 count.
std::string ConnectionListText(const int32_t (&flags)[kCommandConnectionCount]);
// "%d Kib/s" with binary units, else "%d kb/s".
std::string ThroughputText(int32_t value, bool usedUnit);
// "hh:mm:ss" of a duration in seconds; whole days are not shown.
std::string DurationText(int32_t seconds);
// Two upper-case hexadecimal digits of the low byte.
std::string DscpText(int16_t dscp);
// The name of a working mode, empty outside 0 to 5.
const char* WorkingModeName(int32_t mode);

// Layout of a drawn line, in pixels from the left of its item.
inline constexpr int kLineLeft = 50;    // first segment at indentation 0
inline constexpr int kIndentStep = 40;  // per indentation level
inline constexpr int kSegmentGap = 4;   // between one segment's end and the next
// The stored indentation of a line is kept as read, but drawing and the text
// export use at most this many levels (4,050 px, 100 tabs), and a negative
// level counts as 0, so a damaged file neither overflows the drawing
// arithmetic nor makes the export write gigabytes of tabs.
inline constexpr int32_t kMaxShownIndentation = 100;
int32_t ShownIndentation(int32_t level);

// Where each segment starts: the first at kLineLeft plus the indentation,
// each further one kSegmentGap right of the end of the previous one, each as
// wide as width() says for its text.
std::vector<int> SegmentStarts(const std::vector<DrawnSegment>& segments, int32_t indentation,
                               const std::function<int(const std::string&)>& width);

}  // namespace nv
