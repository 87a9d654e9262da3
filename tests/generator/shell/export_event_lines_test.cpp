// A person's path to the START and END lines of short connections: rows
// started and served by the real main dialog, this test's sockets as the far
// end, the export files read back. A connection that lasts less than one
// refresh period still has both lines, in that order.
#include <gtest/gtest.h>

#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/row_run_fixture.h"
#include "tests/support/armed_export.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

// The event words of the lines of connection #01, in file order.
std::vector<std::string> EventsOf(const std::filesystem::path& file, const std::string& protocol) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> words;
    const std::string head = "Connection #01 (" + protocol + ") ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(head, 0) != 0) continue;
        words.push_back(line.substr(head.size(), line.find('\t') - head.size()));
    }
    return words;
}

void Arm(ExportParameters& e, const std::filesystem::path& file, bool receiver) {
    nvtest::ArmExport(e, file);
    e.IsReceiver = receiver ? 1 : 0;
}

class ExportEventLines : public RowRunTest {
protected:
    // Receiver row #01 on port, Absorber, with its export armed into file;
    // the dialog shown on the receiver tab.
    CReceiver* ShowReceiverRow(int protocol, int port, const std::filesystem::path& file) {
        CnxParameters& row = g_Context.ReceiverCnx[0];
        row.Protocol = protocol;
        row.Port = port;
        row.WorkingMode = nv::kModeAbsorber;
        Arm(g_ReceiverExport, file, true);
        ShowDialog();
        if (HasFatalFailure()) return nullptr;
        dlg_->tabControl()->setCurrentIndex(2);
        Spin();
        return qobject_cast<CReceiver*>(dlg_->Page(PageSlot::Receiver));
    }
    nvtest::PrivateHome home_;
};

TEST_F(ExportEventLines, EveryShortTcpConnectionOfTheSenderHasItsStartAndItsEnd) {
    // The far end: accepts and reads every connection to its end.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int port = nvtest::BindLoopback(listener);
    ASSERT_GT(port, 0);
    ASSERT_EQ(listen(listener, 8), 0);
    std::atomic<long> received{0};
    std::thread far([&] {
        for (;;) {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            for (ssize_t n; (n = recv(c, buf, sizeof buf, 0)) > 0;) received += n;
            close(c);
        }
    });
    MakeSenderRowReady(0, nv::kProtocolTcp);
    CnxParameters& row = g_Context.SenderCnx[0];
    row.Port = port;
    row.Generator.GeneratorType = GENERATOR_PACKETS;
    row.Generator.PacketsNumber = 1;
    row.Generator.SizeMode = MODE_FIXED;
    row.Generator.SizeFixed = 1000;
    row.Generator.RttOption = 0;
    const auto file = home_.home() / "sender.txt";
    Arm(g_SenderExport, file, false);
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    auto* stats = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    constexpr int kRuns = 5;
    for (int run = 1; run <= kRuns; ++run) {
        ASSERT_TRUE(WaitFor([&] { return stats->StartButton(0)->isEnabled(); }));
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        ASSERT_TRUE(nv::WaitSendThreadEnd(0, 20'000));
        ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && received.load() == 1000L * run; }));
        Spin();
    }
    std::vector<std::string> expected;
    for (int run = 0; run < kRuns; ++run) expected.insert(expected.end(), {"START", "END"});
    EXPECT_EQ(EventsOf(file, "TCP"), expected);
    shutdown(listener, SHUT_RDWR);
    close(listener);
    far.join();
}

TEST_F(ExportEventLines, EveryShortTcpConnectionToTheReceiverHasItsStartAndItsEnd) {
    const int port = nvtest::FreeLoopbackPort();
    const auto file = home_.home() / "receiver.txt";
    CReceiver* page = ShowReceiverRow(nv::kProtocolTcp, port, file);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->StartButton()->isEnabled());
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    const RxCnxRuntime& rec = g_RuntimeStatistics.RxCnx[0];
    constexpr int kConnections = 5;
    for (int k = 0; k < kConnections; ++k) {
        g_RuntimeStatistics.RxCnx[0].RxBytes.store(0);  // the previous connection's count
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_TRUE(ConnectLoopback(s, port));
        const char data[100] = {};
        ASSERT_EQ(send(s, data, sizeof data, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof data));
        close(s);
        // The row serves one connection at a time: the next waits for its end.
        ASSERT_TRUE(WaitFor([&] { return rec.RxBytes.load() == 100u && rec.Receiving.load() == 0; }));
    }
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
    Spin();
    std::vector<std::string> expected;
    for (int k = 0; k < kConnections; ++k) expected.insert(expected.end(), {"START", "END"});
    EXPECT_EQ(EventsOf(file, "TCP"), expected);
}

// A UDP row receives from its start until the receiver stops; its END line
// is written by the stop, before the export closes.
TEST_F(ExportEventLines, AUdpRowOfTheReceiverEndsWhenTheReceiverStops) {
    const int port = nvtest::FreeUdpLoopbackPort();
    const auto file = home_.home() / "receiver.txt";
    CReceiver* page = ShowReceiverRow(nv::kProtocolUdp, port, file);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return g_RuntimeStatistics.RxCnx[0].Receiving.load() != 0; }));
    QTest::mouseClick(dlg_->stopButton(), Qt::LeftButton);
    Spin();
    EXPECT_EQ(EventsOf(file, "UDP"), (std::vector<std::string>{"START", "END"}));
}

}  // namespace
