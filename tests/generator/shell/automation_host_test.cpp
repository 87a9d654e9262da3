// The automation server driving the real main dialog and its pages over the
// real wire: scenario mode with its greyed menu items, and a SET AND START
// line that sends 100 packets to this test's socket.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "generator/controls/tab_ctrl.h"
#include "common/shared/column_names.h"
#include "generator/controls/my_edit.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/scenario/auto_receiver_stats.h"
#include "generator/pages/scenario/auto_sender_stats.h"
#include "generator/shell/files/context_file_commands.h"
#include "generator/shell/shell_pages.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/automation_wire.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "tests/support/temp_env.h"
#include "tests/support/free_port.h"
#include "tests/support/armed_export.h"
#include "tests/support/udp_sink.h"
#include "generator/engine/address.h"
#include "generator/pages/sender/sender_parameters.h"
#include "platform/text/fixed_text.h"

namespace {

using namespace shelltest;

// An empty command line of this code.
CommandMessage EmptyLine(int32_t code) {
    // Zeroes the whole message, padding included, so every parameter a test does not set reads as
    // zero or as an empty string.
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = code;
    return m;
}

// The window title as the File commands keep it.
struct TitleHost : FileCommandsHost {
    // Set by Served once the dialog exists; until then MainWindow() returns null.
    QWidget* window = nullptr;
    QWidget* MainWindow() const override { return window; }
    // Left empty: no test here depends on a file receiver being restarted.
    void RestartFileReceiver() override {}
};

// Member order matters here. pages and dlg are built before wire, which takes references to both,
// and titleHost is built before titles. Destruction runs in reverse, so the wire goes away before
// the dialog and the pages it refers to.
struct Served {
    ShellPages pages;
    CNetvolleyDlg dlg;
    TitleHost titleHost;
    CContextFileCommands titles{titleHost};
    AutomationWire wire;
    nv::AutomationClient& client = wire.client;

    // pollMs is handed to the wire; most tests keep 50 ms, and the stop-timing test uses 500.
    explicit Served(CNetvolleyAppData& app, int pollMs = 50) : wire(pages, dlg, pollMs) {
        pages.Install(dlg);
        titleHost.window = &dlg;
        // The dialog's title hook is routed to the File commands, so the title tests see the text
        // those commands build.
        dlg.updateWindowTitle = [this] { titles.UpdateWindowTitle(); };
        EXPECT_TRUE(wire.Listen());
        dlg.show();
        // RunChain runs only after the dialog is shown.
        EXPECT_TRUE(RunChain(app));
    }
};

TEST(AutomationHost, ScenarioModeGreysTheMenuButTheToolItem) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    Served s(app);
    int32_t v = -1;
    // The client calls go through OnClientThread; the Spin() after each one lets the resulting GUI
    // updates run before the test checks them.
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(1, 0, v), 0); });
    Spin();
    EXPECT_EQ(app.m_bScenarioMode.load(), 1);
    const QList<QAction*> top = s.dlg.menuBar()->actions();
    // Asserting at least six top-level menus keeps top[5] in range.
    ASSERT_GE(top.size(), 6);
    // In scenario mode, every top-level menu except position 4 is greyed.
    for (int pos : {0, 1, 2, 3, 5}) EXPECT_FALSE(top[pos]->isEnabled()) << pos;
    EXPECT_TRUE(top[4]->isEnabled());
    EXPECT_EQ(s.dlg.tabControl()->currentIndex(), 1);
    SaveShot(&s.dlg, "CNetvolleyDlg-scenario-mode");

    std::intptr_t w = 0;
    OnClientThread([&] { EXPECT_EQ(s.client.RegisterAutomationWindow(777, 1, w), 0); });
    // The call returns this process's id in w and keeps the handle it was given, 777, in
    // m_hAutomationWnd.
    EXPECT_EQ(w, ::getpid());
    EXPECT_EQ(app.m_hAutomationWnd.load(), 777u);

    // Leaving with 0 as the second argument enables the same QAction objects again; top still
    // points at them.
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(0, 0, v), 0); });
    Spin();
    EXPECT_EQ(app.m_bScenarioMode.load(), 0);
    for (int pos : {0, 1, 2, 3, 5}) EXPECT_TRUE(top[pos]->isEnabled()) << pos;
}

