// The receiver page's figures and its statistics export: real datagrams on
// loopback reach the list and the export file, and the export states follow
// the start and the stop.
#include <QPushButton>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/automation/automation_result.h"
#include "generator/controls/gradient_progress.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/pages/sender/sender_stats_links.h"
#include "generator/resources/string_table.h"
#include "tests/generator/pages/receiver/receiver_support.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"
#include "tests/support/small_filesystem.h"

namespace {

using namespace rxtest;
namespace fs = std::filesystem;

// The export's reactions reach the page, as the program's events do.
class PageExportEvents : public nv::ExportPageEvents {
public:
    // Forwarded only for receiver events and only while the receiver page global exists, so sender
    // events and a destroyed page are ignored.
    void OnStopExport(bool isReceiver) override {
        if (isReceiver && pCReceiver) pCReceiver->OnStopExport();
    }
    void SetExportStatus(bool isReceiver, int32_t state) override {
        if (isReceiver && pCReceiver) pCReceiver->SetExportStatus(state);
    }
    void ShowExportMessage(const std::string& text) override {
        // Converts the export's CP-1252 text before showing it as an error message.
        nv::ShowMessage(nv::FromCp1252(text), nv::MessageIcon::Error);
    }
    bool NobodyWatches() const override { return false; }
};

class ReceiverExport : public ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        // Installed after the base SetUp and removed before the base TearDown. The error-shown
        // flag is cleared so each test meets its own first error message.
        nv::SetExportPageEvents(&events_);
        nv::g_ReceiverExportErrorShown.store(0);
    }
    void TearDown() override {
        // An export a test left open is closed while the events are still installed, before the
        // temporary folder goes away with dir_.
        if (nv::ReceiverExportFile().IsOpen()) CloseExportFile(nv::ReceiverExportFile());
        nv::SetExportPageEvents(nullptr);
        ReceiverFixture::TearDown();
    }
    // Row #01 exported with every column.
    void ArmExport(const std::string& file, bool automatic) {
        ExportParameters& e = g_ReceiverExport;
        e.Armed = 1;
        e.IsReceiver = 1;
        nv::CopyToField(e.FileName, file);
        e.CnxSelected[0] = 1;
        for (auto& c : e.ColumnSelected) c = 1;
        // A 10 MB limit; tests that need another limit overwrite MaxSizeMB after this call.
        e.MaxSizeMB = 10;
        e.AutoExport = automatic ? 1 : 0;
    }
    std::string Status() const { return page_->ExportStatusField()->text().toStdString(); }

    PageExportEvents events_;
    nvtest::TempDir dir_;
};

