// Menu 128 of the main dialog: labels, the Edit commands, item states.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "generator/shell/dialogs/config_display.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/resources/resource_ids.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

// The twelve Edit command ids; CopyIP comes first, which the first-call check in the tab test
// relies on.
const int kEditIds[] = {ID_COPY_IP_ADDRESS_TO_ALL, ID_INCREASE_ALL_PORTS,  ID_DECREASE_ALL_PORTS,
                        ID_INCREASE_UDP_PORTS,     ID_DECREASE_UDP_PORTS,  ID_INCREASE_TCP_PORTS,
                        ID_DECREASE_TCP_PORTS,     ID_INCREASE_SCTP_PORTS, ID_DECREASE_SCTP_PORTS,
                        ID_SELECT_SCTP_FOR_ALL,    ID_SELECT_UDP_FOR_ALL,  ID_SELECT_TCP_FOR_ALL};

// Placeholder pages and recording links as in the other shell tests; the File menu is filled with
// items named as the File commands name them, and the tick timer is stopped after start-up so its
// ticks cannot run while a test processes events.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ResetWorld(app_);
        dlg_ = std::make_unique<CNetvolleyDlg>();
        GiveAllPages(*dlg_);
        dlg_->SetPageLinks(&links_);
        // The File items as the File commands name them.
        QMenu* file = dlg_->fileMenu();
        for (const char* name : {"ID_FILE_NEW", "ID_FILE_OPEN", "ID_FILE_SAVE", "ID_FILE_SAVE_AS"})
            file->addAction(name)->setObjectName(name);
        file->addMenu("Recent &Contexts ...")->setObjectName("ID_FILE_MRU");
        file->addSeparator();
        file->addAction("E&xit")->setObjectName("ID_APP_EXIT");
        dlg_->show();
        ASSERT_TRUE(RunChain(app_));
        dlg_->findChild<QTimer*>("TIMER_MAIN_TICK")->stop();
        links_.calls.clear();
    }
    void TearDown() override {
        for (auto& r : g_RuntimeStatistics.Cnx) {
            r.State.store(0);
            r.Running.store(0);
        }
    }
    QMenu* Edit() { return dlg_->findChild<QMenu*>("IDM_EDIT"); }
    QStringList EditLabels() {
        QStringList out;
        for (QAction* a : Edit()->actions()) out << a->text();
        return out;
    }
    // The Edit commands of the sub-menu at pos, in order (0 = separator).
    std::vector<int> EditSub(int pos) {
        std::vector<int> out;
        // Separators are recorded as 0 and every other item by the command id in its data.
        for (QAction* a : Edit()->actions()[pos]->menu()->actions()) out.push_back(a->isSeparator() ? 0 : a->data().toInt());
        return out;
    }
    // Top menus are taken by position, in the order &File, &Edit, &Configuration, File
    // &Downloading, &Automation Tool, &Help.
    bool TopEnabled(int pos) { return dlg_->menuBar()->actions()[pos]->isEnabled(); }
    bool Enabled(int id) { return dlg_->MenuCommand(id)->isEnabled(); }
    bool FileItemEnabled(const char* name) { return dlg_->fileMenu()->findChild<QAction*>(name)->isEnabled(); }

    CNetvolleyAppData app_;
    RecordingLinks links_;
    std::unique_ptr<CNetvolleyDlg> dlg_;
};

