// The main dialog with the pages this program has, as the program makes it.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/my_edit.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/pages/graph/throughput.h"
#include "generator/controls/skin_button.h"
#include "generator/engine/sending/send_thread.h"
#include "platform/time/clock.h"
#include "generator/shell/shell_pages.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"
#include "generator/statistics/export/export_file.h"
#include "platform/text/fixed_text.h"
#include <fstream>
#include <thread>

namespace {

using namespace shelltest;

TEST(MainDialogPages, RealPagesInTheChainAndEachTabAfterAStartOption) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    app.m_bStartSenderOption[0] = 1;  // "-S01"
    MakeSenderRowReady(0);
    g_Context.SenderCnx[0].Port = nvtest::FreeLoopbackPort();  // the start option really sends
    ShellPages pages;
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    dlg.show();
    // RunChain has to succeed before any lookup below, because the pages are made by the chain and
    // not by Install or show.
    ASSERT_TRUE(RunChain(app));
    auto* graph = qobject_cast<CThroughput*>(dlg.Page(PageSlot::Throughput));
    ASSERT_NE(graph, nullptr);
    // The global pCThroughput must point at the same object that the dialog's throughput slot
    // holds.
    EXPECT_EQ(pCThroughput, graph);
    EXPECT_EQ(graph->parentWidget(), &dlg);
    EXPECT_EQ(graph->pos(), QPoint(g_TabOriginX, g_TabOriginY));
    EXPECT_FALSE(graph->isVisible());
    // Tab 1 is the sender statistics tab. It is current because a sender start option was set.
    EXPECT_EQ(dlg.tabControl()->currentIndex(), 1);
    SaveShot(&dlg, "CNetvolleyDlg-S01-tab1");

    // The tick reaches the graph page: a graph step repaints it.
    dlg.findChild<QTimer*>("TIMER_MAIN_TICK")->stop();
    // The dialog reads the clock through a lambda that captures now by reference, so changing now
    // before each OnTimer moves the dialog's time.
    uint32_t now = 1000;
    dlg.SetTickSource([&now] { return now; });
    // With both last ticks cleared, the first OnTimer only arms the periods. The second one, 1000
    // ms later, completes one graph period of GraphRefreshTime = 1 second.
    g_LastRefreshTick = g_LastGraphTick = 0;
    g_Context.GraphRefreshTime = 1;
    dlg.OnTimer();
    now += 1000;
    dlg.OnTimer();

    // The loop ends on tab 3, the throughput graphics tab, so the graph page is visible
    // afterwards. Spin(5) lets queued events run before each screenshot.
    for (int t : {0, 2, 3}) {
        dlg.tabControl()->setCurrentIndex(t);
        Spin(5);
        SaveShot(&dlg, "CNetvolleyDlg-S01-tab" + std::to_string(t));
    }
    EXPECT_TRUE(graph->isVisible());
}