// Sends count headed datagrams in bursts of 50, each burst once the row
// counted the one before (the socket's buffer never overflows under load).
void SendHeadedDatagrams(int port, int count) {
    nvtest::UdpSender to(port);
    uint8_t packet[100] = {};
    for (int k = 0; k < count; ++k) {
        PacketHeader h;
        h.Magic = SENDER_MAGIC;
        h.Sequence = static_cast<uint32_t>(k);
        h.SendTime = nv::TickMs32();
        // Each datagram is 100 bytes: the header plus whatever payload remains, so 1000 of them
        // make the 100,000 bytes the list shows.
        h.Length = sizeof packet - PACKET_HEADER_SIZE;
        nv::WritePacketHeader(packet, h);
        to.Send(packet, sizeof packet);
        // Every 50th datagram waits up to 10 s for connection #01's counter to reach k + 1. A
        // timeout is not checked here; the caller's own count catches it.
        if (k % 50 == 49) {
            const uint64_t sent = static_cast<uint64_t>(k + 1);
            WaitFor([sent] { return g_RuntimeStatistics.RxCnx[0].RxPackets.load() >= sent; }, 10'000);
        }
    }
}

int CountLines(const std::string& text, const std::string& start) {
    int n = 0;
    // Only matches preceded by CRLF count, so a match on the file's first line is not counted. p +
    // 1 resumes the search just past each match's start.
    for (std::size_t p = 0; (p = text.find("\r\n" + start, p)) != std::string::npos; ++p) ++n;
    return n;
}

TEST_F(ReceiverExport, DatagramsReachTheListAndTheAutomaticExport) {
    const int port = nvtest::FreeUdpLoopbackPort();
    SetRow(0, "ANY_ADDRESS", port, nv::kProtocolUdp);
    const std::string file = (dir_.path() / "rx.txt").string();
    ArmExport(file, true);
    MakePage();
    // With the automatic export armed, the page shows it enabled before Start, and the Start click
    // opens the file.
    EXPECT_EQ(Status(), "Export is enabled");
    QTest::mouseClick(page_->StartButton(), Qt::LeftButton);
    ASSERT_EQ(page_->m_bExportOpen, 1);
    ASSERT_EQ(Rt(0).Active.load(), 1);
    SendHeadedDatagrams(port, 1000);
    ASSERT_TRUE(WaitFor([] { return Rt(0).RxPackets.load() == 1000; })) << Rt(0).RxPackets.load();
    page_->RefreshAllCnx();  // the main timer's refresh
    EXPECT_EQ(g_RuntimeSnapshot.RxCnx[0].RxPackets.load(), 1000u);
    EXPECT_EQ(Status(), "Export is running");
    EXPECT_TRUE(page_->BusyBar()->isVisible());
    // 1000 datagrams × 100 bytes = 100,000 bytes, printed with thousands separators.
    EXPECT_NE(page_->ToolText(17).indexOf("Rx Pkts=1,000 Bytes=100,000"), -1) << page_->ToolText(17).toStdString();
    page_->setFixedSize(page_->size());
    nvtest::SaveScreenshot(*page_, "CReceiver-export-running");

    QTest::mouseClick(page_->StopButton(), Qt::LeftButton);
    EXPECT_EQ(page_->m_bExportOpen, 0);
    EXPECT_EQ(Status(), "Export is enabled");
    EXPECT_FALSE(page_->BusyBar()->isVisible());
    // Read after Stop, once the page has closed the export file.
    const std::string text = nvtest::ReadFileBytes(file);
    EXPECT_NE(text.find(" (UTC Time)\r\nNetvolley V2 Zentrel Receiver\r\nConnection #i (Protocol)\tDate\tTime"),
              std::string::npos)
        << text;
    // Starting writes one START line for the connection; the refresh adds at least one sample
    // line.
    EXPECT_EQ(CountLines(text, "Connection #01 (UDP) START\t"), 1) << text;
    EXPECT_GE(CountLines(text, "Connection #01 (UDP)\t"), 1) << text;
    // The last sample counts every datagram (column 7, Rx Packets).
    const std::size_t last = text.rfind("\r\nConnection #01 (UDP)\t");
    ASSERT_NE(last, std::string::npos);
    // Cuts out the last sample line, between its leading CRLF and the next one.
    const std::string line = text.substr(last + 2, text.find("\r\n", last + 2) - last - 2);
    std::vector<std::string> fields;
    // Splits on tabs. b runs up to line.size() so that a trailing empty field is kept and the
    // field count stays exact.
    for (std::size_t b = 0, e; b <= line.size(); b = e + 1) {
        e = line.find('\t', b);
        if (e == std::string::npos) e = line.size();
        fields.push_back(line.substr(b, e - b));
    }
    // Connection, date and time come first, then the 13 selected columns.
    ASSERT_EQ(fields.size(), 3u + 13u) << line;
    EXPECT_EQ(fields[3 + 7], "1000") << line;

    // Reset Display clears the figures, in the records and on the list.
    ASSERT_TRUE(page_->ResetDisplayButton()->isEnabled());
    QTest::mouseClick(page_->ResetDisplayButton(), Qt::LeftButton);
    EXPECT_EQ(Rt(0).RxPackets.load(), 0u);
    EXPECT_EQ(Rt(0).RxBytes.load(), 0u);
    EXPECT_EQ(Rt(0).RxBitRate.load(), -1.0);
    EXPECT_EQ(Rt(0).SeqErrors.load(), -1);
    EXPECT_EQ(g_RuntimeSnapshot.RxCnx[0].RxPackets.load(), 0u);
    EXPECT_NE(page_->ToolText(17).indexOf("Rx Pkts=0 Bytes=0"), -1);
}

TEST_F(ReceiverExport, StartExportAnswersForAFullFileAndAnUnopenableName) {
    MakePage();
    const fs::path full = dir_.path() / "full.txt";
    {
        std::ofstream out(full, std::ios::binary);
        // 2,000,001 bytes exceeds a 1 MB maximum whether a megabyte is counted as 1,000,000 or
        // 1,048,576 bytes.
        out << std::string(2'000'001, 'x');
    }
    ArmExport(full.string(), false);
    g_ReceiverExport.MaxSizeMB = 1;
    EXPECT_EQ(page_->StartExport(), RES_RECEIVER_STATS_FILE_FULL);
    EXPECT_EQ(page_->m_bExportOpen, 0);
    EXPECT_EQ(Status(), "Export is stopped");
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text.toStdString(),
              "The export stats file " + full.string() + " has reached the maximum size defined.");

    boxes_.clear();
    // The open fails on a folder that does not exist; this answer also disarms the export.
    const std::string missing = (dir_.path() / "no-such-folder" / "rx.txt").string();
    ArmExport(missing, false);
    EXPECT_EQ(page_->StartExport(), RES_RECEIVER_STATS_FILE_ERROR);
    EXPECT_EQ(page_->m_bExportOpen, 0);
    EXPECT_EQ(g_ReceiverExport.Armed, 0);
    const auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(), "Netvolley V2 can't open the export statistics file '" + missing +
                                               "' (No such file or directory). Export of Statistics has been aborted.");
}

