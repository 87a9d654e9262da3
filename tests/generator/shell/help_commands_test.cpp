// The Help and Automation Tool menu commands reach their windows.
#include <QAction>
#include <QMenu>
#include <cstring>
#include <QTest>

#include "generator/controls/app_state.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/help/automation_tool.h"
#include "generator/shell/help/help_page.h"
#include "generator/shell/help_commands.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

// A help viewer with no PDF program whose every open fails, so Help never launches an outside
// program.
class NoViewer : public HelpViewer {
public:
    bool HasPdfApplication() override { return false; }
    bool Open(const QUrl&) override { return false; }
};

TEST(HelpCommands, HelpAndWhatForOpenTheirWindowsFromTheMenu) {
    App();
    nvtest::PrivateHome home;
    CNetvolleyAppData app;
    ResetWorld(app);
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    NoViewer viewer;
    SetHelpViewer(&viewer);
    {
        CNetvolleyDlg dlg;
        InstallHelpCommands(dlg, app);
        dlg.show();
        ASSERT_TRUE(RunChain(app));

        dlg.MenuCommand(ID_AUTOMATION_TOOL_INFO)->trigger();
        EXPECT_EQ(AutomationInfoWindow(), nullptr);  // shown from the event queue
        // Run the event queue so the queued show of the information window takes place.
        Spin();
        ASSERT_NE(AutomationInfoWindow(), nullptr);
        EXPECT_TRUE(AutomationInfoWindow()->isVisible());

        dlg.MenuCommand(ID_HELP)->trigger();
        // Help puts up a wait window first. Poll up to 500 times 10 ms, about 5 s, until it
        // closes, so the count of message boxes is final.
        for (int i = 0; i < 500 && HelpWait().m_hHelpWaitWnd; ++i) QTest::qWait(10);
        ASSERT_EQ(boxes.shown().size(), 1u);  // no guide beside the test program's folder
        EXPECT_TRUE(boxes.shown()[0].text.startsWith("Netvolley V2's help"));
        // A page's Help button reaches the same help.
        nv::controls::ShowHelpPage("HELP-THROUGHPUT");
        for (int i = 0; i < 500 && HelpWait().m_hHelpWaitWnd; ++i) QTest::qWait(10);
        ASSERT_EQ(boxes.shown().size(), 2u);
        // Empty the recording so the next count starts from zero.
        boxes.clear();

        // A path that names no program any more: string 161.
        std::strcpy(app.m_szAutomationToolPath, "/nonexistent/Aut_NVV2");
        app.m_bAutomationToolPathFound = 1;
        // Emitted by hand, as opening the menu would, so the menu's handler sets the item's
        // enabled state from the path and its found flag.
        emit dlg.findChild<QMenu*>("IDM_AUTOMATION_TOOL")->aboutToShow();
        ASSERT_TRUE(dlg.MenuCommand(ID_OPEN_AUTOMATION_TOOL)->isEnabled());
        dlg.MenuCommand(ID_OPEN_AUTOMATION_TOOL)->trigger();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.startsWith("Netvolley V2 can't find the 'Aut_NVV2.exe' file"));
        // Deleted inside this scope, while the dialog and app data still exist.
        delete AutomationInfoWindow();
    }
    // The viewer and the sink are locals of this test, so both global hooks are cleared before
    // those locals go.
    SetHelpViewer(nullptr);
    nv::SetMessageSink(nullptr);
}

}  // namespace