// A person's path: the sender statistics tab of the real main dialog, a
// connection started with its button to this test's UDP socket, and Stop All.
TEST(MainDialogPages, SenderConnectionStartedAndStoppedFromItsTab) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    // The address is zeroed, so the bind asks for port 0 and the kernel picks a free loopback
    // port. getsockname then reads the chosen port back into a.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Row 1 is the connection whose button reads "#02".
    MakeSenderRowReady(1);
    // ntohs turns the bound port from network order into the host order the context holds.
    g_Context.SenderCnx[1].Port = ntohs(a.sin_port);
    ShellPages pages;
    CNetvolleyDlg dlg;
    pages.Install(dlg);
    dlg.show();
    ASSERT_TRUE(RunChain(app));
    dlg.tabControl()->setCurrentIndex(1);
    Spin(5);
    auto* page = qobject_cast<CSenderStatistics*>(dlg.Page(PageSlot::SenderStatistics));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pCSenderStatistics, page);
    ASSERT_TRUE(page->isVisible());
    CxSkinButton* start = page->StartButton(1);
    ASSERT_TRUE(start->isEnabled());

    // The click starts row 1, and the button shows its stop label straight away.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(start->text(), QStringLiteral("Stop #02"));
    char buf[2048];
    bool received = false;
    // Polls for up to 15 s for one datagram. MSG_DONTWAIT keeps recv from blocking, so Spin and
    // qWait keep GUI and queued events running between tries.
    for (uint64_t t0 = nv::SystemMonotonicMs(); !received && nv::SystemMonotonicMs() - t0 < 15'000;) {
        received = recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0;
        Spin(2);
        QTest::qWait(10);
    }
    EXPECT_TRUE(received);
    // Stop All is not checked at once; the test waits up to 15 s for it to become enabled.
    for (uint64_t t0 = nv::SystemMonotonicMs();
         !page->StopAllButton()->isEnabled() && nv::SystemMonotonicMs() - t0 < 15'000;)
        QTest::qWait(20);
    SaveShot(&dlg, "CSenderStatistics-running");

    QTest::mouseClick(page->StopAllButton(), Qt::LeftButton);
    // The label goes back to "Start #02" only after the stop has gone through, so the test polls
    // for it for up to 15 s.
    for (uint64_t t0 = nv::SystemMonotonicMs();
         start->text() != QStringLiteral("Start #02") && nv::SystemMonotonicMs() - t0 < 15'000;)
        QTest::qWait(20);
    EXPECT_EQ(start->text(), QStringLiteral("Start #02"));
    // Waits up to 10 s for the send thread of row 1 to end. Once nothing runs, Stop All is
    // disabled again.
    EXPECT_TRUE(nv::WaitSendThreadEnd(1, 10'000));
    EXPECT_FALSE(page->StopAllButton()->isEnabled());
    close(fd);
}

// The scenario mode is entered and left twice. Leaving with 0 keeps the sender running; leaving
// with 1 stops it, disables its export and its statistics group; a repeated leave with 1 changes
// nothing.
TEST(MainDialogPages, LeavingAStoppedScenarioStopsTheSenderAndDisablesItsExport) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    MakeSenderRowReady(0);
    g_Context.SenderCnx[0].Port = ntohs(a.sin_port);
    ShellPages pages;
    {
        // The dialog lives in an inner scope, so it is destroyed before the socket is closed.
        CNetvolleyDlg dlg;
        pages.Install(dlg);
        // The stop of both parts needs both pages: a stand-in receiver page.
        dlg.SetPageFactory(PageSlot::Receiver, [] { return new QWidget(); });
        dlg.show();
        ASSERT_TRUE(RunChain(app));
        // ShellPages keeps its own pointer to the statistics page it installed, and that pointer
        // must be the slot's object.
        CSenderStatistics* stats = pages.SenderStatistics();
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(dlg.Page(PageSlot::SenderStatistics), stats);
        // StartStopCnx toggles row 0. Since the row is idle here, the call starts it.
        dlg.Links().StartStopCnx(0);
        ASSERT_EQ(g_RuntimeStatistics.Cnx[0].Running.load(), 1);
        EXPECT_EQ(dlg.m_bSenderGroupEnabled, 1) << "the page enables the group through the dialog";

        // A run that was not stopped leaves the connection sending.
        app.m_bScenarioMode.store(1);
        // In both rounds the mode flag is set before the enter call and cleared before the leave
        // call.
        dlg.OnEnterScenarioMode();
        app.m_bScenarioMode.store(0);
        dlg.OnLeaveScenarioMode(0);
        Spin(20);
        EXPECT_EQ(g_RuntimeStatistics.Cnx[0].Running.load(), 1);
        EXPECT_TRUE(nv::IsSendThreadActive(0));

        app.m_bScenarioMode.store(1);
        dlg.OnEnterScenarioMode();
        SaveShot(&dlg, "CNetvolleyDlg-scenario-running");
        app.m_bScenarioMode.store(0);
        // Leaving with 1 stops the connection. Its send thread is given up to 10 s to end.
        dlg.OnLeaveScenarioMode(1);
        EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10000));
        EXPECT_EQ(g_RuntimeStatistics.Cnx[0].Running.load(), 0);
        EXPECT_EQ(stats->ExportStatusField()->text(), "Export is disabled");
        EXPECT_EQ(g_SenderExport.AutoExport, 0);
        EXPECT_TRUE(stats->isVisible());
        // Spin lets queued group updates reach the dialog before m_bSenderGroupEnabled is read.
        Spin(20);
        EXPECT_EQ(dlg.m_bSenderGroupEnabled, 0);
        // Left a second time: nothing changes.
        dlg.OnLeaveScenarioMode(1);
        Spin(20);
        EXPECT_EQ(stats->ExportStatusField()->text(), "Export is disabled");
        EXPECT_TRUE(stats->isVisible());
        EXPECT_EQ(dlg.m_bSenderGroupEnabled, 0);
    }
    close(fd);
}

