// The main dialog's buttons, scenario mode and the ways it closes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <thread>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/about_dlg.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;
using nv::MessageAnswer;

// Message boxes go to a recording sink whose queued answers stand for the user's clicks; canClose
// counts the save prompts and returns saveAnswer_, and appExit counts exits and closes the dialog,
// so each close path can be seen by its boxes, prompts and exits.
class MainCommands : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ResetWorld(app_);
        sink_.clear();
        savePrompts_ = 0;
        appExits_ = 0;
        // The sink is installed before the dialog exists so that every box, including any shown
        // during start-up, is recorded rather than shown.
        nv::SetMessageSink(&sink_);
        dlg_ = std::make_unique<CNetvolleyDlg>();
        GiveAllPages(*dlg_);
        dlg_->SetPageLinks(&links_);
        dlg_->canClose = [this] {
            ++savePrompts_;
            return saveAnswer_;
        };
        dlg_->appExit = [this] {
            ++appExits_;
            dlg_->close();
        };
        dlg_->show();
        ASSERT_TRUE(RunChain(app_));
        // Calls made during start-up are dropped so each test counts only the calls it causes.
        links_.calls.clear();
    }
    // Connection rows and the file receiver state are globals that outlive the dialog;
    // CloseBoxTable calls TearDown and SetUp between cases, so resetting them here keeps one
    // case's running row out of the next.
    void TearDown() override {
        dlg_.reset();
        nv::SetMessageSink(nullptr);
        for (auto& r : g_RuntimeStatistics.Cnx) {
            r.State.store(0);
            r.Running.store(0);
        }
        g_FileReceiverState.store(FR_IDLE);
    }
    std::vector<QString> Boxes() {
        std::vector<QString> out;
        for (const auto& r : sink_.shown()) out.push_back(r.text);
        return out;
    }
    // The tick timer is found by object name; the check assumes the dialog always has it.
    bool Ticking() { return dlg_->findChild<QTimer*>("TIMER_MAIN_TICK")->isActive(); }

    CNetvolleyAppData app_;
    RecordingLinks links_;
    nv::RecordingMessageSink sink_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
    int savePrompts_ = 0;
    int appExits_ = 0;
    bool saveAnswer_ = true;
};

// The texts of the three boxes the close paths can show, compared by exact text.
const QString k157 = "A scenario is running. Are you sure you want to close Netvolley V2?";
const QString k196 = "At least one connection is running. Are you sure you want to close Netvolley V2 Zentrel?";
const QString k151 = "File downloading is in progress. The application can't be closed.";

