// CReceiver: the receiver part started and stopped as a whole. The start
// judges every row, groups the rows that would bind one port (TCP rows share
// one listener, a clashing UDP row is refused), prepares each row that takes
// part and starts the first row of each group, waiting for its acknowledge.
// The stop only asks the threads to end; a later start (or the page's end)
// waits for them.
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <cstring>
#include <thread>

#include "generator/config/context_record.h"
#include "generator/config/row_value_rules.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_socket_setup.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/law_choice_rule.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/export/export_lines.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kStartAckTimeoutMs = 4000;
constexpr int kStringNoReceiveResource = 170;

RxCnxRuntime& Rt(int row) { return g_RuntimeStatistics.RxCnx[row]; }

bool Undefined(const CnxParameters& row) { return nv::FieldText(row.Interface) == "Undefined"; }

// A row that holds a value its field refuses (a context file can hold one: a
// port of 0 or 70000, a Generator row's delay) names the value and its range
// in the trace and in its ERROR line of the receiver export, as a sender row
// does, whichever check refused the row first.
void ReportRefusedValue(int row, const CnxParameters& params) {
    const auto refused = nv::RefusedReceiverValues(params);
    if (refused.empty()) return;
    nv::RxReportError(row, nv::Format("NetVo:Value refused for receiver cnx %d: %s", row + 1,
                                      nv::RefusedRowValueText(refused.front()).c_str()));
}

}  // namespace

void CReceiver::EnableRowControls(int row, bool enable) {
    Row& r = rows_[row];
    r.address->m_bSkipAutoCompleteOnce = enable ? 0 : 1;
    r.address->setEnabled(enable);
    r.port->EnableWindow(enable);
    r.protocol->setEnabled(enable);
    r.mode->setEnabled(enable);
    r.interface->setEnabled(enable && RowRecord(row).Protocol != nv::kProtocolSctp);
    if (!enable) r.button->EnableWindow(false);
}

// --- Start ------------------------------------------------------------------

void CReceiver::OnStartReceiving() {
    SetWaitCursor(true);
    SetAutoComplete(false);
    if (m_RefreshSenderStats) m_RefreshSenderStats(false);
    m_bReceiving = 1;
    if (readiness_) readiness_->SetReceiverPageReceiving(true);
    RequestMainStart(true);
    for (int i = 0; i < kRows; ++i) ValidateRow(i, true);
    g_ReceiverIdle.store(0, kRelaxed);
    for (int i = 0; i < kRows; ++i) EnableRowControls(i, false);
    SetHeaderTips(false);
    start_->EnableWindow(false);
    stop_->EnableWindow(true);
    SetRunningLook(stop_, true);
    // A restart waits here for the threads of the previous run.
    nv::BeginReceiving();
    UpdateExportButtons();
    if (m_EnableReceiverStatsGroup) m_EnableReceiverStatsGroup(true);
    if (g_ReceiverExport.AutoExport) OnStartExport();
    exportParams_->setEnabled(false);
    for (int i = 0; i < kRows; ++i) {
        EnumerateInterfaces(RowRecord(i), m_Interfaces[i], nullptr);
        Rt(i).Grouped.store(0, kRelaxed);
        Rt(i).ErrorExported.store(0, kRelaxed);
        nv::UnprepareReceiverRow(i);
    }
    StartRows();
    RefreshAllCnx();
    SetAutoComplete(g_Context.AutoCompleteEnabled != 0);
    SetWaitCursor(false);
}

// A Generator row that would draw from no law (or from one the law editor
// refuses) is refused at the start, its reason on its row: it would send
// without a pause. The Start button does not wait for it, as for a port
// that turns out to be taken.
bool CReceiver::LawsAllow(int i, int32_t* reason) const {
    const CnxParameters& row = RowRecord(i);
    // A value its field refuses first (a context file can hold one).
    if (!nv::RefusedReceiverValues(row).empty()) {
        *reason = RX_STATUS_REFUSED_VALUE;
        return false;
    }
    const nv::MissingLaw missing = nv::CheckReceiverRowLaws(row, g_Context);
    if (missing == nv::MissingLaw::None) return true;
    *reason = nv::ReceiverLawRefusal(row, g_Context, missing);
    WriteTrace(TRACE_ERROR, "NetVo:%s law %d invalid for receiver cnx %d",
               missing == nv::MissingLaw::Delay ? "Delay" : "Volume",
               nv::RowLawIndex(row, g_Context, missing), i + 1);
    return false;
}

