/*
 * Checks the exact plain text GetCommandText gives a scenario line, with one table of named cases
 * per command family, each built from a Line with only the fields under test filled in. Shared
 * builders make the repeated lines, and Modified derives variants from one base without changing
 * it, so the cases in one table don't affect each other. The options are compared only where they
 * matter: the unit system changes only throughput units, and the time option changes only the WAIT
 * labels for dates and times of day.
 */
#include "tool/scenario/command_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <functional>
#include <string>

#include "tests/tool/scenario/scenario_test_support.h"

using edtest::Line;

namespace {

// The first option selects binary units, which turn kb/s into Kib/s and change nothing else in
// these texts.
constexpr CommandTextOptions kDecimal{false, false};
constexpr CommandTextOptions kBinary{true, false};

ScenarioCommand Repeat(int32_t count) {
    ScenarioCommand c = Line(S_REPEAT, kSenderPart);
    c.Message.Parameters.Repeat.Count = count;
    return c;
}

ScenarioCommand Wait(int32_t mode, int32_t month, int32_t day, int32_t year, int32_t h, int32_t m, int32_t s,
                     uint8_t part = kSenderPart) {
    // Any nonzero part is treated as the sender and gets S_WAIT; zero gets R_WAIT.
    ScenarioCommand c = Line(part ? S_WAIT : R_WAIT, part);
    // The parameters hold month, year and day in that order, so the helper's month/day/year
    // arguments are reordered here: Wait(WAIT_DATE_TIME, 12, 31, 2026, ...) prints 12/31/2026.
    c.Message.Parameters.Wait = WaitParameters{mode, month, year, day, h, m, s};
    return c;
}

// SET AND START CONNECTION(S) of connection 2 to 10.0.0.2, port 2009, UDP,
// 1000 bytes every 10 ms, 10 MB, no throughput, no DSCP, no duration.
ScenarioCommand StartExample() {
    ScenarioCommand c = Line(S_SET_AND_START_CNX, kSenderPart);
    StartCnxParameters& p = c.Message.Parameters.StartCnx;
    // Flag index 1 selects connection 2, printed as #02 right after the name with no space.
    p.ConnectionFlags[1] = 1;
    nv::CopyToField(p.Address, "10.0.0.2");
    p.Port = 2009;
    std::memcpy(p.Protocol, "UDP", 4);
    p.DataSize = 1000;
    p.InterPacketDelay = 10;
    p.Volume = 10;
    std::memcpy(p.VolumeUnit, "MB", 3);
    p.MeanThroughput = 0;
    p.Dscp = -1;
    p.Duration = 0;
    return c;
}

// Takes the line by value and returns the changed copy, so several cases can start from the same
// base.
ScenarioCommand Modified(ScenarioCommand c, const std::function<void(ScenarioCommand&)>& change) {
    change(c);
    return c;
}

struct TextCase {
    const char* name;
    ScenarioCommand line;
    std::string want;
};

void ExpectTexts(const std::vector<TextCase>& cases, const CommandTextOptions& options) {
    // The case name tags a failing comparison so that its table row can be found.
    for (const TextCase& c : cases) EXPECT_EQ(GetCommandText(&c.line, options), c.want) << c.name;
}

}  // namespace

