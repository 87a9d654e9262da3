// Whole export sessions written through the real files: header, column
// header, sample block, START, END and ERROR lines, byte for byte.
#include <gtest/gtest.h>

#include "generator/statistics/export/export_lines.h"
#include "tests/generator/statistics/export/export_support.h"

namespace nvtest {
namespace {

// Shorthand for the relaxed order of every atomic load below; each load reads a value stored
// earlier on the same thread by the calls just made.
constexpr auto kR = std::memory_order_relaxed;

// Adds nothing to ExportFixture: each test starts from zeroed globals, a clock that returns now_
// and a recorder of page reactions.
class ExportSessionTest : public ExportFixture {};

// Three selected sender connections (UDP with the packet header, TCP not yet
// connected, ICMP with round-trip figures), one running but not selected,
// one selected but not running.
void SetUpSenderSide(const std::string& path) {
    // The file name goes into the sender block, and the tests then open the export file under
    // exactly this name.
    SetExportName(g_SenderExport, path);
    // Every column is selected, so the column header and each line carry all sender columns in
    // column order.
    for (auto& c : g_SenderExport.ColumnSelected) c = 1;
    // Rows 0 to 2 give the three lines of the sample block; row 4 is selected but never set
    // running, so it writes no line.
    g_SenderExport.CnxSelected[0] = g_SenderExport.CnxSelected[1] = g_SenderExport.CnxSelected[2] = 1;
    g_SenderExport.CnxSelected[4] = 1;
    g_SenderExport.AutoExport = 1;
    g_Context.SenderCnx[0].Protocol = nv::kProtocolUdp;
    // With RttOption on, this UDP row writes its remaining and to-send volumes behind a marker
    // byte, as the expected lines show.
    g_Context.SenderCnx[0].Generator.RttOption = 1;
    g_Context.SenderCnx[1].Protocol = nv::kProtocolTcp;
    g_Context.SenderCnx[2].Protocol = nv::kProtocolIcmp;
    // Row 2 is ICMP: only its packet counts, its round-trip figure and its sequence errors appear,
    // and every other column is N/A.
    g_Context.SenderCnx[2].Generator.GeneratorType = GENERATOR_PACKETS;
    // Row 3 is set running below but is not selected, so neither the sample block nor the event
    // checks write it.
    g_Context.SenderCnx[3].Protocol = nv::kProtocolUdp;

    CnxRuntime& a = g_RuntimeStatistics.Cnx[0];
    a.Running = 1;
    a.State = CNX_CONNECTED;
    // For unit 0 the divisor is 1000, so 2,000,000 gives 2000.00; for unit 1 it is 1024, giving
    // 1953.12.
    a.TxBitRate = 2'000'000.0;
    // Sample lines write this rate as 12.70, event lines as the whole number 12.
    a.TxPacketRate = 12.7;
    // Byte counts are cut to whole units: 1,536,999 gives 1536.00 with divisor 1000 and 1500.00
    // with 1024.
    a.TxBytes = 1'536'999;
    // Above 32 bits: the packet column shows all ten digits.
    a.TxPackets = 5'000'000'000ull;
    a.RxBytes = 0;
    a.RxPackets = 0;
    a.VolumeToSend = 10'000'000;
    // 8,463,001 remaining gives 8463.00 with divisor 1000 and 8264.00 with 1024; 10,000,000 to
    // send gives 10000.00 and 9765.00.
    a.VolumeRemaining = 8'463'001;
    CnxRuntime& b = g_RuntimeStatistics.Cnx[1];
    b.Running = 1;
    // A running but idle TCP row: its sample line writes 0.00 for rates and volumes and N/A for
    // the packet columns.
    b.State = CNX_IDLE;
    CnxRuntime& c = g_RuntimeStatistics.Cnx[2];
    c.Running = 1;
    c.State = CNX_CONNECTED;
    c.TxPackets = 10;
    c.RxPackets = 9;
    // With RttValid set, the ICMP line shows RttMean 3, and the error count 1 follows it.
    c.RttValid = 1;
    c.RttMean = 3;
    c.SeqErrors = 1;
    g_RuntimeStatistics.Cnx[3].Running = 1;
    // Every write below reads g_RuntimeSnapshot, so the statistics are copied into it only after
    // all fields are set.
    nv::TakeRecordSnapshot(g_RuntimeSnapshot, g_RuntimeStatistics);
}

// One unit system and the exact bytes the session must leave in the file: 0 gives decimal labels
// and divisor 1000, 1 gives binary labels and divisor 1024.
struct UnitCase {
    int usedUnit;
    const char* expected;
};

TEST_F(ExportSessionTest, SenderSessionGoldenBytes) {
    const UnitCase cases[] = {
        {0,
         "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\nNetvolley V2 Zentrel Sender\r\n"
         "Connection #i (Protocol)\tDate\tTime\tTx Throughput (kb/s)\tTx Pkts Throughput (Pkts/s)\tTx Volume (kB)"
         "\tTx Packets (Pkts)\tRx Throughput (kb/s)\tRx Pkts Throughput (Pkts/s)\tRx Volume (kB)\tRx Packets (Pkts)"
         "\tRemaining Volume (kB)\tVolume To Send (kB)\tRTT (ms)\tJitter (ms)\tSeq. Num. Errors\r\n"
         "Connection #01 (UDP)\t01/03/2026\t08:05:11.250\t2000.00\t12.70\t1536.00\t5000000000\tN/A\tN/A\t0.00\t0"
         "\t\xB1 8463.00\t\xB1 10000.00\tN/A\tN/A\tN/A\r\n"
         "Connection #02 (TCP)\t01/03/2026\t08:05:11.250\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\t0.00"
         "\tN/A\tN/A\tN/A\r\n"
         "Connection #03 (ICMP)\t01/03/2026\t08:05:11.250\tN/A\tN/A\tN/A\t10\tN/A\tN/A\tN/A\t9\tN/A\tN/A\t3\tN/A\t1\r\n"
         "Connection #01 (UDP) START\t01/03/2026\t08:05:12.000\t2000.00\t12\t1536.00\t5000000000\tN/A\tN/A\t0.00\t0"
         "\t\xB1 8463.00\t\xB1 10000.00\tN/A\tN/A\tN/A\r\n"
         "Connection #02 (TCP) ERROR\t01/03/2026\t08:05:13.500\tTCP connect failed (10061)\r\n"
         "Connection #01 (UDP) END\t01/03/2026\t08:05:14.999\t2000.00\t12\t1536.00\t5000000000\tN/A\tN/A\t0.00\t0"
         "\t\xB1 8463.00\t\xB1 10000.00\tN/A\tN/A\tN/A\r\n"},
        {1,
         "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\nNetvolley V2 Zentrel Sender\r\n"
         "Connection #i (Protocol)\tDate\tTime\tTx Throughput (Kib/s)\tTx Pkts Throughput (Pkts/s)\tTx Volume (KiB)"
         "\tTx Packets (Pkts)\tRx Throughput (Kib/s)\tRx Pkts Throughput (Pkts/s)\tRx Volume (KiB)\tRx Packets (Pkts)"
         "\tRemaining Volume (KiB)\tVolume To Send (KiB)\tRTT (ms)\tJitter (ms)\tSeq. Num. Errors\r\n"
         "Connection #01 (UDP)\t01/03/2026\t08:05:11.250\t1953.12\t12.70\t1500.00\t5000000000\tN/A\tN/A\t0.00\t0"
         "\t\xB1 8264.00\t\xB1 9765.00\tN/A\tN/A\tN/A\r\n"
         "Connection #02 (TCP)\t01/03/2026\t08:05:11.250\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\tN/A\t0.00\t0.00"
         "\tN/A\tN/A\tN/A\r\n"
         "Connection #03 (ICMP)\t01/03/2026\t08:05:11.250\tN/A\tN/A\tN/A\t10\tN/A\tN/A\tN/A\t9\tN/A\tN/A\t3\tN/A\t1\r\n"
         "Connection #01 (UDP) START\t01/03/2026\t08:05:12.000\t1953.12\t12\t1500.00\t5000000000\tN/A\tN/A\t0.00\t0"
         "\t\xB1 8264.00\t\xB1 9765.00\tN/A\tN/A\tN/A\r\n"
         "Connection #02 (TCP) ERROR\t01/03/2026\t08:05:13.500\tTCP connect failed (10061)\r\n"
         "Connection #01 (UDP) END\t01/03/2026\t08:05:14.999\t1953.12\t12\t1500.00\t5000000000\tN/A\tN/A\t0.00\t0"
         "\t\xB1 8264.00\t\xB1 9765.00\tN/A\tN/A\tN/A\r\n"},
    };
    // Both cases share one test body, so SetUp is called again to zero the globals and reset the
    // clock left by the previous pass; each pass writes its own file.
    for (const UnitCase& uc : cases) {
        SetUp();
        SetUsedUnit(uc.usedUnit);
        const auto path = dir_ / ("sender" + std::to_string(uc.usedUnit) + ".txt");
        SetUpSenderSide(path.string());
        nv::ExportFile& file = nv::SenderExportFile();
        // Opening writes the session header and the column header, both stamped with the time
        // SetUp just set; a result of 1 means the file is open.
        ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, g_SenderExport.MaxSizeMB), 1);

