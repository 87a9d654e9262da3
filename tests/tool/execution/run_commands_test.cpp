// Running scenarios through the real windows against the built generator,
// started as a real process with a private home and automation port.
#include "tool/execution/run_commands.h"

#include <sys/stat.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <poll.h>
#include <signal.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../editor/editor_fixture.h"
#include "common/automation/automation_client.h"
#include "common/automation/automation_wire.h"
#include "generator_processes.h"
#include "platform/instance/instance_marker.h"
#include "platform/rpc/rpc_status.h"
#include "platform/rpc/server.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/gui_invoker.h"
#include "tests/support/free_port.h"
#include "tests/support/screenshot.h"
#include "tests/support/udp_sink.h"
#include "tests/tool/scenario/scenario_test_support.h"
#include "tool/editor/frames/my_dialog_bar.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_options.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/results/results_saving.h"
#include "tool/editor/results/results_view.h"
#include "tool/execution/part_thread.h"
#include "tool/resources/resource_ids.h"
#include "tool/scenario/command_names.h"

namespace {

using namespace std::chrono_literals;

// The part window's results view, which also keeps its lines for the test
// to read (the pictures show the view the user sees).
class RecordingResults : public CResultsView {
public:
    struct Line {
        std::string text;
        bool error, warning;
        int64_t timeMs;
    };
    using CResultsView::CResultsView;
    using CResultsView::AddResultLine;
    void AddResultLine(int64_t timeMs, const std::string& text, bool error, bool warning) override {
        lines.push_back({text, error, warning, timeMs});
        CResultsView::AddResultLine(timeMs, text, error, warning);
    }
    void ClearResults() override {
        lines.clear();
        ++clears;
        CResultsView::ClearResults();
    }
    void StartProgress() override {
        progress = true;
        CResultsView::StartProgress();
    }
    void StopProgress() override {
        progress = false;
        CResultsView::StopProgress();
    }
    std::vector<Line> lines;
    int clears = 0;
    bool progress = false;
};

using edtest::Line;
ScenarioCommand Wait(int32_t code, int seconds) {
    ScenarioCommand c = Line(code);
    c.Message.Parameters.Wait.Mode = WAIT_DURATION;
    c.Message.Parameters.Wait.Second = seconds;
    return c;
}
// A sender line that starts connection #01: UDP datagrams to 127.0.0.1:port.
ScenarioCommand StartUdp(int port) {
    ScenarioCommand c = Line(S_SET_AND_START_CNX);
    StartCnxParameters& p = c.Message.Parameters.StartCnx;
    p.ConnectionFlags[0] = 1;
    std::strcpy(p.Address, "127.0.0.1");
    p.Port = port;
    std::memcpy(p.Protocol, "UDP", 3);
    p.Volume = 100000;
    std::strcpy(p.VolumeUnit, "Pkt");
    p.DataSize = 100;
    p.InterPacketDelay = 20;
    p.Dscp = -1;
    return c;
}

ScenarioCommand LoadMissingContext() {
    ScenarioCommand c = Line(S_LOAD_CONTEXT);
    std::strcpy(c.Message.Parameters.LoadContext.Path, "/nonexistent/folder/none.ctx");
    return c;
}

class RunTest : public nvtest::EditorTest {
protected:
    RunTest()
        : capture_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "generator-boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()) {
        nv::GuiInvoker::Install();
        Hooks().MakeResultsPane = [](CSplitterFrame& f) -> ResultsPane* { return new RecordingResults(f); };
        controller_ = &InstallRunControl(app_);
    }
    ~RunTest() override {
        if (TheRunController() && !app_.IsIdle()) controller_->StopScenario();
        UninstallRunControl();
        nvtest::EndGenerators();
    }

    // Settings for the built generator on a private port.
    void UseGenerator() { app_.RpcPort = nvtest::WriteGeneratorSettings(); }
    // Starts the generator and waits until it is ready.
    uint32_t StartGenerator() {
        UseGenerator();
        EXPECT_TRUE(controller_->Link().FindOrStartGenerator(true, false));
        nv::AutomationClient client;
        EXPECT_TRUE(nvtest::WaitUntil([&] { return controller_->Link().CheckGeneratorReady(client) == 0; }, 90s));
        const auto pids = nvtest::RunningGenerators();
        return pids.empty() ? 0 : pids.front();
    }

    // A new scenario with these lines, in Exec mode; returns its sender part.
    CSplitterFrame* Scenario(const std::vector<ScenarioCommand>& sender, const std::vector<ScenarioCommand>& receiver) {
        CSplitterFrame* s = NewScenario();
        for (const auto& l : sender) s->View()->InsertLine(s->View()->CommandLineCount(), std::make_unique<ScenarioCommand>(l));
        for (const auto& l : receiver)
            s->OtherPart->View()->InsertLine(s->OtherPart->View()->CommandLineCount(), std::make_unique<ScenarioCommand>(l));
        frame_->OnExecMode();
        Settle();  // the Exec-mode arrangement ends
        Activate(s);
        return s;
    }
    // The user clicks into a part window.
    void Activate(CSplitterFrame* f) {
        frame_->MdiArea()->setActiveSubWindow(f);
        Settle();
    }
    static RecordingResults& Results(CSplitterFrame* f) { return *static_cast<RecordingResults*>(f->Results()); }
    static std::vector<std::string> Texts(CSplitterFrame* f) {
        std::vector<std::string> t;
        for (const auto& l : Results(f).lines) t.push_back(l.text);
        return t;
    }
    bool Until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 90s) {
        return nvtest::WaitUntil(pred, limit, true);
    }
    bool Idle() const {
        return app_.IsIdle() && controller_->RunsAlive() == 0 && controller_->ExitsPending() == 0;
    }
    // The user presses a toolbar button, as the menus and toolbar show it now.
    void Click(int id) {
        frame_->UpdateCommandUi();
        QWidget* button = frame_->ToolBar()->widgetForAction(frame_->Action(id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::string Title(CSplitterFrame* f) const { return f->windowTitle().toStdString(); }

    nvtest::ScopedEnv capture_;
    nvtest::ScopedEnv events_;
    RunController* controller_ = nullptr;
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(RunTest, WithoutAGeneratorPathTheRunIsRefused) {
    CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT)}, {});
    EXPECT_TRUE(controller_->RunCommandEnabled(ID_RUN));
    controller_->RunScenario();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].toStdString(), kCantFindGeneratorText);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(app_.KeepRpcBound.load(), 0);
    EXPECT_TRUE(Results(s).lines.empty());
    // The generator menu is greyed without a path.
    for (int id : {ID_GENERATOR_OPEN, ID_GENERATOR_CLOSE, ID_GENERATOR_BRING_TO_TOP})
        EXPECT_FALSE(controller_->GeneratorCommandEnabled(id)) << id;
}