TEST_F(MainMenu, EditFollowsTheTabsWithoutLosingOrDoublingACommand) {
    const std::vector<int> ports = {ID_INCREASE_SCTP_PORTS, ID_DECREASE_SCTP_PORTS, 0, ID_INCREASE_TCP_PORTS,
                                    ID_DECREASE_TCP_PORTS,  0, ID_INCREASE_UDP_PORTS, ID_DECREASE_UDP_PORTS,
                                    0, ID_INCREASE_ALL_PORTS, ID_DECREASE_ALL_PORTS};
    const std::vector<int> copy = {ID_COPY_IP_ADDRESS_TO_ALL};
    const std::vector<int> protocols = {ID_SELECT_TCP_FOR_ALL, ID_SELECT_UDP_FOR_ALL, ID_SELECT_SCTP_FOR_ALL};
    const QStringList sender = {"Destination Parameters: IP Address or Host Name", "Destination Parameters: Protocol",
                                "Destination Parameters: Port"};
    const QStringList receiver = {"Listening To: Port", "Listening To: Protocol",
                                  "Coming From: Remote IP Address or Host Name"};
    QStringList last = {"Addresses", "Protocol", "Port"};
    // Tab 3 first shows the short labels "Addresses", "Protocol", "Port".
    dlg_->tabControl()->setCurrentIndex(3);
    EXPECT_EQ(EditLabels(), last);
    // Edit is enabled only on tabs 0 and 2, and only those tabs change its labels; tabs 1 and 3
    // keep the last ones. The receiver layout puts the ports first and the copy last, the sender
    // layout the reverse, with the protocols always in the middle.
    for (int t : {0, 2, 0, 2, 1, 3}) {
        SCOPED_TRACE(t);
        dlg_->tabControl()->setCurrentIndex(t);
        EXPECT_EQ(TopEnabled(1), t == 0 || t == 2);
        if (t == 0 || t == 2) last = t == 0 ? sender : receiver;
        EXPECT_EQ(EditLabels(), last) << "tabs 1 and 3 keep the labels";
        const bool receiverLayout = last == receiver;
        EXPECT_EQ(EditSub(0), receiverLayout ? ports : copy);
        EXPECT_EQ(EditSub(1), protocols);
        EXPECT_EQ(EditSub(2), receiverLayout ? copy : ports);
        // Each command once, to the page of the tab (tab 0 the sender page).
        links_.calls.clear();
        // The actions are triggered directly, so they dispatch even on tabs where the Edit menu is
        // greyed; each must give exactly one call, to the sender page on tab 0 and to the receiver
        // page on every other tab in this sequence.
        for (int id : kEditIds) dlg_->MenuCommand(id)->trigger();
        ASSERT_EQ(links_.calls.size(), std::size(kEditIds));
        for (const auto& call : links_.calls) EXPECT_EQ(call.rfind(t == 0 ? "sender:" : "receiver:", 0), 0u) << call;
        EXPECT_EQ(links_.calls.front(), t == 0 ? "sender:CopyIP" : "receiver:CopyIP");
    }
}

TEST_F(MainMenu, EditGreysWhileTheShownPartRuns) {
    // Row 4 in state 2 greys Edit on tab 0; the step through tab 1 makes the move to tab 0 a real
    // switch, after which the menu state is read.
    g_RuntimeStatistics.Cnx[4].State.store(2);
    dlg_->tabControl()->setCurrentIndex(1);
    dlg_->tabControl()->setCurrentIndex(0);
    EXPECT_FALSE(TopEnabled(1));
    dlg_->tabControl()->setCurrentIndex(2);
    EXPECT_TRUE(TopEnabled(1)) << "the receiver part does not receive";
    g_RuntimeStatistics.Cnx[4].State.store(0);
    // Receiving greys Edit on the receiver tab only, while the sender tab is enabled again once
    // row 4 is back to 0.
    links_.receiving = true;
    dlg_->tabControl()->setCurrentIndex(0);
    EXPECT_TRUE(TopEnabled(1));
    dlg_->tabControl()->setCurrentIndex(2);
    EXPECT_FALSE(TopEnabled(1));
}

// A dialog with placeholder pages only forwards no Edit command from either tab.
TEST_F(MainMenu, EditCommandsWithoutTheirPageDoNothing) {
    RecordingLinks links;
    CNetvolleyAppData app;
    ResetWorld(app);
    CNetvolleyDlg bare;  // placeholders only
    bare.SetPageLinks(&links);
    ASSERT_TRUE(RunChain(app));
    for (int t : {0, 2})
        for (int id : kEditIds) {
            bare.tabControl()->setCurrentIndex(t);
            bare.MenuCommand(id)->trigger();
        }
    EXPECT_EQ(links.calls, std::vector<std::string>{});
}

