// Line pieces of the statistics export: heads, events and column values.
#include "generator/statistics/export/export_values.h"

#include <gtest/gtest.h>

#include <vector>

#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_columns.h"
#include "platform/log/trace.h"
#include "tests/support/temp_env.h"

namespace nv {
namespace {

// A flag set with every column selected.
ExportColumnFlags AllColumns() {
    ExportColumnFlags c;
    c.fill(1);
    return c;
}

// Sets only the listed indexes; their order in the list has no effect, since the lines follow
// column order.
ExportColumnFlags Columns(std::initializer_list<int> js) {
    ExportColumnFlags c{};
    for (int j : js) c[static_cast<std::size_t>(j)] = 1;
    return c;
}

// Fixed stamp that every head and header below prints.
const ExportTime kTime{2026, 1, 3, 8, 5, 9, 7};

// Heads number rows from 1 with two digits, so row 0 prints as #01 and row 15 as #16, and
// protocols 0 to 3 print TCP, UDP, ICMP and SCTP. The date puts the month first. An unknown
// protocol, or ICMP on the receiver side, gives an empty head.
TEST(ExportLineHead, SessionHeaderAndHeads) {
    EXPECT_EQ(FormatSessionHeader(false, kTime),
              "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\nNetvolley V2 Zentrel Sender\r\n");
    EXPECT_EQ(FormatSessionHeader(true, ExportTime{2025, 12, 31, 23, 59, 59, 999}),
              "\r\nStarting session 12/31/2025 at 23:59:59.999 (UTC Time)\r\nNetvolley V2 Zentrel Receiver\r\n");

    struct Case {
        bool receiver;
        int32_t protocol;
        int cnx;
        const char* word;
        const char* head;
    } cases[] = {
        {false, 0, 0, nullptr, "Connection #01 (TCP)\t01/03/2026\t08:05:09.007"},
        {false, 1, 15, "START", "Connection #16 (UDP) START\t01/03/2026\t08:05:09.007"},
        {false, 2, 4, "END", "Connection #05 (ICMP) END\t01/03/2026\t08:05:09.007"},
        {false, 3, 9, "ERROR", "Connection #10 (SCTP) ERROR\t01/03/2026\t08:05:09.007"},
        {true, 3, 2, nullptr, "Connection #03 (SCTP)\t01/03/2026\t08:05:09.007"},
        {true, 2, 2, "START", ""},  // no ICMP receiver rows
        {false, 7, 0, nullptr, ""},
        {true, -1, 0, "END", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLineHead(c.receiver, c.protocol, c.cnx, c.word, kTime), c.head) << c.head;
}

// Unit 0 labels in kb/s and kB, unit 1 in Kib/s and KiB; the receiver header has Data Not Echoed
// where the sender has RTT.
TEST(ExportColumnHeader, BothSidesBothUnitSystems) {
    SetUsedUnit(0);
    EXPECT_EQ(FormatColumnHeader(false, AllColumns()),
              "Connection #i (Protocol)\tDate\tTime\tTx Throughput (kb/s)\tTx Pkts Throughput (Pkts/s)"
              "\tTx Volume (kB)\tTx Packets (Pkts)\tRx Throughput (kb/s)\tRx Pkts Throughput (Pkts/s)"
              "\tRx Volume (kB)\tRx Packets (Pkts)\tRemaining Volume (kB)\tVolume To Send (kB)\tRTT (ms)"
              "\tJitter (ms)\tSeq. Num. Errors\r\n");
    SetUsedUnit(1);
    EXPECT_EQ(FormatColumnHeader(true, AllColumns()),
              "Connection #i (Protocol)\tDate\tTime\tTx Throughput (Kib/s)\tTx Pkts Throughput (Pkts/s)"
              "\tTx Volume (KiB)\tTx Packets (Pkts)\tRx Throughput (Kib/s)\tRx Pkts Throughput (Pkts/s)"
              "\tRx Volume (KiB)\tRx Packets (Pkts)\tData Not Echoed (KiB)\tRemaining Volume (KiB)"
              "\tVolume To Send (KiB)\tJitter (ms)\tSeq. Num. Errors\r\n");
    // Unit 1 is still set here, so the chosen Tx Volume column is labelled in KiB.
    EXPECT_EQ(FormatColumnHeader(false, Columns({2, 10, 12})),
              "Connection #i (Protocol)\tDate\tTime\tTx Volume (KiB)\tRTT (ms)\tSeq. Num. Errors\r\n");
    // With no columns selected, the three fixed headings remain.
    EXPECT_EQ(FormatColumnHeader(true, Columns({})), "Connection #i (Protocol)\tDate\tTime\r\n");
    // The unit system is global, so it is put back for the other tests.
    SetUsedUnit(0);
}

// previous starts at 0 and only states 0 and 1 count: a 1 after 0 gives START and sets previous to
// 1, a 0 after 1 gives END and sets it to 0. An error request gives ERROR only while errorExported
// is false; once it is true, the step is decided like a plain state step.
TEST(ExportEvents, SenderDecisionFollowsStateSequences) {
    // Each step: state, error request; the expected words of the whole run.
    struct Step {
        int32_t state;
        bool error;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<ExportEvent> expected;
        int32_t finalPrevious;
    } cases[] = {
        {{{0, false}, {2, false}, {1, false}}, {ExportEvent::None, ExportEvent::None, ExportEvent::Start}, 1},
        {{{1, false}, {4, false}, {0, false}}, {ExportEvent::Start, ExportEvent::None, ExportEvent::End}, 0},
        // Failure before connecting: one ERROR, then nothing for the second error.
        {{{2, true}, {3, true}, {3, false}}, {ExportEvent::Error, ExportEvent::None, ExportEvent::None}, 0},
        // An error after connecting, a second error is a START/END request.
        {{{1, false}, {1, true}, {0, true}}, {ExportEvent::Start, ExportEvent::Error, ExportEvent::End}, 0},
        // States other than 0 and 1 never move the previous state.
        {{{5, false}, {1, false}, {5, false}, {0, false}},
         {ExportEvent::None, ExportEvent::Start, ExportEvent::None, ExportEvent::End},
         0},
    };
    for (const Case& c : cases) {
        int32_t previous = 0;
        bool errorExported = false;
        std::vector<ExportEvent> got;
        for (const Step& s : c.steps) {
            // The final check reads previous after the run, so the function must leave its update
            // in the variable passed here.
            ExportEvent e = DecideSenderEvent(s.error, errorExported, s.state, previous);
            // The loop plays the caller's part and marks the error as exported after each ERROR.
            if (e == ExportEvent::Error) errorExported = true;
            got.push_back(e);
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(previous, c.finalPrevious);
    }
}

// Receiving against previous: true over false gives START, false over true gives END, equal flags
// give nothing. An unexported error gives ERROR whatever the flags; an exported one falls back to
// that rule.
TEST(ExportEvents, ReceiverDecision) {
    struct Case {
        bool error, errorExported, receiving, previous;
        ExportEvent expected;
    } cases[] = {
        {false, false, true, false, ExportEvent::Start}, {false, false, false, true, ExportEvent::End},
        {false, false, true, true, ExportEvent::None},   {false, false, false, false, ExportEvent::None},
        {true, false, true, true, ExportEvent::Error},   {true, true, true, false, ExportEvent::Start},
        {true, true, false, false, ExportEvent::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideReceiverEvent(c.error, c.errorExported, c.receiving, c.previous), c.expected);
    EXPECT_STREQ(ExportEventWord(ExportEvent::Start), "START");
    EXPECT_STREQ(ExportEventWord(ExportEvent::End), "END");
    EXPECT_STREQ(ExportEventWord(ExportEvent::Error), "ERROR");
    // None has no word, and a null word makes FormatLineHead write a plain sample head.
    EXPECT_EQ(ExportEventWord(ExportEvent::None), nullptr);
}

// Baseline sender input: a running, connected UDP row with every figure present; each case below
// changes one rule.
SenderColumnInput RunningUdp() {
    SenderColumnInput in;
    in.Protocol = 1;
    in.State = 1;
    in.Running = true;
    in.TxBitRate = 2'000'000.0;
    in.RxBitRate = 1'024'000.0;
    in.TxPacketRate = 12.7;
    in.RxPacketRate = 3.2;
    in.TxBytes = 1'536'999;
    in.RxBytes = 2'048;
    in.TxPackets = 5'000'000'000ull;  // past 32 bits: written whole
    in.RxPackets = 7;
    in.VolumeToSend = 10'000'000;
    in.VolumeRemaining = 1'536'999;
    in.RttMean = 12;
    in.JitterMean = 3;
    in.SeqErrors = 0;
    in.LiveRttValid = true;
    in.LiveHeaderSeen = true;
    return in;
}

// With divisor 1000, RxBitRate 1,024,000 gives 1024.00 and RxBytes 2,048 give 2.00; with 1024 they
// give 1000.00 and 2.00. Event lines cut the packet rates to whole numbers, 12.7 to 12 and 3.2 to
// 3.
TEST(ExportSenderColumns, RulesByProtocolAndLineKind) {
    struct Case {
        const char* name;
        SenderColumnInput in;
        uint64_t divisor;
        const char* expected;
    };
    std::vector<Case> cases;
    {
        SenderColumnInput in = RunningUdp();
        cases.push_back({"udp sample decimal", in, 1000,
                         "\t2000.00\t12.70\t1536.00\t5000000000\t1024.00\t3.20\t2.00\t7\t1536.00\t10000.00\t12\t3\t0"});
        in.EventLine = true;
        cases.push_back({"udp event: packet rates whole", in, 1000,
                         "\t2000.00\t12\t1536.00\t5000000000\t1024.00\t3\t2.00\t7\t1536.00\t10000.00\t12\t3\t0"});
    }
    {
        SenderColumnInput in = RunningUdp();
        in.RttOption = true;
        // RttOption puts the marker byte before both volume columns; 10,000,000 over 1024 is
        // 9765.6, cut to 9765.00.
        cases.push_back({"marked volumes, binary", in, 1024,
                         "\t1953.12\t12.70\t1500.00\t5000000000\t1000.00\t3.20\t2.00\t7\t\xB1 1500.00\t\xB1 9765.00"
                         "\t12\t3\t0"});
    }
    {
        SenderColumnInput in = RunningUdp();
        in.Protocol = 2;
        // ICMP keeps only the two packet counts, RTT and sequence errors.
        cases.push_back({"icmp", in, 1000, "\tN/A\tN/A\tN/A\t5000000000\tN/A\tN/A\tN/A\t7\tN/A\tN/A\t12\tN/A\t0"});
        // Without valid round-trip figures, the RTT and sequence error columns turn to N/A as
        // well.
        in.LiveRttValid = false;
        cases.push_back({"icmp before round-trip figures", in, 1000,
                         "\tN/A\tN/A\tN/A\t5000000000\tN/A\tN/A\tN/A\t7\tN/A\tN/A\tN/A\tN/A\tN/A"});
    }
    {
        SenderColumnInput in = RunningUdp();
        in.Protocol = 0;
        // State 0 on a sample line counts as idle: rates and volumes show 0.00, packet columns
        // N/A.
        in.State = 0;  // runs but is not connected: idle
        cases.push_back({"tcp idle sample", in, 1000,
                         "\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\t0.00\t12\t3\t0"});
        // Generator type 1 turns the remaining and to-send volume columns to N/A.
        in.GeneratorType = 1;
        cases.push_back({"tcp idle packet generator", in, 1000,
                         "\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\tN/A\tN/A\t12\t3\t0"});
        in.EventLine = true;  // event lines are never idle
        // On an event line the same TCP row writes its real rates and volumes.
        cases.push_back({"tcp event", in, 1000,
                         "\t2000.00\tN/A\t1536.00\tN/A\t1024.00\tN/A\t2.00\tN/A\tN/A\tN/A\t12\t3\t0"});
    }
    {
        SenderColumnInput in = RunningUdp();
        in.Running = false;  // udp idle in the record area
        // A UDP row that is not running writes 0 in its packet columns as well as 0.00 elsewhere.
        cases.push_back({"udp idle sample", in, 1000, "\t0.00\t0\t0.00\t0\t0.00\t0\t0.00\t0\t0.00\t0.00\t12\t3\t0"});
    }
    {
        SenderColumnInput in = RunningUdp();
        in.Protocol = 3;
        in.TxBitRate = -1.0;
        in.TxPacketRate = -1.0;
        in.RttMean = -1;
        in.SeqErrors = -1;
        // The negative rates, RTT and error count each print N/A; in this SCTP case the receive
        // columns are N/A too.
        cases.push_back({"sctp and missing values", in, 1000,
                         "\tN/A\tN/A\t1536.00\t5000000000\tN/A\tN/A\tN/A\tN/A\t1536.00\t10000.00\tN/A\tN/A\tN/A"});
    }
    {
        SenderColumnInput in = RunningUdp();
        in.LiveHeaderSeen = false;
        in.JitterMean = -1;
        // With no header seen and jitter -1, the jitter column prints N/A.
        cases.push_back({"no header seen", in, 1000, "\tN/A"});
    }
    for (const Case& c : cases) {
        // Only the last case checks column 11 alone; all others use every column.
        ExportColumnFlags cols = std::string(c.name) == "no header seen" ? Columns({11}) : AllColumns();
        EXPECT_EQ(FormatSenderColumns(c.in, cols, c.divisor), c.expected) << c.name;
    }
    // Only the chosen columns, in column order.
    EXPECT_EQ(FormatSenderColumns(RunningUdp(), Columns({12, 3, 1}), 1000), "\t12.70\t5000000000\t0");
    // No columns give an empty string, without even a leading tab.
    EXPECT_EQ(FormatSenderColumns(RunningUdp(), Columns({}), 1000), "");
}

// Baseline receiver input: a UDP row receiving in working mode 2, which the cases call an echoer;
// RxPackets is 2^32 and is written whole.
ReceiverColumnInput EchoingUdp() {
    ReceiverColumnInput in;
    in.Protocol = 1;
    in.WorkingMode = 2;
    in.Receiving = true;
    in.TxBitRate = 8000.0;
    in.RxBitRate = 16000.0;
    in.TxPacketRate = 1.5;
    in.RxPacketRate = 2.25;
    in.TxBytes = 4096;
    in.RxBytes = 8192;
    in.TxPackets = 4;
    in.RxPackets = 4'294'967'296ull;
    in.VolumeToSend = 3000;
    in.VolumeRemaining = 1000;
    in.DataNotEchoed = 17;
    in.JitterMean = 2;
    in.SeqErrors = 1;
    in.LiveHeaderSeen = true;
    return in;
}

// With divisor 1000, 8000 gives 8.00, 4096 bytes 4.00 and 8192 bytes 8.00.
TEST(ExportReceiverColumns, RulesByProtocolAndMode) {
    struct Case {
        const char* name;
        ReceiverColumnInput in;
        const char* expected;
    };
    std::vector<Case> cases;
    {
        ReceiverColumnInput in = EchoingUdp();
        // An echoer writes Data Not Echoed and N/A for both volume columns.
        cases.push_back({"udp echoer", in,
                         "\t8.00\t1.50\t4.00\t4\t16.00\t2.25\t8.00\t4294967296\t17\tN/A\tN/A\t2\t1"});
        in.EventLine = true;  // same rules, packet rates stay real
        cases.push_back({"udp echoer event", in,
                         "\t8.00\t1.50\t4.00\t4\t16.00\t2.25\t8.00\t4294967296\t17\tN/A\tN/A\t2\t1"});
    }
    {
        ReceiverColumnInput in = EchoingUdp();
        in.Protocol = 0;
        in.Receiving = false;
        // An idle TCP sample writes 0.00 for rates and volumes, N/A for packet columns and 0 for
        // Data Not Echoed; the event line below writes the real values.
        cases.push_back({"tcp idle sample", in, "\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0\tN/A\tN/A\t2\t1"});
        in.EventLine = true;
        cases.push_back({"tcp event", in, "\t8.00\tN/A\t4.00\tN/A\t16.00\tN/A\t8.00\tN/A\t17\tN/A\tN/A\t2\t1"});
    }
    {
        ReceiverColumnInput in = EchoingUdp();
        // Mode 4 with RttOption: Data Not Echoed is N/A and both volumes carry the marker, 1.00
        // and 3.00; with no header seen, jitter and sequence errors are N/A.
        in.WorkingMode = 4;
        in.RttOption = true;
        in.LiveHeaderSeen = false;
        cases.push_back({"generator marked", in,
                         "\t8.00\t1.50\t4.00\t4\t16.00\t2.25\t8.00\t4294967296\tN/A\t\xB1 1.00\t\xB1 3.00\tN/A\tN/A"});
        // Packet generator type 1 turns both volumes to N/A.
        in.GeneratorType = 1;
        in.RttOption = false;
        cases.push_back({"packet generator", in,
                         "\t8.00\t1.50\t4.00\t4\t16.00\t2.25\t8.00\t4294967296\tN/A\tN/A\tN/A\tN/A\tN/A"});
    }
    {
        ReceiverColumnInput in = EchoingUdp();
        in.Protocol = 3;
        in.EventLine = true;
        in.RxBitRate = -1.0;
        // The negative RxBitRate prints N/A; in this SCTP event the Tx columns are N/A while Rx
        // packet rate, volume and packets are written.
        cases.push_back({"sctp event", in, "\tN/A\tN/A\tN/A\tN/A\tN/A\t2.25\t8.00\t4294967296\tN/A\tN/A\tN/A\t2\t1"});
    }
    for (const Case& c : cases) EXPECT_EQ(FormatReceiverColumns(c.in, AllColumns(), 1000), c.expected) << c.name;
}

// A rate of exactly 0.0 next to a byte count above 0 is traced, in the
// rate columns only and never after an N/A rule other than TCP in events.
TEST(ExportSenderColumns, NullThroughputIsTraced) {
    nvtest::TempDir dir;
    const auto log = dir / "trace.log";
    // The debug level is global, so it is saved here and restored at the end.
    const int32_t level = g_GeneratorDebugLevel.load();
    // Error traces are written to the debug file opened next.
    g_GeneratorDebugLevel = TRACE_ERROR | TRACE_TO_FILE;
    ASSERT_TRUE(OpenDebugFile(log.string()));
    struct Case {
        int32_t protocol;
        bool event;
        std::initializer_list<int> columns;
        bool traced;
    } cases[] = {
        {1, false, {0}, true},    // udp transmit bit rate
        {1, false, {1}, true},    // udp transmit packet rate
        {0, true, {1}, true},     // tcp N/A in an event line
        {0, false, {1}, false},   // tcp N/A in a sample line
        {2, false, {0, 1}, false},  // icmp N/A
        {1, false, {2, 3, 12}, false},
    };
    for (const Case& c : cases) {
        SenderColumnInput in = RunningUdp();
        in.Protocol = c.protocol;
        in.EventLine = c.event;
        in.TxBitRate = 0.0;
        in.TxPacketRate = 0.0;
        // The log only grows, so the bytes past this size are exactly what this case added.
        const std::size_t before = nvtest::ReadFileBytes(log).size();
        FormatSenderColumns(in, Columns(c.columns), 1000);
        const std::string added = nvtest::ReadFileBytes(log).substr(before);
        EXPECT_EQ(added.find("Error : Throughput is null") != std::string::npos, c.traced)
            << c.protocol << " " << c.event;
    }
    // The debug file is closed before the level is restored.
    CloseDebugFile();
    g_GeneratorDebugLevel = level;
}

}  // namespace
}  // namespace nv
