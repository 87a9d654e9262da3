/*
 * Renders a scenario command record in two forms: a plain string for the text export and a row of
 * typed segments (name, keyword, value, comment) for drawing. One dispatcher picks a builder for
 * each command code, and every builder writes into a Description that collects both forms in the
 * same steps, so BuildTextDescription and BuildDrawnDescription differ only in which form they
 * return. The nv helpers format connection lists, throughputs, durations, DSCP bytes and working
 * modes for those builders, and SegmentStarts places the drawn segments side by side. Format
 * limits each formatted piece to 127 bytes.
 */
#include "tool/scenario/command_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/text/fixed_text.h"
#include "common/shared/column_names.h"
#include "tool/scenario/command_names.h"

// The order must match the WorkingMode values that SetCnx tests: 1 and 3 are the file modes whose
// FILENAME is shown, and 4 is Generator, the mode whose pacing is shown.
const char* const WorkingModeNames[6] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator", "Disable"};

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // A negative count signals a formatting error, and the empty text is returned in its place.
    if (n < 0) return {};
    // n is the full length the text needs. When n reaches 128, the buffer holds only the first 127
    // bytes and the terminator, so the string is cut to those; n = 200, for example, keeps 127
    // bytes.
    return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

template <std::size_t N>
std::string Text(const char (&field)[N]) {
    // Builds an owned std::string from a record's fixed-size character field through FieldText.
    return std::string(nv::FieldText(field));
}

// The protocol text of an arm: at most its four bytes.
template <typename Arm>
std::string Protocol(const Arm& arm) {
    return std::string(nv::ProtocolText(arm));
}

// Both forms of a description are built by the same steps: each step adds
// its drawn segments and what it appends to the plain text, so the list and
// the export always show the same renderings.
class Description {
public:
    // A keyword segment and its value segment, and the plain text of the row.
    void Row(std::string keyword, std::string value, const std::string& plain) {
        Keyword(std::move(keyword));
        Value(std::move(value));
        plain_ += plain;
    }
    // " KEYWORD value" in plain text, "KEYWORD" and "value" drawn.
    void Field(const std::string& keyword, std::string value) {
        // Field builds the plain text itself and puts a space before the keyword. Row takes its
        // plain text ready-made, because several rows spell their plain text with spacing that
        // differs from the drawn keyword.
        plain_ += " " + keyword + " " + value;
        Keyword(keyword);
        Value(std::move(value));
    }
    void Keyword(std::string text) { drawn_.push_back({std::move(text), SegmentKind::Keyword}); }
    void Value(std::string text) { drawn_.push_back({std::move(text), SegmentKind::Value}); }
    void Plain(const std::string& text) { plain_ += text; }
    // The last value segment grows (a WAIT countdown follows its time).
    void AppendToLastValue(std::string_view text) {
        // With no segment yet there is nothing to extend, so the text is dropped.
        if (!drawn_.empty()) drawn_.back().text += text;
    }

    const std::string& plain() const { return plain_; }
    // Returned as a non-const reference so BuildDrawnDescription can move the segments out of a
    // Description that is about to be destroyed.
    std::vector<DrawnSegment>& drawn() { return drawn_; }

private:
    std::string plain_;
    std::vector<DrawnSegment> drawn_;
};

void LoadContext(const LoadContextParameters& p, Description& d) {
    // Mode 1 adds a NEW keyword, and mode 0 adds the path as a value with no space before it in
    // the plain text. Any other mode draws one empty value segment and adds nothing to the plain
    // text.
    if (p.Mode == 1) {
        d.Keyword("NEW");
        d.Plain(" NEW");
    } else if (p.Mode == 0) {
        d.Value(Text(p.Path));
        d.Plain(Text(p.Path));
    } else {
        d.Value({});
    }
}

