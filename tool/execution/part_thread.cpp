/*
 * Runs one scenario part on its own thread, walking its lines in order. REPEAT, END REPEAT, WAIT,
 * STOP SCENARIO and LAUNCH APPLICATION are handled here; the generator's commands go out through
 * GeneratorCalls, and every other code counts as done. PartWalker keeps the repeat stack and a
 * current status with its text ('0' success, '1' warning, '2' error), which Set fills and AddLine
 * turns into a result line through PartViews. Run walks freely and sits out pauses; Step waits for
 * a step permit before each line. Both finish through EndCommon.
 */
#include "tool/execution/part_thread.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/automation/automation_client.h"
#include "platform/log/trace.h"
#include "platform/text/file_name.h"
#include "tool/scenario/run_state.h"
#include "tool/execution/external_app.h"
#include "tool/execution/repeat_stack.h"
#include "tool/execution/wait_time.h"

namespace nv {

// The command's extra output value is dropped; the generator's answer comes back in result, and
// only the RPC status is returned.
int32_t ClientGeneratorCalls::Execute(bool senderPart, const CommandMessage& message, CommandResult& result) {
    int32_t value = 0;
    return senderPart ? m_Client.ExecuteSenderCommand(message, result, value)
                      : m_Client.ExecuteReceiverCommand(message, result, value);
}

// Keep-alive call; its output value is dropped and only the RPC status counts.
int32_t ClientGeneratorCalls::PoolServer() {
    int32_t value = 0;
    return m_Client.PoolServer(value);
}

namespace {

// Outcome of a line run in the tool.
enum LocalResult {
    LR_DONE = 0,
    // The line is one of the generator's commands, and ExecuteLine passes it to SendLine.
    LR_SEND = 1,
    LR_STOP_SCENARIO = 2,
    LR_WAIT_ABORTED = 3,
    LR_TIME_PAST = 4,
    LR_NO_REPEAT = 5,
    // A WAIT met in step-by-step mode, which is reported but not waited.
    LR_STEP_WAIT = 6,
    LR_APP_FAILED = 7,
    LR_APP_LEFT = 8,  // the run was stopped while an external program ran
    LR_TIME_SKIPPED = 9,
};

// Each value maps onto a LocalResult in ExecuteLocal: PAST to LR_TIME_PAST, ABORTED to
// LR_WAIT_ABORTED, SKIPPED to LR_TIME_SKIPPED, DONE to LR_DONE.
enum WaitResult { WAIT_PAST = 0, WAIT_DONE = 1, WAIT_ABORTED = 2, WAIT_SKIPPED = 3 };

// Comment lines never produce a result line; in Step mode a whole run of them costs one step.
bool IsComment(const ScenarioCommand& line) { return IsCommentLike(line.Message.Code); }

// The statistics file of a REGISTER STATISTICS message: a name without its
// folder is made in the scenario's folder, not in whatever folder the
// generator happens to be in. The message then carries the full path, whose
// record form goes to sent. False (sent empty) when that path cannot be
// carried: it does not fit the field or has no Windows-1252 form.
bool ResolveStatisticsFile(RegisterStatisticsParameters& p, const std::string& folder, std::string& sent) {
    // A name of 255 bytes ends in the pad byte after the field.
    constexpr std::size_t kField = sizeof p.FileName + 1;
    // The field is reached as raw bytes so that writes can cover kField bytes, that is, the field
    // plus the pad byte after it.
    char* field = reinterpret_cast<char*>(&p) + offsetof(RegisterStatisticsParameters, FileName);
    sent.assign(field, strnlen(field, kField));
    const std::string name = FileSystemName(sent);
    // An empty name, an absolute one, or a part without a scenario folder is sent as it stands,
    // and sent keeps the name as read.
    if (name.empty() || folder.empty() || std::filesystem::path(name).is_absolute()) return true;
    const std::string full = (std::filesystem::path(folder) / name).string();
    std::string bytes;
    // When no record form fits in kField bytes, the message is left untouched and the caller
    // refuses the line without sending it.
    if (!RecordFileName(full, kField, bytes)) {
        sent.clear();
        return false;
    }
    // The whole field is zeroed first, so a path shorter than the old name leaves none of the old
    // bytes behind.
    std::memset(field, 0, kField);
    std::memcpy(field, bytes.data(), bytes.size());
    sent = bytes;
    return true;
}

class PartWalker {
public:
    // Only references are kept, so the context, its views and its run control must outlive the
    // walker.
    PartWalker(PartRunContext& c) : c_(c), views_(*c.Views), run_(*c.Run) {}