// Zeroes the result and sends the line as a sender or receiver command, depending on the flag. The
// call's return code must be 0; the command's own result code comes back through value, and its
// status and message through the returned CommandResult.
CommandResult RunLine(Served& s, const CommandMessage& m, bool sender, int32_t& value) {
    CommandResult r;
    std::memset(&r, 0, sizeof r);
    OnClientThread([&] {
        EXPECT_EQ(sender ? s.client.ExecuteSenderCommand(m, r, value) : s.client.ExecuteReceiverCommand(m, r, value), 0);
    });
    return r;
}

TEST(AutomationHost, ScenarioModeShowsTheReadOnlyPagesWithTheRowsTheLinesSet) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    // These context values are set before Served is built, so the pages load them when the dialog
    // comes up.
    g_Context.SenderCnx[2].Protocol = nv::kProtocolIcmp;
    g_Context.ReceiverCnx[4].Protocol = nv::kProtocolSctp;
    MakeSenderRowReady(1);  // row #02 holds an address that resolves
    nv::CopyToField(g_Context.ReceiverCnx[1].Address, "127.0.0.1");
    Served s(app);
    EXPECT_EQ(s.dlg.windowTitle(), "Netvolley V2 Zentrel");
    int32_t v = -1;
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(1, 0, v), 0); });
    Spin();
    EXPECT_EQ(s.dlg.windowTitle(), "Netvolley V2 Zentrel - The Automation Tool is executing a scenario");
    CAutoSenderStats* sender = s.pages.AutoSenderStats();
    CAutoReceiverStats* receiver = s.pages.AutoReceiverStats();
    ASSERT_TRUE(sender && receiver);
    EXPECT_TRUE(sender->isVisible());
    // Row index 2 is ICMP, and its port column shows "N/A".
    EXPECT_EQ(sender->Port(2)->text(), "N/A");
    EXPECT_EQ(sender->Protocol(2)->text(), "ICMP");

    // A destination that does not resolve: the connection is not started, the
    // answer says why in the resolver's words, and the row keeps the address
    // it had (the line's other values are taken).
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = S_SET_AND_START_CNX;
    StartCnxParameters& p = m.Parameters.StartCnx;
    // Flag index 1 selects row #02 alone.
    p.ConnectionFlags[1] = 1;
    std::strcpy(p.Address, "no-such-host.invalid");
    p.Port = 4321;
    p.Volume = 10;
    std::strcpy(p.VolumeUnit, "Pkt");
    p.InterPacketDelay = -1;
    p.Dscp = -1;
    CommandResult r = RunLine(s, m, true, v);
    EXPECT_EQ(v, RES_SENDER_INVALID_ADDRESS);
    std::string why;
    // The resolver is asked for its own reason text, so the expected message follows whatever the
    // resolver says rather than a fixed wording.
    ASSERT_FALSE(ResolveAddress("no-such-host.invalid", 4321, 1, nullptr, nullptr, 0, &why));
    EXPECT_EQ(std::string(r.Message), "Warning: Connection(s) #02: invalid IP Address. #02: " + why + ".");
    EXPECT_EQ(sender->Destination(1)->text(), "127.0.0.1");
    EXPECT_EQ(sender->Port(1)->text(), "4321");
    EXPECT_FALSE(sender->DestinationShownInvalid(1));
    EXPECT_EQ(nv::FieldText(g_Context.SenderCnx[1].Address), "127.0.0.1");
    SaveShot(&s.dlg, "CNetvolleyDlg-scenario-mode-rows");

    // The columns of each part reach the headings of its read-only page.
    std::memset(&m, 0, sizeof m);
    m.Code = S_SELECT_COLUMNS;
    // Seven column entries. Entry 11 becomes the first heading, and the -1 in seventh place leaves
    // heading 07 empty.
    const int32_t senderColumns[7] = {11, 0, 1, 2, 3, 4, -1};
    std::memcpy(m.Parameters.SelectColumns.Columns, senderColumns, sizeof senderColumns);
    RunLine(s, m, true, v);
    EXPECT_EQ(sender->findChild<QLabel*>("IDC_AS_HEADING_01")->text(), QString::fromLatin1(g_SenderColumnNames[11]));
    EXPECT_EQ(sender->findChild<QLabel*>("IDC_AS_HEADING_07")->text(), "");
    std::memset(&m, 0, sizeof m);
    m.Code = R_SELECT_COLUMNS;
    // Five column entries for the receiver. Entry 12 becomes the first heading, and the -1 in
    // third place leaves heading 03 empty.
    const int32_t columns[5] = {12, 1, -1, 3, 4};
    std::memcpy(m.Parameters.SelectColumns.Columns, columns, sizeof columns);
    RunLine(s, m, false, v);
    EXPECT_EQ(receiver->findChild<QLabel*>("IDC_AR_HEADING_01")->text(),
              QString::fromLatin1(g_ReceiverColumnNames[12]));
    EXPECT_EQ(receiver->findChild<QLabel*>("IDC_AR_HEADING_03")->text(), "");

    // The receiver's SET CONNECTION(S) with a source that does not resolve:
    // the same answer, and the row keeps its address with the line's other
    // values.
    std::memset(&m, 0, sizeof m);
    m.Code = R_SET_CNX;
    SetCnxParameters& set = m.Parameters.SetCnx;
    set.ConnectionFlags[1] = 1;
    std::strcpy(set.Address, "no-such-host.invalid");
    set.Port = 4322;
    // Only three bytes are copied, with no terminator; the field still ends in zero because the
    // message was cleared by memset first.
    std::memcpy(set.Protocol, "UDP", 3);
    // Working mode 2 is shown as "Echoer" on the read-only receiver page.
    set.WorkingMode = 2;
    set.InterPacketDelay = -1;
    r = RunLine(s, m, false, v);
    EXPECT_EQ(v, RES_RECEIVER_INVALID_ADDRESS);
    ASSERT_FALSE(ResolveAddress("no-such-host.invalid", 4322, 1, nullptr, nullptr, 0, &why));
    EXPECT_EQ(std::string(r.Message), "Warning: Connection(s) #02: invalid IP Address. #02: " + why + ".");
    EXPECT_EQ(receiver->Address(1)->text(), "127.0.0.1");
    EXPECT_EQ(receiver->Port(1)->text(), "4322");
    EXPECT_EQ(receiver->Protocol(1)->text(), "UDP");
    EXPECT_EQ(receiver->WorkingMode(1)->text(), "Echoer");
    EXPECT_EQ(nv::FieldText(g_Context.ReceiverCnx[1].Address), "127.0.0.1");

    // Tab 2 shows the read-only receiver page; the menu stays grey but for
    // the tool's item.
    s.dlg.tabControl()->setCurrentIndex(2);
    Spin();
    EXPECT_TRUE(receiver->isVisible());
    EXPECT_FALSE(sender->isVisible());
    EXPECT_EQ(receiver->Protocol(4)->text(), "SCTP");
    const QList<QAction*> top = s.dlg.menuBar()->actions();
    ASSERT_GE(top.size(), 6);
    for (int pos : {0, 1, 2, 3, 5}) EXPECT_FALSE(top[pos]->isEnabled()) << pos;
    EXPECT_TRUE(top[4]->isEnabled());
    SaveShot(&s.dlg, "CNetvolleyDlg-scenario-mode-receiver");

    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(0, 0, v), 0); });
    Spin();
    EXPECT_EQ(s.dlg.windowTitle(), "Netvolley V2 Zentrel");
    EXPECT_FALSE(receiver->isVisible());
    EXPECT_FALSE(sender->isVisible());
    // Once the session has ended, the row still holds its address.
    EXPECT_EQ(s.pages.SenderParameters()->Destination(1)->text(), "127.0.0.1");
    EXPECT_EQ(nv::FieldText(g_Context.SenderCnx[1].Address), "127.0.0.1");
    EXPECT_EQ(s.pages.Receiver()->Address(1)->text(), "127.0.0.1");
    EXPECT_EQ(nv::FieldText(g_Context.ReceiverCnx[1].Address), "127.0.0.1");
}