// Each row in order, unless an earlier row's group took it.
void CReceiver::StartRows() {
    for (int i = 0; i < kRows; ++i) {
        RxCnxRuntime& rt = Rt(i);
        if (rt.Grouped.load(kRelaxed)) continue;
        RefreshCnxInterface(i);
        int32_t reason = 0;
        const bool ready = IsReceiverCnxReady(i, &reason) && LawsAllow(i, &reason);
        rt.Status.store(reason, kRelaxed);
        if (!ready) {
            ReportRefusedValue(i, RowRecord(i));
            rt.InUse.store(0, kRelaxed);
            continue;
        }
        const int32_t protocol = RowRecord(i).Protocol;
        rt.InUse.store(protocol == nv::kProtocolUdp ? 0 : 1, kRelaxed);
        GroupLaterRows(i);
        StartRowThread(i);
    }
}

// Whether later row j binds the port of row i (same protocol and family
// already checked): the grouping table.
bool CReceiver::SharesPort(int i, int j, int protocol) const {
    const CnxParameters& a = RowRecord(i);
    const CnxParameters& b = RowRecord(j);
    if (a.Port != b.Port) return false;
    const InterfaceSelection& ia = m_Interfaces[i];
    const InterfaceSelection& ib = m_Interfaces[j];
    if (a.IsIPv6) {
        const bool same = std::memcmp(ia.Ipv6Address, ib.Ipv6Address, 16) == 0;
        if (protocol == nv::kProtocolUdp) return same;
        return same || (Undefined(a) && Undefined(b));
    }
    const bool same = ia.Ipv4Address == ib.Ipv4Address;
    if (protocol == nv::kProtocolUdp) return same || Undefined(a);
    return same || (Undefined(a) && Undefined(b));
}

void CReceiver::GroupLaterRows(int i) {
    const int32_t protocol = RowRecord(i).Protocol;
    if (protocol != nv::kProtocolTcp && protocol != nv::kProtocolUdp) return;  // SCTP never groups
    for (int j = i + 1; j < kRows; ++j) {
        if (rows_[j].protocol->currentIndex() != protocol) continue;
        int32_t reason = 0;
        const bool ready = IsReceiverCnxReady(j, &reason) && LawsAllow(j, &reason);
        RxCnxRuntime& rt = Rt(j);
        rt.Status.store(reason, kRelaxed);
        if (!ready) continue;
        if ((RowRecord(i).IsIPv6 != 0) != (RowRecord(j).IsIPv6 != 0)) continue;
        if (!SharesPort(i, j, protocol)) continue;
        rt.Grouped.store(1, kRelaxed);
        if (protocol == nv::kProtocolUdp) {
            rt.Status.store(RX_STATUS_PORT_USED, kRelaxed);
            rt.InUse.store(0, kRelaxed);
            continue;
        }
        rt.InUse.store(1, kRelaxed);
        rt.Status.store(Rt(i).Status.load(kRelaxed), kRelaxed);
        // The listener of row i hands it connections: it runs as it is shown now.
        PrepareRow(j);
    }
}

// Gives the engine the row as its controls show it now. False (the status
// says why, the row out of use) when its source cannot be set up.
bool CReceiver::PrepareRow(int row) {
    CnxParameters params = RowRecord(row);
    const int protocol = rows_[row].protocol->currentIndex();
    if (protocol >= 0) params.Protocol = protocol;
    const int mode = rows_[row].mode->currentIndex();
    if (mode >= 0) params.WorkingMode = mode;
    const int32_t status =
        nv::PrepareReceiverRow(row, params, nv::RxInterfaceFrom(m_Interfaces[row], !Undefined(params)));
    if (status == 0) return true;
    Rt(row).Status.store(status, kRelaxed);
    Rt(row).InUse.store(0, kRelaxed);
    nv::UnprepareReceiverRow(row);
    return false;
}

void CReceiver::StartRowThread(int i) {
    const QString failure = nv::FromCp1252(LoadStringText(kStringNoReceiveResource));
    RxCnxRuntime& rt = Rt(i);
    const int32_t protocol = RowRecord(i).Protocol;
    if (protocol == nv::kProtocolSctp) {
        // Nothing here receives SCTP: the row is refused with the failure
        // its statistics row shows, rather than left blank as if it waited.
        rt.Status.store(RX_STATUS_SCTP_LIBRARY, kRelaxed);
        rt.InUse.store(0, kRelaxed);
        return;
    }
    if (protocol != nv::kProtocolTcp && protocol != nv::kProtocolUdp) return;  // no thread
    if (!PrepareRow(i)) return;
    rt.Status.store(0, kRelaxed);
    nv::ClearRxCnxRuntime(rt, true);
    rt.DataNotEchoed.store(0, kRelaxed);
    if (protocol == nv::kProtocolUdp) rt.InUse.store(1, kRelaxed);
    const bool started = protocol == nv::kProtocolTcp ? nv::StartRcvTCP(i) : nv::StartRcvUDP(i);
    if (!started) {
        // Nobody watches a command-line start or a scenario run.
        nv::ShowMessageUnlessUnattended(failure, nv::MessageIcon::Error, NobodyWatches());
        rt.InUse.store(0, kRelaxed);
        return;
    }
    if (!WaitRecvStartAcknowledge(i)) rt.InUse.store(0, kRelaxed);
}

