// A person's path through the main Start and Stop buttons of the real main
// dialog: a sender row and a receiver row on one loopback port, the buttons'
// rules as the rows become ready, start and stop, and the Edit menu acting
// on the page of the tab shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/connection/start_stop_buttons.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"

namespace {

using namespace shelltest;

struct Look {
    int rule;
    const char* start;
    bool startOn;
    const char* stop;
    bool stopOn;
};

void ExpectLook(CNetvolleyDlg& dlg, const Look& l) {
    SCOPED_TRACE(l.rule);
    EXPECT_EQ(g_StartStopState, l.rule);
    EXPECT_EQ(dlg.startButton()->text().toStdString(), l.start);
    EXPECT_EQ(dlg.startButton()->isEnabled(), l.startOn);
    EXPECT_EQ(dlg.stopButton()->text().toStdString(), l.stop);
    EXPECT_EQ(dlg.stopButton()->isEnabled(), l.stopOn);
}

TEST(RunControl, StartAndStopFollowTheRowsOfBothPartsOnOneLoopbackPort) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    g_StartStopState = -1;
    const int port = nvtest::FreeUdpLoopbackPort();
    for (int i = 0; i < 16; ++i) {
        g_Context.SenderCnx[i].Protocol = 1;
        g_Context.SenderCnx[i].Port = port + 100;
        g_Context.ReceiverCnx[i].Protocol = 1;
        g_Context.ReceiverCnx[i].Port = port + 200;
        g_Context.ReceiverCnx[i].WorkingMode = 5;  // Disable
    }
    CnxParameters& rx = g_Context.ReceiverCnx[0];
    rx.Port = port;

    ShellPages pages;
    CNetvolleyDlg dlg;
    ASSERT_TRUE(ShowActiveAndStart(pages, dlg, app));
    Spin();
    ASSERT_NE(pages.Receiver(), nullptr);
    const Look rule20 = {20, "Start Sender", false, "Stop Sender", false};
    const Look rule19 = {19, "Start Receiver", true, "Stop Receiver", false};
    const Look rule12 = {12, "Start Sender\nand Receiver", true, "Stop Sender\nand Receiver", false};
    const Look rule1 = {1, "Start Sender\nand Receiver", false, "Stop Sender\nand Receiver", true};
    const Look rule11 = {11, "Start Sender", true, "Stop Sender\nand Recevier", true};
    ExpectLook(dlg, rule20);

    // The receiver row becomes ready, then the sender row.
    nv::CopyToField(rx.Address, "127.0.0.1");
    rx.WorkingMode = 0;  // Absorber
    dlg.ReloadPagesFromContext(false, true);
    Spin();
    ExpectLook(dlg, rule19);
    nv::CopyToField(g_Context.SenderCnx[0].Address, "127.0.0.1");
    g_Context.SenderCnx[0].Port = port;
    dlg.ReloadPagesFromContext(true, false);
    Spin();
    ExpectLook(dlg, rule12);
    SaveShot(&dlg, "CNetvolleyDlg-rule12");

    // Start: the receiver counts the sender's packets.
    QTest::mouseClick(dlg.startButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([] { return g_RuntimeStatistics.RxCnx[0].RxPackets.load() > 0; }));
    EXPECT_TRUE(WaitFor([] { return g_StartStopState == 1; }));
    ExpectLook(dlg, rule1);
    SaveShot(&dlg, "CNetvolleyDlg-rule1");

    // A second sender row made ready while the first runs.
    nv::CopyToField(g_Context.SenderCnx[1].Address, "127.0.0.1");
    pages.SenderParameters()->Destination(1)->setText("127.0.0.1");
    pages.SenderParameters()->ValidateRow(1, true);
    Spin();
    ExpectLook(dlg, rule11);

    // Stop: both parts stop.
    QTest::mouseClick(dlg.stopButton(), Qt::LeftButton);
    EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10'000));
    EXPECT_TRUE(WaitFor([&] { return !pages.ReceiverIsReceiving() && g_StartStopState == 12; }));
    ExpectLook(dlg, rule12);

    // The Edit menu acts on the page of the tab shown.
    QAction* increase = dlg.MenuCommand(ID_INCREASE_ALL_PORTS);
    ASSERT_NE(increase, nullptr);
    dlg.tabControl()->setCurrentIndex(0);
    Spin();
    increase->trigger();
    Spin();
    EXPECT_EQ(g_Context.SenderCnx[15].Port, port + 15);
    EXPECT_EQ(g_Context.ReceiverCnx[15].Port, port + 200);
    dlg.tabControl()->setCurrentIndex(2);
    Spin();
    increase->trigger();
    Spin();
    EXPECT_EQ(g_Context.ReceiverCnx[15].Port, port + 15);
    EXPECT_EQ(pages.Receiver()->Port(15)->text(), QString::number(port + 15));
    nv::SetMessageSink(nullptr);
}

}  // namespace