// Rows that send nothing are answered as rows that cannot start, with their
// reason: an SCTP row (this build carries no SCTP) fails at its start, as
// its row and its ERROR line say, and a STOP finds it stopped.
TEST(AutomationHost, SetAndStartOfAnSctpRowAnswersThatItCannotStartAndWhy) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    nvtest::PrivateHome home;
    const auto exportFile = home.home() / "sctp-export.txt";
    // The sender export is armed to a file in the private home, so the row's ERROR line can be
    // read back at the end.
    nvtest::ArmExport(g_SenderExport, exportFile);
    Served s(app);
    int32_t v = -1;
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(1, 0, v), 0); });
    CommandMessage m = SetAndStartUdpRow("127.0.0.1", 2009, 10, 100);
    // The UDP line from the helper is turned into an SCTP line by overwriting its protocol name.
    std::memcpy(m.Parameters.StartCnx.Protocol, "SCTP", 4);
    CommandResult r = RunLine(s, m, true, v);
    EXPECT_EQ(v, RES_CNX_CANNOT_START);
    EXPECT_EQ(std::string(r.Status), "1");
    const std::string why = "Problem: Error with the SCTP Library";
    EXPECT_EQ(std::string(r.Message), "Warning: Connection #01: can't be started. #01: " + why);
    EXPECT_EQ(g_Context.SenderCnx[0].Protocol, nv::kProtocolSctp);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].StatusText(), why);
    // The refusal is reported three ways: in the reply's status and message, in the row's status
    // text, and in a TX counter that stays at zero.
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].TxPackets.load(), 0u);

    std::memset(&m, 0, sizeof m);
    m.Code = S_STOP_CNX;
    m.Parameters.StopCnx.ConnectionFlags[0] = 1;
    // The send thread of row #01 must have ended before the STOP, so the STOP finds the row
    // already stopped.
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 10'000));
    r = RunLine(s, m, true, v);
    EXPECT_EQ(std::string(r.Message), "Warning: Connection(s) #01 is already stopped");
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(0, 0, v), 0); });
    // The export file is closed before it is read, so everything written to it is there to check.
    CloseExportFile(nv::SenderExportFile());
    std::ifstream in(exportFile, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(file.find("Connection #01 (SCTP) ERROR"), std::string::npos) << file;
    // The reason line begins with a tab and ends with a carriage return, and the search includes
    // both.
    EXPECT_NE(file.find("\tNetVo:SCTP can't be used for cnx 1: " + why + "\r"), std::string::npos) << file;
}

