#include "tool/execution/run_commands.h"

#include <QMdiArea>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "common/automation/automation_client.h"
#include "platform/instance/instance_marker.h"
#include "platform/log/trace.h"
#include "platform/ui/qtext.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/results/results_saving.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/editor/tool_messages.h"
#include "tool/execution/gui_wait.h"
#include "tool/execution/run_commands_views.h"
#include "tool/resources/resource_ids.h"
#include "tool/resources/string_table.h"

namespace {

// Messages of a refused run, by readiness code, for Run and Step by step.
const char* RefusalText(int32_t code, bool stepMode) {
    switch (code) {
        case nv::READY_OTHER_VERSION:
            return stepMode ? "Automation can't run the scenario. Your version of The NetvolleyV2 Zentrel software is "
                              "not compatible with the Automation Tool. Please contact Korvex for upgrade."
                            : "Automation can't run the scenario. Your version of The NetvolleyV2 Zentrel software is "
                              "not compatible with the Automation Tool. Please contact Korvex to upgrade it.";
        case nv::READY_CNX_ACTIVE:
            return stepMode ? "Automation can't run the scenario. The NetvolleyV2 Zentrel application must be in the "
                              "idle state before running the scenario (no active incoming or outgoing connections)."
                            : "Automation can't run the scenario. The NetvolleyV2 Zentrel application must be in the "
                              "idle state before running the scenario (no active incoming or outgoing connection).";
        case nv::READY_DOWNLOADING:
            return stepMode ? "Automation can't run the scenario. The NetvolleyV2 Zentrel application must be in the "
                              "idle state before running the scenario (file downloading is in progress). Please wait "
                              "the end of the file downloading and then retry."
                            : "Automation can't run the scenario. The NetvolleyV2 Zentrel application must be in the "
                              "idle state before running the scenario (file downloading is in progress) Please retry "
                              "later.";
        default: return nullptr;
    }
}

void ShowError(const std::string& text) { ToolMessage(nv::FromCp1252(text), nv::MessageIcon::Error); }

std::vector<ScenarioCommand> LinesOf(const CSplitterFrame& frame) {
    std::vector<ScenarioCommand> lines;
    const CChildView* v = frame.View();
    for (int i = 0; i < v->CommandLineCount(); ++i) lines.push_back(*v->LineRecord(i));
    return lines;
}

RunController* g_Controller = nullptr;

// Sets the command-line mode for a while (a run started from the command line
// tells what stops it without message boxes, as at its start).
struct CommandLineScope {
    std::atomic<uint8_t>& mode;
    const uint8_t before;
    CommandLineScope(std::atomic<uint8_t>& m, bool set) : mode(m), before(m.load()) {
        if (set) mode.store(1);
    }
    ~CommandLineScope() { mode.store(before); }
};

int32_t PrepareTurningGui(nv::AutomationClient& client, int32_t start, int32_t stopped) {
    int32_t rpc = 0;
    nv::WaitTurningGui([&] {
        int32_t ignored = 0;
        rpc = client.PrepareNVV2ForExecution(start, stopped, ignored);
    });
    return rpc;
}

}  // namespace

// One run: its stop request and clocks, its binding, its window queue and
// its threads.
struct RunSession {
    RunSession(RunController& owner, uint64_t serial)
        : control(owner.app_.RunStateValue, owner.app_.Closing), serial(serial) {}

    nv::RunControl control;
    nv::AutomationClient client;
    // The call that takes the generator out of scenario mode has its own
    // binding: the run's calls are cut when it stops, this one is not.
    nv::AutomationClient exitClient;
    std::atomic<bool> exitStop{false};
    std::unique_ptr<nv::ClientGeneratorCalls> calls;
    std::shared_ptr<RunJobQueue> queue = std::make_shared<RunJobQueue>();
    std::unique_ptr<GuiPartViews> senderViews, receiverViews;
    nv::PartRunContext sender, receiver;
    std::thread senderThread, receiverThread, keepAlive, readiness, checkThread, exitThread;
    // The entry into scenario mode was asked for (the generator may be in it
    // even when the call failed).
    std::atomic<bool> entered{false};
    int partThreads = 0;  // part threads started and not yet reported ended (GUI thread)
    bool checking = false;  // the check thread has not reported yet (GUI thread)
    bool fromCommandLine = false;  // the check was started while a command line was processed
    bool leaving = false;   // the exit thread has not reported yet (GUI thread)
    bool threadsStarted = false;
    bool finishing = false;
    bool settled = false;  // every thread but the exit thread joined, the last save made
    uint32_t startedGenerator = 0;  // the generator this run started, ended when the run gives up on it
    const uint64_t serial;
    QPointer<CSplitterFrame> senderFrame, receiverFrame;

