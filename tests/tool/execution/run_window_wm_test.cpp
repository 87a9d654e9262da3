// Run and Stop in the tool's real main window under a real window manager
// (Xvfb with openbox, the xcb platform), with a real generator process that
// stands still (SIGSTOP) as a hung one would. The keys and clicks go through
// the X server (XTEST), so a window that holds back user input loses them
// as a person's would be lost.
#include <gtest/gtest.h>

#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../editor/editor_fixture.h"
#include "common/automation/automation_client.h"
#include "generator_processes.h"
#include "platform/instance/instance_marker.h"
#include "platform/ui/gui_invoker.h"
#include "tests/support/comma_walk.h"
#include "tests/support/key_script.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_input.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_pane.h"
#include "tool/execution/run_commands.h"
#include "tool/resources/resource_ids.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using nvtest::WindowManagerEnvironment;

// Xvfb with openbox, and the tool's one QApplication on the xcb platform there.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment(
    "nv-openbox-run",
    [] {
        nvtest::ToolApp();
        nv::GuiInvoker::Install();
    },
    [] {
        if (QApplication::instance()) nv::GuiInvoker::Shutdown();
    }));

// A generator process held still until Continue or the end of the scope.
class HeldGenerator {
public:
    explicit HeldGenerator(uint32_t pid) : pid_(static_cast<pid_t>(pid)) {
        held_ = ::kill(pid_, SIGSTOP) == 0;
    }
    ~HeldGenerator() { Continue(); }
    bool Held() const { return held_; }
    void Continue() {
        if (held_) ::kill(pid_, SIGCONT);
        held_ = false;
    }

private:
    pid_t pid_;
    bool held_ = false;
};

class RunWindowTest : public nvtest::EditorTest {
protected:
    RunWindowTest()
        : capture_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "generator-boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()) {
        controller_ = &InstallRunControl(app_);
    }
    ~RunWindowTest() override {
        if (TheRunController() && !app_.IsIdle()) controller_->StopScenario();
        UninstallRunControl();
        nvtest::EndGenerators();
    }
    void SetUp() override {
        if (!WindowManagerEnvironment::SkipReason().empty())
            GTEST_SKIP() << WindowManagerEnvironment::SkipReason();
    }

    uint32_t StartGenerator() {
        app_.RpcPort = nvtest::WriteGeneratorSettings();
        EXPECT_TRUE(controller_->Link().FindOrStartGenerator(true, false));
        nv::AutomationClient client;
        EXPECT_TRUE(
            nvtest::WaitUntil([&] { return controller_->Link().CheckGeneratorReady(client) == 0; }, 90s));
        const auto pids = nvtest::RunningGenerators();
        if (pids.empty()) return 0;
        // The generator's window shows, and takes the keyboard, at its own
        // pace: once it has, it cannot come over the tool's window later.
        nvtest::XInput x;
        EXPECT_TRUE(x.Ok() && x.Activate(pids.front(), 30000)) << "the generator's window did not show";
        return pids.front();
    }
    bool Until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
        return nvtest::WaitUntil(pred, limit, true);
    }
    // The tool's window, active, with the keyboard.
    bool Activate() {
        frame_->raise();
        frame_->activateWindow();
        return QTest::qWaitForWindowActive(frame_.get(), 10000);
    }
    // Clicks the menu bar's first title and gives back how long its menu
    // took to open (the limit when it did not), then closes it.
    std::chrono::milliseconds OpenMenu(nvtest::XInput& x, std::chrono::milliseconds limit) {
        QMenuBar* bar = frame_->menuBar();
        const QAction* first = bar->actions().value(0);
        const QPoint at = bar->mapToGlobal(bar->actionGeometry(const_cast<QAction*>(first)).center());
        const auto begun = Clock::now();
        x.Click(at.x(), at.y());
        const bool open = Until([] { return QApplication::activePopupWidget() != nullptr; }, limit);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun);
        if (open) {
            x.Key("Escape");
            Until([] { return QApplication::activePopupWidget() == nullptr; }, 5s);
        }
        return open ? took : limit;
    }

    nvtest::ScopedEnv capture_;
    nvtest::ScopedEnv events_;
    RunController* controller_ = nullptr;
};

