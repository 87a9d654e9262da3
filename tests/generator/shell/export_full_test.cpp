// A person's path to the maximum size of the statistics exports: the real
// main dialog receives on several UDP rows from this test's sockets, its
// refresh runs as its timer runs it, the tabs change, and the receiver export
// (and the sender's at the same moment) reaches its maximum while the rows'
// own threads write their lines. Every export that shows "Export is stopped"
// has said so in its box, once; a restart over the full file says so at once.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/automation/automation_result.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/controls/my_edit.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/eventlog/event_log.h"
#include "tests/generator/shell/automation_wire.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/row_run_fixture.h"
#include "tests/support/armed_export.h"
#include "tests/support/free_port.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr off_t kLimit = 1'000'000;  // 1 MB

void ArmAllRows(ExportParameters& e, const fs::path& file, bool receiver) {
    nvtest::ArmExport(e, file);
    e.IsReceiver = receiver ? 1 : 0;
    for (auto& c : e.CnxSelected) c = 1;
    for (auto& c : e.ColumnSelected) c = 1;
    e.MaxSizeMB = 1;
}

std::string FullText(const fs::path& file) {
    return "The export stats file " + file.string() + " has reached the maximum size defined.";
}

class ExportFull : public RowRunTest {
protected:
    // The boxes' texts, in order.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& b : boxes_.shown()) out.push_back(b.text.toStdString());
        return out;
    }
    // Shows the dialog with its refresh held still: it runs when the test
    // turns the clock (now_), once a second; the receiver page.
    CReceiver* ShowWithTheTickHeld() {
        ShowDialog();
        if (HasFatalFailure()) return nullptr;
        dlg_->findChild<QTimer*>("TIMER_MAIN_TICK")->stop();
        dlg_->SetTickSource([this] { return now_; });
        g_Context.RefreshTime = 1;
        g_LastRefreshTick = g_LastGraphTick = 0;
        dlg_->OnTimer();
        return qobject_cast<CReceiver*>(dlg_->Page(PageSlot::Receiver));
    }
    void Tick() {
        now_ += 1000;
        dlg_->OnTimer();
    }
    nvtest::PrivateHome home_;
    uint32_t now_ = 1000;
};