    // Every thread but the exit thread.
    void JoinRunThreads() {
        for (std::thread* t : {&senderThread, &receiverThread, &keepAlive, &readiness, &checkThread})
            if (t->joinable()) t->join();
    }
};

RunController::RunController(CAutomatonAppData& app) : app_(app), link_(app.RpcPort, app.GeneratorWindow) {}

RunController::~RunController() { FinishAll(true); }

int RunController::RunsAlive() const {
    int alive = current_ ? 1 : 0;
    for (const auto& s : ending_) alive += s->settled ? 0 : 1;
    return alive;
}

int RunController::ExitsPending() const {
    int pending = 0;
    for (const auto& s : ending_) pending += s->leaving ? 1 : 0;
    return pending;
}

RunSession* RunController::Find(uint64_t serial) const {
    if (current_ && current_->serial == serial) return current_.get();
    for (const auto& s : ending_)
        if (s->serial == serial) return s.get();
    return nullptr;
}

void RunController::SetTitles(int state) {
    SetPartFrameTitle(senderRun_, state);
    SetPartFrameTitle(receiverRun_, state);
}

// --- starting a run ---------------------------------------------------------------

// The common first steps of Run and Step by step: the scenario's frames, the
// automatic save of the previous results, the generator search. false when
// the run is refused (the refusal is done).
bool RunController::PrepareStart(bool stepMode, CSplitterFrame*& sender, CSplitterFrame*& receiver) {
    app_.KeepRpcBound.store(1);
    sender = CMainFrame::PartOfRoot(app_.ActiveScenarioItem, true);
    receiver = CMainFrame::PartOfRoot(app_.ActiveScenarioItem, false);
    if (!sender || !receiver || !g_MainFrame) {
        Refuse();
        return false;
    }
    CSplitterFrame* active = g_MainFrame->ActivePart();
    if (active != sender && active != receiver) g_MainFrame->MdiArea()->setActiveSubWindow(sender);
    if (!Hooks().SaveResultsBeforeRun(*sender)) {
        Refuse();
        return false;
    }
    const bool resuming = !stepMode && app_.RunStateValue.load() == RUN_PAUSED;
    if (resuming) return true;
    // A generator that serves no automation port is not started in vain.
    if (const std::string text = nv::MultipleInstanceText(); !text.empty()) {
        ShowError(text);
        Refuse();
        return false;
    }
    link_.TakeStartedGenerator();  // one started earlier (the menu) is not this run's
    if (!link_.FindOrStartGenerator(true, false)) {
        ShowError(nv::CantFindGeneratorText());
        Refuse();
        return false;
    }
    pendingStarted_ = link_.TakeStartedGenerator();
    return true;
}

void RunController::Refuse() {
    if (current_ && !current_->threadsStarted && app_.RunStateValue.load() == RUN_IDLE) {
        // A run refused before it began leaves nothing behind.
        current_->control.RequestStop();
        ending_.push_back(std::move(current_));
        Finish(*ending_.back(), true);
    } else if (current_) {
        nv::GeneratorLink::Unbind(current_->client);
    }
    app_.KeepRpcBound.store(0);
}

RunSession& RunController::SessionForStart() {
    if (current_) return *current_;
    // The threads of the previous run end before this one starts; an exit
    // from scenario mode still asked for goes on (this run enters after it).
    FinishAll(false);
    current_ = std::make_unique<RunSession>(*this, nextSerial_++);
    current_->calls = std::make_unique<nv::ClientGeneratorCalls>(current_->client);
    current_->senderFrame = senderRun_;
    current_->receiverFrame = receiverRun_;
    return *current_;
}