// The documented examples read the same in both unit systems.
TEST(CommandText, DocumentedExamples) {
    ScenarioCommand stop = Line(S_STOP_CNX, kSenderPart, "stop");
    // Flags 0 and 2 select connections #01 and #03; the comment "stop" follows as "-- stop" after
    // the list's trailing space.
    stop.Message.Parameters.StopCnx.ConnectionFlags[0] = 1;
    stop.Message.Parameters.StopCnx.ConnectionFlags[2] = 1;
    ScenarioCommand load = Line(S_LOAD_CONTEXT, kSenderPart);
    // Load mode 1 prints NEW; mode 2 (loadOdd below) prints nothing after the colon, even with a
    // path set.
    load.Message.Parameters.LoadContext.Mode = 1;
    ScenarioCommand refresh = Line(S_SET_SPECIFIC_PARAMETERS, kSenderPart);
    refresh.Message.Parameters.SetDelay.RefreshTime = 5;

    // No case shows a throughput, so the same expected text holds in both unit systems. The date
    // case prints two spaces between date and time, and the duration ends with a trailing space.
    const std::vector<TextCase> cases = {
        {"repeat", Repeat(5), "REPEAT 5 TIME(S)"},
        {"refresh", refresh, "SET SPECIFIC PARAMETERS:REFRESH TIME 5 second(s)"},
        {"stop", stop, "STOP CONNECTION(S)#01 #03 -- stop"},
        {"load new", load, "LOAD CONTEXT: NEW"},
        {"wait date", Wait(WAIT_DATE_TIME, 12, 31, 2026, 10, 0, 0), "WAIT 12/31/2026  10:00:00 (UTC Time)"},
        {"wait duration", Wait(WAIT_DURATION, 0, 0, 0, 0, 10, 0), "WAIT 00:10:00 "},
        {"set and start", StartExample(),
         "SET AND START CONNECTION(S)#02 GOING TO 10.0.0.2 PORT 2009 PROTOCOL UDP PACKET SIZE 1000 bytes "
         "INTERPACKETDELAY 10 ms VOLUME 10 MB"},
    };
    ExpectTexts(cases, kDecimal);
    ExpectTexts(cases, kBinary);
}

TEST(CommandText, ThroughputFollowsTheUnitSystem) {
    const ScenarioCommand line = Modified(StartExample(), [](ScenarioCommand& c) {
        c.Message.Parameters.StartCnx.MeanThroughput = 512;
        // AdjustDelay 0 keeps INTERPACKETDELAY in the text, and MEAN THROUGHPUT comes after
        // PROTOCOL and before PACKET SIZE.
        c.Message.Parameters.StartCnx.AdjustDelay = 0;
    });
    const char* tail = " PACKET SIZE 1000 bytes INTERPACKETDELAY 10 ms VOLUME 10 MB";
    EXPECT_EQ(GetCommandText(&line, kDecimal),
              std::string("SET AND START CONNECTION(S)#02 GOING TO 10.0.0.2 PORT 2009 PROTOCOL UDP MEAN THROUGHPUT "
                          "512 kb/s") + tail);
    EXPECT_EQ(GetCommandText(&line, kBinary),
              std::string("SET AND START CONNECTION(S)#02 GOING TO 10.0.0.2 PORT 2009 PROTOCOL UDP MEAN THROUGHPUT "
                          "512 Kib/s") + tail);

    ScenarioCommand gen = Line(R_SET_CNX, kReceiverPart);
    gen.Message.Parameters.SetCnx.WorkingMode = 4;
    gen.Message.Parameters.SetCnx.MeanThroughput = 64;
    // Only the unit of the receiver's mean throughput changes between the two systems.
    gen.Message.Parameters.SetCnx.InterPacketDelay = -1;
    EXPECT_EQ(GetCommandText(&gen, kDecimal), "SET CONNECTION(S) MODE Generator MEAN THROUGHPUT 64 kb/s");
    EXPECT_EQ(GetCommandText(&gen, kBinary), "SET CONNECTION(S) MODE Generator MEAN THROUGHPUT 64 Kib/s");
}

