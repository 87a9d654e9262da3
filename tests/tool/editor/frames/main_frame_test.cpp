// The main window: menus, bars, the scenario list and the time bar.
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <QToolBar>
#include <QTreeWidget>

#include "tests/tool/editor/editor_fixture.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/frames/my_dialog_bar.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/resources/resource_ids.h"

namespace {

using nvtest::EditorTest;

class MainFrame : public EditorTest {};

TEST_F(MainFrame, OneMenuBarWithTheCommandsInTheirPlaces) {
    const QList<QAction*> tops = frame_->menuBar()->actions();
    const char* titles[] = {"&File", "&View", "&Edit", "&Command", "&Trace", "&Netvolley V2", "&Window", "&Help"};
    ASSERT_EQ(tops.size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tops[i]->text(), titles[i]) << i;

    struct Entry {
        int id;
        const char* text;
        QKeySequence key;
    };
    const Entry entries[] = {
        {ID_FILE_NEW, "&New\tCtrl+N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, "&Open\tCtrl+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_FILE_SAVE, "Save\tCtrl+S", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_FILE_SAVE_AS, "Save As ...", {}},
        {ID_FILE_CLOSE_ALL, "Close All ...", {}},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ID_PASTE_AFTER, "P&aste After\tCtrl+A", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {ID_DELETE_LINES, "Delete\tDel", QKeySequence(Qt::Key_Delete)},
        {ID_INCREASE_INDENT, "Increase Indent\tTAB", QKeySequence(Qt::Key_Tab)},
        {ID_DECREASE_INDENT, "Decrease Indent\tShift+TAB", QKeySequence(Qt::SHIFT | Qt::Key_Backtab)},
        {ID_SHIFT_DATE_TIME, "Shift Date/Time\tShift + D", QKeySequence(Qt::SHIFT | Qt::Key_D)},
        {ID_RUN, "Run\tF5", QKeySequence(Qt::Key_F5)},
        {ID_STEP, "Step by step\tF11", QKeySequence(Qt::Key_F11)},
        {ID_STOP, "Stop\tF3", QKeySequence(Qt::Key_F3)},
        {ID_GENERATOR_BRING_TO_TOP, "&Bring to the top", {}},
        {ID_TIME_REFERENCE_OPTIONS, "Time Reference Options ...", {}},
        {ID_RESULTS_OPTIONS, "Options ...", {}},
        {ID_APP_ABOUT, "&About Automation Tool...", {}},
    };
    for (const Entry& e : entries) {
        QAction* a = frame_->Action(e.id);
        ASSERT_NE(a, nullptr) << e.id;
        EXPECT_EQ(a->text(), e.text) << e.id;
        EXPECT_EQ(a->shortcut(), e.key) << e.id;
    }
    // The Edit menu is the third, the Trace menu the fifth.
    EXPECT_TRUE(frame_->MenuAt(2)->actions().contains(frame_->Action(ID_EDIT_CUT)));
    EXPECT_TRUE(frame_->MenuAt(4)->actions().contains(frame_->Action(ID_CLEAR_SCENARIO_RESULTS)));
    // File: Close All is the sixth item; Window: the tilings at 1 and 2.
    EXPECT_EQ(frame_->MenuAt(0)->actions()[5], frame_->Action(ID_FILE_CLOSE_ALL));
    EXPECT_EQ(frame_->MenuAt(6)->actions()[1], frame_->Action(ID_WINDOW_TILE_HORZ));
    EXPECT_EQ(frame_->MenuAt(6)->actions()[2], frame_->Action(ID_WINDOW_TILE_VERT));
}

TEST_F(MainFrame, StartsAtItsSizeWithOnePaneAndAnEmptyList) {
    EXPECT_EQ(frame_->size(), QSize(1030, 600));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frame_->pos(), screen.topLeft() + QPoint((screen.width() - 1030) / 2, (screen.height() - 600) / 2));
    EXPECT_EQ(frame_->windowTitle(), "Automation Tool for Netvolley V2 Zentrel");
    EXPECT_TRUE(frame_->ModePane()->isHidden());
    EXPECT_EQ(frame_->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(frame_->ScenarioListBar()->windowTitle(), "Scenario list");
    EXPECT_FALSE(frame_->Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_TRUE(frame_->Action(ID_FILE_NEW)->isEnabled());
    EXPECT_FALSE(frame_->TimeBar()->ExecModeButton()->isEnabled());
}

TEST_F(MainFrame, NewScenarioShowsTwoPartWindowsAndTheirTreeEntries) {
    frame_->RunCommand(ID_FILE_NEW);
    ASSERT_EQ(frame_->PartFrames().size(), 2u);
    QTreeWidgetItem* root = frame_->Tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Scenario1 (Active Scenario)");
    EXPECT_TRUE(root->font(0).bold());
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Sender Part");
    EXPECT_EQ(root->child(1)->text(0), "Receiver Part");
    CSplitterFrame* sender = CMainFrame::PartOfRoot(root, true);
    CSplitterFrame* receiver = CMainFrame::PartOfRoot(root, false);
    ASSERT_TRUE(sender && receiver);
    EXPECT_EQ(sender->windowTitle(), "Scenario1 - Sender Part");
    EXPECT_EQ(receiver->windowTitle(), "Scenario1 - Receiver Part");
    EXPECT_EQ(sender->OtherPart, receiver);
    EXPECT_EQ(receiver->OtherPart, sender);
    EXPECT_EQ(sender->pos(), QPoint(0, 0));
    EXPECT_EQ(receiver->pos(), QPoint(80, 80));
    EXPECT_EQ(app_.ActiveScenarioItem, root);
    EXPECT_FALSE(frame_->ModePane()->isHidden());
    EXPECT_EQ(frame_->ModePane()->text(), "   Edit Mode");
    // Each part shows only its placeholder line.
    for (CSplitterFrame* f : {sender, receiver}) {
        ASSERT_EQ(f->View()->LineCount(), 1);
        EXPECT_TRUE(f->View()->IsPlaceholderLine(0));
        EXPECT_EQ(f->View()->PartKind(), f == sender ? kSenderPart : kReceiverPart);
    }
}

TEST_F(MainFrame, ClocksShowTheInjectedTimeInTheChosenReference) {
    // 2026-03-07 04:05:06 UTC.
    const auto moment = std::chrono::system_clock::from_time_t(1772856306);
    nvtest::ScopedEnv tz("TZ", "UTC+2");
    tzset();
    frame_->SetClock([moment] { return moment; });
    QLabel* utc = frame_->TimeBar()->UtcClock();
    QLabel* local = frame_->TimeBar()->LocalClock();
    EXPECT_EQ(utc->text(), "UTC Time: 03/07/2026 04:05:06");
    EXPECT_EQ(local->text(), "Local Time: 03/07/2026 02:05:06");
    const QColor navy(0, 0, 128), grey(100, 100, 100);
    EXPECT_EQ(utc->palette().color(QPalette::WindowText), navy);
    EXPECT_EQ(local->palette().color(QPalette::WindowText), grey);
    g_UseLocalTime = 1;
    QTimer* tick = frame_->findChild<QTimer*>("IDT_CLOCK");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->interval(), 1000);
    EXPECT_TRUE(tick->isActive());
    frame_->RefreshClocks();
    EXPECT_EQ(utc->palette().color(QPalette::WindowText), grey);
    EXPECT_EQ(local->palette().color(QPalette::WindowText), navy);
    g_UseLocalTime = 0;
}

TEST_F(MainFrame, TwoScenariosInEditModePicture) {
    frame_->RunCommand(ID_FILE_NEW);
    frame_->RunCommand(ID_FILE_NEW);
    Settle();
    frame_->UpdateCommandUi();
    EXPECT_EQ(frame_->Tree()->topLevelItem(1)->text(0), "Scenario2 (Active Scenario)");
    EXPECT_EQ(frame_->Tree()->topLevelItem(0)->text(0), "Scenario1");
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-two-scenarios-edit"));
}

}  // namespace