void RunController::StartReadiness(RunSession& s, bool stepMode) {
    if (s.readiness.joinable()) s.readiness.join();
    app_.RunStateValue.store(stepMode ? RUN_WAITING_TO_STEP : RUN_WAITING_TO_RUN);
    const uint64_t serial = s.serial;
    const int32_t waitingState = stepMode ? RUN_WAITING_TO_STEP : RUN_WAITING_TO_RUN;
    RunSession* session = &s;
    std::atomic<int32_t>& state = app_.RunStateValue;
    try {
        s.readiness = std::thread([this, session, serial, stepMode, waitingState, &state] {
            WriteTrace(TRACE_ERROR, "Starting thread (x%lx)", static_cast<unsigned long>(pthread_self()));
            const nv::GeneratorLink::WaitOutcome out = link_.WaitGeneratorReady(
                session->client, session->control, [&state, waitingState] { return state.load() == waitingState; });
            const bool ready =
                out.Ready || (out.Unreachable.empty() && out.ElapsedMs < link_.ReadinessLimitMs);
            if (!session->control.StopRequested() && state.load() == waitingState) {
                // A generator this run started and can never reach does not stay.
                if (!out.Unreachable.empty()) link_.EndStartedGenerator(session->startedGenerator);
                const int32_t last = out.LastException;
                session->queue->Push([this, serial, ready, stepMode, last, why = out.Unreachable] {
                    if (RunSession* s = Find(serial)) OnReadinessDone(*s, ready, stepMode, last, why);
                });
            }
            WriteTrace(TRACE_ERROR, "End of Polling(x%lx) state %d", static_cast<unsigned long>(pthread_self()),
                       state.load());
        });
    } catch (const std::system_error&) {
        WriteTrace(TRACE_ERROR, "The readiness thread could not be started");
    }
    SetTitles(kTitleWaitingForGenerator);
}

void RunController::OnReadinessDone(RunSession& s, bool ready, bool stepMode, int32_t lastException,
                                    const std::string& unreachable) {
    if (&s != current_.get()) return;
    if (s.readiness.joinable()) s.readiness.join();  // it ends right after its report
    if (ready) {
        if (stepMode) StepScenario();
        else RunScenario();
        return;
    }
    CommandLineScope scope(app_.CommandLineMode, s.fromCommandLine);
    StopScenario();
    ShowError(unreachable.empty() ? nv::ReadinessTimeoutText(app_.RpcPort.load(), lastException)
                                  : unreachable);
}

