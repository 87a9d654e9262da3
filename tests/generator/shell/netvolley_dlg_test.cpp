// The main dialog: its controls, the page chain and the start-up sequence.
#include "generator/shell/netvolley_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ResetWorld(app_);
    }
    // A dialog whose chain has run (all pages real when real is set).
    std::unique_ptr<CNetvolleyDlg> Make(bool real = true) {
        auto dlg = std::make_unique<CNetvolleyDlg>();
        if (real) GiveAllPages(*dlg);
        dlg->SetPageLinks(&links_);
        dlg->show();
        EXPECT_TRUE(RunChain(app_));
        return dlg;
    }
    // Fails the test if two slot widgets are visible at once, and returns null when none is.
    QWidget* VisiblePage(CNetvolleyDlg& dlg) const {
        QWidget* shown = nullptr;
        for (int s = 0; s < kPageSlotCount; ++s)
            if (QWidget* p = dlg.SlotWidget(static_cast<PageSlot>(s)); p && p->isVisible()) {
                EXPECT_EQ(shown, nullptr) << "two pages visible";
                shown = p;
            }
        return shown;
    }
    QStringList EditLabels(CNetvolleyDlg& dlg) const {
        QStringList out;
        for (QAction* a : dlg.findChild<QMenu*>("IDM_EDIT")->actions()) out << a->text();
        return out;
    }
    CNetvolleyAppData app_;
    RecordingLinks links_;
};

TEST_F(MainDialog, ControlsTabsAndTimerAfterConstruction) {
    auto dlg = Make(false);
    EXPECT_EQ(dlg->windowTitle(), "Netvolley V2 Zentrel");
    EXPECT_FALSE(dlg->windowIcon().isNull());
    CEnTabCtrl* tab = dlg->findChild<CEnTabCtrl*>("IDC_MAIN_TAB");
    ASSERT_NE(tab, nullptr);
    const char* texts[] = {"Sender - Parameters", "Sender - Traffic + Statistics", "Receiver - Traffic + Statistics",
                           "Throughput Graphics"};
    ASSERT_EQ(tab->count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tab->tabText(i), texts[i]);
    EXPECT_EQ(tab->BackColor(), 0xA08000);
    EXPECT_EQ(tab->DrawMode(), 2);
    EXPECT_EQ(CEnTabCtrl::g_TabLookFlags, 23);
    EXPECT_GT(g_TabOriginY, tab->y());

    auto* start = dlg->findChild<CxSkinButton*>("IDC_START_ALL");
    auto* stop = dlg->findChild<CxSkinButton*>("IDC_STOP_ALL");
    ASSERT_TRUE(start && stop);
    EXPECT_EQ(start->text(), "Start Sender and\nReceiver");
    EXPECT_EQ(stop->text(), "Stop Sender and\nReceiver");
    // Nothing decides the buttons here, so they stay as created.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(start->m_bBusy, 0);
    EXPECT_FALSE(dlg->findChild<QLabel*>("IDC_HTML_TEXT")->isVisible());
    auto* timer = dlg->findChild<QTimer*>("TIMER_MAIN_TICK");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    // Placeholders: the slots hold empty pages, and no page counts as there.
    for (int s = 0; s < kPageSlotCount; ++s) {
        EXPECT_NE(dlg->SlotWidget(static_cast<PageSlot>(s)), nullptr);
        EXPECT_EQ(dlg->Page(static_cast<PageSlot>(s)), nullptr);
    }
    EXPECT_EQ(links_.calls, std::vector<std::string>{}) << "no page operation without a page";
    SaveShot(dlg.get(), "CNetvolleyDlg-empty");
}

// The factories log their calls. The chain makes the receiver first, then the notice window, then
// the other slots in order, and runs contextStartup once, before m_bStartupFinished is set.
TEST_F(MainDialog, ChainCreatesTheSlotsInOrderThenRunsTheSequenceOnce) {
    auto dlg = std::make_unique<CNetvolleyDlg>();
    std::vector<std::string> made;
    const char* names[] = {"receiver", "parameters", "autoReceiver", "autoSender", "statistics", "throughput"};
    for (int s = 0; s < kPageSlotCount; ++s)
        dlg->SetPageFactory(static_cast<PageSlot>(s), [&made, &names, s] {
            made.push_back(names[s]);
            return new QWidget();
        });
    dlg->SetNoticeFactory([&made] {
        made.push_back("notice");
        return new QWidget();
    });
    dlg->SetPageLinks(&links_);
    int contextStartups = 0;
    dlg->contextStartup = [&] {
        ++contextStartups;
        EXPECT_EQ(app_.m_bStartupFinished.load(), 0);
    };
    EXPECT_TRUE(made.empty()) << "pages come from the event loop, not the constructor";
    ASSERT_TRUE(RunChain(app_));
    EXPECT_EQ(made, (std::vector<std::string>{"receiver", "notice", "parameters", "autoReceiver", "autoSender",
                                              "statistics", "throughput"}));
    EXPECT_EQ(contextStartups, 1);
    EXPECT_EQ(links_.calls, (std::vector<std::string>{"ReceiverLoadFromContext", "ReceiverUpdateStartButton",
                                                       "SenderParametersLoadFromContext",
                                                       "ThroughputRefreshFromContext"}));
    EXPECT_TRUE(nv::controls::StartupFinished());
    EXPECT_EQ(dlg->startButton()->m_bBusy, 0);
    // An extra Spin checks that the sequence does not run a second time.
    Spin();
    EXPECT_EQ(contextStartups, 1);
    for (int s = 0; s < kPageSlotCount; ++s) {
        QWidget* p = dlg->Page(static_cast<PageSlot>(s));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->parentWidget(), dlg.get());
        EXPECT_EQ(p->pos(), QPoint(g_TabOriginX, g_TabOriginY));
    }
    EXPECT_NE(dlg->NoticeWindow(), nullptr);
}

