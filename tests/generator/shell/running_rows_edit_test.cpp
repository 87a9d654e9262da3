// The Edit menu of the real main dialog while rows run: its enabled state
// follows each start and stop at once (a button of the page, the main
// buttons, a row that ends by itself), and its commands leave running rows
// as they are, on the page and on the wire, while the rows that do not run
// change.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/colored_controls.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace shelltest;

constexpr int kTcp = nv::kProtocolTcp;
constexpr int kUdp = nv::kProtocolUdp;

// A TCP connection to 127.0.0.1:port is accepted: a TCP socket listens there.
bool TcpListensOn(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

void SendDatagram(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char data[64] = {};
    sendto(fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    close(fd);
}

class RunningRowsEdit : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        for (int r = 0; r < 16; ++r) g_Context.ReceiverCnx[r].WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        if (pages_ && pages_->Receiver() && pages_->ReceiverIsReceiving()) pages_->Receiver()->OnStopReceiving();
        CloseDialog();
    }
    // A TCP absorber row on a free loopback port; the port.
    static int ReceiverRow(int row) {
        CnxParameters& r = g_Context.ReceiverCnx[row];
        nv::CopyToField(r.Address, "ANY_ADDRESS");
        r.Protocol = kTcp;
        r.Port = nvtest::FreeLoopbackPort();
        r.WorkingMode = nv::kModeAbsorber;
        return r.Port;
    }
    bool EditEnabled() { return dlg_->findChild<QMenu*>("IDM_EDIT")->menuAction()->isEnabled(); }
    void ShowTab(int t) {
        dlg_->tabControl()->setCurrentIndex(t);
        Spin();
    }
    void Click(QWidget* button) {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        Spin();
    }
};

// Started with a sender option and the receiver option, the dialog shows
// tab 1, whose Edit menu stays usable until the first tab change and acts on
// the receiver page: there every row runs.
TEST_F(RunningRowsEdit, ReceiverRowsThatRunKeepTheirProtocolAndTheMenuFollowsStartAndStop) {
    nvtest::UdpSink far;
    PacedSenderRow(0, far.port(), kUdp, 1'000'000);
    const int port = ReceiverRow(0);
    app_.m_bStartSenderOption[0] = 1;
    app_.m_bReceiverOption = 1;
    ShowDialog();
    if (HasFatalFailure()) return;
    CReceiver* rx = pages_->Receiver();
    ASSERT_EQ(dlg_->tabControl()->currentIndex(), 1);
    ASSERT_TRUE(WaitFor([&] { return pages_->ReceiverIsReceiving() && TcpListensOn(port); }));
    ASSERT_TRUE(EditEnabled());

    Command(ID_SELECT_UDP_FOR_ALL);
    Command(ID_INCREASE_ALL_PORTS);
    EXPECT_EQ(g_Context.ReceiverCnx[0].Protocol, kTcp);
    EXPECT_EQ(g_Context.ReceiverCnx[1].Port, 2009) << "a row that is not started runs as well while receiving";
    EXPECT_EQ(rx->Protocol(0)->currentText(), "TCP");
    EXPECT_FALSE(rx->Protocol(0)->isEnabled());
    EXPECT_TRUE(TcpListensOn(port));
    EXPECT_EQ(g_Context.SenderCnx[0].Protocol, kUdp);

    ShowTab(2);
    EXPECT_FALSE(EditEnabled()) << "the receiver part receives";
    Click(rx->StopButton());
    EXPECT_TRUE(EditEnabled()) << "greyed after the stop";
    SaveShot(dlg_.get(), "CNetvolleyDlg-edit-after-stop-receiving");
    Command(ID_SELECT_UDP_FOR_ALL);
    EXPECT_EQ(g_Context.ReceiverCnx[0].Protocol, kUdp);
    EXPECT_EQ(rx->Protocol(0)->currentText(), "UDP");

    Click(rx->StartButton());
    EXPECT_FALSE(EditEnabled()) << "usable right after the start";
    // The row receives on a UDP socket now.
    EXPECT_TRUE(WaitFor([&] {
        SendDatagram(port);
        return g_RuntimeStatistics.RxCnx[0].RxPackets.load() > 0;
    }));
}

// On the sender tab the main Start button starts row #01; a second row is
// not ready and stays stopped. The command leaves the running row's UDP as
// it is (it keeps sending), the stopped row takes TCP; when the running row
// has sent its packets and ended, the menu is usable again.
TEST_F(RunningRowsEdit, SenderRowThatRunsKeepsItsProtocolAndTheMenuFollowsItsStartAndEnd) {
    nvtest::UdpSink far(4 << 20);  // holds every datagram of the run
    PacedSenderRow(0, far.port(), kUdp, 300);
    MakeSenderRowReady(1, kUdp);
    nv::CopyToField(g_Context.SenderCnx[1].Address, "NO_ADDRESS");
    ShowDialog();
    if (HasFatalFailure()) return;
    CSenderParameters* params = pages_->SenderParameters();
    ShowTab(1);
    ShowTab(0);
    ASSERT_TRUE(EditEnabled());

    Click(dlg_->startButton());
    ASSERT_TRUE(WaitFor([&] { return far.Drain() > 0; }));
    EXPECT_FALSE(EditEnabled()) << "usable right after the start";

    // Reached here only while the menu would be stale; the command itself
    // must leave the running row alone.
    Command(ID_SELECT_TCP_FOR_ALL);
    EXPECT_EQ(g_Context.SenderCnx[0].Protocol, kUdp);
    EXPECT_EQ(params->Protocol(0)->currentText(), "UDP");
    EXPECT_EQ(g_Context.SenderCnx[1].Protocol, kTcp);
    EXPECT_EQ(params->Protocol(1)->currentText(), "TCP");
    SaveShot(dlg_.get(), "CSenderParameters-running-row-kept");

    // The row goes on to its last packet over UDP and ends by itself (read
    // meanwhile, so that no datagram waits long in the socket).
    EXPECT_TRUE(WaitFor([&] { return far.Drain() == 300; }));
    EXPECT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].TxPackets.load(), 300u);
    EXPECT_TRUE(WaitFor([&] { return EditEnabled(); }, 10'000)) << "greyed after the row ended";
}

// An SCTP row fails its start (this build sends no SCTP): once its failure
// has shown, it is no running row, and the menu's commands reach it again.
TEST_F(RunningRowsEdit, AnSctpRowThatFailedItsStartIsNoRunningRow) {
    MakeSenderRowReady(0, nv::kProtocolSctp);
    g_Context.SenderCnx[0].Port = nvtest::FreeLoopbackPort();
    ShowDialog();
    if (HasFatalFailure()) return;
    CSenderStatistics* stats = pages_->SenderStatistics();
    ShowTab(1);
    Click(stats->StartButton(0));
    ASSERT_TRUE(WaitFor([] { return g_RuntimeStatistics.Cnx[0].StartFailed.load() != 0; }));
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 10'000));
    ShowTab(0);
    ASSERT_TRUE(WaitFor([&] { return EditEnabled(); }));
    Command(ID_SELECT_UDP_FOR_ALL);
    EXPECT_EQ(g_Context.SenderCnx[0].Protocol, kUdp);
}

}  // namespace