TEST_F(ExportFull, EveryExportStoppedAtItsSizeSaysSoInOneBox) {
    constexpr int kRows = 6;
    std::vector<int> ports;
    for (int i = 0; i < kRows; ++i) {
        CnxParameters& row = g_Context.ReceiverCnx[i];
        row.Protocol = nv::kProtocolUdp;
        row.Port = nvtest::FreeUdpLoopbackPort();
        row.WorkingMode = nv::kModeAbsorber;
        ports.push_back(row.Port);
    }
    const fs::path rxFile = home_.home() / "receiver.txt";
    const fs::path txFile = home_.home() / "sender.txt";
    ArmAllRows(g_ReceiverExport, rxFile, true);
    ArmAllRows(g_SenderExport, txFile, false);
    // The two header lines of a receiver session, as this run writes them.
    ASSERT_EQ(nv::OpenExportFile(nv::ReceiverExportFile(), g_ReceiverExport.FileName, true, 1), 1);
    CloseExportFile(nv::ReceiverExportFile());
    const off_t headers = static_cast<off_t>(fs::file_size(rxFile));

    CReceiver* page = ShowWithTheTickHeld();
    ASSERT_NE(page, nullptr);
    auto* stats = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    ASSERT_NE(stats, nullptr);

    std::vector<std::unique_ptr<nvtest::UdpSender>> senders;
    for (int port : ports) senders.push_back(std::make_unique<nvtest::UdpSender>(port));
    // The room left in the receiver file once its headers are written: the
    // rows' START lines fill the smaller ones, on the rows' threads; the
    // refresh's sample blocks fill the larger ones, on the window's thread.
    const std::vector<off_t> rooms = {0, 50, 150, 300, 600, 1500, 3000};
    for (int round = 0; round < static_cast<int>(rooms.size()); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        boxes_.clear();
        fs::remove(rxFile);
        fs::remove(txFile);
        nvtest::GrowFileTo(rxFile, kLimit - headers - rooms[static_cast<std::size_t>(round)]);
        // The sender export runs too, already past its maximum: its next
        // sample block stops it.
        ASSERT_EQ(stats->StartExport(), 0);
        stats->SetExportStatus(1);
        nvtest::GrowFileTo(txFile, kLimit + 1);
        dlg_->tabControl()->setCurrentIndex(round % 2 == 0 ? 2 : 1);
        Spin(2);
        ASSERT_TRUE(WaitFor([&] { return page->StartButton()->isEnabled(); }));
        QTest::mouseClick(page->StartButton(), Qt::LeftButton);
        ASSERT_TRUE(g_Receiving.load());
        const auto stopped = [](CMyEdit* status) { return status->text() == "Export is stopped"; };
        for (int k = 0; k < 200 && !(stopped(page->ExportStatusField()) && stopped(stats->ExportStatusField())); ++k) {
            const char datagram[64] = {};
            for (auto& s : senders) s->Send(datagram, sizeof datagram);
            Tick();
            dlg_->tabControl()->setCurrentIndex(k % 4);
            Spin(2);
        }
        Spin();
        EXPECT_EQ(page->ExportStatusField()->text(), "Export is stopped");
        EXPECT_EQ(stats->ExportStatusField()->text(), "Export is stopped");
        EXPECT_EQ(page->m_bExportOpen, 0);
        EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());
        EXPECT_GT(fs::file_size(rxFile), static_cast<uintmax_t>(kLimit));
        std::vector<std::string> boxes = Boxes();
        std::sort(boxes.begin(), boxes.end());
        EXPECT_EQ(boxes, (std::vector<std::string>{FullText(rxFile), FullText(txFile)}));

        // The rows end while the export is stopped: no further box.
        QTest::mouseClick(page->StopButton(), Qt::LeftButton);
        nv::StopReceiving();
        Spin();
        EXPECT_EQ(Boxes().size(), 2u);
        // A new start over the full file says so at once.
        boxes_.clear();
        ASSERT_TRUE(page->StartButton()->isEnabled());
        QTest::mouseClick(page->StartButton(), Qt::LeftButton);
        EXPECT_EQ(Boxes(), std::vector<std::string>{FullText(rxFile)});
        EXPECT_EQ(page->ExportStatusField()->text(), "Export is stopped");
        QTest::mouseClick(page->StopButton(), Qt::LeftButton);
        nv::StopReceiving();
        Spin();
        if (HasFailure()) break;
    }

    // The receiver stopped once a sample block has taken its file past the
    // maximum: the stop's END lines find it there.
    boxes_.clear();
    fs::remove(rxFile);
    nvtest::GrowFileTo(rxFile, kLimit - headers - 1500);
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    ASSERT_EQ(page->m_bExportOpen, 1);
    for (int k = 0; k < 200 && fs::file_size(rxFile) <= static_cast<uintmax_t>(kLimit); ++k) {
        Tick();
    }
    ASSERT_TRUE(nv::ReceiverExportFile().IsOpen());
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
    nv::StopReceiving();
    Spin();
    EXPECT_EQ(Boxes(), std::vector<std::string>{FullText(rxFile)});
    EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());
    EXPECT_EQ(page->m_bExportOpen, 0);
}

// While a scenario runs nobody answers a box: an export stopped at its
// maximum size shows none, and the run's record (the event log, as for every
// message of such a run) still says which file and why.
TEST_F(ExportFull, WhileAScenarioRunsAnExportStoppedAtItsSizeIsRecordedWithoutABox) {
    CnxParameters& row = g_Context.ReceiverCnx[0];
    row.Protocol = nv::kProtocolUdp;
    row.Port = nvtest::FreeUdpLoopbackPort();
    row.WorkingMode = nv::kModeAbsorber;
    const fs::path rxFile = home_.home() / "receiver.txt";
    ArmAllRows(g_ReceiverExport, rxFile, true);
    nv::RecordingEventLog events;
    nv::SetEventLogSink(&events);

    CReceiver* page = ShowWithTheTickHeld();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    ASSERT_EQ(page->m_bExportOpen, 1);
    app_.m_bScenarioMode.store(1);
    nvtest::GrowFileTo(rxFile, kLimit + 1);
    nvtest::UdpSender sender(row.Port);
    for (int k = 0; k < 200 && page->ExportStatusField()->text() != "Export is stopped"; ++k) {
        const char datagram[64] = {};
        sender.Send(datagram, sizeof datagram);
        Tick();
        Spin(2);
    }
    Spin();
    EXPECT_EQ(page->ExportStatusField()->text(), "Export is stopped");
    EXPECT_TRUE(Boxes().empty());
    std::vector<std::string> recorded;
    for (const nv::EventEntry& e : events.entries()) recorded.push_back(e.text);
    EXPECT_EQ(recorded, std::vector<std::string>{FullText(rxFile)});
    app_.m_bScenarioMode.store(0);
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
    nv::StopReceiving();
    Spin();
    nv::SetEventLogSink(nullptr);
    EXPECT_TRUE(Boxes().empty());
}