TEST(CommandText, SetAndStartRenderings) {
    const ScenarioCommand base = StartExample();
    const std::vector<TextCase> cases = {
        // The plain text shows PACKET SIZE whether the delay or the size is adjusted.
        {"adjust delay", Modified(base, [](ScenarioCommand& c) {
             c.Message.Parameters.StartCnx.MeanThroughput = 100;
             // With the delay adjusted, INTERPACKETDELAY drops out but PACKET SIZE stays.
             c.Message.Parameters.StartCnx.AdjustDelay = 1;
         }),
         "SET AND START CONNECTION(S)#02 GOING TO 10.0.0.2 PORT 2009 PROTOCOL UDP MEAN THROUGHPUT 100 kb/s "
         "PACKET SIZE 1000 bytes VOLUME 10 MB"},
        // ICMP fills the four protocol bytes; whatever Volume holds is not shown with it.
        {"icmp", Modified(base, [](ScenarioCommand& c) {
             std::memcpy(c.Message.Parameters.StartCnx.Protocol, "ICMP", 4);
             c.Message.Parameters.StartCnx.Volume = 0x41414141;
             // Clearing the only connection flag and the address's first byte drops both #02 and
             // GOING TO; the volume prints as its decimal value, 0x41414141 as 1094795585.
             c.Message.Parameters.StartCnx.ConnectionFlags[1] = 0;
             c.Message.Parameters.StartCnx.Address[0] = 0;
         }),
         "SET AND START CONNECTION(S) PORT 2009 PROTOCOL ICMP PACKET SIZE 1000 bytes INTERPACKETDELAY 10 ms "
         "VOLUME 1094795585 MB"},
        {"dscp duration", Modified(base, [](ScenarioCommand& c) {
             auto& p = c.Message.Parameters.StartCnx;
             // DSCP prints in upper-case hex, so 0x2e becomes 2E.
             p.Dscp = 0x2e;
             p.Duration = 90061;  // one day, 1 h 1 min 1 s: the day is not shown
             p.Volume = 0;
             // Volume 0, delay -1, size 0, port 0 and an empty protocol each drop their keyword.
             p.InterPacketDelay = -1;
             p.DataSize = 0;
             p.Port = 0;
             p.Protocol[0] = 0;
         }),
         "SET AND START CONNECTION(S)#02 GOING TO 10.0.0.2 DSCP 2E DURATION 01:01:01"},
        {"dscp low byte", Modified(base, [](ScenarioCommand& c) {
             auto& p = c.Message.Parameters.StartCnx;
             // Resetting all parameters leaves no connection or address, so DSCP follows the name
             // directly; 0x10a prints as 0A, only its low byte in two hex digits.
             p = StartCnxParameters{};
             p.Dscp = 0x10a;
             p.InterPacketDelay = -1;
         }),
         "SET AND START CONNECTION(S) DSCP 0A"},
    };
    ExpectTexts(cases, kDecimal);
}

TEST(CommandText, SetConnectionsRenderings) {
    auto setCnx = [](int32_t mode, const std::function<void(SetCnxParameters&)>& fill) {
        ScenarioCommand c = Line(R_SET_CNX, kReceiverPart);
        c.Message.Parameters.SetCnx.WorkingMode = mode;
        // Each case starts with the delay at -1, which keeps INTERPACKETDELAY out unless the case
        // sets one, as the generator case does.
        c.Message.Parameters.SetCnx.InterPacketDelay = -1;
        fill(c.Message.Parameters.SetCnx);
        return c;
    };
    const std::vector<TextCase> cases = {
        {"sctp and address", setCnx(0, [](SetCnxParameters& p) {
             // Flags 0 and 15 print as #01 and #16, and the address prints after COMING FROM.
             p.ConnectionFlags[0] = 1;
             p.ConnectionFlags[15] = 1;
             p.ConnectionFlags[3] = 2;  // only 1 selects
             nv::CopyToField(p.Address, "192.168.1.9");
             p.Port = 5001;
             std::memcpy(p.Protocol, "SCTP", 4);
             p.DataSize = 99;  // shown only in Generator mode
         }),
         "SET CONNECTION(S)#01 #16 COMING FROM 192.168.1.9 PORT 5001 PROTOCOL SCTP MODE Absorber"},
        {"file mode", setCnx(3, [](SetCnxParameters& p) { nv::CopyToField(p.FileName, "/tmp/rx.bin"); }),
         "SET CONNECTION(S) MODE Echoer File FILENAME /tmp/rx.bin"},
        {"file name outside file modes", setCnx(2, [](SetCnxParameters& p) { nv::CopyToField(p.FileName, "f"); }),
         "SET CONNECTION(S) MODE Echoer"},
        {"generator", setCnx(4, [](SetCnxParameters& p) {
             // Mode 4, Generator, prints PACKET SIZE and INTERPACKETDELAY. Among the other cases,
             // mode 0 prints as Absorber, 3 as Echoer File with its FILENAME, 2 as Echoer without
             // it, -1 prints no MODE at all, and 9 prints MODE with an empty name.
             p.DataSize = 200;
             p.InterPacketDelay = 5;
         }),
         "SET CONNECTION(S) MODE Generator PACKET SIZE 200 bytes INTERPACKETDELAY 5 ms"},
        {"mode unchanged", setCnx(-1, [](SetCnxParameters& p) { p.Port = 7; }), "SET CONNECTION(S) PORT 7"},
        {"mode without name", setCnx(9, [](SetCnxParameters&) {}), "SET CONNECTION(S) MODE "},
    };
    ExpectTexts(cases, kDecimal);
}