// Run (its tool bar button) with the generator held still: the readiness check waits for it
// on a thread of the run, so the window's menus open at once all along;
// Stop (F3) ends the attempt at once; and the generator, let go afterwards,
// gets no run: it stays out of scenario mode and the tool idle.
TEST_F(RunWindowTest, AStoppedGeneratorLeavesTheWindowFreeAtRunAndStopEndsTheAttemptForGood) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    const uint32_t pid = StartGenerator();
    ASSERT_NE(pid, 0u);
    CSplitterFrame* s = NewScenario();
    s->View()->InsertLine(0, std::make_unique<ScenarioCommand>(edtest::Line(S_DISABLE_EXPORT)));
    frame_->OnExecMode();
    Settle();
    ASSERT_TRUE(Activate());
    frame_->UpdateCommandUi();

    HeldGenerator held(pid);
    ASSERT_TRUE(held.Held());
    // Run is clicked on the tool bar; the menus are tried from that moment.
    QToolBar* bar = frame_->ToolBar();
    QWidget* runButton = bar->widgetForAction(frame_->Action(ID_RUN));
    ASSERT_NE(runButton, nullptr);
    const QPoint runAtPoint = runButton->mapToGlobal(runButton->rect().center());
    // Another window (the generator's, shown at its own pace) may still come
    // over the tool's: the click goes to Run once the tool is on top there.
    ASSERT_TRUE(Until(
        [&] {
            if (QApplication::widgetAt(runAtPoint) == runButton) return true;
            Activate();
            return false;
        },
        30s))
        << "the tool's Run button stays covered";
    x.Click(runAtPoint.x(), runAtPoint.y());
    const auto runAt = Clock::now();
    ASSERT_TRUE(Until([&] { return app_.RunStateValue.load() == RUN_WAITING_TO_RUN; }, 3s))
        << "Run was not taken: state " << app_.RunStateValue.load() << ", boxes "
        << (Boxes().empty() ? std::string("none") : Boxes().front().toStdString()) << ", run enabled "
        << frame_->Action(ID_RUN)->isEnabled() << ", widget at point "
        << (QApplication::widgetAt(runAtPoint) ? QApplication::widgetAt(runAtPoint)->metaObject()->className()
                                               : "none")
        << ", button at " << runButton->mapToGlobal(runButton->rect().center()).x() << ","
        << runButton->mapToGlobal(runButton->rect().center()).y() << " clicked at " << runAtPoint.x() << ","
        << runAtPoint.y() << ", active " << frame_->isActiveWindow() << ", popup "
        << (QApplication::activePopupWidget() != nullptr) << ", modal "
        << (QApplication::activeModalWidget() != nullptr);
    int opened = 0;
    while (Clock::now() - runAt < 15s) {
        EXPECT_LT(OpenMenu(x, 3s), 1000ms)
            << "a menu held back "
            << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - runAt).count()
            << " s after Run";
        ++opened;
        Until([] { return false; }, 700ms);
    }
    EXPECT_GE(opened, 10);
    EXPECT_EQ(app_.RunStateValue.load(), RUN_WAITING_TO_RUN);
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-waitingForGenerator"));

    ASSERT_TRUE(Activate());
    frame_->UpdateCommandUi();
    const auto stopAt = Clock::now();
    x.Key("F3");
    EXPECT_TRUE(Until([&] { return app_.IsIdle(); }, 3s));
    EXPECT_LT(Clock::now() - stopAt, 1s);
    held.Continue();

    // Nothing of the attempt goes on.
    Until([] { return false; }, 3s);
    EXPECT_TRUE(app_.IsIdle());
    EXPECT_TRUE(Until([&] { return controller_->RunsAlive() == 0; }, 15s));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().toStdString();
    nvtest::ExpectClosesOutOfScenarioMode(pid, home_.home());
}

