// A person's path through the receiver tab of the real main dialog: a port,
// the protocol and the working mode chosen on row #03, receiving started
// from the page, datagrams of this test counted in the list and the main
// dialog's totals, and the main Stop button giving the rows back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/ac_edit.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/resources/resource_ids.h"
#include "common/automation/automation_result.h"
#include "generator/shell/shell_automation_host.h"
#include "generator/shell/shell_pages.h"
#include "generator/statistics/export/export_file.h"
#include "platform/text/fixed_text.h"
#include "tests/support/temp_env.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace shelltest;

void SendDatagrams(int port, int count) {
    nvtest::UdpSender to(port);
    const char data[200] = {};
    for (int k = 0; k < count; ++k) to.Send(data, sizeof data);
}

void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

TEST(ReceiverTab, RowsChosenOnTheTabReceiveUntilTheMainStop) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    const int port = nvtest::FreeUdpLoopbackPort();

    ShellPages pages;
    CNetvolleyDlg dlg;
    ASSERT_TRUE(ShowActiveAndStart(pages, dlg, app));
    auto* page = qobject_cast<CReceiver*>(dlg.Page(PageSlot::Receiver));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pCReceiver, page);
    dlg.tabControl()->setCurrentIndex(2);
    Spin(5);
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(page->StartButton()->isEnabled());  // every row Disable

    CMyEdit* portEdit = page->Port(2);
    portEdit->setFocus();
    portEdit->selectAll();
    QTest::keyClicks(portEdit, QString::number(port));
    Choose(page->Protocol(2), 1);
    Choose(page->WorkingMode(2), nv::kModeAbsorber);
    Spin(5);
    EXPECT_EQ(g_Context.ReceiverCnx[2].Port, port);
    EXPECT_EQ(g_Context.ReceiverCnx[2].Protocol, nv::kProtocolUdp);
    ASSERT_TRUE(page->StartButton()->isEnabled());
    EXPECT_TRUE(dlg.startButton()->isEnabled());  // the main rules see the ready row

    // The dialog's own second ticks stand still from here: what the totals
    // show comes with the rows' refresh.
    dlg.SetTickSource([] { return 5000u; });
    Spin(5);
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    EXPECT_TRUE(pages.ReceiverIsReceiving());
    EXPECT_TRUE(WaitFor([&] { return dlg.stopButton()->isEnabled(); }));
    Spin(5);  // the port field's leave check comes after the click
    EXPECT_FALSE(page->StartButton()->isEnabled());
    EXPECT_TRUE(page->StopButton()->isEnabled());
    EXPECT_FALSE(page->Port(2)->isEnabled());
    SendDatagrams(port, 50);
    EXPECT_TRUE(WaitFor([] { return g_RuntimeStatistics.RxCnx[2].RxPackets.load() == 50; }));
    page->RefreshAllCnx();
    Spin(5);
    // The totals agree with the row that has just received.
    auto text = [&](int id) { return qobject_cast<QLabel*>(dlg.Control(id))->text().trimmed().toStdString(); };
    EXPECT_EQ(text(IDC_RECEIVER_ACTIVE_CNX), "1");
    EXPECT_EQ(text(IDC_RECEIVER_PROTOCOL_COUNTS), "[ TCP (0) UDP (1) SCTP (0) ]");
    SaveShot(&dlg, "CNetvolleyDlg-receiver-receiving");

    QTest::mouseClick(dlg.stopButton(), Qt::LeftButton);
    EXPECT_FALSE(pages.ReceiverIsReceiving());
    EXPECT_TRUE(page->Port(2)->isEnabled());
    EXPECT_TRUE(page->StartButton()->isEnabled());
    EXPECT_FALSE(page->StopButton()->isEnabled());
    nv::StopReceiving();
}

