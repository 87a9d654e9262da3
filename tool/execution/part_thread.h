#pragma once
// The thread of one scenario part: walks the part's lines, runs REPEAT, END
// REPEAT, WAIT, STOP SCENARIO and LAUNCH EXTERNAL APPLICATION itself, sends
// every other line to the generator, and reports each executed line.
#include <cstdint>
#include <string>
#include <vector>

#include "common/automation/command_message.h"
#include "tool/execution/results_file.h"
#include "tool/execution/run_control.h"
#include "tool/scenario/scenario_command.h"

namespace nv {

class AutomationClient;

// The windows of a part as its thread reaches them. Every call comes from the
// part thread; it may wait while the window is far behind, but never once the
// run is stopped (the GUI thread may then be joining the thread).
class PartViews {
public:
    virtual ~PartViews() = default;
    virtual void SetCurrentLine(int index) = 0;
    virtual void SetFailedLine(int index) = 0;
    virtual void AddResultLine(const ResultLine& line) = 0;
    virtual void SetWaitCountdown(bool inProgress, uint64_t elapsedMs, uint64_t remainingMs) = 0;
    virtual void PostPartFinished() = 0;
    virtual void PostPartBreak() = 0;
    virtual void PostWaitStep() = 0;
    virtual void StopProgress() = 0;
    virtual bool StepPermit() = 0;
    virtual void ClearStepPermit() = 0;
    virtual void SetPartFinished() = 0;
};

// The generator's procedures a part thread calls; each returns the RPC status.
class GeneratorCalls {
public:
    virtual ~GeneratorCalls() = default;
    virtual int32_t Execute(bool senderPart, const CommandMessage& message, CommandResult& result) = 0;
    virtual int32_t PoolServer() = 0;
};

// GeneratorCalls over the automation client.
class ClientGeneratorCalls : public GeneratorCalls {
public:
    explicit ClientGeneratorCalls(AutomationClient& client) : m_Client(client) {}
    int32_t Execute(bool senderPart, const CommandMessage& message, CommandResult& result) override;
    int32_t PoolServer() override;

private:
    AutomationClient& m_Client;
};

enum class PartMode { Run, Step };

struct PartRunContext {
    bool SenderPart = true;                 // the part this thread runs
    std::vector<ScenarioCommand> Lines;     // the part's lines, without the placeholder
    PartViews* Views = nullptr;
    GeneratorCalls* Generator = nullptr;
    RunControl* Run = nullptr;
    // Where a statistics file named without its folder is made (file-system
    // form); empty: the name is sent as it stands.
    std::string ScenarioFolder;
};

// The thread routine of a part (Run or step-by-step mode).
void RunPartThread(PartRunContext& context, PartMode mode);

// Results texts of the part threads.
inline constexpr char kStartingText[] = "-- Starting scenario execution";
inline constexpr char kSenderStoppedText[] = "-- The scenario for the Sender Part is stopped";
inline constexpr char kReceiverStoppedText[] = "-- The scenario for the Receiver Part is stopped";
inline constexpr char kRpcFailedText[] = "RPC connection with NVV2 failed. Can't send command";
inline constexpr char kSenderStatisticsFileError[] = "Error: can't create/open the Sender statistics file.";
inline constexpr char kReceiverStatisticsFileError[] = "Error: can't create/open the Receiver statistics file.";

}  // namespace nv