TEST_F(RunTest, AStartingGeneratorIsWaitedForThenAWarningGoesOnAndAnErrorBreaksItsPartOnly) {
    UseGenerator();
    CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT), LoadMissingContext(), Line(S_DISABLE_EXPORT)},
                                 {Wait(R_WAIT, 3)});
    CSplitterFrame* r = s->OtherPart;
    controller_->RunScenario();
    // The generator was started; the run waits for it.
    EXPECT_EQ(app_.RunStateValue.load(), RUN_WAITING_TO_RUN);
    EXPECT_TRUE(EndsWith(Title(s), " [Waiting for end of Netvolley V2 initialisation]")) << Title(s);
    EXPECT_TRUE(EndsWith(Title(r), " [Waiting for end of Netvolley V2 initialisation]")) << Title(r);
    // The sender part breaks while the receiver part goes on.
    ASSERT_TRUE(Until([&] { return EndsWith(Title(s), " [Break]"); })) << Title(s);
    EXPECT_EQ(app_.RunStateValue.load(), RUN_RUNNING);
    EXPECT_TRUE(EndsWith(Title(r), " [Running]")) << Title(r);
    ASSERT_TRUE(Until([&] { return Idle(); })) << app_.RunStateValue.load();
    EXPECT_EQ(nvtest::RunningGenerators().size(), 1u);
    const auto& lines = Results(s).lines;
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(Texts(s));
    EXPECT_EQ(lines[0].text, "-- Starting scenario execution");
    EXPECT_TRUE(lines[1].warning);
    EXPECT_FALSE(lines[1].error);
    EXPECT_NE(lines[1].text.find("Warning: The export process for statistics is already stopped."), std::string::npos);
    EXPECT_TRUE(lines[2].error);
    EXPECT_EQ(lines[3].text, "-- The scenario for the Sender Part is stopped");
    EXPECT_TRUE(lines[3].warning);  // the end line carries result code 1: the warning colour
    EXPECT_EQ(s->View()->FailedLine(), 1);
    const std::vector<std::string> receiver = Texts(r);
    ASSERT_EQ(receiver.size(), 3u) << ::testing::PrintToString(receiver);
    EXPECT_TRUE(EndsWith(receiver[1], "Instruction executed")) << receiver[1];
    // After the run both parts show their end until Rewind.
    EXPECT_TRUE(EndsWith(Title(s), " [Finished]")) << Title(s);
    EXPECT_TRUE(EndsWith(Title(r), " [Finished]")) << Title(r);
    EXPECT_TRUE(controller_->RunCommandEnabled(ID_REWIND));
    controller_->RewindScenario();
    EXPECT_TRUE(EndsWith(Title(s), "Sender Part")) << Title(s);
    EXPECT_TRUE(EndsWith(Title(r), "Receiver Part")) << Title(r);
    EXPECT_EQ(s->View()->CurrentLine(), 0);
    EXPECT_EQ(Results(s).lines.size(), 4u);  // the results stay
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RunTest, StepModePassesLeadingCommentsAndALostGeneratorFailsTheNextLineWith1722) {
    const uint32_t pid = StartGenerator();
    ASSERT_NE(pid, 0u);
    CSplitterFrame* s = Scenario(
        {Line(S_COMMENT), Line(S_COMMENT), Line(S_DISABLE_EXPORT), Line(S_COMMENT), Line(S_DISABLE_EXPORT)}, {});
    controller_->StepScenario();
    // The check before the run is made on a thread of the run.
    ASSERT_TRUE(Until([&] { return app_.RunStateValue.load() == RUN_STEP_BY_STEP; }, 30s));
    // The part thread may already wait for its step.
    EXPECT_TRUE(EndsWith(Title(s), " [Running Step by Step Mode]") ||
                EndsWith(Title(s), " [Press key F11 to go to next step]"))
        << Title(s);
    // The first step passes the comments: the marker waits on the first command.
    ASSERT_TRUE(Until([&] { return s->View()->CurrentLine() == 2; }));
    EXPECT_TRUE(Until([&] { return EndsWith(Title(s), " [Press key F11 to go to next step]"); }, 10s)) << Title(s);
    EXPECT_TRUE(Results(s).lines.empty());
    Activate(s);
    controller_->StepScenario();
    ASSERT_TRUE(Until([&] { return Results(s).lines.size() == 1 && s->View()->CurrentLine() == 4; }));
    EXPECT_TRUE(Results(s).lines[0].warning);
    // The generator goes away; the next line cannot reach it.
    ASSERT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("NetvolleyV2Zentrel", pid), nv::InstanceMessage::Close));
    ASSERT_TRUE(Until([pid] { return nvtest::ProcessGone(pid); }));
    Activate(s);
    controller_->StepScenario();
    ASSERT_TRUE(Until([&] { return Idle(); }));
    ASSERT_EQ(Results(s).lines.size(), 2u) << ::testing::PrintToString(Texts(s));
    EXPECT_TRUE(Results(s).lines[1].error);
    EXPECT_TRUE(EndsWith(Results(s).lines[1].text, "RPC connection with NVV2 failed. Can't send command. Return code 1722"))
        << Results(s).lines[1].text;
    EXPECT_EQ(s->View()->FailedLine(), 4);
}

TEST_F(RunTest, StopInAWaitAbortsItAndStopsTheGeneratorsConnections) {
    StartGenerator();
    nvtest::UdpSink sink;
    CSplitterFrame* s = Scenario({StartUdp(sink.port()), Wait(S_WAIT, 60)}, {});
    CMyListBox* list = s->View()->CommandList();
    controller_->RunScenario();
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load() && sink.Drain() > 0; }));
    nv::AutomationClient probe;
    ASSERT_EQ(probe.SetPort(app_.RpcPort.load()), 0);
    int32_t readiness = -1;
    EXPECT_EQ(probe.IsNVV2ReadyToExecuteScenario(readiness), 0);
    EXPECT_EQ(readiness, 4);  // its connection runs
    controller_->StopScenario();
    ASSERT_TRUE(Until([&] { return controller_->RunsAlive() == 0; }));
    const std::vector<std::string> texts = Texts(s);
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(EndsWith(texts[2], "Wait aborted")) << texts[2];
    // Stop left scenario mode with the connection stopped: the generator is idle.
    EXPECT_TRUE(Until([&] { return probe.IsNVV2ReadyToExecuteScenario(readiness) == 0 && readiness == 0; }, 30s))
        << readiness;
}