        SetTime(8, 5, 11, 250);
        // Sample block: event flag off and row -1, so one line per selected running row, in row
        // order.
        WriteExportLines(g_RuntimeSnapshot, nullptr, false, file, false, -1, 10, false, "");
        SetTime(8, 5, 12, 0);
        // Event check for row 0: state 1 against a previous state of 0 gives START, with the same
        // columns as the sample line except the whole packet rate.
        WriteExportLines(g_RuntimeSnapshot, nullptr, false, file, true, 0, 10, false, "");
        // Only the snapshot's previous state moves to 1; the statistics record keeps 0.
        EXPECT_EQ(g_RuntimeSnapshot.Cnx[0].PreviousState.load(kR), 1);
        EXPECT_EQ(g_RuntimeStatistics.Cnx[0].PreviousState.load(kR), 0);  // the page copies it back
        // The same state again: nothing.
        WriteExportLines(g_RuntimeSnapshot, nullptr, false, file, true, 0, 10, false, "");
        SetTime(8, 5, 13, 500);
        // Row 1 gets an ERROR line that carries the message text in place of the columns.
        nv::ReportExportError(false, 1, "TCP connect failed (10061)");
        nv::ReportExportError(false, 1, "TCP connect failed (10061)");  // one ERROR line per start
        // A connection that is not selected: nothing, its previous state stays.
        g_RuntimeSnapshot.Cnx[3].State = CNX_CONNECTED;
        WriteExportLines(g_RuntimeSnapshot, nullptr, false, file, true, 3, 10, false, "");
        nv::ReportExportError(false, 3, "not written");
        EXPECT_EQ(g_RuntimeSnapshot.Cnx[3].PreviousState.load(kR), 0);
        // The error on the unselected row does not set its ErrorExported flag either.
        EXPECT_EQ(g_RuntimeStatistics.Cnx[3].ErrorExported.load(kR), 0);
        SetTime(8, 5, 14, 999);
        // Row 0 going idle against a previous state of 1 gives END, with the same column values as
        // its START line.
        g_RuntimeSnapshot.Cnx[0].State = CNX_IDLE;
        WriteExportLines(g_RuntimeSnapshot, nullptr, false, file, true, 0, 10, false, "");
        nv::CloseExportFile(file);