// A scenario's sender part whose export passes its Max Size, over the real
// automation wire: no box, and the page reads "Export is stopped" through
// the end of the connection and of the run. The part's closing DISABLE
// answers that the export is already stopped and turns it off all the same,
// so the next run's ENABLE opens the file again (and says that it is full)
// rather than answer that the export is already activated.
TEST_F(ExportFull, AScenarioExportStoppedAtItsSizeStaysStoppedAndTheNextEnableOpensItAgain) {
    const fs::path txFile = home_.home() / "scenario sender.txt";
    nv::RecordingEventLog events;
    nv::SetEventLogSink(&events);
    ShowWithTheTickHeld();
    ASSERT_FALSE(HasFatalFailure());
    auto* stats = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    ASSERT_NE(stats, nullptr);
    AutomationWire wire(*pages_, *dlg_);
    ASSERT_TRUE(wire.Listen());
    nvtest::UdpSink sink;

    struct Answer {
        int32_t value = -1;
        std::string message;
    };
    auto run = [&](const CommandMessage& m) {
        CommandResult r;
        std::memset(&r, 0, sizeof r);
        Answer a;
        OnClientThread([&] { EXPECT_EQ(wire.client.ExecuteSenderCommand(m, r, a.value), 0); }, 60'000);
        a.message.assign(r.Message, strnlen(r.Message, sizeof r.Message));
        return a;
    };
    auto line = [](int32_t code) {
        CommandMessage m;
        std::memset(&m, 0, sizeof m);
        m.Code = code;
        return m;
    };
    CommandMessage reg = line(S_REGISTER_STATISTICS);
    reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
    for (int32_t& c : reg.Parameters.RegisterStatistics.ColumnFlags) c = 1;
    std::strcpy(reg.Parameters.RegisterStatistics.FileName, txFile.c_str());
    reg.Parameters.RegisterStatistics.MaxFileSize = 1;
    auto scenarioMode = [&](int32_t on) {
        int32_t v = -1;
        OnClientThread([&] { EXPECT_EQ(wire.client.PrepareNVV2ForExecution(on, 0, v), 0); });
        Spin();
    };
    const std::string stopped = "Export is stopped";
    auto status = [&] { return stats->ExportStatusField()->text().toStdString(); };
    const std::string full = "Error: the maximal size of the Sender statistics file has been reached.";
    const std::string alreadyStopped = "Warning: The export process for statistics is already stopped.";

    // The run: the export opens, the file passes its maximum, the
    // connection's START line finds it there.
    scenarioMode(1);
    EXPECT_EQ(run(reg).value, RES_OK);
    EXPECT_EQ(run(line(S_ENABLE_EXPORT)).value, RES_OK);
    ASSERT_TRUE(nv::SenderExportFile().IsOpen());
    nvtest::GrowFileTo(txFile, kLimit + 1);
    Answer a = run(SetAndStartUdpRow("127.0.0.1", sink.port(), 20, 100));
    EXPECT_EQ(a.value, RES_OK) << a.message;
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    ASSERT_TRUE(WaitFor([&] { return rec.Running.load() == 0 && rec.State.load() == CNX_IDLE; }, 20'000));
    Tick();  // a refresh period passes after the end
    Spin();
    EXPECT_FALSE(nv::SenderExportFile().IsOpen());
    EXPECT_EQ(status(), stopped);
    a = run(line(S_DISABLE_EXPORT));
    EXPECT_EQ(a.value, RES_SENDER_EXPORT_ALREADY_OFF);
    EXPECT_EQ(a.message, alreadyStopped);
    scenarioMode(0);
    EXPECT_EQ(status(), stopped);
    EXPECT_TRUE(Boxes().empty());
    // Nobody watched: the event log says which file and why.
    std::vector<std::string> recorded;
    for (const nv::EventEntry& e : events.entries()) recorded.push_back(e.text);
    EXPECT_EQ(recorded, std::vector<std::string>{FullText(txFile)});

    // The same scenario again, over the file still full: its ENABLE says so.
    scenarioMode(1);
    EXPECT_EQ(run(reg).value, RES_OK);
    a = run(line(S_ENABLE_EXPORT));
    EXPECT_EQ(a.value, RES_SENDER_STATS_FILE_FULL);
    EXPECT_EQ(a.message, full);
    EXPECT_EQ(status(), stopped);
    // Once room is made (a new file), DISABLE and ENABLE open it again.
    fs::remove(txFile);
    EXPECT_EQ(run(line(S_DISABLE_EXPORT)).message, alreadyStopped);
    a = run(line(S_ENABLE_EXPORT));
    EXPECT_EQ(a.value, RES_OK) << a.message;
    EXPECT_TRUE(nv::SenderExportFile().IsOpen());
    EXPECT_EQ(status(), "Export is enabled");
    a = run(line(S_DISABLE_EXPORT));
    EXPECT_EQ(a.value, RES_OK) << a.message;
    scenarioMode(0);
    EXPECT_EQ(status(), "Export is disabled");
    EXPECT_TRUE(Boxes().empty());
    nv::SetEventLogSink(nullptr);
}

// A disk that fills while both pages export (a small filesystem of the
// test's own): each page says that its lines are being lost while nothing
// can be written, one box tells each spell once, and the export goes on by
// itself once there is room again, its file holding whole lines only.
TEST_F(ExportFull, OnAFullDiskEachPageSaysItsLinesAreLostAndEachSpellIsToldOnce) {
    nvtest::SmallFilesystem disk(64 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    const fs::path rxFile = disk.root() / "receiver.txt";
    const fs::path txFile = disk.root() / "sender.txt";
    CnxParameters& rxRow = g_Context.ReceiverCnx[0];
    rxRow.Protocol = nv::kProtocolUdp;
    rxRow.Port = nvtest::FreeUdpLoopbackPort();
    rxRow.WorkingMode = nv::kModeAbsorber;
    nvtest::UdpSink sink;
    PacedSenderRow(0, sink.port(), nv::kProtocolUdp, 1'000'000);
    ArmAllRows(g_ReceiverExport, rxFile, true);
    ArmAllRows(g_SenderExport, txFile, false);
    CReceiver* page = ShowWithTheTickHeld();
    ASSERT_NE(page, nullptr);
    auto* stats = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    ASSERT_NE(stats, nullptr);

    dlg_->tabControl()->setCurrentIndex(2);
    Spin();
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(nv::ReceiverExportFile().IsOpen());
    ASSERT_TRUE(nv::SenderExportFile().IsOpen());
    nvtest::UdpSender toReceiver(rxRow.Port);
    // A refresh period with traffic on both rows.
    auto period = [&] {
        const char datagram[64] = {};
        toReceiver.Send(datagram, sizeof datagram);
        ASSERT_TRUE(WaitFor([&] { return g_RuntimeStatistics.RxCnx[0].Receiving.load() != 0; }));
        ASSERT_TRUE(WaitFor([&] { return g_RuntimeStatistics.Cnx[0].State.load() == CNX_CONNECTED; }));
        Tick();
        Spin();
    };
    auto lost = [](const fs::path& file) {
        return "Netvolley V2 can't write to the export statistics file '" + file.string() + "' (" +
               std::strerror(ENOSPC) + "). Its lines are lost until the file can be written again; the export goes on.";
    };
    auto statuses = [&] {
        return std::vector<std::string>{page->ExportStatusField()->text().toStdString(),
                                        stats->ExportStatusField()->text().toStdString()};
    };
    const std::vector<std::string> running = {"Export is running", "Export is running"};
    const std::vector<std::string> losing = {"Export is losing lines", "Export is losing lines"};

    period();
    EXPECT_EQ(statuses(), running);
    for (int spell = 0; spell < 2; ++spell) {
        SCOPED_TRACE("spell " + std::to_string(spell));
        boxes_.clear();
        ASSERT_TRUE(disk.Fill());
        // The last block of each file still takes a few lines; then nothing
        // goes in.
        for (int k = 0; k < 200 && Boxes().size() < 2; ++k) period();
        const auto before = std::make_pair(fs::file_size(rxFile), fs::file_size(txFile));
        for (int k = 0; k < 3; ++k) period();
        EXPECT_EQ(statuses(), losing);
        EXPECT_TRUE(page->ExportStatusField()->m_bRedText);
        std::vector<std::string> told = Boxes();
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, (std::vector<std::string>{lost(rxFile), lost(txFile)}));
        EXPECT_EQ(std::make_pair(fs::file_size(rxFile), fs::file_size(txFile)), before);
        if (spell == 0) SaveShot(page, "CReceiver-export-losing-lines");
        if (spell == 0) SaveShot(stats, "CSenderStatistics-export-losing-lines");

        disk.MakeRoom();
        period();
        EXPECT_EQ(statuses(), running);
        EXPECT_GT(fs::file_size(rxFile), before.first);
        EXPECT_GT(fs::file_size(txFile), before.second);
        EXPECT_EQ(Boxes().size(), 2u);
        if (HasFailure()) break;
    }
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    dlg_->tabControl()->setCurrentIndex(2);
    Spin();
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
    nv::StopReceiving();
    nv::StopAllSendCnxAndWait(20'000);
    Spin();
    // Whole lines only: every line of both files ends with its CR LF.
    for (const fs::path& file : {rxFile, txFile}) {
        const std::string bytes = nvtest::ReadFileBytes(file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << file;
        for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            EXPECT_EQ(bytes[at - 1], '\r') << file << " at " << at;
    }
}

}  // namespace
