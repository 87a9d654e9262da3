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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/controls/my_edit.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/eventlog/event_log.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/row_run_fixture.h"
#include "tests/support/armed_export.h"
#include "tests/support/free_port.h"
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

}  // namespace