// The readiness check and the entry into scenario mode of Run and Step by
// step, on a thread of the run: the windows take input meanwhile, and Stop
// cuts the calls. The run waits for the generator until the thread reports.
void RunController::StartCheck(RunSession& s, bool stepMode, int32_t stateBefore) {
    if (s.checkThread.joinable()) s.checkThread.join();
    if (pendingStarted_) s.startedGenerator = std::exchange(pendingStarted_, 0);
    app_.RunStateValue.store(stepMode ? RUN_WAITING_TO_STEP : RUN_WAITING_TO_RUN);
    SetTitles(kTitleWaitingForGenerator);
    s.checking = true;
    s.fromCommandLine = app_.CommandLineMode.load() != 0;
    RunSession* session = &s;
    const uint64_t serial = s.serial;
    auto check = [this, session] {
        CheckOutcome out;
        out.Code = link_.CheckGeneratorReady(session->client);
        const bool enter = !RefusalText(out.Code, false) && out.Code != nv::READY_NOT_YET;
        // A previous run's exit from scenario mode goes first.
        while (enter && exitsInFlight_.load() > 0 && !session->control.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (enter && !session->control.StopRequested()) {
            session->entered.store(true);
            int32_t ignored = 0;
            out.EnterStatus = session->client.PrepareNVV2ForExecution(1, 0, ignored);
        }
        return out;
    };
    try {
        s.checkThread = std::thread([this, session, serial, stepMode, stateBefore, check] {
            const CheckOutcome out = check();
            session->queue->Push([this, serial, out, stepMode, stateBefore] {
                if (RunSession* r = Find(serial)) OnCheckDone(*r, out, stepMode, stateBefore);
            });
        });
    } catch (const std::system_error&) {
        WriteTrace(TRACE_ERROR, "The readiness check could not be started");
        OnCheckDone(s, CheckOutcome{}, stepMode, stateBefore);  // as a generator not ready yet
    }
}

void RunController::OnCheckDone(RunSession& s, const CheckOutcome& out, bool stepMode, int32_t stateBefore) {
    // A stopped run's check is over: nothing of it goes on.
    if (&s != current_.get() || s.control.StopRequested()) return;
    if (s.checkThread.joinable()) s.checkThread.join();  // it ends right after its report
    s.checking = false;
    // A run started from the command line tells its refusals as it did
    // when the check was made in place: without message boxes.
    CommandLineScope scope(app_.CommandLineMode, s.fromCommandLine);
    if (const char* refusal = RefusalText(out.Code, stepMode)) {
        // A refusal leaves the state the command found.
        app_.RunStateValue.store(stateBefore);
        if (stateBefore == RUN_IDLE) SetTitles(kTitleNone);
        ShowError(refusal);
        Refuse();
        return;
    }
    if (out.Code == nv::READY_NOT_YET) {
        StartReadiness(s, stepMode);
        return;
    }
    if (out.EnterStatus != 0) {
        ShowError(nv::RpcErrorText(out.EnterStatus, std::time(nullptr)));
        StopScenario();
        return;
    }
    if (!senderRun_ || !receiverRun_) {
        StopScenario();
        return;
    }
    BeginRun(s, stepMode);
}

// The generator is in scenario mode: the part threads start.
void RunController::BeginRun(RunSession& s, bool stepMode) {
    app_.RunStateValue.store(stepMode ? RUN_STEP_BY_STEP : RUN_RUNNING);
    // The parts of this run have not finished: the titles say so only once
    // the previous run's end is forgotten.
    ResetRunWindows(true);
    SetTitles(stepMode ? kTitleStepByStep : kTitleRunning);
    for (CSplitterFrame* f : {senderRun_.data(), receiverRun_.data()}) {
        f->Results()->ClearResults();
        if (!stepMode) f->Results()->StartProgress();  // no progress animation in step mode
    }
    if (senderRun_->AutoSave) senderRun_->StartAutoSaveTimer();
    StartThreads(s, stepMode);
}

void RunController::ResetRunWindows(bool clearFinished) {
    for (CSplitterFrame* f : {senderRun_.data(), receiverRun_.data()}) {
        if (!f) continue;
        if (clearFinished) f->View()->PartFinished.store(0);
    }
}

void RunController::StartThreads(RunSession& s, bool stepMode) {
    s.control.PollMs = PollMs;
    s.control.UseLocalTime = g_UseLocalTime.load() != 0;
    const uint64_t serial = s.serial;
    auto wake = [session = &s] { session->control.Wake(); };
    s.senderViews = std::make_unique<GuiPartViews>(*senderRun_, s.queue, wake, s.control.StopFlag());
    s.receiverViews = std::make_unique<GuiPartViews>(*receiverRun_, s.queue, wake, s.control.StopFlag());
    if (stepMode) {
        CSplitterFrame* active = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
        const bool senderFirst = active != receiverRun_;
        s.senderViews->SetStepPermit(senderFirst);
        s.receiverViews->SetStepPermit(!senderFirst);
    }
    for (bool senderPart : {true, false}) {
        nv::PartRunContext& c = senderPart ? s.sender : s.receiver;
        c.SenderPart = senderPart;
        c.Lines = LinesOf(senderPart ? *senderRun_ : *receiverRun_);
        c.Views = senderPart ? static_cast<nv::PartViews*>(s.senderViews.get()) : s.receiverViews.get();
        c.Generator = s.calls.get();
        c.Run = &s.control;
        c.ScenarioFolder = ScenarioFolder(*senderRun_);
    }
    app_.WorkersMayRun.store(1);
    s.threadsStarted = true;
    const nv::PartMode mode = stepMode ? nv::PartMode::Step : nv::PartMode::Run;
    for (bool senderPart : {true, false}) {
        nv::PartRunContext* c = senderPart ? &s.sender : &s.receiver;
        std::shared_ptr<RunJobQueue> queue = s.queue;
        try {
            (senderPart ? s.senderThread : s.receiverThread) = std::thread([this, c, mode, queue, serial] {
                nv::RunPartThread(*c, mode);
                queue->Push([this, serial] {
                    if (RunSession* s = Find(serial)) OnPartThreadEnded(*s);
                });
            });
            ++s.partThreads;
        } catch (const std::system_error&) {
            const char* text = stepMode ? (senderPart ? "Automation can't run the scenario (step by step mode) for the "
                                                        "IP Generator part."
                                                      : "Automation can't run the scenario (step by step mode) for the "
                                                        "IP Answering part.")
                                        : (senderPart ? "Automation can't run the scenario for the IP Generator part."
                                                      : "Automation can't run the scenario for the IP Answering part.");
            ShowError(text);
        }
    }
    try {
        RunSession* session = &s;
        std::atomic<uint8_t>& mayRun = app_.WorkersMayRun;
        s.keepAlive = std::thread([session, &mayRun] {
            nv::GeneratorLink::KeepAlive(session->client, session->control,
                                         [&mayRun] { return mayRun.load() != 0; });
        });
    } catch (const std::system_error&) {
        ShowError("Automation can't launch the polling thread.");
    }
}

void RunController::RunScenario() {
    const int32_t state = app_.RunStateValue.load();
    if (state == RUN_STEP_BY_STEP && current_) {
        // Go: both parts run through without further steps.
        app_.KeepRpcBound.store(1);
        app_.RunStateValue.store(RUN_RUNNING);
        for (GuiPartViews* v : {current_->senderViews.get(), current_->receiverViews.get()})
            if (v) v->SetStepPermit(true);
        SetTitles(kTitleRunning);
        for (CSplitterFrame* f : {senderRun_.data(), receiverRun_.data()})
            if (f) f->Results()->StartProgress();
        return;
    }
    // A check in progress answers first.
    if (current_ && current_->checking) return;
    CSplitterFrame* sender = nullptr;
    CSplitterFrame* receiver = nullptr;
    if (!PrepareStart(false, sender, receiver)) return;
    const int title = state == RUN_WAITING_TO_RUN ? kTitleWaitingForGenerator
                      : state == RUN_PAUSED       ? kTitleRunning
                                                  : kTitleNone;
    senderRun_ = sender;
    receiverRun_ = receiver;
    SetTitles(title);
    if (state == RUN_PAUSED) {
        app_.RunStateValue.store(RUN_RUNNING);
        if (current_) current_->control.Wake();
        return;
    }
    sender->View()->SetCurrentLine(0);
    receiver->View()->SetCurrentLine(0);
    StartCheck(SessionForStart(), false, state);
}

void RunController::StepScenario() {
    const int32_t state = app_.RunStateValue.load();
    if (state == RUN_STEP_BY_STEP && current_) {
        // One step for the part whose window is active.
        app_.KeepRpcBound.store(1);
        CSplitterFrame* active = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
        if (active && active == senderRun_ && current_->senderViews) current_->senderViews->SetStepPermit(true);
        else if (active && active == receiverRun_ && current_->receiverViews)
            current_->receiverViews->SetStepPermit(true);
        else if (active)
            active->View()->StepPermit.store(1);  // another scenario: nothing of the run moves
        return;
    }
    if (current_ && current_->checking) return;
    CSplitterFrame* sender = nullptr;
    CSplitterFrame* receiver = nullptr;
    if (!PrepareStart(true, sender, receiver)) return;
    senderRun_ = sender;
    receiverRun_ = receiver;
    SetTitles(state == RUN_WAITING_TO_STEP ? kTitleWaitingForGenerator : kTitleNone);
    sender->View()->SetCurrentLine(0);
    receiver->View()->SetCurrentLine(0);
    StartCheck(SessionForStart(), true, state);
}

void RunController::OnPause() {
    CSplitterFrame* active = g_MainFrame ? g_MainFrame->ActivePart() : nullptr;
    if (active) {
        SetPartFrameTitle(active, kTitlePause);
        SetPartFrameTitle(active->OtherPart, kTitlePause);
    }
    app_.RunStateValue.store(RUN_PAUSED);
    // A WAIT in progress stops counting now, not at its next second.
    if (current_) current_->control.Wake();
}

// --- ending a run ---------------------------------------------------------------------

// Stop (normalEnd false) and the end of a run (true).
void RunController::LeaveRun(bool normalEnd) {
    app_.WorkersMayRun.store(0);
    const int32_t state = app_.RunStateValue.load();
    RunSession* s = current_.get();
    const bool closing = app_.Closing.load() != 0;
    int32_t rpc = 0;
    if (s) {
        s->control.RequestStop();
        if (!s->threadsStarted) {
            // A check or readiness call in progress ends now; the check thread
            // ends with it, before the generator is asked to leave.
            s->client.CancelCalls();
            if (s->checkThread.joinable()) s->checkThread.join();
            s->checking = false;
        }
        // The tool ends: the one call is waited for. Else it is made on a
        // thread of its own, again once the generator answers.
        if (closing)
            rpc = link_.Bind(s->exitClient) ? PrepareTurningGui(s->exitClient, 0, normalEnd ? 0 : 1) : 0;
        else
            StartExit(*s, normalEnd ? 0 : 1);
    }
    if (!(rpc != 0 && closing)) {
        if (!normalEnd) ResetRunWindows(true);
        if (state == RUN_RUNNING)
            for (CSplitterFrame* f : {senderRun_.data(), receiverRun_.data()})
                if (f) f->Results()->StopProgress();
        if (senderRun_ && senderRun_->AutoSave) senderRun_->StopAutoSaveTimer();
        if (g_MainFrame)
            if (CSplitterFrame* first = CMainFrame::PartOfRoot(app_.ActiveScenarioItem, true))
                g_MainFrame->MdiArea()->setActiveSubWindow(first);
        SetTitles(kTitleNone);
    }
    if (s) nv::GeneratorLink::Unbind(s->client);
    app_.KeepRpcBound.store(0);
    app_.RunStateValue.store(RUN_IDLE);
    if (current_) {
        ending_.push_back(std::move(current_));
        RunSession& ended = *ending_.back();
        // The tool is closing: nothing waits for a call in progress.
        if (closing)
            Finish(ended, true);
        else
            FinishWhenDone(ended);
    }
}

void RunController::StartExit(RunSession& s, int32_t stopped) {
    if (!link_.Bind(s.exitClient)) return;
    s.leaving = true;
    RunSession* session = &s;
    const uint64_t serial = s.serial;
    const bool retry = s.entered.load();
    ++exitsInFlight_;
    try {
        s.exitThread = std::thread([this, session, serial, stopped, retry] {
            const int32_t status =
                link_.LeaveScenarioMode(session->exitClient, stopped, retry, session->exitStop);
            --exitsInFlight_;
            session->queue->Push([this, serial, status, retry] {
                if (RunSession* r = Find(serial)) OnExitDone(*r, retry ? status : 0);
            });
        });
    } catch (const std::system_error&) {
        --exitsInFlight_;
        s.leaving = false;
        PrepareTurningGui(s.exitClient, 0, stopped);
    }
}

// The generator left scenario mode (status 0), or still did not answer at
// the end of the retries: the run's results say so.
void RunController::OnExitDone(RunSession& s, int32_t status) {
    if (s.exitThread.joinable()) s.exitThread.join();  // it ends right after its report
    s.leaving = false;
    // Given up (the tool ends): nothing to say. A later run of the same
    // scenario has results of its own.
    const bool later = current_ && current_->senderFrame == s.senderFrame;
    if (status != 0 && !s.exitStop.load() && !later) {
        char text[160];
        std::snprintf(text, sizeof text, kScenarioModeNotLeftText, status);
        WriteTrace(TRACE_ERROR, "%s", text);
        if (CSplitterFrame* f = s.senderFrame.data()) {
            f->Results()->AddResultLine(s.control.WallMs(), text, true, false);
            // The last automatic save has that line too.
            if (s.settled && s.threadsStarted) Hooks().SaveResultsAtRunEnd(*f);
        }
    }
    if (!s.finishing) FinishWhenDone(s);
}

void RunController::FinishWhenDone(RunSession& s) {
    if (s.partThreads == 0 && !s.checking) Finish(s, false);
}

void RunController::StopScenario() { LeaveRun(false); }

void RunController::EndScenarioRun() { LeaveRun(true); }

void RunController::CheckEndOfRun() {
    // A command waiting for the generator finishes first.
    if (nv::GuiCallWaiting()) return;
    const int32_t state = app_.RunStateValue.load();
    if (state != RUN_RUNNING && state != RUN_STEP_BY_STEP) return;
    if (!senderRun_ || !receiverRun_) return;
    if (senderRun_->View()->PartFinished.load() && receiverRun_->View()->PartFinished.load()) EndScenarioRun();
}

void RunController::OnPartThreadEnded(RunSession& s) {
    --s.partThreads;
    if (&s == current_.get()) {
        CheckEndOfRun();
        return;
    }
    if (!s.finishing) FinishWhenDone(s);
}

// Joins a run that has left (its part threads have ended, or their calls
// are cut now), carries out what its threads queued and makes the last
// automatic save; then forgets it, once its exit from scenario mode is over.
// dropExit gives that exit up (the tool ends).
void RunController::Finish(RunSession& s, bool dropExit) {
    if (s.finishing) return;
    s.finishing = true;
    if (!s.settled) {
        s.control.RequestStop();
        s.client.CancelCalls();  // only keep-alive and readiness calls can be left
        s.JoinRunThreads();
        s.queue->Drain();
        if (s.threadsStarted && s.senderFrame) Hooks().SaveResultsAtRunEnd(*s.senderFrame);
        s.settled = true;
    }
    if (dropExit && s.leaving) {
        s.exitStop.store(true);
        s.exitClient.CancelCalls();
        if (s.exitThread.joinable()) s.exitThread.join();
        s.queue->Drain();  // its report
        s.leaving = false;
    }
    s.finishing = false;
    if (s.leaving) return;
    for (auto it = ending_.begin(); it != ending_.end(); ++it)
        if (it->get() == &s) {
            std::unique_ptr<RunSession> gone = std::move(*it);
            ending_.erase(it);
            return;
        }
}

void RunController::FinishAll(bool dropExits) {
    if (current_) {
        current_->control.RequestStop();
        ending_.push_back(std::move(current_));
    }
    FinishSome([](const RunSession&) { return true; }, dropExits);
}

// Finish for each ending run that matches (Finish may forget any of them).
void RunController::FinishSome(const std::function<bool(const RunSession&)>& match, bool dropExits) {
    std::vector<uint64_t> serials;
    for (const auto& s : ending_)
        if (match(*s)) serials.push_back(s->serial);
    for (uint64_t serial : serials)
        if (RunSession* s = Find(serial)) Finish(*s, dropExits);
}

void RunController::RewindScenario() {
    CSplitterFrame* sender = CMainFrame::PartOfRoot(app_.ActiveScenarioItem, true);
    CSplitterFrame* receiver = CMainFrame::PartOfRoot(app_.ActiveScenarioItem, false);
    if (!sender || !receiver) return;
    if (g_MainFrame) g_MainFrame->MdiArea()->setActiveSubWindow(sender);
    for (CSplitterFrame* f : {sender, receiver}) {
        SetPartFrameTitle(f, kTitleNone);
        f->View()->SetCurrentLine(0);
    }
}

void RunController::ShowPartBreak(bool senderPart) {
    if (g_MainFrame)
        if (CSplitterFrame* first = CMainFrame::PartOfRoot(app_.ActiveScenarioItem, true))
            g_MainFrame->MdiArea()->setActiveSubWindow(first);
    SetPartFrameTitle(senderPart ? senderRun_.data() : receiverRun_.data(), kTitleBreak);
}

void RunController::ScenarioClosing(CSplitterFrame& part) {
    auto uses = [&part](CSplitterFrame* f) { return f && (f == &part || f == part.OtherPart); };
    if (current_ && (uses(senderRun_) || uses(receiverRun_)) && app_.RunStateValue.load() != RUN_IDLE) LeaveRun(false);
    FinishSome([&uses](const RunSession& s) { return uses(s.senderFrame) || uses(s.receiverFrame); }, false);
    if (uses(senderRun_) || uses(receiverRun_)) senderRun_ = receiverRun_ = nullptr;
}

// --- commands ---------------------------------------------------------------------------

bool RunController::RunCommandEnabled(int id) {
    if (id == ID_STOP) CheckEndOfRun();
    if (id == ID_PAUSE || id == ID_GO) return true;  // the application's own rules decide
    if (!g_MainFrame || app_.InEditMode() || g_MainFrame->OpenScenarioCount() == 0) return false;
    const int32_t state = app_.RunStateValue.load();
    CSplitterFrame* active = g_MainFrame->ActivePart();
    const bool ownLines = active && active->View()->CommandLineCount() > 0;
    const bool anyLines = active && (ownLines || (active->OtherPart && active->OtherPart->View()->CommandLineCount() > 0));
    switch (id) {
        case ID_RUN: return (state == RUN_IDLE || state == RUN_PAUSED) && anyLines;
        case ID_STEP: return (state == RUN_IDLE || state == RUN_STEP_BY_STEP) && ownLines;
        case ID_STOP: return state != RUN_IDLE;
        case ID_REWIND: return state == RUN_IDLE && anyLines;
        default: return false;
    }
}

void RunController::RunCommand(int id) {
    switch (id) {
        case ID_RUN:
        case ID_GO: RunScenario(); break;
        case ID_STEP: StepScenario(); break;
        case ID_PAUSE: OnPause(); break;
        case ID_STOP: StopScenario(); break;
        case ID_REWIND: RewindScenario(); break;
        default: break;
    }
}

bool RunController::GeneratorCommandEnabled(int id) {
    if (!link_.FindOrStartGenerator(false, true)) return false;
    const bool runs = link_.FindOrStartGenerator(false, false);
    return id == ID_GENERATOR_OPEN ? !runs : runs;
}

void RunController::GeneratorCommand(int id) {
    const uint32_t generator = app_.GeneratorWindow.load();
    switch (id) {
        case ID_GENERATOR_OPEN:
            if (!link_.FindOrStartGenerator(true, false)) ShowError(ToolString(IDS_GENERATOR_NOT_STARTED));
            break;
        case ID_GENERATOR_CLOSE:
            // A stale process id reaches nobody: its marker is gone.
            if (generator != 0) {
                nv::SendInstanceMessage(nv::GeneratorProcessMarker(generator), nv::InstanceMessage::BringToTop);
                nv::SendInstanceMessage(nv::GeneratorProcessMarker(generator), nv::InstanceMessage::Close);
            }
            break;
        case ID_GENERATOR_BRING_TO_TOP:
            if (generator != 0)
                nv::SendInstanceMessage(nv::GeneratorProcessMarker(generator), nv::InstanceMessage::BringToTop);
            break;
        default: break;
    }
}

// --- installation ------------------------------------------------------------------------

RunController& InstallRunControl(CAutomatonAppData& app) {
    UninstallRunControl();
    g_Controller = new RunController(app);
    RunController* c = g_Controller;
    c->Link().OwnWindow.store(static_cast<uint32_t>(::getpid()));
    ToolHooks& h = Hooks();
    h.RunCommandEnabled = [c](int id) { return c->RunCommandEnabled(id); };
    h.RunCommand = [c](int id) { c->RunCommand(id); };
    h.RunScenario = [c] {
        WriteTrace(TRACE_EVENT, "Run requested");
        c->RunScenario();
    };
    h.StopScenario = [c] { c->StopScenario(); };
    h.StepScenario = [c] { c->StepScenario(); };
    h.ShowPartBreak = [c](bool sender) { c->ShowPartBreak(sender); };
    h.FindOrStartGenerator = [c](bool start, bool) { return c->Link().FindOrStartGenerator(start, false); };
    h.RegisterWithGenerator = [c] {
        nv::AutomationClient client;
        if (c->Link().Bind(client)) nv::WaitTurningGui([&] { c->Link().Register(client); });
    };
    h.UnregisterFromGenerator = [c] { nv::WaitTurningGui([c] { c->Link().Unregister(); }); };
    h.UnbindGenerator = [] {};  // every run releases its own binding
    h.StartWatchdog = [c] { c->Link().StartWatchdog(); };
    h.StopWatchdog = [c] { c->Link().StopWatchdog(); };
    h.GeneratorCommandEnabled = [c](int id) { return c->GeneratorCommandEnabled(id); };
    h.GeneratorCommand = [c](int id) { c->GeneratorCommand(id); };
    h.ScenarioClosing = [c](CSplitterFrame& part) { c->ScenarioClosing(part); };
    return *c;
}

void UninstallRunControl() {
    if (!g_Controller) return;
    RunController* c = g_Controller;
    g_Controller = nullptr;
    // The hooks no longer reach the controller.
    SetIdleRunHooks(Hooks());
    c->Link().StopWatchdog();
    delete c;
}

RunController* TheRunController() { return g_Controller; }