        // The whole file must match, from the leading CRLF of the session header to the END line.
        EXPECT_EQ(ReadFileBytes(path), uc.expected) << "unit " << uc.usedUnit;
        // A normal session asks nothing of the pages: no stop, status or message call is recorded.
        EXPECT_TRUE(events_.Take().empty());
    }
}

TEST_F(ExportSessionTest, ReceiverSessionWithColumnChoiceGoldenBytes) {
    const UnitCase cases[] = {
        {0,
         "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\nNetvolley V2 Zentrel Receiver\r\n"
         "Connection #i (Protocol)\tDate\tTime\tTx Throughput (kb/s)\tTx Packets (Pkts)\tData Not Echoed (kB)"
         "\tRemaining Volume (kB)\tJitter (ms)\r\n"
         "Connection #01 (UDP)\t01/03/2026\t08:05:11.250\t8.20\t4\t17\tN/A\t2\r\n"
         "Connection #02 (TCP)\t01/03/2026\t08:05:11.250\t1048.58\tN/A\tN/A\t\xB1 1536.00\tN/A\r\n"
         "Connection #02 (TCP) START\t01/03/2026\t08:05:12.000\t1048.58\tN/A\tN/A\t\xB1 1536.00\tN/A\r\n"
         "Connection #01 (UDP) ERROR\t01/03/2026\t08:05:13.500\tUDP receive failed (10054)\r\n"
         "Connection #02 (TCP) END\t01/03/2026\t08:05:14.999\t1048.58\tN/A\tN/A\t\xB1 1536.00\tN/A\r\n"},
        {1,
         "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\nNetvolley V2 Zentrel Receiver\r\n"
         "Connection #i (Protocol)\tDate\tTime\tTx Throughput (Kib/s)\tTx Packets (Pkts)\tData Not Echoed (KiB)"
         "\tRemaining Volume (KiB)\tJitter (ms)\r\n"
         "Connection #01 (UDP)\t01/03/2026\t08:05:11.250\t8.01\t4\t17\tN/A\t2\r\n"
         "Connection #02 (TCP)\t01/03/2026\t08:05:11.250\t1024.00\tN/A\tN/A\t\xB1 1500.00\tN/A\r\n"
         "Connection #02 (TCP) START\t01/03/2026\t08:05:12.000\t1024.00\tN/A\tN/A\t\xB1 1500.00\tN/A\r\n"
         "Connection #01 (UDP) ERROR\t01/03/2026\t08:05:13.500\tUDP receive failed (10054)\r\n"
         "Connection #02 (TCP) END\t01/03/2026\t08:05:14.999\t1024.00\tN/A\tN/A\t\xB1 1500.00\tN/A\r\n"},
    };
    for (const UnitCase& uc : cases) {
        SetUp();
        SetUsedUnit(uc.usedUnit);
        const auto path = dir_ / ("receiver" + std::to_string(uc.usedUnit) + ".txt");
        SetExportName(g_ReceiverExport, path.string());
        // Receiver column indexes 0, 3, 8, 9 and 11 are Tx Throughput, Tx Packets, Data Not
        // Echoed, Remaining Volume and Jitter, and the header lists them in that order.
        for (int j : {0, 3, 8, 9, 11}) g_ReceiverExport.ColumnSelected[j] = 1;
        g_ReceiverExport.CnxSelected[0] = g_ReceiverExport.CnxSelected[1] = 1;
        g_Context.ReceiverCnx[0].Protocol = nv::kProtocolUdp;
        // An echoer row writes Data Not Echoed, here 17, and N/A for its remaining volume.
        g_Context.ReceiverCnx[0].WorkingMode = nv::kModeEchoer;
        g_Context.ReceiverCnx[1].Protocol = nv::kProtocolTcp;
        g_Context.ReceiverCnx[1].WorkingMode = nv::kModeGenerator;
        // A TCP generator with RttOption writes its remaining volume behind the marker byte.
        g_Context.ReceiverCnx[1].Generator.RttOption = 1;
        // Row 5 receives but is not selected, so it never gets a line.
        g_Context.ReceiverCnx[5].Protocol = nv::kProtocolUdp;

        RxCnxRuntime& a = g_RuntimeStatistics.RxCnx[0];
        a.Receiving = 1;
        // ReceivingShown already matches Receiving, so the event pass writes no START for row 0.
        a.ReceivingShown = 1;
        // 8200 gives 8.20 with divisor 1000 and 8.01 with 1024, from 8.0078 rounded.
        a.TxBitRate = 8200.0;
        a.TxPackets = 4;
        a.DataNotEchoed = 17;
        a.FirstHeaderSeen = 1;
        a.JitterMean = 2;
        RxCnxRuntime& b = g_RuntimeStatistics.RxCnx[1];
        b.Receiving = 1;
        // 1,048,576 gives 1048.58 with divisor 1000 and exactly 1024.00 with 1024; its Tx Packets
        // is N/A because the row is TCP.
        b.TxBitRate = 1'048'576.0;
        b.TxPackets = 100;
        // 1,536,999 remaining gives 1536.00 with divisor 1000 and 1500.00 with 1024.
        b.VolumeRemaining = 1'536'999;
        b.FirstHeaderSeen = 1;
        g_RuntimeStatistics.RxCnx[5].Receiving = 1;
        nv::TakeRecordSnapshot(g_RuntimeSnapshot, g_RuntimeStatistics);

        nv::ExportFile& file = nv::ReceiverExportFile();
        ASSERT_EQ(nv::OpenExportFile(file, g_ReceiverExport.FileName, true, 10), 1);
        SetTime(8, 5, 11, 250);
        // The sample block lists rows 0 and 1, the only selected receiving rows.
        WriteExportLines(g_RuntimeSnapshot, nullptr, true, file, false, -1, 10, false, "");
        SetTime(8, 5, 12, 0);
        // Every row is checked; only row 1, receiving but not yet shown, writes START.
        for (int i = 0; i < 16; ++i) WriteExportLines(g_RuntimeSnapshot, nullptr, true, file, true, i, 10, false, "");
        // Row 5 is not selected: its shown flag follows without a line.
        EXPECT_EQ(g_RuntimeSnapshot.RxCnx[5].ReceivingShown.load(kR), 1);
        EXPECT_EQ(g_RuntimeSnapshot.RxCnx[1].ReceivingShown.load(kR), 1);
        SetTime(8, 5, 13, 500);
        // The first error on row 0 writes one ERROR line with the message; the repeat writes
        // nothing.
        nv::ReportExportError(true, 0, "UDP receive failed (10054)");
        nv::ReportExportError(true, 0, "UDP receive failed (10054)");
        SetTime(8, 5, 14, 999);
        // Row 1 stops receiving while shown, so the next check writes END and clears its shown
        // flag.
        g_RuntimeSnapshot.RxCnx[1].Receiving = 0;
        WriteExportLines(g_RuntimeSnapshot, nullptr, true, file, true, 1, 10, false, "");
        EXPECT_EQ(g_RuntimeSnapshot.RxCnx[1].ReceivingShown.load(kR), 0);
        nv::CloseExportFile(file);

        EXPECT_EQ(ReadFileBytes(path), uc.expected) << "unit " << uc.usedUnit;
    }
}

