// How a TCP sender row's connection ends, as a person sees it in the real
// main dialog and reads it in the real export files, over 127.0.0.1:
// - its peer resets it: the row shows "Connection reset: the Remote has reset
//   this connection." in dark red, then in grey once idle, whichever part of
//   the row learned of the reset; the totals drop the row's rate at once; the
//   export has one ERROR line, then the END line;
// - against a receiver row in the Generator mode of the same program, either
//   side's normal end (the sender's volume, the generation's count, a click
//   on Stop) ends both, with no ERROR line in either export, no reset on the
//   row, and what one side sent the other received.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "tests/generator/controls/pixels.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/row_run_fixture.h"
#include "tests/support/armed_export.h"
#include "tests/support/free_port.h"
#include "tests/support/resetting_peer.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace shelltest;
using nvtest::ResetOn;

// The words (START, ERROR, END, or the time of a sample line) of connection
// #01's lines in an export file, each with its line.
std::vector<std::string> LinesOf(const std::filesystem::path& file, const std::string& head) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) lines.push_back(line.substr(head.size()));
    return lines;
}

int CountWord(const std::vector<std::string>& lines, const std::string& word) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.rfind(word + "\t", 0) == 0; }));
}

// A rate as the main dialog writes it ("850 b/s", "11.7 Mb/s", "N/A"), in b/s.
double BitsPerSecond(const QString& text) {
    const QStringList parts = text.trimmed().split(' ');
    if (parts.size() != 2) return 0;
    const double v = parts[0].toDouble();
    const QString unit = parts[1];
    if (unit.startsWith('k')) return v * 1e3;
    if (unit.startsWith('M')) return v * 1e6;
    if (unit.startsWith('G')) return v * 1e9;
    return v;
}

class ConnectionEnd : public RowRunTest {
protected:
    CSenderStatistics* Stats() { return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics)); }
    CReceiver* Receiver() { return qobject_cast<CReceiver*>(dlg_->Page(PageSlot::Receiver)); }
    QLabel* Label(const char* name) { return dlg_->findChild<QLabel*>(name); }
    // Sender row `row`: TCP packets of the generator to 127.0.0.1:port.
    GeneratorParameters& TcpRow(int row, int port, uint32_t packets, int32_t size, int32_t delayMs) {
        MakeSenderRowReady(row, nv::kProtocolTcp);
        CnxParameters& r = g_Context.SenderCnx[row];
        r.Port = port;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = packets;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = size;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = delayMs;
        g.RttOption = 1;
        return g;
    }
    nvtest::PrivateHome home_;
};

// Each way the row learns of the reset: its echo reader (ten seconds between
// packets), the sends of a row that streams, the end of its stream.
TEST_F(ConnectionEnd, APeerResetShowsOnTheRowInDarkRedThenGreyAndLeavesTheTotals) {
    struct Case {
        const char* how;
        uint32_t packets;
        int32_t delayMs;
        ResetOn on;
        std::size_t bytes;
        bool totals;  // the row sends long enough for the totals to count it
    } cases[] = {
        {"while the row waits ten seconds between packets", 3, 9'999, ResetOn::FirstBytes, 1000, false},
        {"while the row streams", 0, 0, ResetOn::FirstBytes, 2'000'000, false},
        {"while the row sends 100 packets a second", 0, 10, ResetOn::FirstBytes, 600'000, true},
        {"at the end of the row's stream", 20, 0, ResetOn::EndOfStream, 0, false},
    };
    const std::string reset = nv::SendStatusText(nv::kStrReset);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        nvtest::ResettingPeer peer(c.on, c.bytes);
        nvtest::UdpSink sink;
        TcpRow(0, peer.port(), c.packets, 1000, c.delayMs);
        // Row #02 runs beside it, slowly: the totals stay shown.
        TcpRow(1, sink.port(), 0, 100, 100);
        g_Context.SenderCnx[1].Protocol = nv::kProtocolUdp;
        const auto file = home_.home() / ("reset-" + std::to_string(k++) + ".txt");
        nvtest::ArmExport(g_SenderExport, file);
        ShowDialog();
        ASSERT_FALSE(HasFatalFailure());
        dlg_->tabControl()->setCurrentIndex(1);
        Spin();
        CSenderStatistics* stats = Stats();
        QTest::mouseClick(stats->StartButton(1), Qt::LeftButton);
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
        QLabel* total = Label("IDC_SENDER_TOTAL_TX");
        if (c.totals) {
            // Running, the row counts in the totals (as the main timer's
            // refresh writes them).
            ASSERT_TRUE(WaitFor([&] { return rec.TxBytes.load() >= 200'000; }, 60'000));
            dlg_->RefreshStatsGroups();
            EXPECT_GT(BitsPerSecond(total->text()), 100e3) << total->text().toStdString();
        }
        ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_RESET; }, 60'000));
        Spin();
        dlg_->RefreshStatsGroups();
        CMyListCtrl* list = stats->StatsList();
        QImage shown = nvtest::Grab(list);
        EXPECT_EQ(list->ReadableRow(0).whole.toStdString(), reset);
        EXPECT_TRUE(nvtest::AnyPixel(shown, list->RowBand(0), nv::kListDarkRed));
        // The reset row no longer counts in the totals: row #02 alone sends
        // a few kb/s, row #01 had sent far more within the sampling period.
        EXPECT_TRUE(total->isEnabled());
        EXPECT_LT(BitsPerSecond(total->text()), 50e3) << total->text().toStdString();
        if (k == 1) SaveShot(stats, "CSenderStatistics-peer-reset");
        ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_IDLE && rec.ThreadAlive.load() == 0; }, 20'000));
        Spin();
        shown = nvtest::Grab(list);
        EXPECT_EQ(list->ReadableRow(0).whole.toStdString(), reset);
        EXPECT_TRUE(nvtest::AnyPixel(shown, list->RowBand(0), nv::kListGrey));
        EXPECT_FALSE(nvtest::AnyPixel(shown, list->RowBand(0), nv::kListDarkRed));
        EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
        QTest::mouseClick(stats->StartButton(1), Qt::LeftButton);
        ASSERT_TRUE(nv::WaitSendThreadEnd(1, 20'000));
        Spin();
        CloseDialog();
        CloseExportFile(nv::SenderExportFile());
        const auto lines = LinesOf(file, "Connection #01 (TCP) ");
        ASSERT_EQ(CountWord(lines, "ERROR"), 1) << ::testing::PrintToString(lines);
        EXPECT_EQ(CountWord(lines, "END"), 1) << ::testing::PrintToString(lines);
        const auto error = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERROR", 0) == 0; });
        EXPECT_NE(error->find("An existing connection was forcibly closed by the remote host.(Cnx #01)"), std::string::npos);
        EXPECT_LT(error - lines.begin(), std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                                            return l.rfind("END", 0) == 0;
                                        }) - lines.begin());
    }
}

