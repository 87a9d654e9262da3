// Starting and stopping the sender connections of the sender statistics
// page, Start All and Stop All, and the automatic-mode starter.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/skin_button.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/engine/laws/live_laws.h"
#include "generator/engine/sending/law_choice_rule.h"
#include "generator/engine/sending/send_loops.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/time/clock.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/kept_focus.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kStringNoResource = 175;

CnxRuntime& Rec(int i) { return g_RuntimeStatistics.Cnx[i]; }
bool ValidIndex(int i) { return i >= 0 && i < kSenderCnxCount; }
bool Unitary() { return std::atomic_ref<uint8_t>(g_Context.UnitaryMode).load(kRelaxed) != 0; }
bool StarterFlag() { return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(kRelaxed) != 0; }
void SetStarterFlag(bool on) { std::atomic_ref<uint8_t>(g_CnxThreadRunning).store(on ? 1 : 0, kRelaxed); }

// The connection has something to stop: its send thread runs, or it was
// started as SCTP (which has no thread).
bool Started(int i) { return Rec(i).Running.load(kRelaxed) != 0 || Rec(i).SctpStarted.load(kRelaxed) != 0; }

// Nobody watches a scenario run or a command-line start: the trace and the
// event log have the text instead of a box.
void ShowNoResource() {
    nv::ShowMessageUnlessUnattended(nv::FromCp1252(LoadStringText(kStringNoResource)), nv::MessageIcon::Error,
                                    NobodyWatches());
}

void SetAutoComplete(bool on) {
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = on ? 1 : 0;
    nv::controls::SetAutoCompleteEnabled(on);
}

// A drawn starting delay in whole milliseconds, kept within what a wait takes.
int32_t DelayOf(double drawn) {
    if (!(drawn > 0.0)) return 0;  // also NaN
    if (drawn >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(drawn);
}

}  // namespace

// ---------------------------------------------------------------------------
// One connection

int CSenderStatistics::StartStopCnx(int i) {
    if (!ValidIndex(i)) return 0;
    if (params_) params_->MarkNoSuggestion(i, true);
    if (Started(i)) return StopPath(i, 0);

    if (params_) {
        params_->RefreshCnxInterface(i);
        params_->ValidateRow(i, true);
        if (params_->IsAddressInvalid(i)) {
            // Judged again just now, the destination does not resolve.
            params_->MarkNoSuggestion(i, false);
            return EndStartStop(i, 0);
        }
    }
    SetStartButtonLook(i, true);
    if (params_) params_->SetDragCopyAllowed(false);
    if (!Unitary() && !StarterFlag()) {
        // Only the starter starts connections in the automatic mode.
        if (params_) params_->MarkNoSuggestion(i, false);
        return 0;
    }
    // The armed export is open before the thread runs, so that an ERROR line
    // of a start that fails at once is written too.
    if (!m_bExportOpen && g_SenderExport.AutoExport) OnStartExport();
    const int rc = m_StartEngine(i);
    if (rc == nv::kStartNoThread) {
        ShowNoResource();
        return StopPath(i, nv::kStartNoThread);
    }
    if (rc == nv::kStartNoAcknowledge) {
        ShowGivenUp(i);
        return StopPath(i, nv::kStartNoAcknowledge);
    }
    AfterStartAcknowledged(i);
    return EndStartStop(i, 0);
}

// A row's button pressed: the row starts or stops, and the button keeps the
// focus it had (the start's check of the destination would hand it to the
// main Start button, whose next press would start another part).
void CSenderStatistics::OnRowButton(int i) {
    if (!ValidIndex(i)) return;
    nv::PressKeepingFocus(start_[i], nullptr, [this, i] { StartStopCnx(i); });
}

// A start whose thread did not answer in time: nothing is sent, and the row
// and the export say so.
void CSenderStatistics::ShowGivenUp(int i) {
    nv::ReportSendError(i, "NetVo:Start of cnx %d given up: no acknowledge within %d ms", i + 1,
                        START_ACK_TIMEOUT_MS);
    CnxRuntime& r = Rec(i);
    r.SetStatusText(nv::GivenUpText());
    r.StatusShown.store(1, kRelaxed);
    r.StartFailed.store(1, std::memory_order_release);
}