TEST(AutomationHost, ReadOnlyReceiverRowsAreDisabledWhileReceiving) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    Served s(app);
    int32_t v = -1;
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(1, 0, v), 0); });
    Spin();
    CAutoReceiverStats* page = s.pages.AutoReceiverStats();
    ASSERT_NE(page, nullptr);

    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = R_SET_CNX;
    // Rows #02 to #16 get working mode 5, which the page shows as "Disable". Only row #01 is then
    // set up to receive.
    for (int i = 1; i < 16; ++i) m.Parameters.SetCnx.ConnectionFlags[i] = 1;
    m.Parameters.SetCnx.WorkingMode = 5;
    m.Parameters.SetCnx.InterPacketDelay = -1;
    RunLine(s, m, false, v);
    std::memset(&m, 0, sizeof m);
    m.Code = R_SET_CNX;
    m.Parameters.SetCnx.ConnectionFlags[0] = 1;
    // A free loopback port, so the receiver's UDP row can bind when it starts.
    m.Parameters.SetCnx.Port = nvtest::FreeLoopbackPort();
    std::memcpy(m.Parameters.SetCnx.Protocol, "UDP", 3);
    m.Parameters.SetCnx.WorkingMode = 2;
    m.Parameters.SetCnx.InterPacketDelay = -1;
    CommandResult r = RunLine(s, m, false, v);
    EXPECT_EQ(v, RES_OK) << r.Message;
    // The working mode as the receiver page's combo box shows it.
    EXPECT_EQ(page->WorkingMode(0)->text(), "Echoer");
    EXPECT_EQ(page->WorkingMode(1)->text(), "Disable");
    EXPECT_EQ(page->Protocol(0)->text(), "UDP");
    EXPECT_EQ(page->Port(0)->text(), QString::number(m.Parameters.SetCnx.Port));

    std::memset(&m, 0, sizeof m);
    m.Code = R_START_RECEIVER;
    r = RunLine(s, m, false, v);
    EXPECT_EQ(v, RES_OK) << r.Message;
    Spin();
    // While receiving, the address fields of the first, a middle and the last row are all
    // disabled.
    for (int row : {0, 9, 15}) EXPECT_FALSE(page->Address(row)->isEnabled()) << row;
    s.dlg.tabControl()->setCurrentIndex(2);
    Spin();
    SaveShot(&s.dlg, "CNetvolleyDlg-scenario-mode-receiving");

    // The message is still zeroed from the START line; only its code changes.
    m.Code = R_STOP_RECEIVER;
    r = RunLine(s, m, false, v);
    EXPECT_EQ(v, RES_OK) << r.Message;
    Spin();
    for (int row : {0, 9, 15}) EXPECT_TRUE(page->Address(row)->isEnabled()) << row;
    OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(0, 0, v), 0); });
    Spin();
}