// Each row sets what a close depends on, queues the answers, closes through the close box and
// checks the boxes, the end of the dialog and its timer, the stop of all connections and the save
// prompts. Traced from the rows: a served download refuses with k151 and no prompt; a running
// sender asks k196, or k157 in scenario mode; No keeps the dialog and skips the save prompt; Yes
// in scenario mode ends without stopping; session ending skips every box; a refused save keeps the
// dialog with no box.
TEST_F(MainCommands, CloseBoxTable) {
    struct Case {
        const char* name;
        bool senderRuns, scenario, serving, sessionEnding, saveOk;
        std::vector<MessageAnswer> answers;
        std::vector<QString> boxes;
        bool ends;
        bool stops;
        int prompts;  // save prompts
    };
    const Case cases[] = {
        {"idle", false, false, false, false, true, {}, {}, true, false, 1},
        {"running, No", true, false, false, false, true, {MessageAnswer::No}, {k196}, false, false, 0},
        {"running, Yes", true, false, false, false, true, {MessageAnswer::Yes}, {k196}, true, true, 1},
        {"scenario, No", true, true, false, false, true, {MessageAnswer::No}, {k157}, false, false, 0},
        {"scenario, Yes stops nothing", true, true, false, false, true, {MessageAnswer::Yes}, {k157}, true, false, 1},
        {"download served", false, false, true, false, true, {}, {k151}, false, false, 0},
        {"session ending", true, true, true, true, true, {}, {}, true, false, 1},
        {"save cancelled", false, false, false, false, false, {}, {}, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh dialog and world; the fixture's own TearDown still runs once
        // after the loop.
        TearDown();
        SetUp();
        // Running and State are set together for row 2, as the close checks read both.
        g_RuntimeStatistics.Cnx[2].Running.store(c.senderRuns);
        g_RuntimeStatistics.Cnx[2].State.store(c.senderRuns ? 2 : 0);
        app_.m_bScenarioMode.store(c.scenario);
        g_FileReceiverState.store(c.serving ? FR_SERVING : FR_IDLE);
        g_SessionEnding.store(c.sessionEnding);
        saveAnswer_ = c.saveOk;
        for (MessageAnswer a : c.answers) sink_.QueueAnswer(a);
        dlg_->close();  // the close box
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(dlg_->isVisible(), !c.ends);
        EXPECT_EQ(Ticking(), !c.ends) << "the clock runs exactly while the dialog stays";
        EXPECT_EQ(links_.Count("OnStopAllConnections"), c.stops ? 1 : 0);
        EXPECT_EQ(savePrompts_, c.prompts);
        // The flag is cleared after each case so it does not outlive the loop.
        g_SessionEnding.store(false);
    }
}

TEST_F(MainCommands, InstanceCloseMessage) {
    // Idle: ends through the program's exit.
    dlg_->OnClose();
    EXPECT_EQ(appExits_, 1);
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_TRUE(Boxes().empty());

    // Started with "-SAUTOMATIC": always asked.
    TearDown();
    SetUp();
    // With the automatic-mode option set, k157 is asked even though no scenario runs and no
    // connection is up.
    app_.m_bAutomaticModeOption = 1;
    sink_.QueueAnswer(MessageAnswer::No);
    dlg_->OnClose();
    EXPECT_EQ(Boxes(), std::vector<QString>{k157});
    EXPECT_EQ(appExits_, 0);
    EXPECT_TRUE(dlg_->isVisible());
    sink_.QueueAnswer(MessageAnswer::Yes);
    dlg_->OnClose();
    EXPECT_EQ(appExits_, 1);
    EXPECT_FALSE(dlg_->isVisible());

    // A connection runs: 196, Yes stops it, then the exit (which asks no more).
    TearDown();
    SetUp();
    app_.m_bAutomaticModeOption = 0;
    // This appExit clears row 0 before closing, so the dialog's own close finds nothing running
    // and the recorded boxes stay at the single k196.
    dlg_->appExit = [this] {
        // The stop has ended the connection by the time the exit runs.
        ++appExits_;
        g_RuntimeStatistics.Cnx[0].Running.store(0);
        g_RuntimeStatistics.Cnx[0].State.store(0);
        dlg_->close();
    };
    g_RuntimeStatistics.Cnx[0].Running.store(1);
    g_RuntimeStatistics.Cnx[0].State.store(2);
    sink_.QueueAnswer(MessageAnswer::Yes);
    dlg_->OnClose();
    EXPECT_EQ(Boxes(), std::vector<QString>{k196});
    EXPECT_EQ(links_.Count("OnStopAllConnections"), 1);
    EXPECT_EQ(appExits_, 1);
    EXPECT_FALSE(dlg_->isVisible());
}

TEST_F(MainCommands, MainButtonsStartAndStopBothParts) {
    // With the context defaults and row 1 ready, Start goes to OnStartAllConnections; after it the
    // Stop button carries the running colours and Start is no longer busy.
    MakeSenderRowReady(1);
    dlg_->OnStartSenderAndReceiver();
    EXPECT_EQ(links_.calls, std::vector<std::string>{"OnStartAllConnections"});
    EXPECT_EQ(dlg_->stopButton()->FaceColor(), 0xFCFCF8u);
    EXPECT_EQ(dlg_->stopButton()->TextColor(), 0x800000u);
    EXPECT_EQ(dlg_->startButton()->m_bBusy, 0);

    links_.calls.clear();
    // With UnitaryMode 0 the same Start goes to StartCnxThread instead.
    g_Context.UnitaryMode = 0;
    dlg_->OnStartSenderAndReceiver();
    EXPECT_EQ(links_.calls, std::vector<std::string>{"StartCnxThread"});

    links_.calls.clear();
    g_RuntimeStatistics.Cnx[1].State.store(2);
    links_.receiving = true;
    // With row 1 in state 2 and receiving on, Stop stops the sender part first and then the
    // receiver part, in that order.
    dlg_->OnStopSenderAndReceiver();
    EXPECT_EQ(links_.calls, (std::vector<std::string>{"OnStopAllConnections", "OnStopReceiving"}));
    EXPECT_EQ(dlg_->startButton()->m_bBusy, 0);

    // Another instance's "-STOP": the sender part is active only with a
    // live state.
    links_.calls.clear();
    g_RuntimeStatistics.Cnx[1].Running.store(1);
    g_RuntimeStatistics.Cnx[1].State.store(CNX_CONNECTED);
    // Only the sender stop is recorded, although receiving is still true from the step above.
    dlg_->OnStopRequested();
    EXPECT_EQ(links_.calls, std::vector<std::string>{"OnStopAllConnections"});
}

// A dialog with no page factories still finishes start-up after scenario mode is entered and left,
// and every start, stop and scenario command records no call, even with a ready and running row 0.
TEST_F(MainCommands, ButtonsAndStopsWithoutPagesDoNothing) {
    RecordingLinks links;
    CNetvolleyAppData app;
    ResetWorld(app);
    CNetvolleyDlg bare;
    bare.SetPageLinks(&links);
    // Scenario mode entered and left before any page exists: start-up still finishes.
    bare.OnEnterScenarioMode();
    bare.OnLeaveScenarioMode(1);
    ASSERT_TRUE(RunChain(app));
    MakeSenderRowReady(0);
    g_RuntimeStatistics.Cnx[0].Running.store(1);
    g_RuntimeStatistics.Cnx[0].State.store(2);
    bare.OnStartSenderAndReceiver();
    bare.OnStopSenderAndReceiver();
    bare.OnStopRequested();
    bare.OnLeaveScenarioMode(1);
    bare.OnEnterScenarioMode();
    EXPECT_EQ(links.calls, std::vector<std::string>{});
}

TEST_F(MainCommands, ScenarioModeEnteredFromAnotherThreadAndLeft) {
    int titles = 0;
    dlg_->updateWindowTitle = [&] { ++titles; };
    app_.m_bAutoCompleteEnabled = 1;
    g_Context.AutoCompleteEnabled = 1;
    dlg_->tabControl()->setCurrentIndex(2);
    // The flag is set before the posted entries run, as the entry code reads it.
    app_.m_bScenarioMode.store(1);  // the automation server's part
    std::thread rpc([this] {
        // Both entries are posted from a worker thread and run on the GUI thread when Spin(50)
        // processes events; each entry fills both automatic pages and updates the title once,
        // hence the counts of 2.
        nv::GuiInvoker::Post([this] { dlg_->OnEnterScenarioMode(); });
        nv::GuiInvoker::Post([this] { dlg_->OnEnterScenarioMode(); });  // twice harms nothing
    });
    rpc.join();
    Spin(50);
    EXPECT_EQ(dlg_->tabControl()->currentIndex(), 1);
    EXPECT_EQ(dlg_->m_nCurTab, 1);
    EXPECT_TRUE(dlg_->Page(PageSlot::AutoSenderStats)->isVisible());
    EXPECT_FALSE(dlg_->Page(PageSlot::SenderStatistics)->isVisible());
    EXPECT_EQ(links_.Count("AutoSenderFillDialog"), 2);
    EXPECT_EQ(links_.Count("AutoReceiverFillDialog"), 2);
    EXPECT_EQ(app_.m_bAutoCompleteEnabled, 0);
    EXPECT_FALSE(nv::controls::AutoCompleteEnabled());
    EXPECT_EQ(titles, 2);
    dlg_->tabControl()->setCurrentIndex(0);
    // In scenario mode the tab control refuses tab 0 and stays on tab 1.
    EXPECT_EQ(dlg_->tabControl()->currentIndex(), 1) << "tab 0 is refused";
    dlg_->tabControl()->setCurrentIndex(2);
    EXPECT_TRUE(dlg_->Page(PageSlot::AutoReceiverStats)->isVisible());
    SaveShot(dlg_.get(), "CNetvolleyDlg-scenario");

    // Leaving without a stop keeps the connections.
    g_RuntimeStatistics.Cnx[3].Running.store(1);
    g_RuntimeStatistics.Cnx[3].State.store(2);
    g_SenderExport.AutoExport = 1;
    app_.m_bScenarioMode.store(0);
    links_.calls.clear();
    dlg_->OnLeaveScenarioMode(0);
    EXPECT_EQ(links_.calls, std::vector<std::string>{});
    EXPECT_EQ(dlg_->tabControl()->currentIndex(), 2);
    EXPECT_TRUE(dlg_->Page(PageSlot::Receiver)->isVisible());
    EXPECT_EQ(app_.m_bAutoCompleteEnabled, 1);
    EXPECT_EQ(g_SenderExport.AutoExport, 1);

    // Leaving after a stopped run stops everything and both exports.
    app_.m_bScenarioMode.store(1);
    dlg_->OnEnterScenarioMode();
    app_.m_bScenarioMode.store(0);
    links_.calls.clear();
    g_ReceiverExport.AutoExport = 1;
    // Leaving with 1 stops all connections, then stops the sender export and clears its status,
    // then does the same for the receiver, clears both AutoExport flags and lands on tab 1.
    dlg_->OnLeaveScenarioMode(1);
    EXPECT_EQ(links_.calls, (std::vector<std::string>{"OnStopAllConnections", "SenderStopExport",
                                                       "SenderSetExportStatus 0", "ReceiverStopExport",
                                                       "ReceiverSetExportStatus 0"}));
    EXPECT_EQ(g_SenderExport.AutoExport, 0);
    EXPECT_EQ(g_ReceiverExport.AutoExport, 0);
    EXPECT_EQ(dlg_->tabControl()->currentIndex(), 1);
    EXPECT_TRUE(dlg_->Page(PageSlot::SenderStatistics)->isVisible());
}

TEST_F(MainCommands, AboutBoxOpensWithoutANestedLoop) {
    // The trigger returns while the about box is still shown, so it is found as a child and
    // checked without a nested loop.
    dlg_->MenuCommand(ID_APP_ABOUT)->trigger();
    auto* about = dlg_->findChild<CAboutDlg*>("IDD_ABOUTBOX");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Netvolley V2 Zentrel");
    EXPECT_EQ(about->findChild<QLabel*>("IDC_ABOUT_TEXT")->text(),
              "Netvolley V2 Zentrel Edition\nVersion 2.8.0 - April 2014");
    SaveShot(about, "CAboutDlg-default");
    about->accept();
    // After accept, processing events removes the box, so it is no longer among the dialog's
    // children.
    Spin();
    EXPECT_EQ(dlg_->findChild<CAboutDlg*>("IDD_ABOUTBOX"), nullptr);
}

}  // namespace