void RegisterStatistics(const RegisterStatisticsParameters& p, uint8_t part, Description& d) {
    const std::string connections = nv::ConnectionListText(p.ConnectionFlags);
    std::string quoted;
    std::string plainColumns;
    for (int i = 0; i < kStatisticsColumnCount; ++i) {
        // Only columns whose flag is exactly 1 are listed, in column order, each name followed by
        // one space.
        if (p.ColumnFlags[i] != 1) continue;
        const std::string name = nv::ShownColumnName(part, i);
        quoted += "\"" + name + "\" ";
        // Sender lines quote the column names in plain text too, receiver lines do not.
        plainColumns += part != 0 ? "\"" + name + "\" " : name + " ";
    }
    const std::string size = std::to_string(p.MaxFileSize);
    // Only the plain connection and max size rows start with a space. DATA and FILENAME need none
    // because the connection list and the column names before them each end with a space.
    d.Row("FOR CONNECTION(S) ", connections, " FOR CONNECTION(S) " + connections);
    d.Row("DATA", quoted, "DATA " + plainColumns);
    d.Row("FILENAME", Text(p.FileName), "FILENAME " + Text(p.FileName));
    d.Row("MAXSIZE(in MB) ", size, " MAXSIZE(in MB) " + size);
}

void SelectColumns(const SelectColumnsParameters& p, int32_t code, uint8_t part, Description& d) {
    std::string text;
    // The sender's select-columns code scans kSelectableColumnCount slots and takes any
    // non-negative value as a column. The other code scans 5 slots and takes any value except -1.
    const int slots = code == S_SELECT_COLUMNS ? kSelectableColumnCount : 5;
    for (int i = 0; i < slots; ++i) {
        const int32_t column = p.Columns[i];
        const bool taken = code == S_SELECT_COLUMNS ? column >= 0 : column != -1;
        // A slot that names no column (damaged file) shows nothing.
        if (!taken || column > 12 || column < 0) continue;
        // Each name is wrapped as space, quote, name, quote, space, so two adjacent columns are
        // separated by two spaces.
        text += " \"" + nv::ShownColumnName(part, column) + "\" ";
    }
    // The same text serves as the value segment and as plain text, so it brings its own leading
    // space.
    d.Value(text);
    d.Plain(text);
}

void SelectInterface(const SelectInterfaceParameters& p, Description& d) {
    const std::string connections = nv::ConnectionListText(p.ConnectionFlags);
    d.Value(connections);
    d.Plain(connections);
    // IPVERSION is always shown, even when its field is empty; the local address appears only when
    // its first byte is set.
    d.Field("IPVERSION", Text(p.IpVersion));
    if (p.LocalAddress[0] != '\0') d.Field("LOCAL IPADDRESS", Text(p.LocalAddress));
}

void SetDelay(const SetDelayParameters& p, Description& d) {
    // A positive refresh time takes precedence. Otherwise the sampling period is shown whatever
    // its value, so RefreshTime 0 and SamplingPeriod 5 give "THROUGHPUT SAMPLING PERIOD 5
    // second(s)".
    if (p.RefreshTime > 0) {
        const std::string value = Format("%d second(s)", p.RefreshTime);
        d.Row("REFRESH TIME", value, "REFRESH TIME " + value);
    } else {
        const std::string value = Format("%d second(s)", p.SamplingPeriod);
        d.Row("THROUGHPUT SAMPLING PERIOD", value, "THROUGHPUT SAMPLING PERIOD " + value);
    }
}