TEST_F(ExportSessionTest, ReopeningAppendsASecondSessionAndEmptySampleBlocksWriteNothing) {
    const auto path = dir_ / "twice.txt";
    SetExportName(g_SenderExport, path.string());
    // Only column 12 is selected, so the sender header has a single column after Date and Time.
    g_SenderExport.ColumnSelected[12] = 1;
    g_SenderExport.CnxSelected[0] = 1;  // selected but not running
    nv::ExportFile& file = nv::SenderExportFile();
    ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, 10), 1);
    // Row 0 is selected but not running, so the sample block writes nothing, not even an empty
    // line.
    WriteExportLines(g_RuntimeSnapshot, nullptr, false, file, false, -1, 10, false, "");
    // The second session header must carry this later time.
    SetTime(9, 0, 0, 0);
    ASSERT_EQ(nv::OpenExportFile(file, g_SenderExport.FileName, false, 10), 1);  // closes and reopens
    nv::CloseExportFile(file);
    // Both sessions sit in one file: reopening appends a new session header instead of truncating
    // the first.
    EXPECT_EQ(ReadFileBytes(path),
              "\r\nStarting session 01/03/2026 at 08:05:09.007 (UTC Time)\r\nNetvolley V2 Zentrel Sender\r\n"
              "Connection #i (Protocol)\tDate\tTime\tSeq. Num. Errors\r\n"
              "\r\nStarting session 01/03/2026 at 09:00:00.000 (UTC Time)\r\nNetvolley V2 Zentrel Sender\r\n"
              "Connection #i (Protocol)\tDate\tTime\tSeq. Num. Errors\r\n");
}

TEST_F(ExportSessionTest, ErrorWhileClosedMarksTheRecordAndWritesNothing) {
    // Row 6 is selected on both sides, so the error requests are not dropped as unselected.
    g_SenderExport.CnxSelected[6] = 1;
    g_ReceiverExport.CnxSelected[6] = 1;
    // No export file is open, yet each call still sets the row's ErrorExported flag.
    nv::ReportExportError(false, 6, "send failed");
    nv::ReportExportError(true, 6, "receive failed");
    EXPECT_EQ(g_RuntimeStatistics.Cnx[6].ErrorExported.load(kR), 1);
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[6].ErrorExported.load(kR), 1);
    // Reporting an error does not open the file.
    EXPECT_FALSE(nv::SenderExportFile().IsOpen());
    // Nor does it ask anything of the pages.
    EXPECT_TRUE(events_.Take().empty());
}

}  // namespace
}  // namespace nvtest