TEST_F(RunTest, StopInAWaitAbortsItAndARunRightAfterStopRunsNoOldLine) {
    StartGenerator();
    CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT), Wait(S_WAIT, 60), Line(S_DISABLE_EXPORT)}, {});
    CMyListBox* list = s->View()->CommandList();
    controller_->RunScenario();
    ASSERT_TRUE(Until([&] { return app_.RunStateValue.load() == RUN_RUNNING; }, 30s));
    EXPECT_TRUE(Results(s).progress);
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load() && list->WaitElapsedMs.load() >= 1000; }));
    EXPECT_TRUE(EndsWith(Title(s), " [Running]")) << Title(s);
    EXPECT_TRUE(nvtest::SaveScreenshot(*s, "CSplitterFrame-waitCountdown"));
    controller_->StopScenario();
    EXPECT_EQ(app_.RunStateValue.load(), RUN_IDLE);
    EXPECT_FALSE(Results(s).progress);
    ASSERT_TRUE(Until([&] { return controller_->RunsAlive() == 0; }));
    std::vector<std::string> texts = Texts(s);
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(EndsWith(texts[2], "Wait aborted")) << texts[2];
    EXPECT_TRUE(Results(s).lines[2].error);
    EXPECT_EQ(texts[3], "-- The scenario for the Sender Part is stopped");

    // Again, and Run at once after Stop: the stopped run's thread is done
    // before the new one begins, so its lines never reach the new results.
    controller_->RunScenario();
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load(); }));
    controller_->StopScenario();
    controller_->RunScenario();
    EXPECT_EQ(controller_->RunsAlive(), 1);
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load() && Results(s).lines.size() >= 2; }));
    std::this_thread::sleep_for(200ms);
    QCoreApplication::processEvents();
    texts = Texts(s);
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "-- Starting scenario execution");
    controller_->StopScenario();
    ASSERT_TRUE(Until([&] { return controller_->RunsAlive() == 0; }));
}

// Pause and Run through the toolbar: the WAIT stops counting at once and goes
// on where it stopped, so it lasts its own length plus the pause, even when
// the pause comes in the middle of one of its seconds (counted as waited, the
// rest of that second would end it 0.6 s early).
TEST_F(RunTest, PauseHoldsTheWaitAndRunResumesItWithoutNewThreads) {
    StartGenerator();
    CSplitterFrame* s = Scenario({Wait(S_WAIT, 2)}, {});
    CMyListBox* list = s->View()->CommandList();
    Click(ID_RUN);
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load(); }));
    Until([] { return false; }, 400ms);
    const auto pausedAt = std::chrono::steady_clock::now();
    Click(ID_PAUSE);
    EXPECT_TRUE(EndsWith(Title(s), " [Pause]")) << Title(s);
    EXPECT_FALSE(controller_->RunCommandEnabled(ID_STEP));
    EXPECT_TRUE(controller_->RunCommandEnabled(ID_RUN));
    Until([] { return false; }, 1300ms);
    EXPECT_TRUE(list->WaitInProgress.load());
    const int clears = Results(s).clears;
    const auto resumedAt = std::chrono::steady_clock::now();
    Click(ID_RUN);
    EXPECT_EQ(app_.RunStateValue.load(), RUN_RUNNING);
    EXPECT_EQ(Results(s).clears, clears);  // the results stay
    ASSERT_TRUE(Until([&] { return Idle(); }));
    const std::vector<std::string> texts = Texts(s);
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(EndsWith(texts[1], "Instruction executed")) << texts[1];
    const int64_t paused = std::chrono::duration_cast<std::chrono::milliseconds>(resumedAt - pausedAt).count();
    const int64_t lasted = Results(s).lines[1].timeMs - Results(s).lines[0].timeMs;
    // Paused time does not count (the tolerance is the machine's: the thread
    // and the clicks may each be late on a loaded machine).
    EXPECT_NEAR(lasted, 2000 + paused, 200) << "paused " << paused << " ms";
    EXPECT_TRUE(EndsWith(Title(s), " [Finished]") || EndsWith(Title(s), "Sender Part")) << Title(s);
}

TEST_F(RunTest, AGeneratorOnAnotherPortEndsTheWaitWith61247) {
    StartGenerator();
    app_.RpcPort = nvtest::FreeLoopbackPort();  // the tool looks elsewhere
    controller_->Link().ReadinessLimitMs = 1500;
    CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT)}, {});
    controller_->RunScenario();
    EXPECT_EQ(app_.RunStateValue.load(), RUN_WAITING_TO_RUN);
    ASSERT_TRUE(Until([&] { return Idle(); }));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].toStdString(), "Can't connect to Netvolley V2 RPC Server on port " +
                                            std::to_string(app_.RpcPort.load()) + ". Return error code: 1722");
    EXPECT_TRUE(Results(s).lines.empty());
    EXPECT_FALSE(EndsWith(Title(s), "]")) << Title(s);
}

TEST_F(RunTest, TheGeneratorMenuFollowsTheGeneratorAndClosesIt) {
    UseGenerator();
    EXPECT_TRUE(controller_->GeneratorCommandEnabled(ID_GENERATOR_OPEN));
    EXPECT_FALSE(controller_->GeneratorCommandEnabled(ID_GENERATOR_CLOSE));
    EXPECT_FALSE(controller_->GeneratorCommandEnabled(ID_GENERATOR_BRING_TO_TOP));
    controller_->GeneratorCommand(ID_GENERATOR_OPEN);
    ASSERT_TRUE(Until([] { return nvtest::RunningGenerators().size() == 1; }));
    EXPECT_FALSE(controller_->GeneratorCommandEnabled(ID_GENERATOR_OPEN));
    EXPECT_TRUE(controller_->GeneratorCommandEnabled(ID_GENERATOR_CLOSE));
    EXPECT_TRUE(controller_->GeneratorCommandEnabled(ID_GENERATOR_BRING_TO_TOP));
    // Close acts on the process that answered the last registration.
    const uint32_t pid = nvtest::RunningGenerators().front();
    ASSERT_TRUE(Until([&] {
        Hooks().RegisterWithGenerator();
        return app_.GeneratorWindow.load() == pid;
    }));
    controller_->GeneratorCommand(ID_GENERATOR_BRING_TO_TOP);
    controller_->GeneratorCommand(ID_GENERATOR_CLOSE);
    EXPECT_TRUE(Until([pid] { return nvtest::ProcessGone(pid); }));
    EXPECT_TRUE(Boxes().empty());
    // A path that cannot start: Open says so.
    nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteString("Settings", "NVV2Path", home_.home().string());
    controller_->GeneratorCommand(ID_GENERATOR_OPEN);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].toStdString().find("impossible to run the scenario"), std::string::npos);
}