    void Run();
    void Step();

private:
    bool Stopped() const { return run_.StopRequested(); }
    // The code is compared against the code of this thread's part only. For example, in the sender
    // part Is(code, S_WAIT, R_WAIT) holds for S_WAIT but not for R_WAIT.
    bool Is(int32_t code, int32_t senderCode, int32_t receiverCode) const {
        return code == (c_.SenderPart ? senderCode : receiverCode);
    }
    bool IsGeneratorCode(int32_t code) const;
    void Set(char status, std::string text) {
        status_ = status;
        text_ = std::move(text);
    }
    void AddLine(const ScenarioCommand* line);
    bool ExecuteLine(int& index, const ScenarioCommand& line);
    bool SendLine(int index, const ScenarioCommand& line);
    LocalResult ExecuteLocal(const ScenarioCommand& line, int& index);
    WaitResult ExecuteWait(const ScenarioCommand& line);
    bool WaitForStepPermit();
    void EndCommon();

    PartRunContext& c_;
    PartViews& views_;
    RunControl& run_;
    RepeatStack stack_;
    char status_ = '0';
    char lastStatus_ = '0';
    std::string text_;
    EndRepeatStep endStep_ = EndRepeatStep::None;
    ExternalRun app_;
};

// The codes that are sent are LOAD CONTEXT, REGISTER STATISTICS and the contiguous range from
// SELECT COLUMNS to DISABLE EXPORT.
bool PartWalker::IsGeneratorCode(int32_t code) const {
    if (c_.SenderPart)
        return code == S_LOAD_CONTEXT || code == S_REGISTER_STATISTICS || (code >= S_SELECT_COLUMNS && code <= S_DISABLE_EXPORT);
    return code == R_LOAD_CONTEXT || code == R_REGISTER_STATISTICS || (code >= R_SELECT_COLUMNS && code <= R_DISABLE_EXPORT);
}

// A null line gives a plain text line (start or stop banner). lastStatus_ keeps the status that
// EndCommon uses to choose between break and finished.
void PartWalker::AddLine(const ScenarioCommand* line) {
    ResultTextInput in;
    in.Line = line;
    in.SenderPart = c_.SenderPart;
    in.Status = status_;
    in.Text = text_;
    in.RunRunning = run_.State() == RUN_RUNNING;
    in.Closing = run_.Closing();
    in.EndRepeat = endStep_;
    ResultLine r;
    r.TimeMs = run_.WallMs();
    r.Text = BuildResultText(in, stack_);
    r.Error = status_ == '2';
    r.Warning = status_ == '1';
    views_.AddResultLine(r);
    lastStatus_ = status_;
}

WaitResult PartWalker::ExecuteWait(const ScenarioCommand& line) {
    const WaitParameters& w = line.Message.Parameters.Wait;
    // A skipped or past time returns before any countdown is shown.
    const WaitLength length = ComputeWait(w, run_.UseLocalTime, run_.WallNow());
    if (length.TimeSkipped) return WAIT_SKIPPED;
    if (length.TimePast) return WAIT_PAST;
    if (w.Mode == WAIT_DATE_TIME) WriteTrace(1, "Waitduring: %lld", static_cast<long long>(length.Ms));
    // Only whole seconds are waited: 2500 ms waits 2000 ms. Under one second waitS is 0, so the
    // loop never runs and the countdown is cleared at once.
    const int64_t waitS = length.Ms / 1000;
    const int64_t totalMs = waitS * 1000;
    // Time waited so far: the counted stretches, plus the current one since
    // countedFrom. Paused time does not count: a pause wakes the thread,
    // which closes the stretch at once.
    int64_t counted = 0;
    int64_t countedFrom = run_.SteadyMs();
    views_.SetWaitCountdown(true, 0, static_cast<uint64_t>(length.Ms));
    while (waitS != 0 && !Stopped()) {
        const uint64_t mark = run_.WakeMark();  // taken before the state is read, so no pause is missed
        // The stretch up to the pause is banked, the pause is slept out, and counting restarts
        // from the resume time.
        if (run_.State() == RUN_PAUSED) {
            counted += run_.SteadyMs() - countedFrom;
            for (uint64_t m = run_.WakeMark(); run_.State() == RUN_PAUSED && !Stopped(); m = run_.WakeMark())
                run_.SleepFrom(m, run_.PollMs);
            countedFrom = run_.SteadyMs();
            continue;
        }
        const int64_t waited = counted + run_.SteadyMs() - countedFrom;
        if (waited >= totalMs) break;
        // To the next whole second waited (the countdown's step), or the end.
        const int64_t next = std::min<int64_t>(totalMs, (waited / 1000 + 1) * 1000);
        if (!run_.SleepFrom(mark, static_cast<int>(next - waited))) break;
        if (run_.State() == RUN_PAUSED) continue;
        // Clamped to waitS so the remaining time shown never goes below zero.
        const int64_t elapsed = std::min<int64_t>((counted + run_.SteadyMs() - countedFrom) / 1000, waitS);
        views_.SetWaitCountdown(true, static_cast<uint64_t>(elapsed * 1000),
                                static_cast<uint64_t>((waitS - elapsed) * 1000));
    }
    views_.SetWaitCountdown(false, 0, 0);
    // Decided by the stop request alone, whichever way the loop ended.
    return Stopped() ? WAIT_ABORTED : WAIT_DONE;
}

LocalResult PartWalker::ExecuteLocal(const ScenarioCommand& line, int& index) {
    const int32_t code = line.Message.Code;
    if (Is(code, S_END_REPEAT, R_END_REPEAT)) {
        if (stack_.Empty()) return LR_NO_REPEAT;
        // StepEnd returns -1 once the last pass is done and the block is popped. Otherwise index
        // becomes the return line minus one, because the caller increments it: a REPEAT at index 3
        // returns 4, so index is set to 3 and the next line run is 4.
        const int32_t back = stack_.StepEnd();
        endStep_ = back < 0 ? EndRepeatStep::Closed : EndRepeatStep::NextPass;
        if (back >= 0) index = back - 1;
        return LR_DONE;
    }
    if (Is(code, S_REPEAT, R_REPEAT)) {
        // The block starts at pass 1, and RepeatStack::Push treats a count below 1 as 1.
        stack_.Push(index, line.Message.Parameters.Repeat.Count);
        return LR_DONE;
    }
    if (Is(code, S_STOP_SCENARIO, R_STOP_SCENARIO)) return LR_STOP_SCENARIO;
    if (Is(code, S_WAIT, R_WAIT)) {
        if (run_.State() == RUN_STEP_BY_STEP) return LR_STEP_WAIT;
        switch (ExecuteWait(line)) {
            case WAIT_ABORTED: return LR_WAIT_ABORTED;
            case WAIT_PAST: return LR_TIME_PAST;
            case WAIT_SKIPPED: return LR_TIME_SKIPPED;
            case WAIT_DONE: break;
        }
        // A failed keep-alive after the wait marks the line as an error, yet the part goes on,
        // since LR_DONE is still returned.
        if (const int32_t rpc = c_.Generator->PoolServer(); rpc != 0) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "%s. Return code %d", kRpcFailedText, rpc);
            Set('2', buf);
        }
        return LR_DONE;
    }
    if (Is(code, S_LAUNCH_APPLICATION, R_LAUNCH_APPLICATION)) {
        const char* cl = line.Message.Parameters.LaunchApplication.CommandLine;
        // The command line is bounded by its field, and the stop flag lets a stop abandon the
        // program.
        app_ = RunExternalApplication(std::string_view(cl, strnlen(cl, sizeof line.Message.Parameters.LaunchApplication.CommandLine)),
                                      &run_.StopFlag());
        // A run stopped during the program ends the part without a result line.
        if (app_.Aborted) return LR_APP_LEFT;
        return app_.Started && app_.ExitCode == 0 ? LR_DONE : LR_APP_FAILED;
    }
    return IsGeneratorCode(code) ? LR_SEND : LR_DONE;
}