// Throughput, packet size and inter-packet delay of a sending line. The
// drawn line leaves out what the regulation adjusts; the plain text always
// shows the packet size.
template <typename Arm>
void Pacing(const Arm& p, const CommandTextOptions& options, const char* delayKeyword, Description& d) {
    // A positive mean throughput means regulated pacing. AdjustDelay then chooses which value is
    // drawn: nonzero draws the packet size and hides the delay, and zero hides the size and draws
    // the delay.
    const bool regulated = p.MeanThroughput > 0;
    if (regulated) d.Field("MEAN THROUGHPUT", nv::ThroughputText(p.MeanThroughput, options.UsedUnit));
    if (p.DataSize > 0) {
        const std::string size = Format("%d bytes", p.DataSize);
        d.Plain(" PACKET SIZE " + size);
        if (!regulated || p.AdjustDelay != 0) {
            d.Keyword("PACKET SIZE");
            d.Value(size);
        }
    }
    // A negative delay is never shown, while 0 is shown as "0 ms". The plain text always spells "
    // INTERPACKETDELAY ", but the drawn keyword comes from the caller.
    if (p.InterPacketDelay >= 0 && (!regulated || p.AdjustDelay == 0)) {
        const std::string delay = Format("%d ms", p.InterPacketDelay);
        d.Row(delayKeyword, delay, " INTERPACKETDELAY " + delay);
    }
}

void StartCnx(const StartCnxParameters& p, const CommandTextOptions& options, Description& d) {
    const std::string connections = nv::ConnectionListText(p.ConnectionFlags);
    d.Value(connections);
    d.Plain(connections);
    // The plain text of GOING TO has no space before it, because the connection list that precedes
    // it ends with one.
    if (p.Address[0] != '\0') d.Row("GOING TO", Text(p.Address), "GOING TO " + Text(p.Address));
    // Each optional part is added only when set: port, volume and duration when above 0, DSCP from
    // 0 upward, and the protocol when its text is not empty.
    if (p.Port > 0) d.Field("PORT", std::to_string(p.Port));
    const std::string protocol = Protocol(p);
    if (!protocol.empty()) d.Field("PROTOCOL", protocol);
    Pacing(p, options, "INTERPACKETDELAY", d);
    if (p.Dscp >= 0) d.Field("DSCP", nv::DscpText(p.Dscp));
    if (p.Volume > 0) d.Field("VOLUME", std::to_string(p.Volume) + " " + Text(p.VolumeUnit));
    if (p.Duration > 0) d.Field("DURATION", nv::DurationText(p.Duration));
}

void SetCnx(const SetCnxParameters& p, const CommandTextOptions& options, Description& d) {
    const std::string connections = nv::ConnectionListText(p.ConnectionFlags);
    d.Value(connections);
    d.Plain(connections);
    if (p.Address[0] != '\0') d.Row("COMING FROM", Text(p.Address), "COMING FROM " + Text(p.Address));
    if (p.Port > 0) d.Field("PORT", std::to_string(p.Port));
    const std::string protocol = Protocol(p);
    if (!protocol.empty()) d.Field("PROTOCOL", protocol);
    // Any mode from 0 upward adds MODE to both forms, but only a named mode, 0 to 5, adds a value.
    if (p.WorkingMode >= 0) {
        // A mode without a name (damaged file) shows the keyword alone.
        const std::string name = nv::WorkingModeName(p.WorkingMode);
        d.Plain(" MODE " + name);
        d.Keyword("MODE");
        if (!name.empty()) d.Value(name);
    }
    // Only Generator (4) shows pacing. It passes " INTERPACKETDELAY" with a leading space as the
    // drawn keyword, unlike StartCnx.
    if (p.WorkingMode == 4) Pacing(p, options, " INTERPACKETDELAY", d);
    // The file modes 1 and 3 show their file only when its name is not empty.
    if ((p.WorkingMode == 1 || p.WorkingMode == 3) && p.FileName[0] != '\0') d.Field("FILENAME", Text(p.FileName));
}