void CSenderStatistics::AfterStartAcknowledged(int i) {
    if (host_ && !host_->IsSenderStatsGroupEnabled()) host_->EnableSenderStatsGroup(true);
    if (!m_bExportOpen && g_SenderExport.AutoExport) OnStartExport();
    if (m_CnxDuration[i] != 0) m_CnxStartTime[i] = static_cast<int32_t>(m_Clock() / 1000);
    EnableParametersRow(i, false);
    resetDisplay_->setEnabled(false);
    if (Unitary()) {
        UpdateStopAllButton();
        clearOnStop_->setEnabled(!IsAnySenderCnxStarted());
        if (params_) params_->EnableModeRadios(false);
    }
}

int CSenderStatistics::StopPath(int i, int result) {
    RefreshCnx(i);
    const bool sctp = Rec(i).SctpStarted.load(kRelaxed) != 0;
    m_StopEngine(i);
    if (sctp || result != 0) {
        // No send thread will end for these and reset the row: do it now.
        Rec(i).SctpStarted.store(0, kRelaxed);
        ResetCnxButton(i);
    }
    nv::controls::RunStartStopUpdater();
    m_CnxDuration[i] = 0;
    m_CnxStartTime[i] = 0;
    return EndStartStop(i, result);
}

int CSenderStatistics::EndStartStop(int i, int result) {
    RefreshAllCnx(true);
    if (params_) params_->MarkNoSuggestion(i, false);
    // An automatic run holds Start All grey until it ends.
    if (!StarterFlag()) EnableStartAll(IsAnySenderCnxReady());
    return result;
}

void CSenderStatistics::ResetCnxButton(int i) {
    if (!ValidIndex(i)) return;
    SetStartButtonLook(i, false);
    Rec(i).Running.store(0, kRelaxed);
    if (!StarterFlag()) EnableParametersRow(i, true);
    Rec(i).ThreadAlive.store(0, kRelaxed);
    nv::NoteSenderRowChange();
    RefreshCnx(i);
    if (IsAnySenderCnxStarted()) return;
    if (!StarterFlag()) EnableStartAll(IsAnySenderCnxReady());
    const bool unitary = Unitary();
    if (!unitary) {
        if (StarterFlag() || !IsAnySenderCnxReady()) return;
        EnableStartAll(true);
        if (params_) params_->EnableAutomaticParameters(true);
    }
    if (params_) params_->SetDragCopyAllowed(true);
    resetDisplay_->setEnabled(g_Context.ClearOnStop == 0);
    stopAll_->EnableWindow(false);
    SetRunningLook(stopAll_, false);
    clearOnStop_->setEnabled(true);
    if (params_) params_->EnableModeRadios(true);
}

// ---------------------------------------------------------------------------
// All connections

void CSenderStatistics::OnStartAllConnections() {
    if (params_) params_->SetWaitCursor(true);
    if (host_ && !host_->IsSenderStatsGroupEnabled()) host_->EnableSenderStatsGroup(true);
    if (Unitary()) {
        for (int i = 0; i < kSenderCnxCount; ++i) {
            if (!Started(i) && IsSenderCnxReady(i) && Rec(i).State.load(kRelaxed) == CNX_IDLE) StartStopCnx(i);
        }
    } else {
        StartCnxThread();
    }
    if (params_) params_->SetWaitCursor(false);
}

void CSenderStatistics::OnStopAllConnections() {
    SetStarterFlag(false);
    SetAutoComplete(false);
    if (host_) host_->SetStartBusy(true);
    stopAll_->EnableWindow(false);
    SetRunningLook(stopAll_, false);
    for (int i = 0; i < kSenderCnxCount; ++i)
        if (Started(i)) StartStopCnx(i);
    if (host_) {
        host_->SetStartBusy(false);
        host_->EnableSenderStatsGroup(false);
    }
    nv::controls::RunStartStopUpdater();
    SetAutoComplete(g_Context.AutoCompleteEnabled != 0);
    m_CnxThreadEvent.Set();
}

// ---------------------------------------------------------------------------
// The automatic-mode starter

bool CSenderStatistics::IsStarterRunning() const { return starterActive_.load(); }

void CSenderStatistics::StartCnxThread() {
    if (IsStarterRunning() && StarterFlag()) return;  // one starter at a time
    JoinStarter(5000);
    SetStarterFlag(true);
    if (!Unitary()) {
        startAll_->EnableWindow(false);
        exportParams_->setEnabled(false);
        stopAll_->EnableWindow(true);
        SetRunningLook(stopAll_, true);
        clearOnStop_->setEnabled(!IsAnySenderCnxStarted());
        if (params_) {
            params_->EnableAutomaticParameters(false);
            params_->SetDragCopyAllowed(false);
        }
    }
    starterActive_.store(true);
    try {
        starter_ = std::thread([this] { CnxThread(); });
    } catch (const std::system_error&) {
        starterActive_.store(false);
        ShowNoResource();
        SetStarterFlag(false);
        return;
    }
    if (params_) params_->EnableModeRadios(false);
    // The run has begun, before its first connection starts.
    nv::controls::RunStartStopUpdater();
}