TEST(CommandText, StatisticsAndInterfaceRenderings) {
    auto registration = [](uint8_t part) {
        ScenarioCommand c = Line(part ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS, part);
        auto& p = c.Message.Parameters.RegisterStatistics;
        p.ConnectionFlags[0] = 1;
        // Index 1 names Tx Pkts Throughput in both parts, while index 10 names RTT for the sender
        // and Volume To Send for the receiver; only the sender's text quotes them.
        p.ColumnFlags[1] = 1;
        p.ColumnFlags[10] = 1;
        p.ColumnFlags[12] = 3;  // only 1 selects
        nv::CopyToField(p.FileName, "stats.csv");
        p.MaxFileSize = 10;
        return c;
    };
    auto columns = [](uint8_t part, std::array<int32_t, 7> slots) {
        ScenarioCommand c = Line(part ? S_SELECT_COLUMNS : R_SELECT_COLUMNS, part);
        // Each slot holds a column index. Negative slots print nothing, and each printed name is
        // quoted with a space on both sides.
        std::memcpy(c.Message.Parameters.SelectColumns.Columns, slots.data(), sizeof slots);
        return c;
    };
    ScenarioCommand iface = Line(S_SELECT_INTERFACE, kSenderPart);
    // Flag index 4 prints as #05, followed by two spaces before IPVERSION; LOCAL IPADDRESS is
    // added only in the copy that sets it.
    iface.Message.Parameters.SelectInterface.ConnectionFlags[4] = 1;
    nv::CopyToField(iface.Message.Parameters.SelectInterface.IpVersion, "IPv6");
    ScenarioCommand ifaceLocal = iface;
    nv::CopyToField(ifaceLocal.Message.Parameters.SelectInterface.LocalAddress, "fe80::1");
    // The comment "ctx" is appended right after the path as "-- ctx".
    ScenarioCommand loadFile = Line(R_LOAD_CONTEXT, kReceiverPart, "ctx");
    nv::CopyToField(loadFile.Message.Parameters.LoadContext.Path, "/home/u/a.nvc");
    ScenarioCommand loadOdd = Line(S_LOAD_CONTEXT, kSenderPart);
    loadOdd.Message.Parameters.LoadContext.Mode = 2;
    nv::CopyToField(loadOdd.Message.Parameters.LoadContext.Path, "ignored");
    ScenarioCommand sampling = Line(R_SET_SPECIFIC_PARAMETERS, kReceiverPart);
    // {0, 3} prints a throughput sampling period of 3 seconds and no refresh time.
    sampling.Message.Parameters.SetDelay = SetDelayParameters{0, 3};

    const std::vector<TextCase> cases = {
        {"sender registration", registration(kSenderPart),
         "REGISTER STATISTICS FOR CONNECTION(S) #01 DATA \"Tx Pkts Throughput\" \"RTT\" FILENAME stats.csv "
         "MAXSIZE(in MB) 10"},
        {"receiver registration", registration(kReceiverPart),
         "REGISTER STATISTICS FOR CONNECTION(S) #01 DATA Tx Pkts Throughput Volume To Send FILENAME stats.csv "
         "MAXSIZE(in MB) 10"},
        {"sender columns", columns(kSenderPart, {0, 11, -1, 8, 13, -1, 2}),
         "SELECT STATISTICS COLUMNS \"Tx Throughput\"  \"Jitter\"  \"Remaining Volume\"  \"Tx Volume\" "},
        {"receiver columns", columns(kReceiverPart, {8, -1, 10, -7, 1, 0, 0}),
         "SELECT STATISTICS COLUMNS \"Data Not Echoed\"  \"Volume To Send\"  \"Tx Pkts Throughput\" "},
        {"interface", iface, "SELECT INTERFACE FOR CONNECTION(S)#05  IPVERSION IPv6"},
        {"interface with address", ifaceLocal,
         "SELECT INTERFACE FOR CONNECTION(S)#05  IPVERSION IPv6 LOCAL IPADDRESS fe80::1"},
        {"load file", loadFile, "LOAD CONTEXT:/home/u/a.nvc-- ctx"},
        {"load other mode", loadOdd, "LOAD CONTEXT:"},
        {"sampling", sampling, "SET SPECIFIC PARAMETERS:THROUGHPUT SAMPLING PERIOD 3 second(s)"},
    };
    ExpectTexts(cases, kDecimal);
}