// A second run, after a run that finished and Rewind, and a third after
// Stop: while it runs, each part window says " [Running]", never the end of
// the run before.
TEST_F(RunTest, EveryRunSaysRunningWhileItRuns) {
    StartGenerator();
    CSplitterFrame* s = Scenario({Wait(S_WAIT, 2)}, {Wait(R_WAIT, 2)});
    CSplitterFrame* r = s->OtherPart;
    CMyListBox* list = s->View()->CommandList();
    auto press = [&](int id) {
        frame_->UpdateCommandUi();
        QWidget* button = frame_->ToolBar()->widgetForAction(frame_->Action(id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    auto titlesEnd = [&](const std::string& tail) { return EndsWith(Title(s), tail) && EndsWith(Title(r), tail); };

    press(ID_RUN);
    EXPECT_TRUE(Until([&] { return titlesEnd(" [Running]"); }, 30s)) << Title(s) << " / " << Title(r);
    ASSERT_TRUE(Until([&] {
        frame_->UpdateCommandUi();  // the end of a run is seen by the update of Stop
        return Idle();
    }));
    EXPECT_TRUE(titlesEnd(" [Finished]")) << Title(s) << " / " << Title(r);
    press(ID_REWIND);
    EXPECT_TRUE(titlesEnd(" Part")) << Title(s) << " / " << Title(r);

    press(ID_RUN);
    EXPECT_TRUE(Until([&] { return titlesEnd(" [Running]"); }, 30s)) << Title(s) << " / " << Title(r);
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load(); }));
    EXPECT_TRUE(titlesEnd(" [Running]")) << Title(s) << " / " << Title(r);
    frame_->UpdateCommandUi();
    EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-second-run"));
    press(ID_STOP);
    // The stopped run's part threads end on their own.
    ASSERT_TRUE(Until([&] { return controller_->RunsAlive() == 0; }));

    press(ID_RUN);
    EXPECT_TRUE(Until([&] { return titlesEnd(" [Running]"); }, 30s)) << Title(s) << " / " << Title(r);
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load(); }));
    EXPECT_TRUE(titlesEnd(" [Running]")) << Title(s) << " / " << Title(r);
    press(ID_STOP);
    ASSERT_TRUE(Until([&] { return controller_->RunsAlive() == 0; }));
}

TEST_F(RunTest, ClosingTheToolDuringARunEndsTheRunAndItsThreadsAtOnce) {
    StartGenerator();
    CSplitterFrame* s = Scenario({Wait(S_WAIT, 60)}, {Wait(R_WAIT, 60)});
    CMyListBox* list = s->View()->CommandList();
    controller_->RunScenario();
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load(); }));
    QPointer<RecordingResults> results(&Results(s));
    std::vector<std::string> seen;
    // The last lines reach the results before the part windows go.
    Hooks().ScenarioClosing = [&, c = controller_](CSplitterFrame& part) {
        c->ScenarioClosing(part);
        EXPECT_EQ(c->RunsAlive(), 0);
        if (results) seen = Texts(s);
    };
    s->Modified = s->OtherPart->Modified = 0;  // nothing to save on the way out
    EXPECT_TRUE(frame_->close());
    EXPECT_TRUE(app_.IsIdle());
    EXPECT_EQ(controller_->RunsAlive(), 0);
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(EndsWith(seen[1], "Wait aborted")) << seen[1];
}

// --- results file names ---------------------------------------------------------------

// Results Options takes a name without a folder; Run saves the results so far
// into that name in the scenario's folder, and a file that cannot be made
// is named in the message with the system's reason.
TEST_F(RunTest, AResultsNameWithoutAFolderIsSavedInTheScenariosFolder) {
    InstallResultsHooks();
    const std::filesystem::path folder = home_.home() / "scenarios";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string box;  // empty: the save works (the run stops later: no generator path)
    };
    const Case cases[] = {
        {"autores", kCantFindGeneratorText},
        {"missing/autores", "Error: impossible to create the results file.\n" + (folder / "missing/autores").string() +
                                ": No such file or directory"},
        // A FIFO without a reader would hold the save for ever.
        {"x.fifo", "Error: impossible to create the results file.\n" + (folder / "x.fifo").string() +
                       ": It is a named pipe (FIFO), not a plain file"},
    };
    ASSERT_EQ(mkfifo((folder / "x.fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT)}, {});
        QueueChoice((folder / "x.scn").string());
        frame_->RunCommand(ID_FILE_SAVE_AS);
        ASSERT_EQ(s->HasPath, 1);
        SetResultsOptionsRunner([&](CResultsOptions& dialog) {
            dialog.show();
            QTest::mouseClick(dialog.m_Enable, Qt::LeftButton);
            QTest::keyClicks(dialog.m_ResultsFile, QString::fromLatin1(c.name));
            EXPECT_TRUE(nvtest::SaveScreenshot(dialog, "CResultsOptions-nameWithoutFolder"));
            QTest::mouseClick(dialog.m_Ok, Qt::LeftButton);
            return dialog.result() == QDialog::Accepted;
        });
        frame_->RunCommand(ID_RESULTS_OPTIONS);
        SetResultsOptionsRunner({});
        ASSERT_EQ(s->AutoSave, 1);
        EXPECT_EQ(s->ResultsFile, c.name);  // kept as typed: it follows the scenario
        // An earlier run's line: the save before the run writes it.
        Results(s).AddResultLine(0, "an earlier line", false, false);
        frame_->UpdateCommandUi();
        QTest::mouseClick(frame_->ToolBar()->widgetForAction(frame_->Action(ID_RUN)), Qt::LeftButton);
        ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
        EXPECT_EQ(Boxes()[0].toStdString(), c.box);
        EXPECT_EQ(std::filesystem::is_regular_file(folder / c.name), c.box == kCantFindGeneratorText);
        if (c.box == kCantFindGeneratorText) {
            EXPECT_NE(nvtest::ReadFileBytes(folder / c.name).find("an earlier line"), std::string::npos);
        }
        EXPECT_TRUE(Idle());
        frame_->OnEditMode();
        s->Modified = s->OtherPart->Modified = 0;
        CloseAllScenarios();
        Settle();
    }
}

// Results Options with two files (typed into the dialog), neither of which
// can be made: Run's save names each file that fails, and a blank name by
// its field, with the results so far (the save writes) and without (it only
// tries); one file that is blank says so too. The run is refused.
TEST_F(RunTest, EveryResultsFileThatCannotBeMadeIsNamed) {
    InstallResultsHooks();
    const std::filesystem::path sender = home_.home() / "gone-s" / "s.txt";
    const std::filesystem::path receiver = home_.home() / "gone-r" / "r.txt";
    const std::string head = "Error: impossible to create the results file.\n";
    const std::string noFolder = ": No such file or directory";
    struct Case {
        const char* what;
        bool oneFile;
        QString results, senderFile, receiverFile;
        bool earlierLine;
        std::string box;
    } cases[] = {
        {"both missing, a line to write", false, "", QString::fromStdString(sender.string()),
         QString::fromStdString(receiver.string()), true,
         head + sender.string() + noFolder + "\n" + receiver.string() + noFolder},
        {"both missing, nothing yet", false, "", QString::fromStdString(sender.string()),
         QString::fromStdString(receiver.string()), false,
         head + sender.string() + noFolder + "\n" + receiver.string() + noFolder},
        {"sender blank", false, "", "   ", QString::fromStdString(receiver.string()), true,
         head + "Sender results file: The file name is blank\n" + receiver.string() + noFolder},
        {"receiver blank", false, "", QString::fromStdString(sender.string()), "  ", false,
         head + sender.string() + noFolder + "\nReceiver results file: The file name is blank"},
        {"one file blank", true, " ", "", "", true, head + "Results file: The file name is blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.clear();
        CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT)}, {});
        SetResultsOptionsRunner([&](CResultsOptions& dialog) {
            dialog.show();
            QTest::mouseClick(dialog.m_Enable, Qt::LeftButton);
            if (!c.oneFile) QTest::mouseClick(dialog.m_TwoFiles, Qt::LeftButton);
            QTest::keyClicks(dialog.m_ResultsFile, c.results);
            QTest::keyClicks(dialog.m_SenderFile, c.senderFile);
            QTest::keyClicks(dialog.m_ReceiverFile, c.receiverFile);
            QTest::mouseClick(dialog.m_Ok, Qt::LeftButton);
            return dialog.result() == QDialog::Accepted;
        });
        frame_->RunCommand(ID_RESULTS_OPTIONS);
        SetResultsOptionsRunner({});
        ASSERT_EQ(s->AutoSave, 1);
        ASSERT_EQ(s->AutoSaveOneFile, c.oneFile ? 1 : 0);
        if (c.earlierLine) Results(s).AddResultLine(0, "an earlier line", false, false);
        Click(ID_RUN);
        ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
        EXPECT_EQ(Boxes()[0].toStdString(), c.box);
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);
        EXPECT_TRUE(Idle());
        frame_->OnEditMode();
        s->Modified = s->OtherPart->Modified = 0;
        CloseAllScenarios();
        Settle();
    }
}