TEST_F(MainDialog, FailingSlotStopsTheChainAndStartupNeverFinishes) {
    // Slots 0..5, then 6 = the notice window.
    for (int failing = 0; failing <= kPageSlotCount; ++failing) {
        SCOPED_TRACE(failing);
        CNetvolleyAppData app;
        ResetWorld(app);
        CNetvolleyDlg dlg;
        int made = 0;
        bool after = false;
        for (int s = 0; s < kPageSlotCount; ++s)
            dlg.SetPageFactory(static_cast<PageSlot>(s), [&, s]() -> QWidget* {
                if (s == failing) return nullptr;
                after = after || s > failing;
                ++made;
                return new QWidget();
            });
        dlg.SetNoticeFactory([&]() -> QWidget* { return failing == kPageSlotCount ? nullptr : new QWidget(); });
        bool sequence = false;
        dlg.contextStartup = [&] { sequence = true; };
        // RunChain is not used here because it would report the failure. Spin(60) gives the chain
        // time to get as far as it can.
        Spin(60);
        EXPECT_FALSE(sequence);
        EXPECT_FALSE(after) << "a page was made after the failure";
        EXPECT_EQ(app.m_bStartupFinished.load(), 0);
        EXPECT_FALSE(nv::controls::StartupFinished());
        EXPECT_EQ(made, failing == kPageSlotCount ? 1 : failing);
        if (failing < kPageSlotCount) {
            EXPECT_EQ(dlg.Page(static_cast<PageSlot>(failing)), nullptr);
        }
    }
}

TEST_F(MainDialog, PagesGoInTheirOrderOnlyAfterTheWorkersAreJoined) {
    std::vector<std::string> log;
    auto recorded = [&log](const char* name) {
        auto* w = new QWidget();
        // The destroyed signal logs the order in which the pages are deleted. The log stays empty
        // while the dialog lives.
        QObject::connect(w, &QObject::destroyed, [&log, name] { log.push_back(name); });
        return w;
    };
    {
        const char* names[] = {"receiver", "parameters", "autoReceiver", "autoSender", "statistics", "throughput"};
        CNetvolleyDlg dlg;
        for (int s = 0; s < kPageSlotCount; ++s)
            dlg.SetPageFactory(static_cast<PageSlot>(s), [&recorded, &names, s] { return recorded(names[s]); });
        dlg.SetNoticeFactory([&recorded] { return recorded("notice"); });
        dlg.SetPageLinks(&links_);
        dlg.joinWorkers = [&log] { log.push_back("join"); };
        ASSERT_TRUE(RunChain(app_));
        EXPECT_TRUE(log.empty());
    }
    // The workers are joined first, then the notice window goes, then the pages, with the two auto
    // pages last in reverse order.
    EXPECT_EQ(log, (std::vector<std::string>{"join", "notice", "receiver", "parameters", "statistics", "throughput",
                                             "autoSender", "autoReceiver"}));
}

// One start-up case: the options set, the tab expected first, whether the getting-started offer
// comes, and the start calls that the links must record.
struct StartupCase {
    const char* name;
    std::vector<int> senderOptions;  // rows of "-Snn"
    bool automatic, receiver, skipAssistant, fromAutomation;
    int firstTab;
    bool offer;
    std::vector<std::string> starts;  // the start calls, in order
};