void Wait(const WaitParameters& p, const CommandTextOptions& options, std::string_view countdown, Description& d) {
    // Each value goes to both forms; only the plain text gets a space before it.
    auto value = [&d](const std::string& text) {
        d.Value(text);
        d.Plain(" " + text);
    };
    // A date wait first shows month/day/year as two-digit fields, and a period wait shows its day
    // count.
    if (p.Mode == WAIT_DATE_TIME) value(Format("%2.2d/%2.2d/%2.2d ", p.Month, p.Day, p.Year));
    if (p.Mode == WAIT_PERIOD) value(Format("%d Day(s)", p.Day));
    // Date and time-of-day waits label the clock time by options.UseLocalTime; Hour 9, Minute 5
    // and Second 0 give "09:05:00 (UTC Time)" when local time is off. Every other mode shows the
    // bare time and a trailing space.
    if (p.Mode == WAIT_DATE_TIME || p.Mode == WAIT_TIME_OF_DAY) {
        value(Format(options.UseLocalTime ? "%2.2d:%2.2d:%2.2d (Local Time)" : "%2.2d:%2.2d:%2.2d (UTC Time)", p.Hour,
                     p.Minute, p.Second));
    } else {
        value(Format("%2.2d:%2.2d:%2.2d ", p.Hour, p.Minute, p.Second));
        // Only a wait for a duration counts down, in the same segment.
        d.AppendToLastValue(countdown);
    }
}

void Describe(const ScenarioCommand& cmd, const CommandTextOptions& options, std::string_view countdown,
              Description& d) {
    const CommandParameters& p = cmd.Message.Parameters;
    const int32_t code = cmd.Message.Code;
    // Paired sender and receiver codes share a builder, and part-specific wording comes from
    // cmd.Part. Set and start, and stop, exist only as sender codes, and R_SET_CNX only as a
    // receiver code.
    switch (code) {
        case S_LOAD_CONTEXT: case R_LOAD_CONTEXT:
            return LoadContext(p.LoadContext, d);
        case S_REGISTER_STATISTICS: case R_REGISTER_STATISTICS:
            return RegisterStatistics(p.RegisterStatistics, cmd.Part, d);
        case S_REPEAT: case R_REPEAT:
            // REPEAT draws the count and then a TIME(S) keyword; a count of 3 gives the plain text
            // " 3 TIME(S)".
            d.Value(std::to_string(p.Repeat.Count));
            d.Keyword("TIME(S)");
            return d.Plain(Format(" %d TIME(S)", p.Repeat.Count));
        case S_SELECT_COLUMNS: case R_SELECT_COLUMNS:
            return SelectColumns(p.SelectColumns, code, cmd.Part, d);
        case S_SELECT_INTERFACE: case R_SELECT_INTERFACE:
            return SelectInterface(p.SelectInterface, d);
        case S_SET_SPECIFIC_PARAMETERS: case R_SET_SPECIFIC_PARAMETERS:
            return SetDelay(p.SetDelay, d);
        case S_SET_AND_START_CNX:
            return StartCnx(p.StartCnx, options, d);
        case S_STOP_CNX: {
            const std::string connections = nv::ConnectionListText(p.StopCnx.ConnectionFlags);
            d.Value(connections);
            return d.Plain(connections);
        }
        case R_SET_CNX:
            return SetCnx(p.SetCnx, options, d);
        case S_WAIT: case R_WAIT:
            return Wait(p.Wait, options, countdown, d);
        case S_LAUNCH_APPLICATION: case R_LAUNCH_APPLICATION:
            return d.Row(" USING COMMANDLINE", Text(p.LaunchApplication.CommandLine),
                         " USING COMMANDLINE" + Text(p.LaunchApplication.CommandLine));
        // Codes without parameters and unknown codes add nothing, so the line shows its name
        // alone.
        default:
            return;
    }
}

}  // namespace

