/*
 * Turns automation command messages into actions on the generator's sender and receiver parts, and
 * builds each answer. An Execute*Command entry refuses a code outside the known span, clears the
 * rows' reasons, decodes the message once into a CommandValues arm and runs the matching handler;
 * most handlers run in one job passed to Gui, which goes through the invoker or, without one, runs
 * inline under inlineLock_. Stop commands and the waits after SET AND START stay outside that job
 * and poll runtime statistics through WaitUntil, which sleeps until a sender row change or
 * pollMs_. Handlers share the g_Context rows, the g_SenderCnxStatus and g_ReceiverCnxStatus marks
 * and the reason arrays, which BuildCommandResult reads when an outcome is not RES_OK. After
 * Shutdown no Gui job runs and every wait returns.
 */
#include "generator/automation/generator_dispatch.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/automation/automation_wire.h"
#include "generator/config/context_record.h"
#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/sending/law_choice_rule.h"
#include "generator/engine/sending/packet_size_rule.h"
#include "generator/config/row_value_rules.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/text/user_file.h"

namespace nv {

namespace {

// Rows per part: every per-row loop here walks indices 0 to 15 of the sender and receiver tables.
constexpr int kCnx = 16;
// WorkingMode value of a receiver row that StartReceiver does not expect to become active, so such
// a row is never marked as not started.
constexpr int32_t kDisableMode = 5;

// Relaxed load: a snapshot of whether row i's sender thread runs, with no ordering against the
// row's other counters.
bool SenderRunning(int i) {
    return g_RuntimeStatistics.Cnx[i].Running.load(std::memory_order_relaxed) != 0;
}

bool AnySenderRunning() {
    for (int i = 0; i < kCnx; ++i)
        if (SenderRunning(i)) return true;
    return false;
}

bool ReceiverActive(int i) {
    return g_RuntimeStatistics.RxCnx[i].Active.load(std::memory_order_relaxed) != 0;
}

// g_CnxThreadRunning is a plain byte read atomically through atomic_ref; a starter still at work
// counts as started for the export checks.
bool StarterRunning() {
    return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0;
}

// False while the application data does not exist yet, as well as before startup ends.
bool StartupFinished() {
    CNetvolleyAppData* app = TheAppData();
    return app && app->m_bStartupFinished.load() != 0;
}

// SET AND START answers the most severe of what happened to its connections.
int SeverityOf(int32_t r) {
    // Ranking used by MoreSevere: no resource 6, invalid address 5, cannot start 4, volume held 3,
    // already active 2, any other non-OK code 1, RES_OK 0.
    switch (r) {
        case RES_CNX_NO_RESOURCE: return 6;
        case RES_SENDER_INVALID_ADDRESS: return 5;
        case RES_CNX_CANNOT_START: return 4;
        case RES_VOLUME_HELD: return 3;
        case RES_CNX_ALREADY_ACTIVE: return 2;
        default: return r == RES_OK ? 0 : 1;
    }
}

// On equal severity the first argument stays; e.g. MoreSevere(RES_CNX_ALREADY_ACTIVE,
// RES_VOLUME_HELD) gives RES_VOLUME_HELD (3 over 2).
int32_t MoreSevere(int32_t a, int32_t b) {
    return SeverityOf(b) > SeverityOf(a) ? b : a;
}

// A code that no command of either part has: such a line is answered with an
// error naming it, never carried out nor taken as done.
bool IsUnknownCode(int32_t code) {
    // Only codes below S_COMMENT or above R_LAUNCH_APPLICATION are refused; any code in between
    // goes on to DecodeCommand.
    return code < S_COMMENT || code > R_LAUNCH_APPLICATION;
}

// The answer carries no row marks and no detail, only the code; the caller returns at once, before
// reasons are cleared or anything is decoded.
int32_t RefuseUnknownCode(int32_t code, CommandResult& result) {
    WriteTrace(TRACE_ERROR, "From Automation: unknown command code %d refused", code);
    BuildCommandResultText(result, RES_UNKNOWN_COMMAND, {}, {}, code);
    return RES_UNKNOWN_COMMAND;
}

// The reason of a start that failed at once (given up for want of an
// acknowledge), as its row shows it.
std::string FailureReason(int i) {
    // Empty unless StartFailed is set, so only a row whose start failed gives its status text as a
    // reason.
    const CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
    return rt.StartFailed.load() != 0 ? rt.StatusText() : std::string();
}

void CopyText(char* field, std::size_t size, const std::string& text) {
    // Zero-fills first and copies at most size - 1 bytes, so the field always ends in a zero byte:
    // with size 16, a 20-byte text keeps its first 15 bytes.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

// receiverSelections_ gives 16 interface selections of this object's own, used for a receiver row
// when the host offers none.
GeneratorDispatch::GeneratorDispatch(AutomationHost& host, Invoker invoker)
    : host_(host), invoker_(std::move(invoker)), receiverSelections_(new InterfaceSelection[kCnx]) {}

// Shutdown here makes any later Gui call refuse its job and wakes a thread waiting in WaitUntil.
GeneratorDispatch::~GeneratorDispatch() { Shutdown(); }

void GeneratorDispatch::Shutdown() {
    // The flag is set before the change is noted, so a waiter woken by that change finds Gui
    // refusing its next job and returns.
    shutdown_.store(true);
    NoteSenderRowChange();
}

// Returns false only on shutdown or when the invoker refuses; with no invoker the job runs on the
// calling thread, one job at a time under inlineLock_.
bool GeneratorDispatch::Gui(const std::function<void()>& job) {
    if (shutdown_.load()) return false;
    if (invoker_) return invoker_(job);
    std::lock_guard lock(inlineLock_);
    job();
    return true;
}

// The condition is tested inside a Gui job, on the same thread as the handlers; the loop ends when
// it holds or when Gui refuses after shutdown.
void GeneratorDispatch::WaitUntil(const std::function<bool()>& done) {
    for (;;) {
        // The count before the look: a row that ends between the look and
        // the wait has moved it, and the wait returns at once.
        const uint64_t seen = SenderRowChanges();
        bool finished = true;
        if (!Gui([&] { finished = done(); })) return;
        if (finished) return;
        // Sleeps until the change count moves past the one read before the test, or for pollMs_
        // milliseconds, then tests again.
        WaitSenderRowChange(seen, pollMs_.load());
    }
}

// --- Control procedures ---------------------------------------------------------

int32_t GeneratorDispatch::VersionOfNVV2() {
    // Entry points trace at error level so each automation call shows in the trace; the answer is
    // the constant version word.
    WriteTrace(TRACE_ERROR, "From Automation:VersionOfNVV2");
    return kNvv2VersionWord;
}

// Answers 3 while startup is unfinished, 4 while any sender row runs or receiver row is active, 0
// once file receiving is stopped, 5 while the file listener still serves, and 3 otherwise.
int32_t GeneratorDispatch::IsNVV2ReadyToExecuteScenario() {
    WriteTrace(TRACE_ERROR, "From Automation:IsNVV2ReadyToExecuteScenario");
    CNetvolleyAppData* app = TheAppData();
    if (!app || !app->m_bStartupFinished.load()) return 3;
    for (int i = 0; i < kCnx; ++i)
        if (SenderRunning(i) || ReceiverActive(i)) return 4;
    // Asks the file receiver to stop; a true result means it is stopped and the generator is
    // ready.
    if (app->StopFileReceiving(true)) {
        WriteTrace(TRACE_DETAIL, "IsNVV2ReadyToExecuteScenario finish");
        return 0;
    }
    if (g_FileReceiverState.load() == FR_SERVING) return 5;
    return 3;
}

// A non-zero start waits in 100 ms steps for startup (or shutdown) and then enters scenario mode
// on the GUI side; zero leaves it, passing stopped on, and starts file receiving again. The result
// is always 0.
int32_t GeneratorDispatch::PrepareNVV2ForExecution(int32_t start, int32_t stopped) {
    WriteTrace(TRACE_ERROR, "From Automation:PrepareNVV2ForExecution");
    if (start != 0) {
        while (!StartupFinished() && !shutdown_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // DisableMenu(false) sets m_bScenarioMode to 1 before the host enters scenario mode.
        Gui([&] {
            DisableMenu(false);
            host_.EnterScenarioMode();
        });
    } else {
        Gui([&] {
            DisableMenu(true);
            host_.LeaveScenarioMode(stopped);
        });
        ResumeFileReceiving();
    }
    WriteTrace(TRACE_ERROR, "From Automation:Out PrepareNVV2ForExecution");
    return 0;
}

// Waits at most 10,000 ms in 50 ms steps (200 sleeps), ending early once the stop request is
// cleared, the listener is idle, or shutdown began.
void GeneratorDispatch::ResumeFileReceiving() {
    // The readiness check asked the listener to end; one that is still
    // ending (it looks every 500 ms, later on a loaded machine) ends first,
    // or the new start would find it running and leave it to end.
    for (int waited = 0; waited < 10000 && g_bStopFileReceiver.load() && g_FileReceiverState.load() != FR_IDLE &&
                         !shutdown_.load();
         waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The listener is restarted only when the application exists and its startup has finished.
    Gui([] {
        if (CNetvolleyAppData* app = TheAppData(); app && app->m_bStartupFinished.load()) app->StartFileReceiver();
    });
}

// Always answers 1.
int32_t GeneratorDispatch::PoolServer() {
    WriteTrace(TRACE_ERROR, "From Automation:PoolServer");
    return 1;
}

// Stores the window as 32 bits when reg is 1 and clears it for any other reg; the process id is
// returned either way, and an unfinished startup is only traced.
std::intptr_t GeneratorDispatch::RegisterAutomationWindow(std::intptr_t window, int32_t reg) {
    if (!StartupFinished()) WriteTrace(TRACE_ERROR, "App not started");
    if (CNetvolleyAppData* app = TheAppData())
        app->m_hAutomationWnd.store(reg == 1 ? static_cast<uint32_t>(window) : 0);
    // Window handles are process ids here.
    return static_cast<std::intptr_t>(::getpid());
}

void GeneratorDispatch::DisableMenu(bool enable) {
    WriteTrace(TRACE_ERROR, "From Automation:DisableMenu");
    // enable true clears the scenario flag (0), false sets it (1); the host then shows the
    // matching menu state.
    if (CNetvolleyAppData* app = TheAppData()) app->m_bScenarioMode.store(enable ? 0 : 1);
    host_.ShowScenarioMode(enable);
    WriteTrace(TRACE_DETAIL, "Disable menu finished");
}

// --- Sender commands ------------------------------------------------------------

int32_t GeneratorDispatch::ExecuteSenderCommand(const CommandMessage& message, CommandResult& result) {
    WriteTrace(TRACE_ERROR, "From Automation:ExecuteSenderCommand");
    // The status starts as OK; only a non-OK outcome rewrites the result through
    // BuildCommandResult.
    std::memcpy(result.Status, STATUS_OK, sizeof STATUS_OK);
    WriteTrace(TRACE_DETAIL, "ExecuteSenderCommand");
    if (IsUnknownCode(message.Code)) return RefuseUnknownCode(message.Code, result);
    // Reasons are cleared on the GUI side, where the handlers write them.
    Gui([&] { reasons_.fill(std::string()); });
    const CommandValues values = DecodeCommand(message);
    int32_t outcome = RES_OK;
    switch (message.Code) {
        // Stop commands run here rather than in one Gui job because they wait for rows to end and
        // WaitUntil issues its own Gui jobs between waits.
        case S_STOP_ALL_CNX:
            outcome = StopAllCnx();
            break;
        case S_STOP_CNX:
            outcome = StopCnx(std::get<StopCnxValues>(values));
            break;
        default:
            // Every other handler runs as one Gui job, so it reads and changes g_Context and the
            // host pages without another job in between.
            Gui([&] {
                switch (message.Code) {
                    case S_LOAD_CONTEXT: outcome = SenderLoadContext(std::get<LoadContextValues>(values)); break;
                    case S_REGISTER_STATISTICS:
                        outcome = SetStatsParam(true, std::get<RegisterStatisticsValues>(values));
                        break;
                    case S_SELECT_COLUMNS: outcome = SelectColumns(true, std::get<SelectColumnsValues>(values)); break;
                    case S_SELECT_INTERFACE:
                        outcome = SenderSelectInterface(std::get<SelectInterfaceValues>(values));
                        break;
                    case S_SET_SPECIFIC_PARAMETERS: outcome = SetDelayRS(std::get<SetDelayValues>(values)); break;
                    case S_SET_AND_START_CNX: outcome = SetAndStartCnx(std::get<StartCnxValues>(values)); break;
                    case S_ENABLE_EXPORT: outcome = EnableSenderExport(); break;
                    case S_DISABLE_EXPORT: outcome = DisableSenderExport(); break;
                    default: break;
                }
            });
    }
    // After the start job: rows refused at start are waited for until idle, then cleanly started
    // rows for their first packet; both waits run outside any Gui job, and a failure found while
    // waiting raises the outcome by severity.
    if (message.Code == S_SET_AND_START_CNX) {
        WaitForFailedStarts();
        outcome = MoreSevere(outcome, WaitForFirstPackets());
    }
    // The page is refreshed after every sender command; BuildCommandResult gets MaxFileSize from
    // the raw message, not from the decoded values.
    Gui([&] {
        WriteTrace(TRACE_DETAIL, "FillDialog");
        host_.FillSenderPage();
        if (outcome != RES_OK)
            BuildCommandResult(result, outcome, message.Parameters.RegisterStatistics.MaxFileSize);
    });
    WriteTrace(TRACE_DETAIL, "ExecuteSenderCommand end");
    return outcome;
}

int32_t GeneratorDispatch::SenderLoadContext(const LoadContextValues& v) {
    WriteTrace(TRACE_DETAIL, "S_LOAD_CONTEXT deb");
    // Refused as a whole when any sender row runs; no context is loaded then.
    const bool running = AnySenderRunning();
    WriteTrace(TRACE_DETAIL, "S_LOAD_CONTEXT after for");
    if (running) return RES_CNX_RUNNING_NO_LOAD;
    const int32_t outcome = LoadContext(v, true);
    if (outcome == RES_OK) WriteTrace(TRACE_DETAIL, "S_LOAD_CONTEXT end");
    return outcome;
}

int32_t GeneratorDispatch::SenderSelectInterface(const SelectInterfaceValues& v) {
    // Marks are reset for all rows; only selected rows get a new mark.
    g_SenderCnxStatus.fill(0);
    int32_t outcome = RES_OK;
    for (int i = 0; i < kCnx; ++i) {
        if (!v.cnx[i]) continue;
        // A running row keeps its interface and is marked 3; it still gets its page refreshed.
        if (SenderRunning(i)) {
            g_SenderCnxStatus[i] = 3;
        } else {
            outcome = SelectInterfaceOnCnx(i, v, true);
        }
        host_.RefreshSenderCnx(i);
        // The first row whose interface is not found ends the loop after its refresh; rows after
        // it are left as they were.
        if (outcome != RES_OK) break;
    }
    // A not-found error stays over the already-active warning.
    if (outcome == RES_OK)
        for (int32_t mark : g_SenderCnxStatus)
            if (mark == 3) outcome = RES_CNX_ALREADY_ACTIVE;
    return outcome;
}

int32_t GeneratorDispatch::SetAndStartCnx(const StartCnxValues& v) {
    // Per-command flags: refusedAtStart_ rows are waited for until idle, startedNow_ rows for
    // their first packet.
    refusedAtStart_.fill(false);
    startedNow_.fill(false);
    // With no sender row started, the page is switched to unitary mode before any row is written.
    if (!host_.IsAnySenderCnxStarted()) host_.SenderUnitaryMode();
    g_SenderCnxStatus.fill(0);
    int32_t outcome = RES_OK;
    // Every running row is marked 3, selected or not, but the outcome becomes already active only
    // when a selected row runs.
    for (int i = 0; i < kCnx; ++i) {
        if (!SenderRunning(i)) continue;
        g_SenderCnxStatus[i] = 3;
        if (v.cnx[i]) outcome = RES_CNX_ALREADY_ACTIVE;
    }
    bool addressInvalid = false;
    // Each selected idle row is written and started, its outcome merged by severity; e.g. one
    // selected row running (2) and another with its volume held (3) answer RES_VOLUME_HELD.
    for (int i = 0; i < kCnx; ++i) {
        if (!v.cnx[i] || g_SenderCnxStatus[i] == 3) continue;
        outcome = MoreSevere(outcome, StartOneCnx(i, v, addressInvalid));
        host_.RefreshSenderCnx(i);
    }
    // Address refusals are counted once after all rows, at severity 5.
    if (addressInvalid) outcome = MoreSevere(outcome, RES_SENDER_INVALID_ADDRESS);
    return outcome;
}

int32_t GeneratorDispatch::StartOneCnx(int i, const StartCnxValues& v, bool& addressInvalid) {
    // The row's address before the line writes it, so RefuseAddress can put it back.
    const std::string earlier(FieldText(g_Context.SenderCnx[i].Address));
    // The whole line is written to the row before its address is checked; a held volume is
    // remembered for the answer.
    const bool volumeHeld = SetSenderCnx(i, v) == RES_VOLUME_HELD;
    // A refused address leaves the row unstarted and returns RES_OK; the caller reports it through
    // addressInvalid.
    if (RefuseAddress(true, i, v.address, v.addressTooLong, earlier)) {
        addressInvalid = true;
        return RES_OK;
    }
    // A row whose port or DSCP was out of range cannot start: it is reported
    // as such, never started on an old port.
    const bool refused = v.dscpInvalid || v.portInvalid;
    if (refused) {
        WriteTrace(TRACE_ERROR, "From Automation: connection %d can't be started with these values", i + 1);
        reasons_[i] = v.portInvalid ? "The port is out of range (1 to 65535)." : "The DSCP is out of range (0 to 63).";
    }
    // A refused row, or one the host does not find ready, skips the start and ends at the bottom
    // with status 2.
    if (!refused && host_.IsSenderCnxReady(i)) {
        // A row whose sizes its packets cannot have, or whose delays come
        // from no law (or from one the law editor refuses), starts as a
        // click on its button starts it, and fails
        // before its first packet saying why.
        const CnxParameters& row = g_Context.SenderCnx[i];
        // Checked on the row as just written; such a row is still started through the host, then
        // answered as unable to start and waited for by WaitForFailedStarts instead of
        // WaitForFirstPackets.
        const bool refusedAtStart = nv::CheckRowPacketSizes(row, g_Context, nv::RowSendsIpv6(row)).refused ||
                                    nv::CheckRowLaws(row, g_Context) == nv::MissingLaw::Delay ||
                                    !nv::RefusedSenderValues(row, g_Context.UnitaryMode != 0).empty();
        int32_t r = host_.StartSenderCnx(i);
        if (r == RES_OK && refusedAtStart) {
            refusedAtStart_[static_cast<std::size_t>(i)] = true;
            r = RES_CNX_CANNOT_START;
        }
        // Only a clean start is waited for until its first packet.
        if (r == RES_OK && !refusedAtStart) startedNow_[static_cast<std::size_t>(i)] = true;
        if (r != RES_OK) {
            g_SenderCnxStatus[i] = 2;
            // A row refused by the host takes its failure text when its start failed; a row
            // refused at start gets its reason later from WaitForFailedStarts.
            if (!refusedAtStart) reasons_[i] = FailureReason(i);
        }
        // A held volume is reported only for a row that started, with status 4.
        if (r == RES_OK && volumeHeld) {
            g_SenderCnxStatus[i] = 4;
            r = RES_VOLUME_HELD;
        }
        return r;
    }
    g_SenderCnxStatus[i] = 2;
    // The host's refusal text is used only when no port or DSCP reason was set.
    if (reasons_[i].empty()) reasons_[i] = host_.SenderRefusal(i);
    return RES_CNX_CANNOT_START;
}

// A row that failed its start shows why for a moment; the next line finds
// it idle. Its thread ends by itself within a few seconds: the wait is
// bounded all the same.
void GeneratorDispatch::WaitForFailedStarts() {
    // One 10-second deadline is shared by all such rows; each row's status text is read after its
    // wait, even when the deadline ended it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < kCnx; ++i) {
        if (!refusedAtStart_[static_cast<std::size_t>(i)]) continue;
        const CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
        WaitUntil([&] {
            return (rt.Running.load() == 0 && rt.State.load() == 0) || std::chrono::steady_clock::now() > end;
        });
        reasons_[static_cast<std::size_t>(i)] = rt.StatusText();
    }
}

// A started row answers when its first packet has left or when it failed
// (its name did not resolve, the system refused its packets): a failed row
// is answered as one that cannot start. The wait is bounded: a row still
// connecting then counts as started.
int32_t GeneratorDispatch::WaitForFirstPackets() {
    // One deadline of firstPacketWaitMs_ serves all started rows, so a late row gets only what
    // earlier rows left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(firstPacketWaitMs_.load());
    int32_t outcome = RES_OK;
    for (int i = 0; i < kCnx; ++i) {
        if (!startedNow_[static_cast<std::size_t>(i)]) continue;
        const CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
        WaitUntil([&] {
            // The wait ends on a failed start, a first packet sent, a row back to idle, or the
            // deadline.
            return rt.StartFailed.load() != 0 || rt.TxPackets.load() != 0 ||
                   (rt.Running.load() == 0 && rt.State.load() == 0) || std::chrono::steady_clock::now() > end;
        });
        // Only a row with StartFailed set is reported; one that sent a packet, went idle without
        // failing or was still connecting at the deadline counts as started.
        if (rt.StartFailed.load() == 0) continue;
        g_SenderCnxStatus[i] = 2;
        reasons_[static_cast<std::size_t>(i)] = rt.StatusText();
        outcome = MoreSevere(outcome, RES_CNX_CANNOT_START);
    }
    return outcome;
}

int32_t GeneratorDispatch::SetSenderCnx(int i, const StartCnxValues& v) {
    WriteTrace(TRACE_ERROR, "From Automation:SetSenderCnx ");
    // Units are binary when g_GeneratorUsedUnit is non-zero.
    const bool whole = ApplySenderCnx(g_Context.SenderCnx[i], v, g_GeneratorUsedUnit.load() != 0);
    // The duration goes to the host only when positive; the host is told whether the line gave an
    // address.
    if (v.duration > 0) host_.SetCnxDuration(i, v.duration);
    host_.SenderRowChanged(i, !v.address.empty());
    return whole ? RES_OK : RES_VOLUME_HELD;
}

int32_t GeneratorDispatch::EnableSenderExport() {
    // An export already enabled is left as it is.
    if (g_SenderExport.AutoExport) return RES_EXPORT_ALREADY_ON;
    g_SenderExport.AutoExport = 1;
    // The status is set whatever StartSenderExport returns; that result is the answer.
    const int32_t outcome = host_.StartSenderExport();
    // A file that could not be opened (or is full) keeps "Export is stopped".
    host_.SetSenderExportStatus(kExportStatusEnabledUnlessStopped);
    return outcome;
}

int32_t GeneratorDispatch::StopAllCnx() {
    bool running = false;
    // The check and the stop share one Gui job, so no row can start between them.
    Gui([&] {
        running = AnySenderRunning();
        if (running) host_.StopAllSenderCnx();
    });
    if (!running) return RES_CNX_ALREADY_STOPPED;
    // No deadline here: the wait ends when no sender row is started, or on shutdown.
    WaitUntil([&] { return !host_.IsAnySenderCnxStarted(); });
    return RES_OK;
}

int32_t GeneratorDispatch::StopCnx(const StopCnxValues& v) {
    bool oneIdle = false;
    Gui([&] { g_SenderCnxStatus.fill(0); });
    // Rows are stopped one after another, each waited for until Running and State are both zero
    // before the next is handled.
    for (int i = 0; i < kCnx; ++i) {
        if (!v.cnx[i]) continue;
        Gui([&] {
            if (!SenderRunning(i)) {
                // A selected row already idle is marked 1 and makes the answer already stopped,
                // while the other selected rows are still stopped.
                g_SenderCnxStatus[i] = 1;
                oneIdle = true;
            } else {
                host_.StopSenderCnx(i);
            }
        });
        const CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
        WaitUntil([&] { return rt.Running.load() == 0 && rt.State.load() == 0; });
    }
    return oneIdle ? RES_CNX_SELECTED_ALREADY_STOPPED : RES_OK;
}

int32_t GeneratorDispatch::DisableSenderExport() {
    // A starter still at work counts as started, so the export cannot be switched off under it.
    const bool started = host_.IsAnySenderCnxStarted() || StarterRunning();
    if (!host_.SenderExportOpen()) {
        // The file is closed already: after REGISTER STATISTICS, or on a
        // problem (Max Size, a file that cannot be opened). The answer says
        // so; with no connection started the export is turned off all the
        // same, so that the next ENABLE opens the file again rather than
        // answer that the export is already activated. A page that shows
        // "Export is stopped" keeps showing it.
        if (!started && g_SenderExport.AutoExport) {
            g_SenderExport.AutoExport = 0;
            host_.SetSenderExportStatus(kExportStatusTurnedOff);
        }
        return RES_SENDER_EXPORT_ALREADY_OFF;
    }
    // With the file open and a connection started, the export stays on.
    if (started) return RES_CNX_RUNNING_NO_EXPORT_OFF;
    g_SenderExport.AutoExport = 0;
    host_.StopSenderExport();
    host_.SetSenderExportStatus(kExportStatusDisabled);
    return RES_OK;
}

// --- Receiver commands ----------------------------------------------------------

int32_t GeneratorDispatch::ExecuteReceiverCommand(const CommandMessage& message, CommandResult& result) {
    WriteTrace(TRACE_ERROR, "From Automation:ExecuteReceiverCommand");
    std::memcpy(result.Status, STATUS_OK, sizeof STATUS_OK);
    if (IsUnknownCode(message.Code)) return RefuseUnknownCode(message.Code, result);
    Gui([&] { receiverReasons_.fill(std::string()); });
    const CommandValues values = DecodeCommand(message);
    int32_t outcome = RES_OK;
    // The stop runs outside any Gui job because StopReceiver waits for rows through WaitUntil.
    if (message.Code == R_STOP_RECEIVER) {
        outcome = StopReceiver();
    } else {
        Gui([&] {
            switch (message.Code) {
                case R_LOAD_CONTEXT: outcome = ReceiverLoadContext(std::get<LoadContextValues>(values)); break;
                case R_REGISTER_STATISTICS:
                    outcome = SetStatsParam(false, std::get<RegisterStatisticsValues>(values));
                    break;
                case R_SELECT_COLUMNS: outcome = SelectColumns(false, std::get<SelectColumnsValues>(values)); break;
                case R_SELECT_INTERFACE:
                    outcome = ReceiverSelectInterface(std::get<SelectInterfaceValues>(values));
                    break;
                case R_SET_CNX: outcome = SetCnxCommand(std::get<SetCnxValues>(values)); break;
                case R_SET_SPECIFIC_PARAMETERS: outcome = SetDelayRS(std::get<SetDelayValues>(values)); break;
                case R_START_RECEIVER: outcome = StartReceiver(); break;
                case R_ENABLE_EXPORT: outcome = EnableReceiverExport(); break;
                case R_DISABLE_EXPORT: outcome = DisableReceiverExport(); break;
                default: break;
            }
        });
    }
    // Unlike the sender side, the receiver page is not refilled here; handlers refill it
    // themselves.
    if (outcome != RES_OK)
        Gui([&] { BuildCommandResult(result, outcome, message.Parameters.RegisterStatistics.MaxFileSize); });
    return outcome;
}

int32_t GeneratorDispatch::ReceiverLoadContext(const LoadContextValues& v) {
    // Refused while receiving; the page is refilled only after a successful load.
    if (host_.Receiving()) return RES_RECEIVER_RUNNING;
    const int32_t outcome = LoadContext(v, false);
    if (outcome == RES_OK) host_.FillReceiverPage();
    return outcome;
}

int32_t GeneratorDispatch::ReceiverSelectInterface(const SelectInterfaceValues& v) {
    if (host_.Receiving()) return RES_RECEIVER_RUNNING;
    int32_t outcome = RES_OK;
    // Every selected row is tried even after a failure; the first non-OK result is the answer.
    for (int i = 0; i < kCnx; ++i) {
        if (!v.cnx[i]) continue;
        const int32_t r = SelectInterfaceOnCnx(i, v, false);
        if (outcome == RES_OK) outcome = r;  // the first not-found result stays
    }
    host_.FillReceiverPage();
    return outcome;
}

// Refused while receiving; otherwise each selected row is written, and an address refusal on any
// row makes the answer RES_RECEIVER_INVALID_ADDRESS while the other rows are still applied.
int32_t GeneratorDispatch::SetCnxCommand(const SetCnxValues& v) {
    if (host_.Receiving()) return RES_RECEIVER_RUNNING;
    g_ReceiverCnxStatus.fill(0);
    int32_t outcome = RES_OK;
    for (int i = 0; i < kCnx; ++i) {
        if (!v.cnx[i]) continue;
        const std::string earlier(FieldText(g_Context.ReceiverCnx[i].Address));
        SetCnx(i, v);
        if (RefuseAddress(false, i, v.address, v.addressTooLong, earlier)) outcome = RES_RECEIVER_INVALID_ADDRESS;
    }
    host_.ReloadReceiverPage();
    host_.FillReceiverPage();
    return outcome;
}

// The row is validated only when the line gave an address; the result is always RES_OK.
int32_t GeneratorDispatch::SetCnx(int i, const SetCnxValues& v) {
    WriteTrace(TRACE_ERROR, "From Automation:SetCnx");
    ApplyReceiverCnx(g_Context.ReceiverCnx[i], v);
    if (!v.address.empty()) ReceiverRowChanged(i);
    return RES_OK;
}

// The page is reloaded from g_Context before the row is validated.
void GeneratorDispatch::ReceiverRowChanged(int i) {
    host_.ReloadReceiverPage();
    host_.ValidateReceiverRow(i);
}

// Started even when no row can run; afterwards each row neither active, nor in use, nor in disable
// mode is marked 1 with its status text. With all 16 marked the answer is RES_NO_CNX_LAUNCHED;
// e.g. 3 rows in disable mode and 13 failed give RES_RECEIVER_NOT_STARTED.
int32_t GeneratorDispatch::StartReceiver() {
    if (host_.Receiving()) return RES_RECEIVER_ALREADY_RUNNING;
    host_.ReloadReceiverPage();
    host_.FillReceiverPage();
    host_.StartReceiving();
    int32_t outcome = RES_OK;
    int marked = 0;
    for (int i = 0; i < kCnx; ++i) {
        // Marks are reset for every row, including those that started.
        g_ReceiverCnxStatus[i] = 0;
        const RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[i];
        if (!rt.Active.load() && !rt.InUse.load() && g_Context.ReceiverCnx[i].WorkingMode != kDisableMode) {
            g_ReceiverCnxStatus[i] = 1;
            // The row's status text, as the receiver page shows it.
            receiverReasons_[static_cast<std::size_t>(i)] =
                RxCnxStatusText(rt.Status.load(), g_Context.ReceiverCnx[i].Protocol);
            outcome = RES_RECEIVER_NOT_STARTED;
            ++marked;
        }
    }
    if (marked == kCnx) outcome = RES_NO_CNX_LAUNCHED;
    return outcome;
}

int32_t GeneratorDispatch::EnableReceiverExport() {
    if (g_ReceiverExport.AutoExport) return RES_EXPORT_ALREADY_ON;
    g_ReceiverExport.AutoExport = 1;
    const int32_t outcome = host_.StartReceiverExport();
    // The status is set whatever StartReceiverExport returns; that result is the answer.
    host_.SetReceiverExportStatus(kExportStatusEnabledUnlessStopped);
    return outcome;
}

// StopReceiving runs even when not receiving; the answer is then already stopped.
int32_t GeneratorDispatch::StopReceiver() {
    int32_t outcome = RES_OK;
    Gui([&] {
        if (!host_.Receiving()) outcome = RES_RECEIVER_ALREADY_STOPPED;
        host_.StopReceiving();
        host_.UpdateReceiverRowStates();
    });
    // The stop leaves no row active; the wait is bounded all the same, so
    // that the line is answered whatever a receive thread does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Only rows with protocol 0 are waited for, until none is active or 10 seconds have passed.
    WaitUntil([&] {
        for (int i = 0; i < kCnx; ++i)
            if (g_Context.ReceiverCnx[i].Protocol == 0 && ReceiverActive(i))
                return std::chrono::steady_clock::now() > end;
        return true;
    });
    return outcome;
}

int32_t GeneratorDispatch::DisableReceiverExport() {
    if (!host_.ReceiverExportRunning()) {
        // The receiver's stop closes the file and keeps the export enabled
        // for its next start: with the receiver stopped, that is turned off.
        if (!g_ReceiverExport.AutoExport || host_.Receiving()) return RES_RECEIVER_EXPORT_ALREADY_OFF;
        g_ReceiverExport.AutoExport = 0;
        host_.SetReceiverExportStatus(kExportStatusTurnedOff);  // a stop on a problem stays shown
        return RES_OK;
    }
    // A running export cannot be turned off while receiving.
    if (host_.Receiving()) return RES_RECEIVER_RUNNING_NO_EXPORT_OFF;
    g_ReceiverExport.AutoExport = 0;
    host_.StopReceiverExport();
    host_.SetReceiverExportStatus(kExportStatusDisabled);
    return RES_OK;
}

// --- Both parts -----------------------------------------------------------------

int32_t GeneratorDispatch::LoadContext(const LoadContextValues& v, bool sender) {
    WriteTrace(TRACE_ERROR, "From Automation:LoadContext ");
    CNetvolleyAppData* app = TheAppData();
    // The application is told which part the load is for before the host loads the context.
    if (app) app->m_bLoadForSender = sender ? 1 : 0;
    host_.LoadContext(sender, v.newContext, v.path);
    WriteTrace(TRACE_DETAIL, "LoadContext 2 ");
    // A non-empty load error text makes the answer a context error; BuildCommandResult puts the
    // text in the answer and then clears it.
    if (app && (sender ? app->m_szSenderLoadError : app->m_szReceiverLoadError)[0] != '\0')
        return sender ? RES_SENDER_CONTEXT_ERROR : RES_RECEIVER_CONTEXT_ERROR;
    WriteTrace(TRACE_DETAIL, "LoadContext 3 ");
    return RES_OK;
}

int32_t GeneratorDispatch::SelectInterfaceOnCnx(int i, const SelectInterfaceValues& v, bool sender) {
    WriteTrace(TRACE_ERROR, sender ? "From Automation:SelectInterfaceOnSenderCnx"
                                   : "From Automation:SelectInterfaceOnReceiverCnx");
    CnxParameters& row = sender ? g_Context.SenderCnx[i] : g_Context.ReceiverCnx[i];
    // A receiver row uses the host's selection when it has one, else this object's own for that
    // row.
    InterfaceSelection* hostSel = sender ? nullptr : host_.ReceiverSelection(i);
    InterfaceSelection& sel = sender ? g_SenderInterfaces[i] : (hostSel ? *hostSel : receiverSelections_[i]);
    auto table = std::make_unique<InterfaceTable>();
    // The table is filled from the row before its IP version is changed below.
    EnumerateInterfaces(row, sel, table.get());
    row.IpVersion = v.ipv6 ? 1 : 0;
    // With no local address only the IP version changes; the selection is kept.
    if (!v.localAddress.empty()) {
        InterfaceSelection probe;
        if (v.ipv6) {
            addrinfo hints{};
            // Numeric text only: no name lookup is done.
            hints.ai_flags = AI_NUMERICHOST;
            hints.ai_family = AF_INET6;
            addrinfo* res = nullptr;
            const int rc = ::getaddrinfo(v.localAddress.c_str(), nullptr, &hints, &res);
            if (rc != 0 || !res) {
                WriteTrace(TRACE_ERROR, "Scenario mode : Problem with IPv6 name resolution. Return code %d", rc);
                return RES_IPV6_ADDRESS_NOT_FOUND;
            }
            // The 16 bytes of sin6_addr are copied out before the result list is freed.
            std::memcpy(probe.Ipv6Address, &reinterpret_cast<sockaddr_in6*>(res->ai_addr)->sin6_addr, 16);
            ::freeaddrinfo(res);
        } else {
            probe.Ipv4Address = TextToIPv4(v.localAddress.c_str());
        }
        const int k = FindInterfaceByAddress(*table, row, probe);
        // A missing interface leaves the selection and the interface text as they were.
        if (k < 0) return v.ipv6 ? RES_IPV6_ADDRESS_NOT_FOUND : RES_IPV4_ADDRESS_NOT_FOUND;
        const InterfaceEntry& e = table->Entries[k];
        sel.Ipv6IfIndex = e.Ipv6IfIndex;
        sel.Ipv4Address = probe.Ipv4Address;
        // IPv6 keeps the address given; IPv4 takes the interface's IPv6 address.
        std::memcpy(sel.Ipv6Address, v.ipv6 ? probe.Ipv6Address : e.Ipv6Address, 16);
        // A sender row takes all zone indices of the entry, a receiver row only index 2.
        if (sender) {
            std::memcpy(sel.ZoneIndices, e.ZoneIndices, sizeof sel.ZoneIndices);
        } else {
            sel.ZoneIndices[2] = e.ZoneIndices[2];
        }
        // The entry's text is bounded by its own field, then cut to the row's field by CopyText.
        CopyText(row.Interface, sizeof row.Interface, std::string(e.Text, strnlen(e.Text, sizeof e.Text)));
    }
    host_.RefreshCnxPages(!sender, i);
    return RES_OK;
}

int32_t GeneratorDispatch::SelectColumns(bool sender, const SelectColumnsValues& v) {
    WriteTrace(TRACE_ERROR, "From Automation:SelectColumns");
    if (sender) {
        for (int k = 0; k < kSelectableColumnCount; ++k) g_Context.SenderColumns[k] = v.columns[k];
    } else {
        // The receiver keeps only the first 5 of the selected columns.
        for (int k = 0; k < 5; ++k) g_Context.ReceiverColumns[k] = v.columns[k];
    }
    host_.ColumnsChanged(sender);
    return RES_OK;
}

bool GeneratorDispatch::RefuseAddress(bool sender, int i, const std::string& lineAddress, bool tooLong,
                                      const std::string& earlier) {
    // False when the address fits and the host finds it valid; nothing is changed then.
    if (!tooLong && !(sender ? host_.SenderAddressInvalid(i) : host_.ReceiverAddressInvalid(i))) return false;
    const auto at = static_cast<std::size_t>(i);
    (sender ? reasons_ : receiverReasons_)[at] =
        tooLong ? std::string("The address is too long.")
                : (sender ? host_.SenderAddressRefusal(i) : host_.ReceiverAddressRefusal(i));
    if (sender)
        g_SenderCnxStatus[at] = 1;
    else
        g_ReceiverCnxStatus[at] = 1;
    // With no address on the line, the row's own address was refused: it is marked but left
    // unchanged, and true is still returned.
    if (lineAddress.empty()) return true;
    CnxParameters& row = sender ? g_Context.SenderCnx[i] : g_Context.ReceiverCnx[i];
    // The line's address is replaced by the one the row had, and the page is told the row changed.
    CopyToField(row.Address, earlier);
    if (sender)
        host_.SenderRowChanged(i, true);
    else
        ReceiverRowChanged(i);
    return true;
}

int32_t GeneratorDispatch::SetDelayRS(const SetDelayValues& v) {
    WriteTrace(TRACE_ERROR, "From Automation:SetDelayRS");
    // Zero leaves a value as it is; decoded values are 0 or within 1 to 60.
    if (v.refreshTime > 0) g_Context.RefreshTime = static_cast<uint32_t>(v.refreshTime);
    if (v.samplingPeriod > 0) g_Context.SamplingPeriod = static_cast<uint32_t>(v.samplingPeriod);
    return RES_OK;
}

int32_t GeneratorDispatch::SetStatsParam(bool sender, const RegisterStatisticsValues& v) {
    WriteTrace(TRACE_ERROR, sender ? "From Automation:SetSenderStatsParam" : "From Automation:SetReceiverStatsParam");
    // A size the export dialog refuses is refused before anything changes.
    if (v.maxFileSize < kMinExportSizeMB || v.maxFileSize > kMaxExportSizeMB)
        return sender ? RES_SENDER_STATS_MAX_SIZE_INVALID : RES_RECEIVER_STATS_MAX_SIZE_INVALID;
    if (sender && (host_.IsAnySenderCnxStarted() || StarterRunning())) return RES_SENDER_EXPORT_LOCKED;
    if (!sender && host_.Receiving()) return RES_RECEIVER_EXPORT_LOCKED;
    if (sender && host_.SenderExportOpen()) host_.StopSenderExport();
    if (!sender && host_.ReceiverExportRunning()) host_.StopReceiverExport();
    // The file is created when missing; a name that leads to no plain file
    // (a FIFO, a device, a folder, a blank name) is refused with its reason,
    // and the part's export keeps the settings it had (file, maximum size,
    // connections, columns, enabled or not).
    std::string& failure = sender ? senderFileFailure_ : receiverFileFailure_;
    failure.clear();
    if (const int err = CheckUserFile(FileSystemName(v.fileName), O_WRONLY | O_CREAT); err != 0) {
        failure = FileAndReason(v.fileName, err);
        WriteTrace(TRACE_ERROR, "From Automation: statistics file refused, %s", failure.c_str());
        return sender ? RES_SENDER_STATS_FILE_ERROR : RES_RECEIVER_STATS_FILE_ERROR;
    }
    ExportParameters& block = sender ? g_SenderExport : g_ReceiverExport;
    // Only the enabled flag survives the reset; every other setting comes from the line, and the
    // block is armed.
    const uint8_t enabled = block.AutoExport;
    std::memset(&block, 0, sizeof block);
    block.Armed = 1;
    block.IsReceiver = sender ? 0 : 1;
    for (int i = 0; i < kCnx; ++i) block.CnxSelected[i] = v.cnx[i] ? 1 : 0;
    for (int k = 0; k < kStatisticsColumnCount; ++k) block.ColumnSelected[k] = v.columns[k] ? 1 : 0;
    CopyText(block.FileName, sizeof block.FileName, v.fileName);
    block.MaxSizeMB = v.maxFileSize;
    block.AutoExport = enabled;
    return RES_OK;
}

// The load error text is chosen by outcome; for a statistics file error the detail is the reason
// SetStatsParam kept, else the last export open failure.
void GeneratorDispatch::BuildCommandResult(CommandResult& result, int32_t value, int32_t maxFileSize) {
    CNetvolleyAppData* app = TheAppData();
    char* loadError = nullptr;
    if (app && value == RES_SENDER_CONTEXT_ERROR) loadError = app->m_szSenderLoadError;
    if (app && value == RES_RECEIVER_CONTEXT_ERROR) loadError = app->m_szReceiverLoadError;
    const ResultMarks marks{g_SenderCnxStatus, g_ReceiverCnxStatus, reasons_, receiverReasons_};
    // The load error is read up to its first zero byte or 255 bytes.
    std::string_view detail = loadError ? std::string_view(loadError, strnlen(loadError, 255)) : std::string_view();
    // A refused REGISTER STATISTICS, or else an export that could not open
    // its file (ENABLE EXPORT, a start): the file and the reason.
    if (value == RES_SENDER_STATS_FILE_ERROR && senderFileFailure_.empty())
        senderFileFailure_ = LastExportOpenFailure(false);
    if (value == RES_RECEIVER_STATS_FILE_ERROR && receiverFileFailure_.empty())
        receiverFileFailure_ = LastExportOpenFailure(true);
    if (value == RES_SENDER_STATS_FILE_ERROR) detail = senderFileFailure_;
    if (value == RES_RECEIVER_STATS_FILE_ERROR) detail = receiverFileFailure_;
    BuildCommandResultText(result, value, marks, detail, maxFileSize);
    // Both failure texts and the load error are cleared after use, so a later answer never repeats
    // them.
    if (value == RES_SENDER_STATS_FILE_ERROR) senderFileFailure_.clear();
    if (value == RES_RECEIVER_STATS_FILE_ERROR) receiverFileFailure_.clear();
    if (loadError) loadError[0] = '\0';
}

}  // namespace nv