TEST_F(ReceiverExport, AFileAtItsMaximumGetsTheSessionHeaderButNoColumnHeader) {
    MakePage();
    const fs::path file = dir_.path() / "at-limit.txt";
    {
        std::ofstream out(file, std::ios::binary);
        // Exactly 10,000,000 bytes against the 10 MB set by ArmExport already counts as full.
        out << std::string(10'000'000, 'x');
    }
    ArmExport(file.string(), false);
    EXPECT_EQ(page_->StartExport(), RES_RECEIVER_STATS_FILE_FULL);
    EXPECT_EQ(page_->m_bExportOpen, 0);
    EXPECT_EQ(Status(), "Export is stopped");
    // substr skips the filler, so only what StartExport appended is searched.
    const std::string added = nvtest::ReadFileBytes(file).substr(10'000'000);
    EXPECT_NE(added.find("Netvolley V2 Zentrel Receiver\r\n"), std::string::npos) << added;
    EXPECT_EQ(added.find("Connection #i (Protocol)"), std::string::npos) << added;
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text.toStdString(),
              "The export stats file " + file.string() + " has reached the maximum size defined.");
}

TEST_F(ReceiverExport, AFullDiskLosesBlocksButKeepsTheExportAndSaysSoOnce) {
    nvtest::SmallFilesystem disk(64 * 1024);
    // The small filesystem may be unavailable on the machine; the test is then skipped with the
    // reason given.
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    const std::string name = (disk.root() / "rx.txt").string();
    std::ofstream{name};  // empty: its first byte needs room the disk no longer has
    // The file is created before the disk is filled, so opening it for the export succeeds and
    // only the later writes fail.
    ASSERT_TRUE(disk.Fill());
    const int port = nvtest::FreeUdpLoopbackPort();
    SetRow(0, "ANY_ADDRESS", port, nv::kProtocolUdp);
    ArmExport(name, true);
    MakePage();
    QTest::mouseClick(page_->StartButton(), Qt::LeftButton);
    ASSERT_EQ(page_->m_bExportOpen, 1);
    SendHeadedDatagrams(port, 50);
    for (int refresh = 0; refresh < 3; ++refresh) page_->RefreshAllCnx();  // three blocks, each lost
    EXPECT_EQ(page_->m_bExportOpen, 1);
    EXPECT_TRUE(nv::ReceiverExportFile().IsOpen());
    EXPECT_EQ(Status(), "Export is losing lines");
    const auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(),
              "Netvolley V2 can't write to the export statistics file '" + name + "' (" +
                  std::string(std::strerror(ENOSPC)) +
                  "). Its lines are lost until the file can be written again; the export goes on.");
    page_->setFixedSize(page_->size());
    nvtest::SaveScreenshot(*page_, "CReceiver-export-write-failed");
    // Stopping closes the file on the small filesystem before it is torn down at the end of the
    // test.
    QTest::mouseClick(page_->StopButton(), Qt::LeftButton);
}