// A run refused at its start leaves no empty results file behind: with no
// results yet, the save before the run only finds out whether its files can
// be written. Refused for a results folder that does not exist (two files,
// the receiver's folder missing: not even the sender's file is made), and by
// a busy generator (a connection of the previous run still sends): a new
// file is not made, and the previous run's file keeps its lines.
TEST_F(RunTest, ARunRefusedAtItsStartLeavesNoEmptyResultsFile) {
    InstallResultsHooks();
    StartGenerator();
    nvtest::UdpSink sink;
    const std::filesystem::path folder = home_.home() / "results";
    std::filesystem::create_directories(folder);
    CSplitterFrame* s = Scenario({StartUdp(sink.port())}, {});
    auto setOptions = [&](bool oneFile, const std::string& results, const std::string& sender,
                          const std::string& receiver) {
        for (CSplitterFrame* f : {s, s->OtherPart}) {
            f->AutoSave = 1;
            f->AutoSaveOneFile = oneFile ? 1 : 0;
            f->AutoSavePeriod = 60;
            f->ResultsFile = results;
            f->SenderResultsFile = sender;
            f->ReceiverResultsFile = receiver;
        }
    };
    // The first run starts a connection that goes on after the run's end,
    // and saves its lines at its end.
    const std::filesystem::path first = folder / "first.txt";
    setOptions(true, first.string(), "", "");
    Click(ID_RUN);
    ASSERT_TRUE(Until([&] {
        frame_->UpdateCommandUi();
        return Idle();
    }));
    const std::string firstLines = nvtest::ReadFileBytes(first);
    ASSERT_NE(firstLines.find("-- Starting scenario execution"), std::string::npos) << firstLines;
    ASSERT_TRUE(Until([&] { return sink.Drain() > 0; }));
    frame_->RunCommand(ID_CLEAR_SCENARIO_RESULTS);
    ASSERT_TRUE(Results(s).lines.empty());

    const std::string busy =
        "Automation can't run the scenario. The NetvolleyV2 Zentrel application must be in the idle state "
        "before running the scenario (no active incoming or outgoing connection).";
    const std::filesystem::path missing = home_.home() / "missing" / "r.txt";
    const std::string noFolder =
        "Error: impossible to create the results file.\n" + missing.string() + ": No such file or directory";
    struct Case {
        const char* what;
        bool oneFile;
        std::filesystem::path results, sender, receiver;
        std::string box;
    } cases[] = {
        {"the previous run's file", true, first, {}, {}, busy},
        {"a new file", true, folder / "second.txt", {}, {}, busy},
        {"a missing folder", false, {}, folder / "third-s.txt", missing, noFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.clear();
        setOptions(c.oneFile, c.results.string(), c.sender.string(), c.receiver.string());
        Click(ID_RUN);
        ASSERT_TRUE(Until([&] { return !Boxes().empty(); }));
        ASSERT_TRUE(Until([&] { return Idle(); }));
        ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
        EXPECT_EQ(Boxes()[0].toStdString(), c.box);
        EXPECT_TRUE(Results(s).lines.empty());
    }
    EXPECT_EQ(nvtest::ReadFileBytes(first), firstLines) << "the previous run's lines are kept";
    for (const char* name : {"second.txt", "third-s.txt"})
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// REGISTER STATISTICS with a name without its folder: the file is made in the
// scenario's folder (a scenario never saved: the tool's own files folder),
// not in the generator's current folder; a file that cannot be made names
// the path that was sent after the generator's text.
TEST_F(RunTest, AStatisticsFileWithoutAFolderIsMadeInTheScenariosFolder) {
    StartGenerator();
    const std::filesystem::path folder = home_.home() / "scenarios";
    std::filesystem::create_directories(folder);
    auto registering = [](int32_t code, const char* name) {
        ScenarioCommand c = Line(code);
        RegisterStatisticsParameters& p = c.Message.Parameters.RegisterStatistics;
        p.ConnectionFlags[0] = 1;
        p.ColumnFlags[3] = 1;
        p.MaxFileSize = 5;
        std::strcpy(p.FileName, name);
        return c;
    };
    auto run = [&](CSplitterFrame* s) {
        Click(ID_RUN);
        ASSERT_TRUE(Until([&] {
            frame_->UpdateCommandUi();
            return Idle();
        }));
        frame_->OnEditMode();
        s->Modified = s->OtherPart->Modified = 0;
    };
    CSplitterFrame* s = Scenario({registering(S_REGISTER_STATISTICS, "nvstats")},
                                 {registering(R_REGISTER_STATISTICS, "missing/nvstats")});
    QueueChoice((folder / "saved.scn").string());
    frame_->RunCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(s->HasPath, 1);
    run(s);
    std::vector<std::string> texts = Texts(s);
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[1], "REGISTER STATISTICS: Command successful");
    EXPECT_TRUE(std::filesystem::exists(folder / "nvstats"));
    texts = Texts(s->OtherPart);
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[1], "REGISTER STATISTICS: Error: can't create/open the Receiver statistics file. " +
                            (folder / "missing/nvstats").string() + ": No such file or directory");
    // The scenario keeps the name as it was written.
    EXPECT_STREQ(s->View()->LineRecord(0)->Message.Parameters.RegisterStatistics.FileName, "nvstats");
    CloseAllScenarios();
    Settle();

    s = Scenario({registering(S_REGISTER_STATISTICS, "unsaved-stats")}, {});
    run(s);
    EXPECT_EQ(Texts(s).at(1), "REGISTER STATISTICS: Command successful");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(g_AutomationFilesFolder) / "unsaved-stats"));
}