// The tool with the keyboard alone, every key through the X server and no
// mouse event: Ctrl+N for a scenario, the caret on the placeholder of its empty
// part that has the keyboard and Enter for Insert Command Line, the arrow keys for the
// command and Enter for OK, F8 for Exec mode and F5 for Run, which ends
// with the line's result.
TEST_F(RunWindowTest, AScenarioWrittenAndRunWithKeysAlone) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    ASSERT_NE(StartGenerator(), 0u);
    ASSERT_TRUE(Activate());
    CSplitterFrame* part = nullptr;
    auto list = [&] { return part ? part->View()->CommandList() : nullptr; };
    auto dialog = [] {
        auto* d = qobject_cast<CEditCommand*>(QApplication::activeModalWidget());
        return d && d->isActiveWindow() ? d : nullptr;
    };
    auto active = [&] { return QApplication::activeWindow() == frame_.get(); };
    const std::string stuck = nvtest::KeyScript(x).Run(
        {
            {"Ctrl+N opens a scenario", active, "ctrl+n",
             [&] { return (part = frame_->ActivePart()) != nullptr; }},
            // No key: the new part's lines have the keyboard at once.
            {"its active part's lines have the keyboard",
             {},
             "",
             [&] { return list() && QApplication::focusWidget() == list(); },
             0},
            {"Home puts the caret on the placeholder",
             {},
             "Home",
             [&] { return part->View()->FocusLine() == 0; }},
            {"Enter opens Insert Command Line", {}, "Return", [&] { return dialog() != nullptr; }},
            {"Down to Disable Statistics Export", [&] { return dialog() != nullptr; }, "Down",
             [&] { return dialog() && dialog()->Commands()->currentText() == "Disable Statistics Export"; },
             15},
            {"Enter is OK", [&] { return dialog() != nullptr; }, "Return",
             [&] { return !dialog() && part->View()->CommandLineCount() == 1; }},
            {"F8 is Exec mode", active, "F8", [&] { return !app_.InEditMode(); }},
            {"F5 runs the scenario", [&] { return frame_->Action(ID_RUN)->isEnabled(); }, "F5",
             [&] { return app_.IsIdle() && part->Results()->ResultLineCount() >= 2; }},
        },
        20s);
    EXPECT_EQ(stuck, "");
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().toStdString();
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-run-by-keys"));
}