// A close that stops nothing (the scenario question answered Yes, or the
// desktop session ending) still ends the send thread before the pages go.
TEST(MainDialogPages, ACloseThatStopsNothingJoinsTheSendThreadBeforeThePagesGo) {
    App();
    struct Case {
        const char* name;
        bool scenario, sessionEnding;
    };
    // Each case gets fresh app data, a recording message sink and a UDP destination. The flags are
    // reset at the end so the next case starts with no scenario mode and no session ending.
    for (const Case& c : {Case{"scenario, Yes", true, false}, Case{"session ending", false, true}}) {
        SCOPED_TRACE(c.name);
        CNetvolleyAppData app;
        ResetWorld(app);
        // The recording sink captures message boxes instead of showing them. An answer queued on
        // it is given to the next box.
        nv::RecordingMessageSink boxes;
        nv::SetMessageSink(&boxes);
        nvtest::UdpSink sink;
        MakeSenderRowReady(0);
        g_Context.SenderCnx[0].Port = sink.port();
        ShellPages pages;
        {
            // The dialog's destructor runs at the closing brace of this scope, so the checks after
            // it see what destruction left behind.
            CNetvolleyDlg dlg;
            pages.Install(dlg);
            dlg.show();
            ASSERT_TRUE(RunChain(app));
            dlg.Links().StartStopCnx(0);
            ASSERT_TRUE(nv::IsSendThreadActive(0));
            if (c.scenario) {
                app.m_bScenarioMode.store(1);
                dlg.OnEnterScenarioMode();
                // Yes is queued for the question that the close asks in scenario mode.
                boxes.QueueAnswer(nv::MessageAnswer::Yes);
            }
            g_SessionEnding.store(c.sessionEnding);
            dlg.close();
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(g_RuntimeStatistics.Cnx[0].Running.load(), 1) << "the close itself stops nothing";
        }
        // After destruction, the send thread of row 0 has ended and the page globals are null. Two
        // of them are tested with isNull and the throughput one against nullptr.
        EXPECT_FALSE(nv::IsSendThreadActive(0));
        EXPECT_TRUE(pCSenderStatistics.isNull());
        EXPECT_TRUE(pCReceiver.isNull());
        EXPECT_EQ(pCThroughput, nullptr);
        // Only the scenario case asks a question, so it records one box and the session-ending
        // case records none.
        EXPECT_EQ(boxes.shown().size(), c.scenario ? 1u : 0u);
        g_SessionEnding.store(false);
        app.m_bScenarioMode.store(0);
        nv::SetMessageSink(nullptr);
    }
}

// The export of a side that reaches its size on an engine thread: the
// sender page stops its export and says so on the GUI thread, the message
// box comes once.
TEST(MainDialogPages, ExportFullOnAnEngineThreadStopsTheSenderPageExport) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    nvtest::TempDir dir;
    const std::string name = (dir / "full.Log").string();
    // Selecting connection 0 and column 0 with a 1 MB limit gives StartExport a file to open at
    // name inside the temporary directory.
    g_SenderExport.CnxSelected[0] = 1;
    g_SenderExport.ColumnSelected[0] = 1;
    g_SenderExport.MaxSizeMB = 1;
    nv::CopyToField(g_SenderExport.FileName, name);
    ShellPages pages;
    {
        CNetvolleyDlg dlg;
        pages.Install(dlg);
        dlg.show();
        ASSERT_TRUE(RunChain(app));
        CSenderStatistics* stats = pages.SenderStatistics();
        ASSERT_NE(stats, nullptr);
        // A return of 0 is the success this test needs. UpdateExportButtons then refreshes the
        // page's export controls.
        ASSERT_EQ(stats->StartExport(), 0);
        stats->UpdateExportButtons();
        ASSERT_TRUE(nv::SenderExportFile().IsOpen());
        // Appends 1,100,000 bytes straight to the open file, which is more than 1 MB, so the next
        // export write finds the limit reached.
        std::ofstream(name, std::ios::app) << std::string(1100000, 'x');
        bool written = true;
        // fExportWrite runs on another thread, as an engine would. The join comes before written
        // is read, because that thread is the one that sets it.
        std::thread engine([&] { written = fExportWrite("line\n", nv::SenderExportFile(), 1, false); });
        engine.join();
        EXPECT_FALSE(written);
        // The page reacts on the GUI thread, so the test spins up to 200 times of Spin(5) for the
        // status text to change.
        for (int i = 0; i < 200 && stats->ExportStatusField()->text() != "Export is stopped"; ++i) Spin(5);
        EXPECT_EQ(stats->ExportStatusField()->text(), "Export is stopped");
        EXPECT_EQ(stats->m_bExportOpen, 0);
        EXPECT_FALSE(nv::SenderExportFile().IsOpen());
        // Exactly one box must come for the full file, with its path in the text.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text,
                  "The export stats file " + QString::fromStdString(name) + " has reached the maximum size defined.");
    }
    nv::SetMessageSink(nullptr);
}

}  // namespace