bool PartWalker::SendLine(int index, const ScenarioCommand& line) {
    CommandMessage message;
    // The line is copied, so resolving the statistics path changes only what is sent and never the
    // scenario's own line.
    std::memcpy(&message, &line.Message, sizeof message);
    CommandResult result{};
    // The result starts out as success, in case the generator leaves the status untouched.
    std::memcpy(result.Status, STATUS_OK, sizeof STATUS_OK);
    std::string statisticsFile;
    if (Is(message.Code, S_REGISTER_STATISTICS, R_REGISTER_STATISTICS) &&
        !ResolveStatisticsFile(message.Parameters.RegisterStatistics, c_.ScenarioFolder, statisticsFile)) {
        Set('2', std::string(c_.SenderPart ? kSenderStatisticsFileError : kReceiverStatisticsFileError) +
                     " Its path in the scenario's folder is too long for the command or holds characters it cannot "
                     "carry.");
        views_.SetFailedLine(index);
        AddLine(&line);
        return false;
    }
    const int32_t rpc = c_.Generator->Execute(c_.SenderPart, message, result);
    if (rpc != 0) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s. Return code %d", kRpcFailedText, rpc);
        Set('2', buf);
    } else {
        const std::string_view status(result.Status, strnlen(result.Status, sizeof result.Status));
        const std::string text(result.Message, strnlen(result.Message, sizeof result.Message));
        // Any status but success and error is a warning: the part goes on.
        Set(status == STATUS_OK ? '0' : status == STATUS_ERROR ? '2' : '1', text);
    }
    // An error marks the failed line and ends the part; warnings and successes let it continue.
    if (status_ == '2') {
        // Which file the generator was asked for, after what it says (unless
        // its answer names the file already, with the reason).
        if (!statisticsFile.empty() && text_.find(statisticsFile + ": ") == std::string::npos)
            text_ += " File: " + statisticsFile;
        views_.SetFailedLine(index);
        AddLine(&line);
        return false;
    }
    // On success the generator's message is replaced by the standard text.
    if (status_ == '0') text_ = "Command successful";
    AddLine(&line);
    return true;
}