// With the German locale as the application's (a decimal comma), "1,5" typed
// with real keys over the Port (2009) of a Set and Start Connection(s) being
// inserted: the field turns red with its note and OK grey, Enter inserts
// nothing (never "... PORT 15"), and Escape leaves the scenario without a
// command line.
TEST_F(RunWindowTest, ACommaTypedOverAPortWithKeysInsertsNoCommand) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    const QLocale was;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    int beeps = 0;
    CMyEdit::SetBeep([&] { ++beeps; });
    ASSERT_TRUE(Activate());
    CSplitterFrame* part = nullptr;
    auto dialog = [] {
        auto* d = qobject_cast<CEditCommand*>(QApplication::activeModalWidget());
        return d && d->isActiveWindow() ? d : nullptr;
    };
    auto port = [&]() -> CMyEdit* {
        CEditCommand* d = dialog();
        return d && d->ParameterZone() ? d->ParameterZone()->findChild<CMyEdit*>("IDC_PORT") : nullptr;
    };
    auto text = [&] { return port() ? port()->text() : QString(); };
    auto active = [&] { return QApplication::activeWindow() == frame_.get(); };
    // The keys whose result is judged after the walk: it goes on as it would
    // for a person, whatever they did.
    nvtest::KeySeen comma(Qt::Key_Comma), enter(Qt::Key_Return);
    // What Enter left.
    bool open = false, okGrey = false, red = false;
    QString note;
    const std::string stuck = nvtest::KeyScript(x).Run(
        {
            {"Ctrl+N opens a scenario", active, "ctrl+n", [&] { return frame_->ActivePart() != nullptr; }},
            {"Ctrl+Tab to its sender part",
             {},
             "ctrl+Tab",
             [&] {
                 part = frame_->ActivePart();
                 return part && part->IsSenderPart &&
                        QApplication::focusWidget() == part->View()->CommandList();
             },
             3},
            {"Home puts the caret on the placeholder",
             {},
             "Home",
             [&] { return part->View()->FocusLine() == 0; }},
            {"Enter opens Insert Command Line", {}, "Return", [&] { return dialog() != nullptr; }},
            {"Home to the first command",
             {},
             "Home",
             [&] { return dialog() && dialog()->Commands()->currentIndex() == 0; }},
            {"Down to Set and Start Connection(s)",
             {},
             "Down",
             [&] {
                 if (!dialog() || dialog()->Commands()->currentText() != "Set and Start Connection(s)")
                     return false;
                 // Connection #01 ticked, so that OK would take the command.
                 auto* first = dialog()->ParameterZone()->findChild<QAbstractButton*>("IDC_CNX_CHECK1");
                 if (first && !first->isChecked()) first->click();
                 return first && first->isChecked();
             },
             20},
            {"Tab to Port", {}, "Tab", [&] { return port() && port()->hasFocus(); }, 30},
            // A port the user had typed, then typed over.
            {"2", {}, "2", [&] { return text() == QStringLiteral("2"); }},
            {"0", {}, "0", [&] { return text() == QStringLiteral("20"); }},
            {"0 again", {}, "0", [&] { return text() == QStringLiteral("200"); }},
            {"9", {}, "9", [&] { return text() == QStringLiteral("2009"); }},
            {"Ctrl+A selects it", {}, "ctrl+a", [&] { return port() && port()->selectedText() == "2009"; }},
            {"1 over the selection", {}, "1", [&] { return text() == QStringLiteral("1"); }},
            {"the comma", {}, "comma", [&] { return comma.Seen(); }},
            {"5",
             {},
             "5",
             [&] {
                 enter.Reset();
                 return text().endsWith(u'5');
             }},
            {"Enter",
             {},
             "Return",
             [&] {
                 if (!enter.Seen()) return false;
                 CMyEdit* f = port();
                 open = f != nullptr;
                 if (!open) return true;
                 okGrey = f->OkButton() && !f->OkButton()->isEnabled();
                 red = f->TextColor() == 0x0000FFu;
                 if (QLabel* n = nvtest::CommaWalk::NoteOf(f)) note = n->text();
                 EXPECT_TRUE(nvtest::SaveScreenshot(*f->window(), "CEditCommand-real-keys-comma"));
                 return true;
             }},
            {"Escape leaves the dialog", {}, "Escape", [&] { return !dialog() && active(); }},
        },
        20s);
    CMyEdit::SetBeep({});
    QLocale::setDefault(was);
    EXPECT_EQ(stuck, "");
    EXPECT_GE(beeps, 1) << "the comma is refused audibly";
    EXPECT_TRUE(open) << "Enter closed the dialog";
    EXPECT_TRUE(okGrey) << "OK is grey";
    EXPECT_TRUE(red) << "the field is red";
    EXPECT_TRUE(note.startsWith(QStringLiteral("Whole numbers only"))) << note.toStdString();
    ASSERT_NE(part, nullptr);
    for (int i = 0; i < part->View()->CommandList()->GetCount(); ++i)
        EXPECT_EQ(part->View()->CommandList()->GetCommandText(i).find("PORT 15"), std::string::npos)
            << part->View()->CommandList()->GetCommandText(i);
    EXPECT_EQ(part->View()->CommandLineCount(), 0) << "no command inserted";
}

}  // namespace