// --- a generator that does not answer ---------------------------------------------------

// Another program on the automation port: it accepts every connection, then
// stays silent (for a few seconds, so that a tool without time-outs fails
// this test rather than hanging it) or closes the connection at once.
class ForeignListener {
public:
    explicit ForeignListener(bool closeAtOnce) : closeAtOnce_(closeAtOnce) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "listener: " << std::strerror(errno);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~ForeignListener() {
        stop_.store(true);
        thread_.join();
        for (const auto& [fd, at] : held_) close(fd);
        close(fd_);
    }
    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    void Loop() {
        while (!stop_.load()) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    ++accepted_;
                    if (closeAtOnce_) close(c);
                    else held_.push_back({c, std::chrono::steady_clock::now()});
                }
            }
            std::erase_if(held_, [](const std::pair<int, std::chrono::steady_clock::time_point>& h) {
                if (std::chrono::steady_clock::now() - h.second < 4s) return false;
                close(h.first);
                return true;
            });
        }
    }
    const bool closeAtOnce_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> held_;
    std::thread thread_;
};

// Counts what the main window does while the GUI thread is inside a command:
// the ticks of a timer that also asks for a repaint, and the paints.
class WindowPulse : public QObject {
public:
    explicit WindowPulse(QWidget& window) : window_(window) {
        window.installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++ticks;
            const auto now = std::chrono::steady_clock::now();
            if (ticks > 1) longestGap = std::max(longestGap, now - lastTick_);
            lastTick_ = now;
            window_.update();
        });
        timer_.start(20);
    }
    ~WindowPulse() override { window_.removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &window_ && e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int ticks = 0, paints = 0;
    std::chrono::steady_clock::duration longestGap{};  // between two ticks

private:
    QWidget& window_;
    std::chrono::steady_clock::time_point lastTick_;
    QTimer timer_;
};

class UnansweredRunTest : public RunTest {
protected:
    UnansweredRunTest() {
        nv::AutomationClient::SetCallTimeouts(kTimeoutMs, kTimeoutMs);
        controller_->Link().ReadinessLimitMs = 1000;
        controller_->Link().LeaveRetryLimitMs = 1500;
        nv::InstanceMarker::ClaimResult claim;
        // The generator runs (its marker is there), so Run starts none.
        generatorMarker_ = nv::InstanceMarker::Claim(nv::kGeneratorRunningMarker, [](nv::InstanceMessage) {}, claim);
        EXPECT_EQ(claim, nv::InstanceMarker::ClaimResult::Claimed);
        nvtest::WriteGeneratorSettings();
    }
    ~UnansweredRunTest() override {
        nv::AutomationClient::SetCallTimeouts(nv::kControlCallTimeoutMs, nv::kCommandCallTimeoutMs);
    }
    // The user presses a toolbar button; gives back how long the press held the GUI thread.
    std::chrono::milliseconds Press(int id) {
        frame_->UpdateCommandUi();
        QWidget* button = frame_->ToolBar()->widgetForAction(frame_->Action(id));
        EXPECT_TRUE(button && button->isEnabled()) << id;
        const auto begun = std::chrono::steady_clock::now();
        if (button) QTest::mouseClick(button, Qt::LeftButton);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    }
    static constexpr int kTimeoutMs = 400;
    std::unique_ptr<nv::InstanceMarker> generatorMarker_;
};

// A listener that keeps the connection and never answers ends every call at
// its time-out (1818); one that closes at once fails it at once (1722).
// Either way the registration comes back, Run waits for readiness on a
// thread of the run and ends with message 61247, and the window goes on
// painting meanwhile.
TEST_F(UnansweredRunTest, AServerThatNeverAnswersOrClosesAtOnceEndsTheRunWith61247) {
    struct Case {
        bool closeAtOnce;
        const char* code;
    };
    for (const Case& c : {Case{false, "1818"}, Case{true, "1722"}}) {
        SCOPED_TRACE(c.closeAtOnce ? "closes at once" : "never answers");
        boxes_.clear();
        ForeignListener listener(c.closeAtOnce);
        app_.RpcPort = listener.port();
        CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT)}, {});
        WindowPulse pulse(*frame_);
        // The registration of the start-up.
        const auto begun = std::chrono::steady_clock::now();
        Hooks().RegisterWithGenerator();
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);
        EXPECT_EQ(app_.GeneratorWindow.load(), 0u);
        const int ticksBefore = pulse.ticks, paintsBefore = pulse.paints;
        // The press waits for no call.
        EXPECT_LT(Press(ID_RUN).count(), kTimeoutMs);
        EXPECT_EQ(app_.RunStateValue.load(), RUN_WAITING_TO_RUN);
        ASSERT_TRUE(Until([&] {
            frame_->UpdateCommandUi();
            return Idle();
        }, 30s));
        EXPECT_GE(pulse.ticks - ticksBefore, 5);
        EXPECT_GE(pulse.paints - paintsBefore, 1);
        ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
        EXPECT_EQ(Boxes()[0].toStdString(), "Can't connect to Netvolley V2 RPC Server on port " +
                                                std::to_string(listener.port()) + ". Return error code: " + c.code);
        EXPECT_GE(listener.accepted(), 2);  // the readiness wait asked again
        EXPECT_TRUE(Results(s).lines.empty());
        frame_->OnEditMode();
        s->Modified = s->OtherPart->Modified = 0;
        CloseAllScenarios();
        Settle();
    }
}