// Leaving scenario mode with the stopped mark ends the connections, the
// receiver and both exports; without it they run on.
TEST(AutomationHost, LeavingWithTheStoppedMarkEndsWhatRuns) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    nvtest::TempDir dir;
    const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The sink binds to port 0, and getsockname then reads back the port the kernel picked;
    // a.sin_port stays in network order until ntohs is applied where it is used.
    ASSERT_EQ(bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(sink, reinterpret_cast<sockaddr*>(&a), &len);
    {
        Served s(app);
        int32_t v = -1;
        auto enter = [&] { OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(1, 0, v), 0); }); };
        // The argument becomes the second parameter of PrepareNVV2ForExecution, the stopped mark.
        // 0 leaves everything running, and 1 ends it.
        auto leave = [&](int stopped) {
            OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(0, stopped, v), 0); });
            Spin();
        };
        enter();
        // Both exports on, the receiver on a UDP row, a long sender connection.
        for (bool sender : {true, false}) {
            // For each side, statistics are registered for row #01 with column flag 6, their own
            // file and a maximum file size of 5, and then the export is enabled. Status "0" is
            // expected from both lines.
            CommandMessage reg = EmptyLine(sender ? S_REGISTER_STATISTICS : R_REGISTER_STATISTICS);
            reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
            reg.Parameters.RegisterStatistics.ColumnFlags[6] = 1;
            std::strcpy(reg.Parameters.RegisterStatistics.FileName, (dir / (sender ? "tx.txt" : "rx.txt")).c_str());
            reg.Parameters.RegisterStatistics.MaxFileSize = 5;
            EXPECT_EQ(std::string(RunLine(s, reg, sender, v).Status), "0");
            EXPECT_EQ(std::string(RunLine(s, EmptyLine(sender ? S_ENABLE_EXPORT : R_ENABLE_EXPORT), sender, v).Status), "0");
        }
        CommandMessage rows = EmptyLine(R_SET_CNX);
        for (int i = 0; i < 16; ++i) rows.Parameters.SetCnx.ConnectionFlags[i] = 1;
        rows.Parameters.SetCnx.WorkingMode = 5;
        rows.Parameters.SetCnx.InterPacketDelay = -1;
        RunLine(s, rows, false, v);
        // The same message is reused: the -1 delay is kept, row #01 alone is selected, and it
        // becomes a UDP row in mode 0 on a free port.
        rows.Parameters.SetCnx.ConnectionFlags[0] = 1;
        for (int i = 1; i < 16; ++i) rows.Parameters.SetCnx.ConnectionFlags[i] = 0;
        rows.Parameters.SetCnx.WorkingMode = 0;
        rows.Parameters.SetCnx.Port = nvtest::FreeLoopbackPort();
        std::memcpy(rows.Parameters.SetCnx.Protocol, "UDP", 3);
        RunLine(s, rows, false, v);
        EXPECT_EQ(std::string(RunLine(s, EmptyLine(R_START_RECEIVER), false, v).Status), "0");
        CommandMessage start = EmptyLine(S_SET_AND_START_CNX);
        StartCnxParameters& p = start.Parameters.StartCnx;
        p.ConnectionFlags[0] = 1;
        std::strcpy(p.Address, "127.0.0.1");
        p.Port = ntohs(a.sin_port);
        std::memcpy(p.Protocol, "UDP", 3);
        // One million packets at a delay of 20 keep the connection running through the first
        // leave, so that leave can be seen not to stop it.
        p.Volume = 1000000;
        std::strcpy(p.VolumeUnit, "Pkt");
        p.InterPacketDelay = 20;
        p.Dscp = -1;
        CommandResult r = RunLine(s, start, true, v);
        EXPECT_EQ(v, RES_OK) << r.Message;
        ASSERT_TRUE(WaitFor([] { return g_RuntimeStatistics.Cnx[0].Running.load() != 0; }));
        // True only while both exports are open: the sender's, as its statistics page marks it,
        // and the receiver's file.
        auto exportsOpen = [&] { return s.pages.SenderStatistics()->m_bExportOpen != 0 && nv::ReceiverExportFile().IsOpen(); };
        EXPECT_TRUE(exportsOpen());

        leave(0);
        EXPECT_EQ(g_RuntimeStatistics.Cnx[0].Running.load(), 1);
        EXPECT_TRUE(s.pages.ReceiverIsReceiving());
        EXPECT_TRUE(exportsOpen());
        EXPECT_EQ(g_SenderExport.AutoExport, 1);

        enter();
        leave(1);
        // With the stopped mark, the stop does not happen at once, so the test waits for both the
        // connection and the receiver to end.
        EXPECT_TRUE(WaitFor([&] {
            return g_RuntimeStatistics.Cnx[0].Running.load() == 0 && !s.pages.ReceiverIsReceiving();
        }));
        EXPECT_FALSE(s.pages.SenderStatistics()->m_bExportOpen);
        EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());
        EXPECT_EQ(g_SenderExport.AutoExport, 0);
        EXPECT_EQ(g_ReceiverExport.AutoExport, 0);
        // Thread 0 must end while the sink is still open; the sink is closed only after the block.
        EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10000));
    }
    close(sink);
}

