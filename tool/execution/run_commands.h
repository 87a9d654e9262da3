#pragma once
// Running the active scenario: Run, Go, Step by step, Pause, Stop, Rewind,
// the end of a run, the part breaks, the generator menu, and the threads of
// each run (the check thread, two part threads, the keep-alive thread, while
// the generator is not ready the readiness thread, and at its end the exit
// thread).
//
// No call to the generator is waited for on the window's thread: the check
// before a run (version, readiness, entry into scenario mode) and the exit
// from scenario mode at Stop and at the end are made on threads of the run,
// which report through its queue.
//
// Each run has its own stop request, its own bindings to the generator and
// its own queue of window changes. A stopped run's threads end by
// themselves; they are joined, and the run's last automatic save is made,
// once they have ended (or at once, their calls cancelled, when a new run
// starts, the scenario closes or the tool ends). The exit thread may outlive
// that: it asks again until the generator leaves scenario mode, and the
// next run enters scenario mode only after it; only the tool's end gives it up.
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tool/editor/frames/splitter_frame.h"
#include "tool/execution/generator_link.h"

class CAutomatonAppData;
struct RunSession;

class RunController {
public:
    explicit RunController(CAutomatonAppData& app);
    ~RunController();  // ends every run's threads
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    nv::GeneratorLink& Link() { return link_; }

    // The commands (GUI thread).
    void RunScenario();
    void StepScenario();
    void OnPause();
    void StopScenario();
    void RewindScenario();
    void ShowPartBreak(bool senderPart);
    // Whether a run command is enabled; the Stop update also ends a run
    // whose two parts have finished.
    bool RunCommandEnabled(int id);
    void RunCommand(int id);
    // The generator menu.
    bool GeneratorCommandEnabled(int id);
    void GeneratorCommand(int id);
    // A scenario closes: a run on its windows ends first.
    void ScenarioClosing(CSplitterFrame& part);
    // Ends the run when both parts have finished (the update of Stop).
    void CheckEndOfRun();

    // The frames of the run (the sender and receiver part windows).
    CSplitterFrame* SenderRunFrame() const { return senderRun_; }
    CSplitterFrame* ReceiverRunFrame() const { return receiverRun_; }
    // Runs whose threads have not all been joined yet (the exit from
    // scenario mode aside).
    int RunsAlive() const;
    // Ended runs whose exit from scenario mode is still being asked for.
    int ExitsPending() const;

    // Periods (tests shorten them).
    int PollMs = 1000;  // pause and step polls of the part threads

private:
    friend struct RunSession;
    bool PrepareStart(bool stepMode, CSplitterFrame*& sender, CSplitterFrame*& receiver);
    void Refuse();
    RunSession& SessionForStart();
    struct CheckOutcome {
        int32_t Code = nv::READY_NOT_YET;  // the readiness code
        int32_t EnterStatus = 0;           // the entry into scenario mode
    };
    void StartCheck(RunSession& s, bool stepMode, int32_t stateBefore);
    void OnCheckDone(RunSession& s, const CheckOutcome& out, bool stepMode, int32_t stateBefore);
    void BeginRun(RunSession& s, bool stepMode);
    void StartReadiness(RunSession& s, bool stepMode);
    void StartThreads(RunSession& s, bool stepMode);
    void StartExit(RunSession& s, int32_t stopped);
    void OnExitDone(RunSession& s, int32_t status);
    void FinishWhenDone(RunSession& s);
    void ResetRunWindows(bool clearFinished);
    void LeaveRun(bool normalEnd);
    void EndScenarioRun();
    // unreachable: why the generator can never answer (empty after a time-out).
    void OnReadinessDone(RunSession& s, bool ready, bool stepMode, int32_t lastException,
                         const std::string& unreachable);
    void OnPartThreadEnded(RunSession& s);
    void Finish(RunSession& s, bool dropExit);
    void FinishAll(bool dropExits);
    void FinishSome(const std::function<bool(const RunSession&)>& match, bool dropExits);
    RunSession* Find(uint64_t serial) const;
    void SetTitles(int state);

    CAutomatonAppData& app_;
    nv::GeneratorLink link_;
    std::unique_ptr<RunSession> current_;
    std::vector<std::unique_ptr<RunSession>> ending_;
    uint64_t nextSerial_ = 1;
    uint32_t pendingStarted_ = 0;        // the generator the run being prepared started (0: none)
    std::atomic<int> exitsInFlight_{0};  // exit threads that have not had their answer yet
    QPointer<CSplitterFrame> senderRun_;
    QPointer<CSplitterFrame> receiverRun_;
};

// Installs the run control and the generator link into the tool's hooks;
// the controller lives until UninstallRunControl (or the program's end).
RunController& InstallRunControl(CAutomatonAppData& app);
void UninstallRunControl();
// The installed controller, or null.
RunController* TheRunController();

// The line that closes a run's results when the generator did not leave
// scenario mode (the RPC status).
inline constexpr const char* kScenarioModeNotLeftText =
    "-- Netvolley V2 did not leave scenario mode. Return code %d";

// Refusal texts of Run and Step by step: nv::CantFindGeneratorText
// (generator_link.h).
using nv::kCantFindGeneratorText;