TEST_F(MainDialog, StartupOptionsChooseTheFirstTabAndTheStarts) {
    // Rows 0 and 2 are made ready, so "-S05" (row 4) and the other rows of "-SALL" start nothing.
    // "-R -S01" opens on the sender tab, not on tab 2. The offer comes only when no option, skip
    // or automation flag is set.
    const StartupCase cases[] = {
        {"none", {}, false, false, false, false, 0, true, {}},
        {"assistant skipped", {}, false, false, true, false, 0, false, {}},
        {"from automation", {}, false, false, false, true, 0, false, {}},
        {"-R", {}, false, true, false, false, 2, false, {"AutoStartReceiving"}},
        {"-S03 ready", {2}, false, false, false, false, 1, false, {"OnUnitaryMode", "StartStopCnx 2"}},
        {"-S05 not ready", {4}, false, false, false, false, 1, false, {"OnUnitaryMode"}},
        {"-SALL", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         false, false, false, false, 1, false, {"OnUnitaryMode", "StartStopCnx 0", "StartStopCnx 2"}},
        {"-R -S01", {0}, false, true, false, false, 1, false,
         {"AutoStartReceiving", "OnUnitaryMode", "StartStopCnx 0"}},
        {"-SAUTOMATIC", {}, true, false, false, false, 1, false, {"OnAutomaticMode", "StartCnxThread"}},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        CNetvolleyAppData app;
        ResetWorld(app);
        MakeSenderRowReady(0);
        MakeSenderRowReady(2);
        for (int row : c.senderOptions) app.m_bStartSenderOption[row] = 1;
        app.m_bAutomaticModeOption = c.automatic;
        app.m_bReceiverOption = c.receiver;
        app.m_bSkipStartingAssistant = c.skipAssistant;
        app.m_bFromAutomation = c.fromAutomation;
        if (c.automatic) g_Context.UnitaryMode = 0;
        RecordingLinks links;
        CNetvolleyDlg dlg;
        GiveAllPages(dlg);
        dlg.SetPageLinks(&links);
        int offers = 0;
        dlg.offerGettingStarted = [&] {
            ++offers;
            EXPECT_EQ(app.m_bStartupFinished.load(), 1) << "the offer comes after start-up";
        };
        int buttonDecisions = 0;
        nv::controls::SetStartStopUpdater([&] { ++buttonDecisions; });
        dlg.show();
        ASSERT_TRUE(RunChain(app));
        Spin();
        EXPECT_EQ(dlg.tabControl()->currentIndex(), c.firstTab);
        // m_nCurTab is expected to stay 0 after start-up, whatever the tab control's index is.
        EXPECT_EQ(dlg.m_nCurTab, 0);
        const PageSlot shown[] = {PageSlot::SenderParameters, PageSlot::SenderStatistics, PageSlot::Receiver};
        EXPECT_EQ(VisiblePage(dlg), dlg.Page(shown[c.firstTab]));
        EXPECT_EQ(EditLabels(dlg), (QStringList{"Addresses", "Protocol", "Port"}));
        EXPECT_EQ(offers, c.offer ? 1 : 0);
        EXPECT_GE(buttonDecisions, 1) << "the main buttons are decided once start-up has finished";
        std::vector<std::string> starts;
        // Only calls that begin with "Start" or "On", plus AutoStartReceiving, count as starts.
        for (const auto& call : links.calls)
            if (call.rfind("Start", 0) == 0 || call.rfind("On", 0) == 0 || call == "AutoStartReceiving")
                starts.push_back(call);
        EXPECT_EQ(starts, c.starts);
    }
}

// Without real pages no page call is made, but the sender option still selects tab 1 and shows
// that slot's placeholder.
TEST_F(MainDialog, StartsSkipPagesThatDoNotExist) {
    app_.m_bReceiverOption = 1;
    app_.m_bStartSenderOption[0] = 1;
    MakeSenderRowReady(0);
    auto dlg = Make(false);
    EXPECT_EQ(links_.calls, std::vector<std::string>{});
    EXPECT_EQ(dlg->tabControl()->currentIndex(), 1);
    EXPECT_EQ(VisiblePage(*dlg), dlg->SlotWidget(PageSlot::SenderStatistics));
}

TEST_F(MainDialog, TabChangesShowOnePageAndScenarioModeKeepsTabZeroAway) {
    auto dlg = Make();
    QTabBar* tab = dlg->tabControl();
    const PageSlot slotOf[] = {PageSlot::SenderParameters, PageSlot::SenderStatistics, PageSlot::Receiver,
                               PageSlot::Throughput};
    for (int t : {2, 3, 1, 0}) {
        tab->setCurrentIndex(t);
        EXPECT_EQ(VisiblePage(*dlg), dlg->Page(slotOf[t])) << t;
        EXPECT_EQ(dlg->m_nCurTab, t);
    }
    // In scenario mode, tabs 1 and 2 show the auto statistics pages. Selecting tab 0 is refused,
    // so the index stays at 2.
    app_.m_bScenarioMode.store(1);
    tab->setCurrentIndex(2);
    EXPECT_EQ(VisiblePage(*dlg), dlg->Page(PageSlot::AutoReceiverStats));
    tab->setCurrentIndex(0);
    EXPECT_EQ(tab->currentIndex(), 2);
    EXPECT_EQ(VisiblePage(*dlg), dlg->Page(PageSlot::AutoReceiverStats));
    tab->setCurrentIndex(1);
    EXPECT_EQ(VisiblePage(*dlg), dlg->Page(PageSlot::AutoSenderStats));
    tab->setCurrentIndex(3);
    EXPECT_EQ(VisiblePage(*dlg), dlg->Page(PageSlot::Throughput));
}

TEST_F(MainDialog, EnterAndEscapeCloseNothing) {
    auto dlg = Make();
    // None of the three keys closes the dialog; each one is sent and its events processed before
    // the check.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(dlg.get(), key);
        QApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible()) << key;
    }
}

}  // namespace