namespace nv {

std::string ConnectionListText(const int32_t (&flags)[kCommandConnectionCount]) {
    std::string text;
    for (int i = 1; i <= kCommandConnectionCount; ++i) {
        // Slot i - 1 of flags is connection i, shown with two digits and a trailing space.
        // Connections 1 and 12 selected give "#01 #12 ".
        if (IsConnectionSelected(flags[i - 1])) text += Format("#%2.2d ", i);
    }
    return text;
}

std::string ThroughputText(int32_t value, bool usedUnit) { return Format(usedUnit ? "%d Kib/s" : "%d kb/s", value); }

std::string DurationText(int32_t seconds) {
    // Whole days are dropped by % 86400, so 90061 s (1 day, 1 h, 1 min, 1 s) gives "01:01:01".
    const int32_t inDay = seconds % 86400;
    return Format("%2.2d:%2.2d:%2.2d", inDay / 3600, inDay / 60 % 60, inDay % 60);
}

// The value is reinterpreted as unsigned before masking, so a negative DSCP shows its low byte; -1
// gives "FF".
std::string DscpText(int16_t dscp) { return Format("%2.2X", static_cast<unsigned>(static_cast<uint16_t>(dscp) & 0xFFu)); }

const char* WorkingModeName(int32_t mode) { return mode >= 0 && mode <= 5 ? WorkingModeNames[mode] : ""; }

// clamp with the bounds 0 and 100 turns -3 into 0 and 250 into 100.
int32_t ShownIndentation(int32_t level) { return std::clamp(level, 0, kMaxShownIndentation); }

std::vector<int> SegmentStarts(const std::vector<DrawnSegment>& segments, int32_t indentation,
                               const std::function<int(const std::string&)>& width) {
    std::vector<int> starts;
    starts.reserve(segments.size());
    // At indentation 2 the first segment starts at 50 + 40 * 2 = 130. If that segment is 60 px
    // wide, the next one starts at 130 + 60 + 4 = 194.
    int x = kLineLeft + kIndentStep * ShownIndentation(indentation);
    for (const DrawnSegment& s : segments) {
        starts.push_back(x);
        x += width(s.text) + kSegmentGap;
    }
    return starts;
}

}  // namespace nv

std::string BuildTextDescription(const ScenarioCommand& cmd, const CommandTextOptions& options) {
    Description d;
    // No countdown is passed, so the export never shows a running wait's remaining time.
    Describe(cmd, options, {}, d);
    return d.plain();
}

std::vector<DrawnSegment> BuildDrawnDescription(const ScenarioCommand& cmd, const CommandTextOptions& options,
                                                std::string_view countdown) {
    Description d;
    Describe(cmd, options, countdown, d);
    // The segments are moved out rather than copied, since d ends here.
    return std::move(d.drawn());
}

std::vector<DrawnSegment> BuildDrawnLine(const ScenarioCommand* cmd, const CommandTextOptions& options,
                                         std::string_view countdown) {
    // A null record yields no segments, so its list row draws nothing.
    if (!cmd) return {};
    const std::string comment(nv::FieldText(cmd->Comment));
    // A code that IsCommentLike accepts shows only "-- " and the remark, even when the remark is
    // empty, and skips the name and parameters.
    if (nv::IsCommentLike(cmd->Message.Code)) return {{"-- " + comment, SegmentKind::Comment}};
    std::vector<DrawnSegment> line{{nv::CommandNameForPart(cmd->Part, cmd->Message.Code), SegmentKind::Name}};
    for (DrawnSegment& s : BuildDrawnDescription(*cmd, options, countdown)) line.push_back(std::move(s));
    // Other lines add the remark segment only when it has text.
    if (!comment.empty()) line.push_back({"-- " + comment, SegmentKind::Comment});
    return line;
}

std::string GetCommandText(const ScenarioCommand* cmd, const CommandTextOptions& options) {
    if (!cmd) return {};
    const std::string comment(nv::FieldText(cmd->Comment));
    if (nv::IsCommentLike(cmd->Message.Code)) return "-- " + comment;
    // Follows the same order as BuildDrawnLine: name, then description, then remark. No separator
    // is inserted, so any space between the parts comes from the description's own text.
    std::string text = nv::CommandNameForPart(cmd->Part, cmd->Message.Code);
    text += BuildTextDescription(*cmd, options);
    if (!comment.empty()) text += "-- " + comment;
    return text;
}
