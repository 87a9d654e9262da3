// Part windows: titles, the Exec-mode arrangements and the return to Edit
// mode, and the main window's close sequence.
#include <QDockWidget>
#include <QApplication>
#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QMdiArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "tests/tool/editor/editor_fixture.h"
#include "tests/tool/editor/editor_test_support.h"
#include "generator/controls/my_list_ctrl.h"
#include "platform/text/fixed_text.h"
#include "tool/editor/frames/about_dlg.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/results/results_view.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/resources/resource_ids.h"

namespace {

using nvtest::EditorTest;

// Gives each test one scenario in a frame of fixed width and keeps both of its part windows.
class PartFrames : public EditorTest {
protected:
    // One scenario; the frame 1,000 pixels wide.
    void OneScenario() {
        // The width is fixed at 1000 so the Exec-mode layouts below come out at known pixel
        // values.
        frame_->resize(1000, 600);
        // Settling before the scenario is made lets the new windows be placed in the resized area.
        Settle();
        sender_ = NewScenario();
        // The sender window comes from NewScenario and the receiver through the sender's OtherPart
        // link.
        receiver_ = sender_->OtherPart;
        Settle();
    }
    CSplitterFrame* sender_ = nullptr;
    CSplitterFrame* receiver_ = nullptr;
};

// Runs title states 0 to 8 against each pair of the part's finished flag and the application's run
// state, building the expected title by the rules in the loop.
TEST_F(PartFrames, TitlesByStateFinishedAndRunning) {
    OneScenario();
    const char* suffix[] = {" [Running]",
                            " [Waiting for end of Netvolley V2 initialisation]",
                            " [Pause]",
                            " [Finished]",
                            " [Break]",
                            "",
                            " [Running Step by Step Mode]",
                            " [Press key F11 to go to next step]",
                            " [Please wait during restarting...]"};
    const QString base = "Scenario1 - Sender Part";
    for (int state = 0; state <= 8; ++state)
        for (bool finished : {false, true})
            for (bool running : {false, true}) {
                SCOPED_TRACE(testing::Message() << "state " << state << " finished " << finished << " running "
                                                << running);
                sender_->View()->PartFinished = finished ? 1 : 0;
                app_.RunStateValue = running ? RUN_RUNNING : RUN_IDLE;
                // A known title goes in first, so a state that leaves the title alone shows
                // "before".
                sender_->setWindowTitle(QStringLiteral("before"));
                SetPartFrameTitle(sender_, state);
                QString expected;
                // States 1, 4, 7 and 8 add their suffix whatever the flags; otherwise a finished
                // part shows " [Finished]" when running and no suffix when idle, and an unfinished
                // part keeps its title in state 3 and takes the state's suffix in the rest. State
                // 2, finished and running gives "Scenario1 - Sender Part [Finished]"; state 5
                // unfinished gives the bare base, its suffix being empty.
                const bool always = state == 1 || state == 4 || state == 7 || state == 8;
                if (always) expected = base + suffix[state];
                else if (finished) expected = base + (running ? " [Finished]" : "");
                else if (state == 3) expected = "before";  // left as it was
                else expected = base + suffix[state];
                EXPECT_EQ(sender_->windowTitle(), expected);
            }
    // State 9 takes the last state applied to a sender part window.
    sender_->View()->PartFinished = 0;
    app_.RunStateValue = RUN_RUNNING;
    SetPartFrameTitle(sender_, kTitlePause);
    // kTitleLast reapplies Pause, and LastTitleState(true) reports the state kept for sender
    // parts.
    SetPartFrameTitle(sender_, kTitleLast);
    EXPECT_EQ(sender_->windowTitle(), "Scenario1 - Sender Part [Pause]");
    EXPECT_EQ(LastTitleState(true), kTitlePause);
    // The run state goes back to idle so later tests start idle.
    app_.RunStateValue = RUN_IDLE;
}

// Modified adds " *" to both title and tree item, never twice; a known path puts the file name
// alone, without folders, in the title where the scenario name was.
TEST_F(PartFrames, TitlesAndTreeFollowModifiedAndPath) {
    OneScenario();
    QTreeWidgetItem* receiverItem = sender_->ScenarioItem->child(1);
    receiver_->Modified = 1;
    SetPartFrameTitle(receiver_, kTitleNone);
    EXPECT_EQ(receiver_->windowTitle(), "Scenario1 - Receiver Part *");
    EXPECT_EQ(receiverItem->text(0), "Receiver Part *");
    SetPartFrameTitle(receiver_, kTitleNone);  // no second star
    EXPECT_EQ(receiverItem->text(0), "Receiver Part *");
    receiver_->Modified = 0;
    receiver_->HasPath = 1;
    receiver_->ScenarioPath = "/data/runs/Night.test.scn";
    SetPartFrameTitle(receiver_, kTitleNone);
    EXPECT_EQ(receiver_->windowTitle(), "Night.test.scn - Receiver Part");
    EXPECT_EQ(receiverItem->text(0), "Receiver Part");
    // State 3 on an unfinished part still writes the tree.
    receiver_->Modified = 1;
    SetPartFrameTitle(receiver_, kTitleFinished);
    // The title keeps what the previous call wrote, while the tree item picks up the star.
    EXPECT_EQ(receiver_->windowTitle(), "Night.test.scn - Receiver Part");
    EXPECT_EQ(receiverItem->text(0), "Receiver Part *");
}

// In Edit mode the upper row asks for 70 % of the part's height, 0.7 x 400 = 280, leaving 120; the
// splitter's real sizes may be off by a little, hence the 2 % tolerance.
TEST_F(PartFrames, EditModeRowsAreSeventyPercent) {
    OneScenario();
    sender_->resize(600, 400);
    EXPECT_EQ(sender_->RequestedUpperRow(), 280);
    EXPECT_EQ(sender_->RequestedLowerRow(), 120);
    const QList<int> sizes = sender_->Splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), 0.7, 0.02);
}