bool CReceiver::WaitRecvStartAcknowledge(int row) {
    if (!Valid(row)) return false;
    RxCnxRuntime& rt = Rt(row);
    // The thread's acknowledge is counted: a row whose bind failed has
    // acknowledged and ended already, and is answered at once.
    if (!nv::WaitRxStartAcknowledge(row, kStartAckTimeoutMs)) {
        WriteTrace(TRACE_ERROR, "Start acknowledge timeout for recv cnx %d", row + 1);
        return false;
    }
    // A TCP row shows as active only once a connection is accepted for it.
    if (RowRecord(row).Protocol != nv::kProtocolUdp) rt.Active.store(0, kRelaxed);
    return true;
}

// --- Stop -------------------------------------------------------------------

void CReceiver::OnStopReceiving() {
    SetAutoComplete(false);
    // The threads end after the export is closed: the rows that still
    // receive end in the export now.
    if (m_bExportOpen) nv::WriteReceiverStopEndLines();
    m_bReceiving = 0;
    if (readiness_) readiness_->SetReceiverPageReceiving(false);
    for (int i = 0; i < kRows; ++i) {
        EnableRowControls(i, true);
        OnWorkingModeChange(i);
        RxCnxRuntime& rt = Rt(i);
        rt.Active.store(0, kRelaxed);
        rt.Status.store(0, kRelaxed);
        rt.InUse.store(1, kRelaxed);
        ValidateRow(i, true);
    }
    LoadFromContext();
    if (m_RefreshSenderStats) {
        m_RefreshSenderStats(false);
        // Every sender row is judged again: an SCTP row refused while the
        // receiver used SCTP may start now.
        m_RefreshSenderStats(true);
    }
    SetHeaderTips(true);
    resetDisplay_->setEnabled(true);
    start_->EnableWindow(true);
    stop_->EnableWindow(false);
    SetRunningLook(stop_, false);
    // The threads see the flag at their next poll and end by themselves.
    nv::RequestStopReceiving();
    for (int i = 0; i < kRows; ++i) nv::UnprepareReceiverRow(i);
    g_ReceiverIdle.store(1, kRelaxed);
    RefreshAllCnx();
    if (m_EnableReceiverStatsGroup) m_EnableReceiverStatsGroup(false);
    if (g_ReceiverExport.AutoExport) {
        OnStopExport();
        SetExportStatus(nv::pages::kExportEnabledUnlessStopped);
    }
    exportParams_->setEnabled(true);
    SetAutoComplete(g_Context.AutoCompleteEnabled != 0);
    RequestMainStart(true);
}

// --- Buttons ------------------------------------------------------------------

void CReceiver::UpdateStartButton() {
    // While receiving the rows cannot change; a late leave-field check of a
    // port edit must not give the Start button back.
    if (!m_bRowsLoaded || m_bReceiving) return;
    bool ready = false;
    for (int i = 0; i < kRows && !ready; ++i) {
        int32_t reason = 0;
        ready = IsReceiverCnxReady(i, &reason);
    }
    start_->EnableWindow(ready);
    RequestMainStart(ready);
    stop_->EnableWindow(false);
    SetRunningLook(stop_, false);
}

void CReceiver::AutoStartReceiving() {
    if (IsAnyReceiverCnxReady()) OnStartReceiving();
}

void CReceiver::StartupFinished() {
    // Requests made while the program started were dropped: decide again.
    for (int i = 0; i < kRows; ++i) {
        if (m_bReceiving) {
            rows_[i].button->EnableWindow(false);
        } else {
            OnWorkingModeChange(i);
        }
    }
    if (m_bReceiving) {
        start_->EnableWindow(false);
        stop_->EnableWindow(true);
        SetRunningLook(stop_, true);
    } else {
        UpdateStartButton();
    }
    exportStop_->EnableWindow(m_bExportOpen != 0);
}