// Receiver row #01 in the Generator mode against sender row #01, both over
// TCP, both exports on: each side's normal end.
TEST_F(ConnectionEnd, AGeneratorRowAndItsSenderEndTogetherWithoutAnErrorWhicheverEndsFirst) {
    struct Case {
        const char* first;
        uint32_t generated;  // the receiver row's packets, of 700 bytes, `gap` ms apart
        int32_t gap;
        uint32_t sent;  // the sender row's packets of 1,000 bytes (0: until Stop), `delay` ms apart
        int32_t delay;
    } cases[] = {
        {"the sender's volume", 1000, 5, 200, 0},
        {"the generation", 20, 1, 200, 5},
        {"a click on Stop #01", 1000, 5, 0, 2},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("first: ") + c.first);
        const int port = nvtest::FreeLoopbackPort();
        CnxParameters& rx = g_Context.ReceiverCnx[0];
        rx.Protocol = nv::kProtocolTcp;
        rx.Port = port;
        rx.WorkingMode = nv::kModeGenerator;
        GeneratorParameters& g = rx.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = c.generated;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 700;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = c.gap;
        g.RttOption = 1;
        TcpRow(0, port, c.sent, 1000, c.delay);
        const auto sent = home_.home() / ("sender-" + std::to_string(k) + ".txt");
        const auto received = home_.home() / ("receiver-" + std::to_string(k++) + ".txt");
        nvtest::ArmExport(g_SenderExport, sent);
        nvtest::ArmExport(g_ReceiverExport, received);
        g_ReceiverExport.IsReceiver = 1;
        ShowDialog();
        ASSERT_FALSE(HasFatalFailure());
        dlg_->tabControl()->setCurrentIndex(2);
        Spin();
        ASSERT_TRUE(Receiver()->StartButton()->isEnabled());
        QTest::mouseClick(Receiver()->StartButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return dlg_->stopButton()->isEnabled(); }));
        dlg_->tabControl()->setCurrentIndex(1);
        Spin();
        const CnxRuntime& tx = g_RuntimeStatistics.Cnx[0];
        const RxCnxRuntime& rec = g_RuntimeStatistics.RxCnx[0];
        // The row starts once the receiver row listens.
        ASSERT_TRUE(WaitFor([&] { return rec.InUse.load() == 1; }, 20'000));
        QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
        if (c.sent == 0) {
            ASSERT_TRUE(WaitFor([&] { return tx.RxBytes.load() > 20'000 && tx.TxPackets.load() > 50; }, 30'000));
            QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
        }
        ASSERT_TRUE(nv::WaitSendThreadEnd(0, 60'000));
        ASSERT_TRUE(WaitFor([&] { return rec.Receiving.load() == 0 && rec.Generating.load() == 0; }, 30'000));
        Spin();
        EXPECT_NE(tx.StatusText(), nv::SendStatusText(nv::kStrReset));
        EXPECT_NE(Stats()->StatsList()->ReadableRow(0).whole.toStdString(), nv::SendStatusText(nv::kStrReset));
        if (c.sent != 0) {
            EXPECT_EQ(tx.TxPackets.load(), c.sent);
        }
        if (c.generated == 1000) {
            EXPECT_LT(rec.TxPackets.load(), c.generated) << "the generation ended with its sender";
        }
        EXPECT_EQ(rec.RxBytes.load(), tx.TxBytes.load());
        EXPECT_EQ(tx.RxBytes.load(), rec.TxBytes.load());
        dlg_->tabControl()->setCurrentIndex(2);
        Spin();
        QTest::mouseClick(Receiver()->StopButton(), Qt::LeftButton);
        Spin();
        CloseDialog();
        nv::StopReceiving();
        CloseExportFile(nv::SenderExportFile());
        CloseExportFile(nv::ReceiverExportFile());
        const auto senderLines = LinesOf(sent, "Connection #01 (TCP) ");
        const auto receiverLines = LinesOf(received, "Connection #01 (TCP) ");
        EXPECT_EQ(CountWord(senderLines, "ERROR"), 0) << ::testing::PrintToString(senderLines);
        EXPECT_EQ(CountWord(senderLines, "END"), 1) << ::testing::PrintToString(senderLines);
        EXPECT_EQ(CountWord(receiverLines, "ERROR"), 0) << ::testing::PrintToString(receiverLines);
        EXPECT_EQ(CountWord(receiverLines, "END"), 1) << ::testing::PrintToString(receiverLines);
    }
}

}  // namespace