// Each part window shows, as the tool shows it, its commands above and its
// "Execution Results" heading and results list below.
TEST_F(PartFrames, EachPartWindowShowsItsResultsUnderItsCommands) {
    OneScenario();
    for (CSplitterFrame* part : {sender_, receiver_}) {
        SCOPED_TRACE(part->windowTitle().toStdString());
        const auto* results = qobject_cast<CResultsView*>(part->Results());
        ASSERT_NE(results, nullptr);
        EXPECT_TRUE(results->List()->isVisibleTo(part));
        // The results list must be at least three text lines tall so its rows can be seen.
        EXPECT_GE(results->List()->height(), 3 * results->fontMetrics().height());
        // Results lie below the commands: their top, mapped into the part window, is lower than
        // the view's.
        EXPECT_GT(results->mapTo(part, QPoint(0, 0)).y(), part->View()->mapTo(part, QPoint(0, 0)).y());
        const QImage picture = part->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect heading(results->Title()->mapTo(part, QPoint(0, 0)), results->Title()->size());
        // More than 10 pixels of the heading colour in the grab show the heading text is painted.
        EXPECT_GT(edtest::CountColor(picture, heading, nv::Rgb(128, 64, 64)), 10) << "the heading drawn";
    }
}

// Goes from Edit mode to side by side in Exec mode, then stacked by Tile Horizontally, toggles the
// toolbar, and returns to Edit mode, checking the hand-placed geometries come back.
TEST_F(PartFrames, ExecModeSideBySideThenStackedThenBack) {
    OneScenario();
    // The sender part is placed and sized by hand first.
    frame_->MdiArea()->setActiveSubWindow(sender_);
    // The hand-placed geometry is kept so the return to Edit mode can be checked to restore it
    // exactly.
    sender_->setGeometry(10, 20, 500, 300);
    const QRect senderBefore = sender_->geometry();
    const QRect receiverBefore = receiver_->geometry();
    // Giving the sender one command makes its Edit-mode placeholder the second line and its text
    // the one for a part with lines.
    sender_->View()->InsertLine(0, std::make_unique<ScenarioCommand>(nv::ZeroCommand()));

    frame_->RunCommand(IDC_EXEC_MODE);
    Settle();
    // ArrangeHeight is the height given to the part windows; the layouts below are expressed in
    // it.
    const int a = frame_->ArrangeHeight();
    EXPECT_EQ(frame_->width(), 1000);
    EXPECT_EQ(app_.EditMode, 0);
    EXPECT_EQ(frame_->ExecPartFrame, sender_);
    // QRect built from two corners is inclusive: right 486 gives width 487 and bottom a - 1 gives
    // height a; the receiver then spans 487 to 986, 500 wide, 987 in all.
    EXPECT_EQ(sender_->geometry(), QRect(QPoint(0, 0), QPoint(486, a - 1)));  // (0, 0, 487, A)
    EXPECT_EQ(receiver_->geometry(), QRect(QPoint(487, 0), QPoint(986, a - 1)));  // (487, 0, 987, A)
    // In Exec mode the upper row asks for half the window's height.
    EXPECT_EQ(sender_->RequestedUpperRow(), sender_->height() / 2);
    EXPECT_TRUE(frame_->ScenarioListBar()->isHidden());
    // No system menu, and with it no close, minimise or maximise box.
    for (CSplitterFrame* f : {sender_, receiver_}) {
        EXPECT_EQ(f->systemMenu(), nullptr);
        EXPECT_FALSE(f->windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(f->isVisible());
    }
    EXPECT_EQ(frame_->ModePane()->text(), "  Exec Mode");
    for (CSplitterFrame* f : {sender_, receiver_}) {
        CChildView* v = f->View();
        // In Exec mode each view's last line carries the end placeholder text.
        EXPECT_EQ(std::string(nv::FieldText(v->LineRecord(v->LineCount() - 1)->Comment)),
                  std::string(kPlaceholderTextEnd));
        EXPECT_EQ(v->CurrentLine(), 0);
        EXPECT_TRUE(v->SelectedLines().empty());
    }
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->Action(ID_FILE_NEW)->isEnabled());
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-exec-side-by-side"));

    // A part window dragged away returns to its place.
    sender_->move(200, 150);
    // RunPlacement holds the Exec-mode geometry, and a moved part window snaps back to it at once.
    EXPECT_EQ(sender_->geometry(), sender_->RunPlacement);
    EXPECT_EQ(sender_->pos(), QPoint(0, 0));

    // Exec Mode again changes nothing.
    frame_->OnExecMode();
    EXPECT_EQ(frame_->ExecPartFrame, sender_);

    // Stacked, the upper window takes a / 2 and the lower the rest, so an odd height loses no
    // pixel: a = 451 gives 225 and 226, both 987 wide.
    frame_->RunCommand(ID_WINDOW_TILE_HORZ);
    Settle();
    CSplitterFrame* p = Active();
    EXPECT_EQ(frame_->Horizontal, 1);
    EXPECT_EQ(p->geometry(), QRect(0, 0, 987, a / 2));
    EXPECT_EQ(p->OtherPart->geometry(), QRect(0, a / 2, 987, a - a / 2));
    // The stacked upper row asks for half the window's height less 20: with a / 2 = 225 that is
    // 112 - 20 = 92.
    EXPECT_EQ(p->RequestedUpperRow(), (a / 2) / 2 - 20);
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-exec-stacked"));

    // Hiding the toolbar gives the arrangement more height.
    frame_->RunCommand(ID_VIEW_TOOLBAR);
    Settle();
    EXPECT_EQ(frame_->ToolbarHidden, 1);
    EXPECT_TRUE(frame_->ToolBar()->isHidden() && frame_->TimeBarBand()->isHidden());
    EXPECT_GT(frame_->ArrangeHeight(), a);
    // The lower window's bottom follows the new height, so the layout is redone when the toolbar
    // is toggled.
    EXPECT_EQ(p->OtherPart->geometry().bottom(), frame_->ArrangeHeight() - 1);
    // The toolbar is shown again before the return to Edit mode.
    frame_->RunCommand(ID_VIEW_TOOLBAR);
    Settle();

    frame_->RunCommand(IDC_EDIT_MODE);
    Settle();
    EXPECT_EQ(app_.EditMode, 1);
    EXPECT_EQ(frame_->Horizontal, 0);
    EXPECT_EQ(frame_->ExecPartFrame, nullptr);
    EXPECT_EQ(sender_->geometry(), senderBefore);
    EXPECT_EQ(receiver_->geometry(), receiverBefore);
    // Back in Edit mode the upper row asks for 70 % again, truncated by the cast to int.
    EXPECT_EQ(sender_->RequestedUpperRow(), static_cast<int>(0.7 * sender_->height()));
    EXPECT_EQ(sender_->RunPlaced, 0);
    EXPECT_NE(sender_->systemMenu(), nullptr);
    EXPECT_TRUE(receiver_->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(frame_->ScenarioListBar()->isHidden());
    EXPECT_EQ(frame_->ModePane()->text(), "   Edit Mode");
    // A current line of -1 means no line is current in Edit mode.
    EXPECT_EQ(sender_->View()->CurrentLine(), -1);
    // The sender, holding one command, shows the placeholder text for lines at index 1; the empty
    // receiver shows the empty text at index 0.
    EXPECT_EQ(std::string(nv::FieldText(sender_->View()->LineRecord(1)->Comment)), std::string(kPlaceholderTextLines));
    EXPECT_EQ(std::string(nv::FieldText(receiver_->View()->LineRecord(0)->Comment)),
              std::string(kPlaceholderTextEmpty));
    // In Edit mode a part window moves freely.
    sender_->move(30, 40);
    EXPECT_EQ(sender_->pos(), QPoint(30, 40));
}

// Exec mode takes the scenario marked active in the tree, not the subwindow that has focus, and
// brings that scenario's window forward.
TEST_F(PartFrames, ExecModeTakesTheMarkedScenario) {
    OneScenario();
    CSplitterFrame* other = NewScenario();  // now the marked scenario
    frame_->MdiArea()->setActiveSubWindow(sender_);
    EXPECT_EQ(app_.ActiveScenarioItem, sender_->ScenarioItem);
    // Setting the mark directly makes the mark and the focused window disagree.
    app_.ActiveScenarioItem = other->ScenarioItem;  // marked, but another window is active
    frame_->OnExecMode();
    EXPECT_EQ(Active(), other);
    EXPECT_EQ(frame_->ExecPartFrame, other);
    // Back to Edit mode so the test leaves the frame as it found it.
    frame_->OnEditMode();
}

TEST_F(PartFrames, ATreeClickOnAPartBringsItToTheFront) {
    OneScenario();
    frame_->MdiArea()->setActiveSubWindow(sender_);
    QTreeWidget* tree = frame_->Tree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // Clicks land at the centre of the item's rectangle, in viewport coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    EXPECT_EQ(Active(), sender_);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root->child(1)).center());
    EXPECT_EQ(Active(), receiver_);
}

// The close question depends on whether a scenario runs; agreeing stops the run first, a modified
// part can still cancel the close, and when the session ends nothing is asked at all.
TEST_F(PartFrames, CloseQuestionsOfTheMainWindow) {
    OneScenario();
    // Queued answers go to the frame's message boxes in order; No refuses the close.
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    EXPECT_FALSE(frame_->close());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Are you sure you want to close the Automation Tool for Netvolley V2?");
    EXPECT_EQ(boxes_.shown()[0].buttons, nv::MessageButtons::YesNo);
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Information);

    app_.RunStateValue = RUN_RUNNING;
    int stops = 0;
    // The hook stands in for stopping: it counts the calls and sets the run state back to idle.
    Hooks().StopScenario = [&] {
        ++stops;
        app_.RunStateValue = RUN_IDLE;
    };
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    EXPECT_FALSE(frame_->close());
    EXPECT_EQ(Boxes()[1], "A scenario is running. Are you sure you want to close the Automation Tool for Netvolley V2?");
    // Refusing to close leaves the running scenario alone.
    EXPECT_EQ(stops, 0);

    // A kept scenario keeps the program open and the active mark moving.
    sender_->Modified = 1;
    // Yes to the running question, then Cancel for the next box, which the modified part raises.
    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    boxes_.QueueAnswer(nv::MessageAnswer::Cancel);
    EXPECT_FALSE(frame_->close());
    // The scenario was stopped before the second question, yet Closing is back at 0 and the
    // scenario stays open.
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(app_.Closing, 0);
    EXPECT_EQ(frame_->OpenScenarioCount(), 1);

    // Once the session ends nothing is asked.
    boxes_.clear();
    app_.SessionEnding = 1;
    sender_->Modified = 0;
    int unbinds = 0;
    // At session end the generator is unbound once and every scenario is closed.
    Hooks().UnbindGenerator = [&] { ++unbinds; };
    EXPECT_TRUE(frame_->close());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(unbinds, 1);
    EXPECT_EQ(frame_->OpenScenarioCount(), 0);
}

