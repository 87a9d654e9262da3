#pragma once
// The application object's members that the frames, views and worker
// threads read, and the other globals of the tool. The Qt application
// object (CAutomatonApp) derives from CAutomatonAppData; tests make one of
// their own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/shared/automation_port.h"
#include "platform/log/trace.h"
#include "tool/scenario/run_state.h"
#include "tool/scenario/scenario_command.h"

class QTreeWidgetItem;

// Copy buffer states.
constexpr int32_t kCopyBufferCopied = 0;
constexpr int32_t kCopyBufferCut = 1;
constexpr int32_t kCopyBufferNothing = 2;

// A copy buffer: the records it holds, in order; it owns them.
using CopyBuffer = std::vector<std::unique_ptr<ScenarioCommand>>;

class CAutomatonAppData {
public:
    CAutomatonAppData();
    virtual ~CAutomatonAppData();
    CAutomatonAppData(const CAutomatonAppData&) = delete;
    CAutomatonAppData& operator=(const CAutomatonAppData&) = delete;

    // Root item of the active scenario in the scenario list (GUI thread).
    QTreeWidgetItem* ActiveScenarioItem = nullptr;
    // The generator's main window: its process id, 0 when unknown.
    std::atomic<uint32_t> GeneratorWindow{0};
    // Always 8 here: every Linux counts as the newest supported system.
    int32_t OsVersionCode = 8;
    // The generator's executable path.
    std::string GeneratorPath;
    std::atomic<int32_t> RunStateValue{RUN_IDLE};
    int32_t CopyBufferState = kCopyBufferNothing;
    CopyBuffer SenderCopyBuffer;
    CopyBuffer ReceiverCopyBuffer;
    std::atomic<uint8_t> WorkersMayRun{0};
    uint8_t OpeningFile = 0;
    std::atomic<uint8_t> KeepRpcBound{0};
    std::atomic<uint8_t> EditMode{1};
    std::atomic<uint8_t> Closing{0};
    std::atomic<int32_t> RpcPort{nv::kDefaultRpcPort};
    uint8_t SessionEnding = 0;
    std::atomic<uint8_t> CommandLineMode{0};
    uint8_t StartRun = 0;
    uint8_t OpenScenario = 0;
    uint8_t StopRequested = 0;
    std::string ScenarioToOpen;

    bool IsIdle() const { return RunStateValue.load(std::memory_order_relaxed) == RUN_IDLE; }
    bool InEditMode() const { return EditMode.load(std::memory_order_relaxed) != 0; }
    // The copy buffer of a part (kSenderPart or kReceiverPart).
    CopyBuffer& CopyBufferOf(uint8_t part) { return part == kReceiverPart ? ReceiverCopyBuffer : SenderCopyBuffer; }
};

// The one application object (null before it is built and after it ends).
CAutomatonAppData* TheAutomatonApp();

// The trace level of this program ("AutomatonDebugLevel"): 0x1101 until the
// settings are read.
inline std::atomic<int32_t>& g_DebugLevel = g_GeneratorDebugLevel;
constexpr int32_t kToolStartTraceLevel = 0x1101;

// Results and WAIT dates in local time (1) or UTC (0): "UseLocalTime".
extern std::atomic<uint8_t> g_UseLocalTime;
// Binary multiples (1) or decimal (0) in dialogs and descriptions: "UsedUnit".
extern std::atomic<uint8_t> g_UsedUnit;
// <XDG data folder>/Korvex/Netvolley V2 and its two sub-folders.
extern std::string g_PublicDataFolder;
extern std::string g_ContextFilesFolder;
extern std::string g_AutomationFilesFolder;
// Each created or opened scenario adds 1.
extern int32_t g_ScenarioCounter;

// The program's title, the caption of its boxes.
inline constexpr const char* kToolTitle = "Automation Tool for Netvolley V2 Zentrel";