TEST_F(MainMenu, FileItemsGreyWhileASenderConnectionRuns) {
    // Emitting aboutToShow refreshes the item states as opening the menu does, without showing it.
    auto open = [this] { emit dlg_->fileMenu()->aboutToShow(); };
    open();
    for (const char* name : {"ID_FILE_NEW", "ID_FILE_OPEN", "ID_FILE_SAVE", "ID_APP_EXIT"})
        EXPECT_TRUE(FileItemEnabled(name)) << name;
    EXPECT_TRUE(dlg_->fileMenu()->findChild<QMenu*>("ID_FILE_MRU")->menuAction()->isEnabled());
    // While a sender row runs, New, Open and the recent list are greyed; Save, Save As and Exit
    // stay. Getting Started and General Parameters grey too, AutoComplete stays on, and Stack
    // Parameters is greyed here as in every state.
    g_RuntimeStatistics.Cnx[0].Running.store(1);
    g_RuntimeStatistics.Cnx[0].State.store(2);
    open();
    EXPECT_FALSE(FileItemEnabled("ID_FILE_NEW"));
    EXPECT_FALSE(FileItemEnabled("ID_FILE_OPEN"));
    EXPECT_FALSE(dlg_->fileMenu()->findChild<QMenu*>("ID_FILE_MRU")->menuAction()->isEnabled());
    for (const char* name : {"ID_FILE_SAVE", "ID_FILE_SAVE_AS", "ID_APP_EXIT"})
        EXPECT_TRUE(FileItemEnabled(name)) << name;
    emit dlg_->findChild<QMenu*>("IDM_HELP")->aboutToShow();
    EXPECT_FALSE(Enabled(ID_GETTING_STARTED));
    emit dlg_->findChild<QMenu*>("IDM_CONFIGURATION")->aboutToShow();
    EXPECT_FALSE(Enabled(ID_GENERAL_PARAMETERS));
    EXPECT_TRUE(Enabled(ID_AUTOCOMPLETE));
    EXPECT_FALSE(Enabled(ID_STACK_PARAMETERS)) << "greyed in every state";
}

TEST_F(MainMenu, StackParametersMultipleInstancesAndToolItems) {
    struct Case {
        bool multiple, pathFound;
        uint32_t toolPid;
        bool open, close, bring;
    };
    const Case cases[] = {
        {false, true, 0, true, false, false},   {false, true, 4242, false, true, true},
        {false, false, 0, false, false, false}, {true, true, 0, false, false, false},
        {true, true, 4242, false, false, false},
    };
    // Multiple instances grey the top menus at 3 and 4 while Help stays on. Tool items: with the
    // tool path found and value 0 only Open is enabled; with 4242 only Close and Bring; without
    // the path, or with multiple instances, none.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.multiple << c.pathFound << c.toolPid);
        app_.m_nEnableMultipleInstance = c.multiple;
        app_.m_bAutomationToolPathFound = c.pathFound;
        app_.m_hAutomationWnd.store(c.toolPid);
        // Passing through tab 1 to tab 3 makes the top-level states be set again for the new case.
        dlg_->tabControl()->setCurrentIndex(1);
        dlg_->tabControl()->setCurrentIndex(3);
        EXPECT_EQ(TopEnabled(3), !c.multiple);
        EXPECT_EQ(TopEnabled(4), !c.multiple);
        EXPECT_TRUE(TopEnabled(5));
        emit dlg_->findChild<QMenu*>("IDM_AUTOMATION_TOOL")->aboutToShow();
        EXPECT_EQ(Enabled(ID_OPEN_AUTOMATION_TOOL), c.open);
        EXPECT_EQ(Enabled(ID_CLOSE_AUTOMATION_TOOL), c.close);
        EXPECT_EQ(Enabled(ID_BRING_AUTOMATION_TOOL_TO_TOP), c.bring);
        emit dlg_->findChild<QMenu*>("IDM_CONFIGURATION")->aboutToShow();
        // The test environment reports class 8, so the Stack Parameters check below runs under
        // that class.
        EXPECT_EQ(g_WindowsVersionClass, 8);
        EXPECT_FALSE(Enabled(ID_STACK_PARAMETERS)) << "the newest system class";
    }
}