// A stand-in generator that answers the readiness check and keep-alive calls
// but never the entry into scenario mode nor the exit from it: Run reports
// 61246 with the time-out's code and stops; the exit is asked again while
// the stand-in answers, and at the end of the retries the results say that
// the generator did not leave scenario mode. The press waits for none of it.
TEST_F(UnansweredRunTest, AnEntryIntoScenarioModeThatNeverAnswersGives61246AndStops) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> prepares{0};
    nv::rpc::RpcServer server({nv::AutomationInterfaceId(), 7, [&](uint16_t op, std::span<const uint8_t>) {
                                   nv::rpc::CallOutcome r;
                                   switch (op) {
                                       case nv::OP_VERSION_OF_NVV2:
                                           r.stub = nv::EncodeInt32s({nv::kAcceptedGeneratorVersion});
                                           break;
                                       case nv::OP_PREPARE_NVV2_FOR_EXECUTION: {
                                           ++prepares;
                                           // Bounded, so that a tool without time-outs fails
                                           // this test rather than hanging it.
                                           std::unique_lock lock(m);
                                           cv.wait_for(lock, 5s, [&] { return release; });
                                           r.stub = nv::EncodeInt32s({0});
                                           break;
                                       }
                                       default: r.stub = nv::EncodeInt32s({0}); break;
                                   }
                                   return r;
                               }});
    ASSERT_EQ(server.Listen({}), nv::rpc::RPC_S_OK);
    app_.RpcPort = server.Port();
    CSplitterFrame* s = Scenario({Line(S_DISABLE_EXPORT)}, {});
    WindowPulse pulse(*frame_);
    EXPECT_LT(Press(ID_RUN).count(), kTimeoutMs);
    ASSERT_TRUE(Until([&] { return Idle(); }, 30s));
    EXPECT_GE(pulse.ticks, 10);
    EXPECT_GE(prepares.load(), 3);  // the entry, the exit, and the exit again
    ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
    const std::string box = Boxes()[0].toStdString();
    EXPECT_EQ(box.rfind("Data link failed with Netvolley V2.\n(RPC error code is 1818 at ", 0), 0u) << box;
    const std::vector<std::string> texts = Texts(s);
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    char notLeft[160];
    std::snprintf(notLeft, sizeof notLeft, kScenarioModeNotLeftText, 1818);
    EXPECT_EQ(texts[0], notLeft);
    EXPECT_TRUE(Results(s).lines[0].error);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    server.Stop();
}

// --- a generator that stops -------------------------------------------------------------

// The generator stops (SIGSTOP, as a hung one would) during a run's WAIT.
// Nothing takes the connections to its instance marker any more, so the
// probes of the watchdog and of the menu and toolbar updates soon fill its
// queue; none of them waits for it. For 20 s the window goes on painting
// while both parts reach the end of their WAIT and fail at the call's
// time-out, the run ends, and Run, pressed again, probes the marker and waits
// for readiness until Stop.
TEST_F(RunTest, AStoppedGeneratorNeverHoldsTheWindow) {
    constexpr int kTimeoutMs = 1000;
    const uint32_t pid = StartGenerator();
    ASSERT_NE(pid, 0u);
    nv::AutomationClient::SetCallTimeouts(kTimeoutMs, kTimeoutMs);
    struct RestoreTimeouts {
        ~RestoreTimeouts() { nv::AutomationClient::SetCallTimeouts(nv::kControlCallTimeoutMs, nv::kCommandCallTimeoutMs); }
    } restore;
    controller_->Link().LeaveRetryLimitMs = 2000;  // the run's end asks the held generator again, briefly
    controller_->Link().StartWatchdog();
    CSplitterFrame* s = Scenario({Wait(S_WAIT, 1), Line(S_DISABLE_EXPORT)}, {Wait(R_WAIT, 1), Line(R_DISABLE_EXPORT)});
    CSplitterFrame* r = s->OtherPart;
    Click(ID_RUN);
    ASSERT_TRUE(Until([&] { return s->View()->CommandList()->WaitInProgress.load(); }));

    // The generator goes on after at most 30 s, so that a window that does
    // hang fails this test rather than hanging it.
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread release([&] {
        std::unique_lock lock(m);
        cv.wait_for(lock, 30s, [&] { return done; });
        kill(static_cast<pid_t>(pid), SIGCONT);
    });
    auto letGo = [&] {
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_all();
        if (release.joinable()) release.join();
    };
    struct LetGo {
        std::function<void()> f;
        ~LetGo() { f(); }
    } letGoAtEnd{letGo};

    WindowPulse pulse(*frame_);
    const auto begun = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - begun; };
    // Both parts fail at the time-out of the call after their WAIT.
    EXPECT_TRUE(Until([&] { return Idle(); }, 15s)) << app_.RunStateValue.load();
    for (CSplitterFrame* f : {s, r}) {
        const std::vector<std::string> texts = Texts(f);
        ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
        EXPECT_TRUE(EndsWith(texts[1], std::string(nv::kRpcFailedText) + ". Return code 1818")) << texts[1];
    }
    // Run again: the marker says the generator runs, the readiness check
    // waits for it, and Stop ends the wait.
    controller_->Link().ReadinessLimitMs = 60000;
    Click(ID_REWIND);
    Click(ID_RUN);
    EXPECT_EQ(app_.RunStateValue.load(), RUN_WAITING_TO_RUN);
    Until([&] { return elapsed() >= 17s; }, 20s);
    Click(ID_STOP);
    EXPECT_TRUE(Until([&] { return Idle(); }, 10s));
    Until([&] { return elapsed() >= 20s; }, 5s);
    EXPECT_GE(elapsed(), 20s);
    // A window held by the stopped generator stands still until it goes on
    // (30 s); a loaded machine may hold it a few seconds at most.
    EXPECT_LT(pulse.longestGap, 5s) << "the window stood still";
    EXPECT_GE(pulse.ticks, 100);  // the timer ticked all along (every 20 ms when the machine is quiet)
    EXPECT_GE(pulse.paints, 20);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    letGo();
}