TEST_F(PartFrames, AutoSaveTimerNeedsAPeriodOfOneSecondOrMore) {
    OneScenario();
    int saves = 0;
    // The sender's timer adds 1 and any other adds 100, so a total under 100 means only the
    // sender's fired.
    Hooks().OnAutoSaveTimer = [&](CSplitterFrame& f) { saves += &f == sender_ ? 1 : 100; };
    // Periods of 0 and below leave the timer stopped.
    for (int period : {0, -3}) {
        sender_->AutoSavePeriod = period;
        sender_->StartAutoSaveTimer();
        EXPECT_FALSE(sender_->AutoSaveTimer().isActive()) << period;
    }
    sender_->AutoSavePeriod = 1;
    sender_->StartAutoSaveTimer();
    // A period of 1 gives an interval of 1000 milliseconds.
    EXPECT_EQ(sender_->AutoSaveTimer().interval(), 1000);
    // Waits up to 10 seconds for the first save.
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves > 0; }, 10000));
    // saves % 100 equals saves only while saves is below 100.
    EXPECT_EQ(saves % 100, saves);  // only the sender's timer ran
    sender_->StopAutoSaveTimer();
    EXPECT_FALSE(sender_->AutoSaveTimer().isActive());
}

// The view handlers are called directly, in the place of the reports that the part threads send.
TEST_F(PartFrames, WhatThePartThreadsReportReachesTitlesAndResults) {
    OneScenario();
    app_.RunStateValue = RUN_RUNNING;
    // While running, a step wait shows the F11 prompt, the same suffix as state 7 in the title
    // table above.
    receiver_->View()->OnWaitStep();
    EXPECT_EQ(receiver_->windowTitle(), "Scenario1 - Receiver Part [Press key F11 to go to next step]");
    // PartFinished is set before the handler is called, since the title rules read that flag.
    receiver_->View()->PartFinished = 1;
    receiver_->View()->OnPartFinished();
    EXPECT_EQ(receiver_->windowTitle(), "Scenario1 - Receiver Part [Finished]");
    EXPECT_TRUE(receiver_->Results()->ResultsFinished());
    EXPECT_FALSE(sender_->Results()->ResultsFinished());
    std::vector<bool> breaks;
    Hooks().ShowPartBreak = [&](bool sender) { breaks.push_back(sender); };
    sender_->View()->OnPartBreak();
    receiver_->View()->OnPartBreak();
    // ShowPartBreak gets true for the sender and false for the receiver, in call order.
    EXPECT_EQ(breaks, (std::vector<bool>{true, false}));
    app_.RunStateValue = RUN_IDLE;
}

