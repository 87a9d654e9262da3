// Where the part windows stand in the real main window: Exec mode, a run
// against the built generator and Edit mode again put both parts back where
// they were, inside the workspace; Window > Cascade stairs them at a size a
// person can read.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "../editor/editor_fixture.h"
#include "generator_processes.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/screen_fit.h"
#include "tests/support/temp_env.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/editor/frames/my_dialog_bar.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/execution/run_commands.h"
#include "tool/resources/resource_ids.h"

namespace {

using namespace std::chrono_literals;

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class PartPlaces : public nvtest::EditorTest {
protected:
    PartPlaces()
        : capture_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "generator-boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()) {
        nv::GuiInvoker::Install();
        nv::KeepWindowsOnScreen();  // as the program does
        controller_ = &InstallRunControl(app_);
    }
    ~PartPlaces() override {
        if (TheRunController() && !app_.IsIdle()) controller_->StopScenario();
        UninstallRunControl();
        nvtest::EndGenerators();
    }
    // The workspace the part windows stand in, in their own coordinates.
    QRect Workspace() const { return frame_->MdiArea()->viewport()->rect(); }
    void Press(QPushButton* button) {
        frame_->UpdateCommandUi();
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    nvtest::ScopedEnv capture_;
    nvtest::ScopedEnv events_;
    RunController* controller_ = nullptr;
};

// Exec mode entered by its button, then Run; or by a launch with a scenario
// and "-START:", which opens it, enters Exec mode and runs at once. A person
// may also make the main window smaller during the run (it was maximised, or
// its frame is dragged): the workspace has no scroll bars, so Edit mode puts
// each part back inside it, as near its old place and size as it holds.
TEST_F(PartPlaces, EditModeAfterARunPutsBothPartsBackInsideTheWorkspace) {
    const std::string path = (home_.home() / "placed.scn").string();
    {
        CSplitterFrame* s = NewScenario();
        s->View()->InsertLine(0, std::make_unique<ScenarioCommand>(edtest::Line(S_DISABLE_EXPORT)));
        QueueChoice(path);
        frame_->RunCommand(ID_FILE_SAVE_AS);
        ASSERT_EQ(s->HasPath, 1);
        CloseAllScenarios();
        Settle();
    }
    app_.RpcPort = nvtest::WriteGeneratorSettings();
    struct Case {
        const char* name;
        bool launched;
        bool smaller;  // the main window is made smaller during the run
    };
    const QSize opening = frame_->size();
    for (const Case& c :
         {Case{"Exec Mode, then Run", false, false}, Case{"launched with -START:", true, false},
          Case{"the main window made smaller during the run", false, true}}) {
        SCOPED_TRACE(c.name);
        const bool launched = c.launched;
        frame_->resize(opening);
        Settle();
        app_.OpenScenario = app_.StartRun = launched ? 1 : 0;
        app_.ScenarioToOpen = path;
        std::map<CSplitterFrame*, QRect> before;
        if (launched) {
            frame_->PostLaunchRequest();
            Settle();
            for (CSplitterFrame* part : {frame_->ActivePart(), frame_->ActivePart()->OtherPart})
                before[part] = part == frame_->ExecPartFrame ? frame_->SavedActivePlacement
                                                             : frame_->SavedOtherPlacement;
        } else {
            ASSERT_TRUE(OpenScenarioPath(path));
            Settle();
            for (CSplitterFrame* part : {frame_->ActivePart(), frame_->ActivePart()->OtherPart})
                before[part] = part->geometry();
            Press(frame_->TimeBar()->ExecModeButton());
            frame_->UpdateCommandUi();
            QTest::mouseClick(frame_->ToolBar()->widgetForAction(frame_->Action(ID_RUN)), Qt::LeftButton);
        }
        ASSERT_EQ(app_.EditMode, 0);
        for (const auto& [part, edit] : before) {
            ASSERT_TRUE(Workspace().contains(edit)) << Text(edit);
            EXPECT_NE(part->geometry(), edit) << "arranged for the run";
        }
        ASSERT_TRUE(nvtest::WaitUntil(
            [&] {
                frame_->UpdateCommandUi();
                return app_.IsIdle() && controller_->RunsAlive() == 0;
            },
            120s, true))
            << "the run ends";
        EXPECT_FALSE(nvtest::RunningGenerators().empty()) << "the run reached the generator";
        if (c.smaller) {
            frame_->resize(opening * 3 / 4);
            Settle();
        }

        Press(frame_->TimeBar()->EditModeButton());
        ASSERT_EQ(app_.EditMode, 1);
        for (const auto& [part, edit] : before) {
            SCOPED_TRACE(part->windowTitle().toStdString());
            const QSize held = edit.size().boundedTo(Workspace().size());
            if (!c.smaller) {
                EXPECT_EQ(Text(part->geometry()), Text(edit));
            }
            EXPECT_EQ(Text(QRect(QPoint(), part->size())), Text(QRect(QPoint(), held)));
            EXPECT_TRUE(Workspace().contains(part->geometry()))
                << Text(part->geometry()) << " in " << Text(Workspace());
        }
        // The picture shows the window as a person sees it once it has
        // settled: Exec Mode to press, Edit Mode and the run commands grey.
        EXPECT_TRUE(nvtest::WaitUntil(
            [&] {
                return frame_->TimeBar()->ExecModeButton()->isEnabled() &&
                       !frame_->TimeBar()->EditModeButton()->isEnabled() && !frame_->Action(ID_RUN)->isEnabled() &&
                       !frame_->Action(ID_STEP)->isEnabled();
            },
            30s, true))
            << "the buttons follow Edit mode";
        EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, c.smaller  ? "CMainFrame-edit-mode-after-a-run-smaller"
                                                    : launched ? "CMainFrame-edit-mode-after-a-launched-run"
                                                               : "CMainFrame-edit-mode-after-a-run"));
        CloseAllScenarios();
        Settle();
    }
}

// A person reads a part window's lines and results: each cascaded part keeps
// the size a part window opens with, inside the workspace, one title bar
// below and beside the one behind it.
TEST_F(PartPlaces, CascadeKeepsThePartsAtAReadableSize) {
    NewScenario();
    NewScenario();
    Settle();
    frame_->RunCommand(ID_WINDOW_CASCADE);
    Settle();
    const QSize readable = PartWindowSize(Workspace().size()).boundedTo(Workspace().size());
    QPoint previous(-1, -1);
    for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList(QMdiArea::StackingOrder)) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(Text(QRect(QPoint(), w->size())), Text(QRect(QPoint(), readable)));
        EXPECT_TRUE(Workspace().contains(w->geometry())) << Text(w->geometry());
        EXPECT_GT(w->x(), previous.x());
        EXPECT_GT(w->y(), previous.y());
        previous = w->pos();
    }
    EXPECT_GE(readable.width(), 420);
    EXPECT_GE(readable.height(), 300);
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-cascaded"));
}

}  // namespace