// A generator process held still (SIGSTOP) until Continue or the end of the
// scope, so that no test leaves it stopped.
class HeldGenerator {
public:
    explicit HeldGenerator(uint32_t pid) : pid_(static_cast<pid_t>(pid)) { Stop(); }
    ~HeldGenerator() { Continue(); }
    void Stop() {
        EXPECT_EQ(kill(pid_, SIGSTOP), 0);
        held_ = true;
    }
    void Continue() {
        if (held_) kill(pid_, SIGCONT);
        held_ = false;
    }

private:
    pid_t pid_;
    bool held_ = false;
};

// The generator stops during a WAIT and goes on only after the keep-alive
// call that ends the WAIT has failed at its time-out: that line shows the
// failure, the next line waits for the generator, and every line run has
// one results line. Stopped again over the end of the run, the generator
// misses the call that takes it out of scenario mode: the call is made again
// once it answers, so that closing it no longer asks about a running
// scenario.
TEST_F(RunTest, AGeneratorStoppedOverAWaitAndTheRunsEndGivesEachLineOneResultAndLeavesScenarioMode) {
    constexpr int kControlMs = 1000;
    const uint32_t pid = StartGenerator();
    ASSERT_NE(pid, 0u);
    nv::AutomationClient::SetCallTimeouts(kControlMs, 60000);
    struct RestoreTimeouts {
        ~RestoreTimeouts() {
            nv::AutomationClient::SetCallTimeouts(nv::kControlCallTimeoutMs, nv::kCommandCallTimeoutMs);
        }
    } restore;
    controller_->Link().LeaveRetryPollMs = 200;
    ScenarioCommand refresh = Line(S_SET_SPECIFIC_PARAMETERS);
    refresh.Message.Parameters.SetDelay.RefreshTime = 2;
    CSplitterFrame* s = Scenario({Wait(S_WAIT, 3), refresh, Line(S_STOP_ALL_CNX), Wait(S_WAIT, 2)}, {});
    CMyListBox* list = s->View()->CommandList();
    Click(ID_RUN);
    ASSERT_TRUE(Until([&] { return list->WaitInProgress.load(); }));
    {
        HeldGenerator held(pid);
        ASSERT_TRUE(Until([&] { return Texts(s).size() >= 2; }, 20s)) << ::testing::PrintToString(Texts(s));
        // The next line's call waits for the generator.
        Until([] { return false; }, 1500ms);
    }
    ASSERT_TRUE(Until([&] { return Texts(s).size() >= 4 && list->WaitInProgress.load(); }, 30s))
        << ::testing::PrintToString(Texts(s));
    {
        HeldGenerator held(pid);
        ASSERT_TRUE(Until([&] { return app_.IsIdle(); }, 20s)) << ::testing::PrintToString(Texts(s));
        Until([] { return false; }, 1500ms);
    }
    ASSERT_TRUE(Until([&] { return Idle(); }, 30s)) << controller_->RunsAlive();
    const std::string failed = std::string(nv::kRpcFailedText) + ". Return code 1818";
    const std::vector<std::string> texts = Texts(s);
    ASSERT_EQ(texts.size(), 6u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(EndsWith(texts[1], failed)) << texts[1];
    EXPECT_EQ(texts[2].rfind(GetSenderCommandName(S_SET_SPECIFIC_PARAMETERS), 0), 0u) << texts[2];
    EXPECT_TRUE(EndsWith(texts[2], "Command successful")) << texts[2];
    EXPECT_EQ(texts[3].rfind(GetSenderCommandName(S_STOP_ALL_CNX), 0), 0u) << texts[3];
    EXPECT_TRUE(EndsWith(texts[4], failed)) << texts[4];
    EXPECT_EQ(texts[5], nv::kSenderStoppedText);
    // Out of scenario mode, the generator closes without asking.
    nvtest::ExpectClosesOutOfScenarioMode(pid, home_.home());
}

// The generator stops during the run's WAIT and stays stopped: the run ends,
// the person goes back to Edit mode, and only then, at the end of the
// retries, comes the line saying that the generator did not leave scenario
// mode. It goes into the results and into the automatic results file like
// any other line, and opens no file dialog.
TEST_F(RunTest, ALineAfterTheRunsEndReachesTheResultsFileAndOpensNoDialog) {
    InstallResultsHooks();
    const uint32_t pid = StartGenerator();
    ASSERT_NE(pid, 0u);
    nv::AutomationClient::SetCallTimeouts(1000, 60000);
    struct RestoreTimeouts {
        ~RestoreTimeouts() {
            nv::AutomationClient::SetCallTimeouts(nv::kControlCallTimeoutMs, nv::kCommandCallTimeoutMs);
        }
    } restore;
    controller_->Link().LeaveRetryPollMs = 200;
    controller_->Link().LeaveRetryLimitMs = 4000;
    const std::filesystem::path resultsFile = home_.home() / "late line results.txt";
    CSplitterFrame* s = Scenario({Wait(S_WAIT, 2)}, {});
    for (CSplitterFrame* f : {s, s->OtherPart}) {
        f->AutoSave = 1;
        f->AutoSaveOneFile = 1;
        f->AutoSavePeriod = 1;
        f->ResultsFile = resultsFile.string();
    }
    Click(ID_RUN);
    ASSERT_TRUE(Until([&] { return s->View()->CommandList()->WaitInProgress.load(); }));
    HeldGenerator held(pid);
    ASSERT_TRUE(Until([&] {
        frame_->UpdateCommandUi();
        return app_.IsIdle() && controller_->RunsAlive() == 0;
    }, 30s));
    ASSERT_EQ(controller_->ExitsPending(), 1) << "the exit from scenario mode is still asked for";
    frame_->UpdateCommandUi();
    QTest::mouseClick(frame_->TimeBar()->EditModeButton(), Qt::LeftButton);
    ASSERT_EQ(app_.EditMode, 1);

    ASSERT_TRUE(Until([&] { return controller_->ExitsPending() == 0; }, 30s));
    char notLeft[160];
    std::snprintf(notLeft, sizeof notLeft, kScenarioModeNotLeftText, 1818);
    const std::vector<std::string> texts = Texts(s);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), notLeft) << ::testing::PrintToString(texts);
    EXPECT_TRUE(asked_.empty()) << "a file dialog opened: " << asked_.front().caption.toStdString();
    const std::string saved = nvtest::ReadFileBytes(resultsFile);
    EXPECT_NE(saved.find(std::string("\t") + notLeft + "\r\n"), std::string::npos) << saved;
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

}  // namespace