bool CSenderStatistics::JoinStarter(int timeoutMs) {
    if (!starter_.joinable()) return true;
    SetStarterFlag(false);
    m_CnxThreadEvent.Set();
    const uint64_t start = nv::SystemMonotonicMs();
    while (starterActive_.load()) {
        if (nv::SystemMonotonicMs() - start > static_cast<uint64_t>(timeoutMs)) {
            WriteTrace(TRACE_ERROR, "NetVo:CnxThread did not end in %d ms", timeoutMs);
            starter_.detach();
            return false;
        }
        // The starter may be handing a start to this thread: let it through.
        if (nv::GuiInvoker::IsGuiThread()) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        nv::SleepMs(5);
    }
    starter_.join();
    return true;
}

void CSenderStatistics::CnxThread() {
    WriteTrace(TRACE_DETAIL, "Starting CnxThread");
    m_CnxThreadEvent.Reset();
    QPointer<CSenderStatistics> page(this);
    nv::GuiInvoker::Post([page] {
        if (page)
            for (int i = 0; i < kSenderCnxCount; ++i) page->EnableParametersRow(i, false);
    });
    while (!Unitary() && StarterFlag()) {
        // No usable start time law: the rows show why (they are not ready),
        // and the run ends instead of drawing from another law.
        if (!nv::StartTimeLawRefusal(g_Context).empty()) {
            WriteTrace(TRACE_ERROR, "NetVo:NextCnx start time law %d cannot be used",
                       g_Context.AutoStartLawIndex);
            break;
        }
        // A save in the law editor may move the index meanwhile: read it once.
        const int index = std::atomic_ref<int32_t>(g_Context.AutoStartLawIndex).load(kRelaxed);
        if (index < 0 || index >= nv::kLawCount) break;
        const LawGenerator law = nv::ReadLiveLaw(g_Context.StartTimeLaws[index]);
        const int32_t delay = DelayOf(DrawLawValue(law));
        WriteTrace(TRACE_ERROR, "NetVo:NextCnx in %d ms", delay);
        if (m_CnxThreadEvent.Wait(delay) != nv::WaitResult::Timeout) break;
        if (Unitary() || !StarterFlag()) continue;
        if (!StarterScan()) break;
    }
    StarterEnd();
}

// The first connection that may start, started; false when the GUI is gone.
bool CSenderStatistics::StarterScan() {
    for (int i = 0; i < kSenderCnxCount; ++i) {
        if (!StarterFlag()) return true;
        const bool on = params_ ? params_->IsRowOn(i) : true;
        if (!IsSenderCnxReady(i) || Started(i) || !on || Rec(i).State.load(kRelaxed) != CNX_IDLE) continue;
        WriteTrace(TRACE_ERROR, "NetVo:NextCnx is in slot %d", i + 1);
        return nv::GuiInvoker::Call([this, i] {
            if (StarterFlag() && !Unitary()) StartStopCnx(i);
        });
    }
    WriteTrace(TRACE_ERROR, "NetVo:NextCnx No room available");
    return true;
}

// The end of an automatic run: what still runs is stopped as Stop All
// stops it, and the page and its neighbours return to their idle state.
void CSenderStatistics::StarterEnd() {
    SetStarterFlag(false);
    QPointer<CSenderStatistics> page(this);
    nv::GuiInvoker::Post([page] {
        if (!page) return;
        for (int i = 0; i < kSenderCnxCount; ++i)
            if (Started(i)) page->StartStopCnx(i);
        if (page->params_) page->params_->EnableModeRadios(true);
        for (int i = 0; i < kSenderCnxCount; ++i) page->EnableParametersRow(i, true);
        if (page->host_) page->host_->SetStartBusy(false);
        if (page->params_) page->params_->ApplyMode(false);
        if (page->host_) page->host_->EnableSenderStatsGroup(false);
        page->RestoreIdleGroup();
    });
    WriteTrace(TRACE_DETAIL, "Ending CnxThread ");
    starterActive_.store(false);
    nv::GuiInvoker::Post([page] {
        if (page) page->JoinEndedStarter();
    });
}

void CSenderStatistics::JoinEndedStarter() {
    if (starter_.joinable() && !starterActive_.load()) starter_.join();
}