// The receiver's stop keeps its export enabled for the next session; DISABLE
// then turns it off, and the receiver page reads so.
TEST(AutomationHost, DisableAfterTheReceiverStoppedShowsTheExportDisabled) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    nvtest::TempDir dir;
    {
        Served s(app);
        int32_t v = -1;
        // Returns the reply's message; an empty message means the receiver line raised no warning.
        auto run = [&](const CommandMessage& m) { return std::string(RunLine(s, m, false, v).Message); };
        OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(1, 0, v), 0); });
        CommandMessage rows = EmptyLine(R_SET_CNX);
        for (int i = 1; i < 16; ++i) rows.Parameters.SetCnx.ConnectionFlags[i] = 1;
        rows.Parameters.SetCnx.WorkingMode = 5;
        rows.Parameters.SetCnx.InterPacketDelay = -1;
        EXPECT_EQ(run(rows), "");
        CommandMessage udp = EmptyLine(R_SET_CNX);
        udp.Parameters.SetCnx.ConnectionFlags[0] = 1;
        udp.Parameters.SetCnx.WorkingMode = 0;
        udp.Parameters.SetCnx.InterPacketDelay = -1;
        udp.Parameters.SetCnx.Port = nvtest::FreeLoopbackPort();
        std::memcpy(udp.Parameters.SetCnx.Protocol, "UDP", 3);
        EXPECT_EQ(run(udp), "");
        CommandMessage reg = EmptyLine(R_REGISTER_STATISTICS);
        reg.Parameters.RegisterStatistics.ConnectionFlags[0] = 1;
        reg.Parameters.RegisterStatistics.ColumnFlags[6] = 1;
        std::strcpy(reg.Parameters.RegisterStatistics.FileName, (dir / "rx.txt").c_str());
        reg.Parameters.RegisterStatistics.MaxFileSize = 5;
        EXPECT_EQ(run(reg), "");
        EXPECT_EQ(run(EmptyLine(R_ENABLE_EXPORT)), "");
        EXPECT_EQ(run(EmptyLine(R_START_RECEIVER)), "");
        EXPECT_EQ(run(EmptyLine(R_STOP_RECEIVER)), "");
        Spin();
        auto* status = s.pages.Receiver()->findChild<QLineEdit*>("IDC_RX_EXPORT_STATUS");
        ASSERT_NE(status, nullptr);
        // The receiver's stop leaves its export enabled.
        EXPECT_EQ(status->text(), "Export is enabled");
        EXPECT_EQ(run(EmptyLine(R_DISABLE_EXPORT)), "");
        Spin();
        EXPECT_EQ(status->text(), "Export is disabled");
        EXPECT_EQ(g_ReceiverExport.AutoExport, 0);
        // Back from scenario mode, the page a person sees.
        OnClientThread([&] { EXPECT_EQ(s.client.PrepareNVV2ForExecution(0, 0, v), 0); });
        Spin();
        EXPECT_EQ(status->text(), "Export is disabled");
        SaveShot(s.pages.Receiver(), "CReceiver-export-disabled-by-a-scenario");
    }
}