TEST_F(MainMenu, ItemsTextsAndScenarioGreying) {
    struct Named {
        int id;
        const char* name;
        const char* text;
    };
    const Named items[] = {
        {ID_STACK_PARAMETERS, "ID_STACK_PARAMETERS", "&Stack Parameters"},  // no blank read at its end
        {ID_FILE_DOWNLOADING, "ID_FILE_DOWNLOADING", "File &Downloading"},
        {ID_OPEN_AUTOMATION_TOOL, "ID_OPEN_AUTOMATION_TOOL", "&Open the Automation Tool ..."},
        {ID_GETTING_STARTED, "ID_GETTING_STARTED", "Getting Started (IPv4) ..."},
        {ID_APP_ABOUT, "ID_APP_ABOUT", "About Netvolley V2 Zentrel"},
        {ID_SELECT_SCTP_FOR_ALL, "ID_SELECT_SCTP_FOR_ALL", "Select SCTP for all Connections"},
    };
    // Each item is found by id and must carry both its object name and its exact label.
    for (const Named& n : items) {
        QAction* a = dlg_->MenuCommand(n.id);
        ASSERT_NE(a, nullptr) << n.name;
        EXPECT_EQ(a->objectName(), n.name);
        EXPECT_EQ(a->text(), n.text);
    }
    QStringList top;
    for (QAction* a : dlg_->menuBar()->actions()) top << a->text();
    EXPECT_EQ(top, (QStringList{"&File", "&Edit", "&Configuration", "File &Downloading", "&Automation Tool", "&Help"}));

    // In scenario mode the first four top menus grey; after leaving, all but Edit are enabled
    // again, Edit being left out as its state follows the tab.
    app_.m_bScenarioMode.store(1);
    dlg_->UpdateMainMenu(nullptr, false, false, false);
    for (int pos = 0; pos < 4; ++pos) EXPECT_FALSE(TopEnabled(pos)) << pos;
    app_.m_bScenarioMode.store(0);
    dlg_->UpdateMainMenu(nullptr, false, false, false);
    for (int pos : {0, 2, 3, 4, 5}) EXPECT_TRUE(TopEnabled(pos)) << pos;
}

TEST_F(MainMenu, SettingsCommandsRunTheirHandlersAndAfterSteps) {
    int started = 0;
    // The checks inside this handler show that the command sets m_bAssistantFromMenu to 1 and
    // clears m_bSkipStartingAssistant before the handler runs.
    dlg_->SetCommandHandler(ID_GETTING_STARTED, [&] {
        ++started;
        EXPECT_EQ(app_.m_bAssistantFromMenu, 1);
        EXPECT_EQ(app_.m_bSkipStartingAssistant, 0);
    });
    app_.m_bSkipStartingAssistant = 1;
    // General Parameters opens the settings dialog without blocking, so it can be found and
    // rejected here.
    dlg_->MenuCommand(ID_GENERAL_PARAMETERS)->trigger();
    auto* general = dlg_->findChild<CConfigDisplay*>();
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(links_.calls.empty());  // the after-steps wait for the dialog's end
    // Only on the dialog's end do the after-steps run: receiver export stop, sender export stop,
    // then the throughput settings change, in that order.
    general->reject();
    EXPECT_EQ(links_.calls,
              (std::vector<std::string>{"ReceiverStopExport", "SenderStopExport", "ThroughputSettingsChanged"}));
    dlg_->MenuCommand(ID_GETTING_STARTED)->trigger();
    EXPECT_EQ(started, 1);
    // After the handler returns, the Start button's busy flag is back to 0.
    EXPECT_EQ(dlg_->startButton()->m_bBusy, 0);
    // A command nobody handles yet does nothing.
    dlg_->MenuCommand(ID_AUTOCOMPLETE)->trigger();
}

}  // namespace
