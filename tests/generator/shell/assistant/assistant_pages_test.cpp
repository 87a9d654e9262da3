// The first-use assistant over the real pages of the main dialog, as a
// person uses it on one computer.
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/my_edit.h"
#include "generator/controls/colored_controls.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/statistics/runtime_statistics.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/shell_pages.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

// A loopback port that neither TCP nor UDP uses right now (both bound to
// it, then released for the program to take).
int FreeTcpAndUdpPort() {
    // The kernel picks a port for the TCP socket bound to port 0, and `getsockname` reads it back.
    // A UDP bind to that same port then proves UDP is free too. Both sockets are closed before the
    // port is returned, and the search gives up with 0 after 20 tries.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        int port = 0;
        if (bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            socklen_t len = sizeof a;
            getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &len);
            // If either bind fails, `port` stays 0 and the loop tries again with new sockets.
            if (bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) port = ntohs(a.sin_port);
        }
        close(tcp);
        close(udp);
        if (port != 0) return port;
    }
    return 0;
}

// One PC: receiver rows #01 (TCP) and #02 (UDP) listen on the port put into
// the greyed field, sender rows #01 and #02 send to 127.0.0.1 on it, and
// both receiver rows count the packets.
TEST(AssistantPages, OnePcReceiverRowsCountWhatTheSenderRowsSend) {
    App();
    nvtest::PrivateHome home;
    CNetvolleyAppData app;
    ResetWorld(app);
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    const int port = FreeTcpAndUdpPort();
    ASSERT_NE(port, 0);

    {
        // The scope destroys the pages and the dialog before the message sink is removed, so any
        // box they raise while closing is still recorded.
        ShellPages pages;
        CNetvolleyDlg dlg;
        pages.Install(dlg);
        // When the assistant finishes, it resets the context to its defaults and reloads every
        // page from it. This is how the port and protocols it chose reach the receiver rows.
        InstallGettingStarted(dlg, [&dlg] {
            SetContextDefaults();
            dlg.ReloadPagesFromContext(true, true);
        });
        dlg.show();
        // The start-up chain must succeed before the assistant can be current.
        ASSERT_TRUE(RunChain(app));
        Spin(5);
        CGettingStarted* run = CGettingStarted::Current();
        ASSERT_NE(run, nullptr);
        // The offer is accepted and step 1 is confirmed as it opens, which leads to the sending
        // step whose port field the test fills.
        QTest::mouseClick(run->Offer()->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        QTest::mouseClick(run->Step1()->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        ASSERT_TRUE(run->Sending()->isVisible());
        run->Sending()->Port()->setText(QString::number(port));
        QTest::mouseClick(run->Sending()->OkButton(), Qt::LeftButton);
        Spin(5);
        // Finishing the assistant clears its current run.
        EXPECT_EQ(CGettingStarted::Current(), nullptr);

        CReceiver* receiver = pages.Receiver();
        ASSERT_NE(receiver, nullptr);
        const struct {
            int protocol;
        } rows[] = {{nv::kProtocolTcp}, {nv::kProtocolUdp}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(receiver->Port(i)->text(), QString::number(port));
            // Row #01 is expected as TCP and row #02 as UDP. The combo index is compared with the
            // protocol constant, so the combo's order must follow those constants.
            EXPECT_EQ(receiver->Protocol(i)->currentIndex(), rows[i].protocol);
            EXPECT_EQ(g_Context.ReceiverCnx[i].Port, port);
            EXPECT_EQ(g_Context.ReceiverCnx[i].Protocol, rows[i].protocol);
            EXPECT_EQ(g_Context.SenderCnx[i].Protocol, rows[i].protocol);
            const RxCnxRuntime& rx = g_RuntimeStatistics.RxCnx[i];
            EXPECT_TRUE(WaitFor([&] { return rx.RxPackets.load() > 0; })) << "receiver row " << i + 1;
        }
        EXPECT_TRUE(pages.ReceiverIsReceiving());
        EXPECT_TRUE(dlg.Page(PageSlot::SenderStatistics)->isVisible());
        EXPECT_TRUE(boxes.shown().empty());

        // The senders are stopped and waited for, up to ten seconds each, before receiving stops.
        pages.OnStopAllConnections();
        EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10'000));
        EXPECT_TRUE(nv::WaitSendThreadEnd(1, 10'000));
        pages.ReceiverStopReceiving();
        nv::StopReceiving();
    }
    nv::SetMessageSink(nullptr);
}

}  // namespace