TEST(CommandText, WaitRenderings) {
    const CommandTextOptions local{false, true};
    struct Case {
        ScenarioCommand line;
        const char* utc;
        const char* localText;
    };
    // Only date-time and time-of-day waits carry a time zone label, which the second option
    // switches from UTC to Local. Periods and durations print alike either way, a period with its
    // day count.
    const Case cases[] = {
        {Wait(WAIT_DATE_TIME, 1, 2, 2027, 3, 4, 5), "WAIT 01/02/2027  03:04:05 (UTC Time)",
         "WAIT 01/02/2027  03:04:05 (Local Time)"},
        {Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 23, 59, 0), "WAIT 23:59:00 (UTC Time)", "WAIT 23:59:00 (Local Time)"},
        {Wait(WAIT_PERIOD, 0, 3, 0, 1, 2, 3, kReceiverPart), "WAIT 3 Day(s) 01:02:03 ", "WAIT 3 Day(s) 01:02:03 "},
        {Wait(WAIT_DURATION, 0, 0, 0, 0, 0, 30), "WAIT 00:00:30 ", "WAIT 00:00:30 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCommandText(&c.line, kDecimal), c.utc);
        EXPECT_EQ(GetCommandText(&c.line, local), c.localText);
    }
}

TEST(CommandText, CommentsNamesAndLinesWithoutParameters) {
    ScenarioCommand launch = Line(R_LAUNCH_APPLICATION, kReceiverPart);
    // The command line is printed straight after COMMANDLINE, with no space between.
    nv::CopyToField(launch.Message.Parameters.LaunchApplication.CommandLine, "/bin/true -x");
    ScenarioCommand longComment = Line(S_COMMENT, kSenderPart);
    // The comment field is filled with no terminator; the text stops at the field's end, 256
    // characters.
    std::memset(longComment.Comment, 'k', sizeof longComment.Comment);  // fills the field
    ScenarioCommand emptyStop = Line(S_STOP_CNX, kSenderPart);

    // Comments print as "-- text" with no name. Unknown codes and receiver codes in a sender line
    // print "Error", while a sender code in a receiver line loses its name but keeps its
    // description.
    const std::vector<TextCase> cases = {
        {"sender comment", Line(S_COMMENT, kSenderPart, "note"), "-- note"},
        {"receiver comment", Line(R_COMMENT, kReceiverPart, "note"), "-- note"},
        {"placeholder", nv::MakePlaceholderLine(kSenderPart, kPlaceholderTextEmpty),
         "-- Double click here to insert a new command line"},
        {"long comment", longComment, "-- " + std::string(256, 'k')},
        {"stop without connections", emptyStop, "STOP CONNECTION(S)"},
        {"launch", launch, "LAUNCH EXTERNAL APPLICATION USING COMMANDLINE/bin/true -x"},
        {"start receiver", Line(R_START_RECEIVER, kReceiverPart, "now"), "START RECEIVER-- now"},
        {"stop all", Line(S_STOP_ALL_CNX, kSenderPart), "STOP ALL CONNECTIONS"},
        {"unknown sender code", Line(40, kSenderPart), "Error"},
        {"receiver code in a sender line", Line(R_START_RECEIVER, kSenderPart), "Error"},
        {"sender code in a receiver line", Modified(Repeat(2), [](ScenarioCommand& c) { c.Part = kReceiverPart; }),
         " 2 TIME(S)"},
    };
    ExpectTexts(cases, kDecimal);
    // A null line gives an empty text rather than an error string.
    EXPECT_EQ(GetCommandText(nullptr, kDecimal), "");
}