// A sender SCTP row is refused while the receiver holds SCTP rows; the main
// Stop gives it back at once: its refusal leaves the row and its Start
// button is enabled, with no other page looked at in between.
TEST(ReceiverTab, StoppingTheReceiverGivesTheSenderSctpRowBack) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    g_Context.UnitaryMode = 1;
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    CnxParameters& rx = g_Context.ReceiverCnx[2];
    rx.Port = nvtest::FreeUdpLoopbackPort();
    rx.Protocol = nv::kProtocolUdp;
    rx.WorkingMode = nv::kModeAbsorber;
    g_Context.ReceiverCnx[3].Protocol = nv::kProtocolSctp;
    MakeSenderRowReady(0, nv::kProtocolSctp);

    ShellPages pages;
    CNetvolleyDlg dlg;
    ASSERT_TRUE(ShowActiveAndStart(pages, dlg, app));
    auto* receiver = qobject_cast<CReceiver*>(dlg.Page(PageSlot::Receiver));
    auto* stats = qobject_cast<CSenderStatistics*>(dlg.Page(PageSlot::SenderStatistics));
    ASSERT_TRUE(receiver && stats);
    dlg.tabControl()->setCurrentIndex(2);
    Spin(5);
    QTest::mouseClick(receiver->StartButton(), Qt::LeftButton);
    ASSERT_TRUE(pages.ReceiverIsReceiving());
    dlg.tabControl()->setCurrentIndex(1);
    const std::string refusal = "You can't use SCTP on both Sender and Receiver Parts at the same time.";
    ASSERT_TRUE(WaitFor([&] { return stats->StatsList()->ReadableRow(0).whole.toStdString() == refusal; }));
    EXPECT_FALSE(stats->StartButton(0)->isEnabled());

    ASSERT_TRUE(WaitFor([&] { return dlg.stopButton()->isEnabled(); }));
    QTest::mouseClick(dlg.stopButton(), Qt::LeftButton);
    EXPECT_FALSE(pages.ReceiverIsReceiving());
    EXPECT_TRUE(WaitFor([&] {
        return stats->StartButton(0)->isEnabled() && stats->StatsList()->ReadableRow(0).whole.toStdString() != refusal;
    })) << stats->StatsList()->ReadableRow(0).whole.toStdString();
    EXPECT_EQ(dlg.tabControl()->currentIndex(), 1);
    nv::StopReceiving();
}

// "-R": the receiving starts while the program starts, when every skin
// button request is still dropped; once start-up has finished the page's
// buttons and the main ones show the receiving.
TEST(ReceiverTab, TheReceiverOptionStartsReceivingWithTheButtonsDecidedAfterStartUp) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    CnxParameters& row = g_Context.ReceiverCnx[4];
    row.Protocol = nv::kProtocolUdp;
    row.Port = nvtest::FreeUdpLoopbackPort();
    row.WorkingMode = nv::kModeGenerator;
    app.m_bReceiverOption = 1;
    ShellPages pages;
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    dlg.show();
    ASSERT_TRUE(RunChain(app));
    Spin(10);
    CReceiver* page = pages.Receiver();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(pages.ReceiverIsReceiving());
    EXPECT_EQ(dlg.tabControl()->currentIndex(), 2);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[4].Active.load(), 1);
    EXPECT_FALSE(page->StartButton()->isEnabled());
    EXPECT_TRUE(page->StopButton()->isEnabled());
    EXPECT_FALSE(page->RowButton(4)->isEnabled());  // "Param." while receiving
    EXPECT_TRUE(WaitFor([&] { return dlg.stopButton()->isEnabled(); }));
    EXPECT_EQ(dlg.stopButton()->text().toStdString(), "Stop Receiver");
    EXPECT_FALSE(dlg.startButton()->isEnabled());
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
    EXPECT_TRUE(page->RowButton(4)->isEnabled());
    EXPECT_EQ(page->RowButton(4)->text().toStdString(), "Param.");
    app.m_bReceiverOption = 0;
    nv::StopReceiving();
}

// The automation server's receiver operations reach the real page.
TEST(ReceiverTab, TheAutomationHostDrivesThePage) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    for (auto& r : g_Context.ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    CnxParameters& row = g_Context.ReceiverCnx[0];
    row.Protocol = nv::kProtocolUdp;
    row.Port = nvtest::FreeUdpLoopbackPort();
    row.WorkingMode = nv::kModeAbsorber;
    nvtest::TempDir dir;
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    ShellPages pages;
    ShellAutomationHost host(pages);
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    host.SetDialog(&dlg);
    dlg.show();
    ASSERT_TRUE(RunChain(app));
    ASSERT_NE(pages.Receiver(), nullptr);
    ASSERT_NE(host.ReceiverSelection(3), nullptr);
    EXPECT_EQ(host.ReceiverSelection(3), &pages.Receiver()->m_Interfaces[3]);

    g_ReceiverExport.Armed = 1;
    g_ReceiverExport.CnxSelected[0] = 1;
    g_ReceiverExport.ColumnSelected[7] = 1;
    nv::CopyToField(g_ReceiverExport.FileName, (dir.path() / "missing" / "rx.txt").string());
    EXPECT_EQ(host.StartReceiverExport(), RES_RECEIVER_STATS_FILE_ERROR);
    EXPECT_FALSE(host.ReceiverExportRunning());
    Spin(5);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.indexOf("can't open the export statistics file"), -1);
    nv::CopyToField(g_ReceiverExport.FileName, (dir.path() / "rx.txt").string());
    EXPECT_EQ(host.StartReceiverExport(), RES_OK);
    EXPECT_TRUE(host.ReceiverExportRunning());
    host.StopReceiverExport();
    EXPECT_FALSE(host.ReceiverExportRunning());
    EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());

    host.StartReceiving();
    EXPECT_TRUE(host.Receiving());
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[0].Active.load(), 1);
    host.StopReceiving();
    EXPECT_FALSE(host.Receiving());
    nv::StopReceiving();
    host.SetDialog(nullptr);
    nv::SetMessageSink(nullptr);
}

}  // namespace