TEST_F(PartFrames, APartWindowCannotBeResizedByDraggingItsCorner) {
    OneScenario();
    QMdiArea* area = frame_->MdiArea();
    // Events go straight to the subwindow, past the window system; a move carries no button, while
    // a press or release carries the left one.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, sender_->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(sender_, &e);
    };
    for (bool exec : {false, true}) {
        SCOPED_TRACE(exec ? "Exec mode" : "Edit mode");
        if (exec) frame_->OnExecMode();
        area->setActiveSubWindow(sender_);
        const QRect before = sender_->geometry();
        // Two pixels inside the bottom-right corner, where dragging would resize a subwindow.
        const QPoint corner(sender_->width() - 2, sender_->height() - 2);
        send(QEvent::MouseMove, corner, Qt::NoButton);
        send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
        // Drags 60 by 48 pixels in six even steps.
        for (int i = 1; i <= 6; ++i) send(QEvent::MouseMove, corner + QPoint(10 * i, 8 * i), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, corner + QPoint(60, 48), Qt::NoButton);
        EXPECT_EQ(sender_->size(), before.size());
        // The double-click check runs only in Exec mode.
        if (!exec) continue;
        // Nor maximised by a double click on its caption.
        send(QEvent::MouseButtonDblClick, QPoint(sender_->width() / 2, 8), Qt::LeftButton);
        EXPECT_FALSE(sender_->isMaximized());
        EXPECT_EQ(sender_->geometry(), before);
    }
    // Back to Edit mode, left by the Exec-mode pass.
    frame_->OnEditMode();
}

TEST_F(PartFrames, AboutBoxPicture) {
    CAboutDlg about(frame_.get());
    about.show();
    // The title names the tool in full, as the main window's title does.
    EXPECT_EQ(about.windowTitle(), "About Automation Tool for Netvolley V2 Zentrel");
    // Every text is read on one line by a screen reader.
    for (QLabel* l : about.findChildren<QLabel*>())
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name).contains('\n'))
            << l->text().toStdString();
    EXPECT_TRUE(nvtest::SaveScreenshot(about, "CAboutDlg"));
}

}  // namespace
