// The drawn form of a command line: its segments, their kinds and where they
// start, against the plain text of the same line.
#include "tool/scenario/command_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tool/scenario/scenario_test_support.h"

using edtest::Line;

namespace {

// Both options are off: decimal units (kb/s) and UTC time, as in the plain-text tests, where the
// first option switches to binary units and the second to local time.
constexpr CommandTextOptions kDecimal{false, false};
using K = SegmentKind;

ScenarioCommand StartExample() {
    ScenarioCommand c = Line(S_SET_AND_START_CNX, kSenderPart);
    StartCnxParameters& p = c.Message.Parameters.StartCnx;
    p.ConnectionFlags[1] = 1;
    nv::CopyToField(p.Address, "10.0.0.2");
    p.Port = 2009;
    // Four bytes copy the terminating NUL along with the three letters; "MB" below likewise takes
    // three.
    std::memcpy(p.Protocol, "UDP", 4);
    p.DataSize = 1000;
    p.InterPacketDelay = 10;
    p.Volume = 10;
    std::memcpy(p.VolumeUnit, "MB", 3);
    p.Dscp = -1;
    return c;
}

// One pixel per byte: positions are then easy to read.
int ByteWidth(const std::string& s) { return static_cast<int>(s.size()); }

}  // namespace

TEST(CommandSegments, SetAndStartExampleIsDrawnAsNamedKeywordsAndValues) {
    const ScenarioCommand line = StartExample();
    // The name is its own Name segment. Each keyword is a segment followed by its value, units
    // stay inside the value ("1000 bytes", "10 ms"), and the connection list keeps its trailing
    // space.
    const std::vector<DrawnSegment> want = {
        {"SET AND START CONNECTION(S)", K::Name}, {"#02 ", K::Value},
        {"GOING TO", K::Keyword}, {"10.0.0.2", K::Value},
        {"PORT", K::Keyword}, {"2009", K::Value},
        {"PROTOCOL", K::Keyword}, {"UDP", K::Value},
        {"PACKET SIZE", K::Keyword}, {"1000 bytes", K::Value},
        {"INTERPACKETDELAY", K::Keyword}, {"10 ms", K::Value},
        {"VOLUME", K::Keyword}, {"10 MB", K::Value},
    };
    // BuildDrawnLine draws the name and then the description, unlike BuildDrawnDescription below,
    // which leaves the name out.
    EXPECT_EQ(BuildDrawnLine(&line, kDecimal), want);
}

// The regulation hides what it adjusts in the drawn line; the plain text
// keeps PACKET SIZE either way.
TEST(CommandSegments, RegulatedPacingDrawnAgainstPlain) {
    struct Case {
        int32_t code;
        char adjustDelay;
        bool drawsSize;
        bool drawsDelay;
        const char* delayKeyword;
    };
    // AdjustDelay 1 draws PACKET SIZE and hides the delay; 0 draws the delay and hides PACKET
    // SIZE. The receiver's delay keyword carries a leading space, so the segment compared differs
    // by part.
    const Case cases[] = {
        {S_SET_AND_START_CNX, 1, true, false, "INTERPACKETDELAY"},
        {S_SET_AND_START_CNX, 0, false, true, "INTERPACKETDELAY"},
        {R_SET_CNX, 1, true, false, " INTERPACKETDELAY"},
        {R_SET_CNX, 0, false, true, " INTERPACKETDELAY"},
    };
    for (const Case& c : cases) {
        ScenarioCommand line = Line(c.code, c.code == R_SET_CNX ? kReceiverPart : kSenderPart);
        if (c.code == R_SET_CNX) {
            auto& p = line.Message.Parameters.SetCnx;
            // Mode 4 is Generator, the receiver mode whose text shows size and delay.
            p.WorkingMode = 4;
            p.MeanThroughput = 300;
            p.DataSize = 512;
            p.InterPacketDelay = 7;
            p.AdjustDelay = c.adjustDelay;
        } else {
            auto& p = line.Message.Parameters.StartCnx;
            p.MeanThroughput = 300;
            p.DataSize = 512;
            p.InterPacketDelay = 7;
            p.AdjustDelay = c.adjustDelay;
            p.Dscp = -1;
        }
        const std::vector<DrawnSegment> drawn = BuildDrawnDescription(line, kDecimal);
        // A segment counts only when both its text and its kind match.
        auto has = [&drawn](const DrawnSegment& s) {
            for (const auto& d : drawn)
                if (d == s) return true;
            return false;
        };
        const std::string plain = BuildTextDescription(line, kDecimal);
        SCOPED_TRACE(std::to_string(c.code) + " adjust " + std::to_string(c.adjustDelay));
        EXPECT_TRUE(has({"MEAN THROUGHPUT", K::Keyword}));
        EXPECT_TRUE(has({"300 kb/s", K::Value}));
        EXPECT_EQ(has({"PACKET SIZE", K::Keyword}), c.drawsSize);
        EXPECT_EQ(has({"512 bytes", K::Value}), c.drawsSize);
        EXPECT_EQ(has({c.delayKeyword, K::Keyword}), c.drawsDelay);
        // The plain text shows PACKET SIZE in all four cases; only the delay follows the drawing.
        EXPECT_NE(plain.find(" PACKET SIZE 512 bytes"), std::string::npos) << plain;
        EXPECT_EQ(plain.find(" INTERPACKETDELAY 7 ms") != std::string::npos, c.drawsDelay) << plain;
    }
}