// Runs one line that is not a comment; false when the part ends with it.
bool PartWalker::ExecuteLine(int& index, const ScenarioCommand& line) {
    // Status, text and the END REPEAT step are reset for each line, so nothing carries over from
    // the previous one.
    Set('0', "Command successful");
    endStep_ = EndRepeatStep::None;
    switch (ExecuteLocal(line, index)) {
        case LR_DONE:
            AddLine(&line);
            return true;
        case LR_SEND:
            return SendLine(index, line);
        case LR_STOP_SCENARIO:
            Set('0', "Scenario stopped by user command line (state: finished)");
            AddLine(&line);
            return false;
        case LR_WAIT_ABORTED:
            Set('2', "Wait aborted");
            AddLine(&line);
            return false;
        case LR_TIME_PAST:
            Set('1', "Specified time is older than current time");
            AddLine(&line);
            return true;
        case LR_TIME_SKIPPED:
            // Waiting an hour early or late would run the lines after it at
            // a time nobody chose: the part ends here.
            Set('2', "Specified local time does not exist (the clocks skip it when summer time starts)");
            AddLine(&line);
            return false;
        case LR_NO_REPEAT:
            Set('1', "No \"Repeat x Time(s)\" line corresponding to this \"End Repeat\" ");
            AddLine(&line);
            return true;
        case LR_STEP_WAIT:
            Set('0', "Instruction not executed for the step by step mode.");
            AddLine(&line);
            return true;
        case LR_APP_FAILED: {
            char buf[96];
            if (app_.Started)
                std::snprintf(buf, sizeof buf, "The external application failed. Return code: %d", app_.ExitCode);
            else
                std::snprintf(buf, sizeof buf, "The external application doesn't start.");
            Set('2', buf);
            AddLine(&line);
            return false;
        }
        case LR_APP_LEFT:
            // A stopped run adds no result line for the program it left.
            return false;
    }
    return false;
}