TEST_F(ReceiverExport, OddExportBlocksGiveTheirResultsWithoutACrash) {
    MakePage();
    const std::string fresh = (dir_.path() / "fresh.txt").string();
    struct Case {
        const char* what;
        std::string name;
        int32_t maxSize;
        bool terminated;
        int result;
    } cases[] = {
        {"maximum 0, new file: full once its session header is in", fresh, 0, true, RES_RECEIVER_STATS_FILE_FULL},
        {"maximum 5000", fresh, 5000, true, 0},
        {"a folder", dir_.path().string(), 10, true, RES_RECEIVER_STATS_FILE_ERROR},
        {"a name without terminator", std::string(260, 'n'), 10, false, RES_RECEIVER_STATS_FILE_ERROR},
    };
    // With maximum 0, a new file is full as soon as its session header is in; 5000 leaves room and
    // opens. A folder name, and a name filling the whole buffer, both fail to open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArmExport(c.name, false);
        g_ReceiverExport.MaxSizeMB = c.maxSize;
        // Overwrites the whole FileName buffer so that it holds no terminating zero; StartExport
        // must still answer with an error.
        if (!c.terminated) std::memset(g_ReceiverExport.FileName, 'n', sizeof g_ReceiverExport.FileName);
        EXPECT_EQ(page_->StartExport(), c.result);
        EXPECT_EQ(page_->m_bExportOpen != 0, c.result == 0);
        // Each case that started an export closes it again, so the next case begins with the file
        // closed.
        if (page_->m_bExportOpen) page_->OnStopExport();
    }
}

// The export dialog answered without a modal loop.
class AnsweringDialog : public ExportDialogRunner {
public:
    bool ok = true;
    uint8_t automatic = 0;
    // Answers in place of the modal dialog: OK copies automatic into the block's AutoExport, and
    // cancel leaves the block untouched.
    bool Run(ExportParameters& block, QWidget*) override {
        EXPECT_EQ(block.IsReceiver, 1);
        if (ok) block.AutoExport = automatic;
        return ok;
    }
};

TEST_F(ReceiverExport, NewParametersWhileTheFileIsOpenCloseItAndDisarmWithoutAutomaticExport) {
    ArmExport((dir_.path() / "p.txt").string(), false);
    MakePage();
    AnsweringDialog dialog;
    page_->SetExportDialog(&dialog);
    g_ReceiverExport.Armed = 1;
    ASSERT_EQ(page_->StartExport(), 0);
    EXPECT_TRUE(page_->ExportStopButton()->isEnabled());
    EXPECT_FALSE(page_->ExportParamsButton()->isEnabled());
    page_->SetExportStatus(3);  // not while open: nothing changes
    EXPECT_NE(Status(), "Export is stopped");
    // While the file is open, the parameters button is disabled, so the test enables it by hand in
    // order to click it.
    page_->ExportParamsButton()->setEnabled(true);
    // New parameters confirmed while the file is open, with AutoExport 0, close the file and
    // disarm the export.
    QTest::mouseClick(page_->ExportParamsButton(), Qt::LeftButton);
    EXPECT_EQ(page_->m_bExportOpen, 0);
    EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());
    EXPECT_EQ(g_ReceiverExport.Armed, 0);
    EXPECT_EQ(Status(), "Export is disabled");
    // Confirmed with the automatic export while closed: armed and enabled.
    dialog.automatic = 1;
    QTest::mouseClick(page_->ExportParamsButton(), Qt::LeftButton);
    EXPECT_EQ(g_ReceiverExport.Armed, 1);
    EXPECT_EQ(Status(), "Export is enabled");
    // Cancel changes nothing.
    dialog.ok = false;
    // Armed is cleared first, so a cancelled dialog that still armed the export would show up
    // here.
    g_ReceiverExport.Armed = 0;
    QTest::mouseClick(page_->ExportParamsButton(), Qt::LeftButton);
    EXPECT_EQ(g_ReceiverExport.Armed, 0);
    // The dialog is a local of this test body, while page_ lives until TearDown, so the page must
    // not keep its address afterwards.
    page_->SetExportDialog(nullptr);
}

}  // namespace