TEST(CommandSegments, ReceiverRegistrationQuotesItsColumnsOnlyWhenDrawn) {
    ScenarioCommand line = Line(R_REGISTER_STATISTICS, kReceiverPart);
    auto& p = line.Message.Parameters.RegisterStatistics;
    // Flag index 2 is connection #03; column flags 8 and 11 name the receiver's "Data Not Echoed"
    // and "Jitter".
    p.ConnectionFlags[2] = 1;
    p.ColumnFlags[8] = 1;
    p.ColumnFlags[11] = 1;
    nv::CopyToField(p.FileName, "rx.txt");
    p.MaxFileSize = 4;
    // The drawn description leaves out the command name and quotes each column, each quoted name
    // followed by a space inside one value segment.
    const std::vector<DrawnSegment> want = {
        {"FOR CONNECTION(S) ", K::Keyword}, {"#03 ", K::Value},
        {"DATA", K::Keyword}, {"\"Data Not Echoed\" \"Jitter\" ", K::Value},
        {"FILENAME", K::Keyword}, {"rx.txt", K::Value},
        {"MAXSIZE(in MB) ", K::Keyword}, {"4", K::Value},
    };
    EXPECT_EQ(BuildDrawnDescription(line, kDecimal), want);
    // The receiver's plain text lists the same columns unquoted, after the name and a space.
    EXPECT_EQ(GetCommandText(&line, kDecimal),
              "REGISTER STATISTICS FOR CONNECTION(S) #03 DATA Data Not Echoed Jitter FILENAME rx.txt MAXSIZE(in MB) 4");
}

TEST(CommandSegments, PositionsFollowIndentationAndEmptySegments) {
    // No connection: an empty value follows the name, so the comment starts
    // two gaps (8 px) after the name's end.
    const ScenarioCommand stop = Line(S_STOP_CNX, kSenderPart, "none");
    const std::vector<DrawnSegment> seg = BuildDrawnLine(&stop, kDecimal);
    ASSERT_EQ(seg.size(), 3u);
    EXPECT_EQ(seg[1], (DrawnSegment{"", K::Value}));
    // Level 0 puts the first segment at the 50 px margin. With one pixel per byte, "STOP
    // CONNECTION(S)" is 18 px wide, so the comment starts at 50 + 18 + 8 = 76.
    const std::vector<int> x = nv::SegmentStarts(seg, 0, ByteWidth);
    EXPECT_EQ(x[0], 50);
    EXPECT_EQ(x[2], 50 + ByteWidth("STOP CONNECTION(S)") + 8);

    struct Case {
        int32_t level;
        int firstX;
    };
    // Each level moves the first segment 40 px (level 3: 50 + 120 = 170). Negative levels down to
    // INT_MIN stay at the margin, and a huge level stops at kMaxShownIndentation levels.
    const Case cases[] = {{3, 170}, {0, 50}, {-5, 50}, {INT_MIN, 50}, {1000000, 50 + 40 * nv::kMaxShownIndentation}};
    for (const Case& c : cases) EXPECT_EQ(nv::SegmentStarts(seg, c.level, ByteWidth)[0], c.firstX) << c.level;
}