void PartWalker::EndCommon() {
    // A stopped run posts neither finished nor break. Otherwise an error on the last reported line
    // posts a break.
    if (!Stopped()) {
        if (lastStatus_ == '2')
            views_.PostPartBreak();
        else
            views_.PostPartFinished();
    }
    views_.StopProgress();
}

void PartWalker::Run() {
    const int n = static_cast<int>(c_.Lines.size());
    int index = 0;
    // A part without lines starts and ends as every part does: its two
    // lines tell the user that it ran.
    if (n == 0 && !Stopped()) {
        Set('0', kStartingText);
        AddLine(nullptr);
    }
    while (index < n && !Stopped()) {
        // Only at index 0, which END REPEAT never returns to: the smallest return line is 1, so
        // the banner appears once.
        if (index == 0) {
            Set('0', kStartingText);
            AddLine(nullptr);
        }
        // The wake mark is taken before the state is read, as in ExecuteWait, so a resume is not
        // missed.
        for (uint64_t m = run_.WakeMark(); run_.State() == RUN_PAUSED && !Stopped(); m = run_.WakeMark())
            run_.SleepFrom(m, run_.PollMs);
        if (Stopped()) break;
        views_.SetCurrentLine(index);
        const ScenarioCommand& line = c_.Lines[static_cast<std::size_t>(index)];
        // ExecuteLine may move index back for END REPEAT; the increment below then lands on the
        // block's first line.
        if (!IsComment(line) && !ExecuteLine(index, line)) break;
        ++index;
        views_.SetCurrentLine(index);
    }
    EndCommon();
    // The stopped banner is skipped only for an empty part stopped before it started, which also
    // wrote no start banner.
    if (n > 0 || !Stopped()) {
        // The repeat stack is left as it is while the run is closing.
        if (!run_.Closing()) stack_.Clear();
        Set('1', c_.SenderPart ? kSenderStoppedText : kReceiverStoppedText);
        AddLine(nullptr);
    }
    views_.SetPartFinished();
}

// False when the run was stopped meanwhile.
bool PartWalker::WaitForStepPermit() {
    // Until a permit arrives, each poll posts a step request to the views and sleeps from a fresh
    // wake mark.
    for (uint64_t m = run_.WakeMark(); !views_.StepPermit(); m = run_.WakeMark()) {
        if (Stopped()) return false;
        views_.PostWaitStep();
        run_.SleepFrom(m, run_.PollMs);
    }
    if (Stopped()) return false;
    // One line per step, unless Go let the part run on.
    if (run_.State() != RUN_RUNNING) views_.ClearStepPermit();
    return true;
}

void PartWalker::Step() {
    const int n = static_cast<int>(c_.Lines.size());
    // Advances past consecutive comment lines, moving the current-line marker with them.
    auto passComments = [&](int& index) {
        while (index < n && IsComment(c_.Lines[static_cast<std::size_t>(index)])) {
            ++index;
            views_.SetCurrentLine(index);
        }
    };
    int index = 0;
    while (index < n && !Stopped()) {
        if (!WaitForStepPermit()) {
            if (!run_.Closing()) stack_.Clear();
            return;
        }
        views_.SetCurrentLine(index);
        const ScenarioCommand& line = c_.Lines[static_cast<std::size_t>(index)];
        if (IsComment(line)) {
            // A run of comments costs one step.
            passComments(index);
            continue;
        }
        if (!ExecuteLine(index, line)) break;
        ++index;
        views_.SetCurrentLine(index);
        // Comments that follow an executed line are passed over right away, so the next step lands
        // on a real line.
        passComments(index);
    }
    EndCommon();
    if (!run_.Closing()) stack_.Clear();
    views_.SetPartFinished();
}

}  // namespace

// The context must remain valid until the chosen walk returns.
void RunPartThread(PartRunContext& context, PartMode mode) {
    PartWalker walker(context);
    if (mode == PartMode::Run)
        walker.Run();
    else
        walker.Step();
}

}  // namespace nv