TEST(AutomationHost, SetAndStartSendsItsPacketsThroughThePages) {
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
    // Asks for a 4 MiB receive buffer so that all 100 datagrams can queue while the test polls.
    // The call's result is not checked, and the kernel may grant less.
    int rcvbuf = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    {
        Served s(app);
        // The helper's last two arguments give the packet count and the fixed size, as the checks
        // on PacketsNumber (100) and SizeFixed (200) below show.
        CommandMessage m = SetAndStartUdpRow("127.0.0.1", ntohs(a.sin_port), 100, 200);
        CommandResult r;
        int32_t v = -1;
        OnClientThread([&] { EXPECT_EQ(s.client.ExecuteSenderCommand(m, r, v), 0); });
        EXPECT_EQ(v, RES_OK) << r.Message;
        EXPECT_EQ(std::string(r.Status), "0");
        EXPECT_EQ(g_Context.SenderCnx[0].Generator.PacketsNumber, 100u);
        EXPECT_EQ(g_Context.SenderCnx[0].Generator.SizeFixed, 200);
        int received = 0;
        char buf[2048];
        // Every poll drains all queued datagrams without blocking. Waiting stops at 100, and the
        // exact check afterwards also catches any surplus.
        WaitFor([&] {
            while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) ++received;
            return received >= 100;
        });
        EXPECT_EQ(received, 100);
        EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10000));

        // Nothing runs any more: STOP ALL answers its warning.
        std::memset(&m, 0, sizeof m);
        m.Code = S_STOP_ALL_CNX;
        // Running must be 0 before STOP ALL, so its reply is the already-stopped warning.
        WaitFor([] { return g_RuntimeStatistics.Cnx[0].Running.load() == 0; });
        OnClientThread([&] { EXPECT_EQ(s.client.ExecuteSenderCommand(m, r, v), 0); });
        EXPECT_EQ(std::string(r.Message), "Warning: Connections are already stopped");
    }
    close(fd);
}

// STOP CONNECTION(S) and STOP ALL CONNECTIONS are answered as soon as their
// connection has ended, in every loop of a repeated start and stop, with the
// program's own period between two looks at idle rows.
TEST(AutomationHost, StopsAreAnsweredAsTheirConnectionsEnd) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    nvtest::UdpSink sink;
    {
        // The wire polls every 500 ms here, so a stop reply that waited for that period would
        // exceed the 400 ms bound.
        Served s(app, 500);
        constexpr int kLoops = 16;
        constexpr int kBoundMs = 400;  // the old look came every 500 ms
        for (int loop = 0; loop < kLoops; ++loop) {
            // Odd loops use STOP ALL and even loops STOP #01, so each kind runs 8 times out of the
            // 16.
            const bool all = loop % 2 == 1;
            // One million packets keep the connection running until the stop arrives.
            CommandMessage m = SetAndStartUdpRow("127.0.0.1", sink.port(), 1'000'000, 100);
            CommandResult r;
            int32_t v = -1;
            OnClientThread([&] { EXPECT_EQ(s.client.ExecuteSenderCommand(m, r, v), 0); });
            ASSERT_EQ(v, RES_OK) << r.Message;
            m = EmptyLine(all ? S_STOP_ALL_CNX : S_STOP_CNX);
            if (!all) m.Parameters.StopCnx.ConnectionFlags[0] = 1;
            // answered starts equal to asked and is set inside the client call once the reply has
            // come back, so the difference is the time the stop took to answer.
            auto answered = std::chrono::steady_clock::now();
            const auto asked = answered;
            OnClientThread([&] {
                EXPECT_EQ(s.client.ExecuteSenderCommand(m, r, v), 0);
                answered = std::chrono::steady_clock::now();
            });
            EXPECT_EQ(v, RES_OK) << (all ? "STOP ALL" : "STOP #01") << ", loop " << loop << ": " << r.Message;
            // Running and State must already be 0 when the reply arrives, which shows the answer
            // comes only after the connection has ended.
            EXPECT_EQ(g_RuntimeStatistics.Cnx[0].Running.load(), 0) << "loop " << loop;
            EXPECT_EQ(g_RuntimeStatistics.Cnx[0].State.load(), 0) << "loop " << loop;
            EXPECT_LT(answered - asked, std::chrono::milliseconds(kBoundMs))
                << (all ? "STOP ALL" : "STOP #01") << " answered late in loop " << loop;
            // Emptying the sink each loop keeps its buffer from filling across the 16 runs.
            sink.Drain();
        }
    }
}

}  // namespace