TEST(CommandSegments, CommentsCountdownAndDamagedValues) {
    // A placeholder line draws as a single Comment segment holding its prompt, with no name.
    const ScenarioCommand placeholder = nv::MakePlaceholderLine(kSenderPart, kPlaceholderTextEmpty);
    EXPECT_EQ(BuildDrawnLine(&placeholder, kDecimal),
              (std::vector<DrawnSegment>{{"-- Double click here to insert a new command line", K::Comment}}));
    EXPECT_TRUE(BuildDrawnLine(nullptr, kDecimal).empty());
    // Unknown codes: the name alone ("Error" or empty), no description.
    EXPECT_EQ(BuildDrawnLine(&(const ScenarioCommand&)Line(77, kSenderPart), kDecimal),
              (std::vector<DrawnSegment>{{"Error", K::Name}}));
    EXPECT_EQ(BuildDrawnLine(&(const ScenarioCommand&)Line(77, kReceiverPart), kDecimal),
              (std::vector<DrawnSegment>{{"", K::Name}}));

    ScenarioCommand wait = Line(S_WAIT, kSenderPart);
    // The fields after the mode are month, year, day, hours, minutes and seconds, so 10 in the
    // sixth place is ten minutes; the countdown text passed last is appended to a duration.
    wait.Message.Parameters.Wait = WaitParameters{WAIT_DURATION, 0, 0, 0, 0, 10, 0};
    EXPECT_EQ(BuildDrawnDescription(wait, kDecimal, "(Elapsed: x / Remaining: y)"),
              (std::vector<DrawnSegment>{{"00:10:00 (Elapsed: x / Remaining: y)", K::Value}}));
    // A time of day shown in local time gets the "(Local Time)" label instead of the countdown
    // text.
    wait.Message.Parameters.Wait.Mode = WAIT_TIME_OF_DAY;
    EXPECT_EQ(BuildDrawnDescription(wait, {false, true}, "(Elapsed: x / Remaining: y)"),
              (std::vector<DrawnSegment>{{"00:10:00 (Local Time)", K::Value}}));

    ScenarioCommand mode = Line(R_SET_CNX, kReceiverPart);
    // Mode 6 has no name: a bare MODE keyword is drawn after an empty value segment, with nothing
    // after it.
    mode.Message.Parameters.SetCnx.WorkingMode = 6;
    mode.Message.Parameters.SetCnx.InterPacketDelay = -1;
    EXPECT_EQ(BuildDrawnDescription(mode, kDecimal),
              (std::vector<DrawnSegment>{{"", K::Value}, {"MODE", K::Keyword}}));

    ScenarioCommand columns = Line(S_SELECT_COLUMNS, kSenderPart);
    // Of the slots 13, 99 and 0, only one column is named in the drawn value, and the -1 slots add
    // nothing; the one name sits between spaces and in quotes.
    const int32_t slots[7] = {13, 99, 0, -1, -1, -1, -1};
    std::memcpy(columns.Message.Parameters.SelectColumns.Columns, slots, sizeof slots);
    EXPECT_EQ(BuildDrawnDescription(columns, kDecimal),
              (std::vector<DrawnSegment>{{" \"Tx Throughput\" ", K::Value}}));
}

// Whatever a line holds, the texts of its drawn segments appear in its plain
// text in the same order: the two forms come from the same renderings.
TEST(CommandSegments, DrawnTextsAppearInThePlainTextInOrder) {
    std::vector<ScenarioCommand> lines;
    // Covers codes -1 to 31 in both parts, known or not, each once with filled parameters and a
    // comment and once as Line leaves them.
    for (int32_t code = -1; code <= 31; ++code) {
        for (uint8_t part : {kSenderPart, kReceiverPart}) {
            ScenarioCommand c = Line(code, part, "remark");
            // Every byte of the parameters set to a printable filler: texts run
            // to their field ends, numbers are large.
            std::memset(c.Message.Parameters.Bytes, 'A', sizeof c.Message.Parameters.Bytes);
            lines.push_back(c);
            ScenarioCommand z = Line(code, part);
            lines.push_back(z);
        }
    }
    lines.push_back(StartExample());
    for (const ScenarioCommand& c : lines) {
        const std::string plain = GetCommandText(&c, kDecimal);
        std::size_t at = 0;
        for (const DrawnSegment& s : BuildDrawnLine(&c, kDecimal)) {
            // Segments carry padding spaces that the plain text lays out differently, so only the
            // trimmed text is looked for.
            std::string t = s.text;
            while (!t.empty() && t.front() == ' ') t.erase(0, 1);
            while (!t.empty() && t.back() == ' ') t.pop_back();
            if (t.empty() || s.text.find('"') != std::string::npos) continue;  // quoting differs by part
            // Searching from the end of the previous match makes the order count, not only the
            // presence.
            const std::size_t found = plain.find(t, at);
            ASSERT_NE(found, std::string::npos) << "code " << c.Message.Code << ": [" << t << "] in [" << plain << "]";
            at = found + t.size();
        }
    }
}
