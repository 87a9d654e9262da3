// The main dialog's one-second timer and its two statistics groups.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QThread>

#include "generator/config/context_record.h"
#include "generator/controls/fields/figure_field.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/syscolor.h"
#include "generator/format/value_text.h"
#include "generator/controls/app_state.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/start_stop_buttons.h"
#include "generator/resources/resource_ids.h"
#include "generator/settings/app_data.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/time/clock.h"
#include "platform/ui/colorref.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/qtext.h"

namespace {

// Runs the main dialog's periodic work and keeps its sender and receiver statistics groups
// current. OnTimer reads an injectable millisecond clock. Once per configured refresh period it
// refreshes the pages, the two groups and the runtime snapshot; on every later tick it stores a
// history sample and redraws the graph once per graph period. The Enable*StatsGroup calls hop to
// the GUI thread when needed, then recolour the group, set its controls' enabled state and store
// the flag that RefreshStatsGroups reads to choose between live figures and blanks. The start/stop
// updater hops to the application thread in the same way before it touches the main buttons and
// the Edit menu.
constexpr int kSenderGroupIds[] = {IDC_SENDER_GROUP,          IDC_SENDER_ACTIVE_CNX, IDC_SENDER_TOTAL_RX,
                                   IDC_SENDER_TOTAL_TX,       IDC_SENDER_ACTIVE_LABEL, IDC_SENDER_TOTAL_TX_LABEL,
                                   IDC_SENDER_TOTAL_RX_LABEL, IDC_SENDER_PROTOCOL_COUNTS};
// Same layout as the sender list, with the group box first and seven controls after it;
// ColourGroupControls depends on this order when it colours entries 1 to 7 as text.
constexpr int kReceiverGroupIds[] = {IDC_RECEIVER_GROUP,          IDC_RECEIVER_ACTIVE_CNX,
                                     IDC_RECEIVER_TOTAL_RX,       IDC_RECEIVER_TOTAL_TX,
                                     IDC_RECEIVER_ACTIVE_LABEL,   IDC_RECEIVER_TOTAL_TX_LABEL,
                                     IDC_RECEIVER_TOTAL_RX_LABEL, IDC_RECEIVER_PROTOCOL_COUNTS};
// The six fields that show figures; ColourGroupControls gives only these a background colour as
// well.
constexpr int kValueFieldIds[] = {IDC_SENDER_ACTIVE_CNX,   IDC_SENDER_TOTAL_TX,   IDC_SENDER_TOTAL_RX,
                                  IDC_RECEIVER_ACTIVE_CNX, IDC_RECEIVER_TOTAL_TX, IDC_RECEIVER_TOTAL_RX};

constexpr nv::COLORREF kGroupTitleColour = 0x404080;
constexpr nv::COLORREF kTextColour = 0x800000;
constexpr nv::COLORREF kWhite = 0xFFFFFF;

// A rate of exactly -1.0 is shown as N/A; any other value is formatted by FormatBitRate into the
// 64-byte buffer and converted from CP-1252.
QString RateText(double bitsPerSecond) {
    if (bitsPerSecond == -1.0) return QStringLiteral("N/A");
    char text[64];
    FormatBitRate(bitsPerSecond, text);
    return nv::FromCp1252(text);
}

// Only labels take text; a null control or any other widget is skipped without error.
void SetText(QWidget* w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(w)) nv::ShowFigure(label, text);
}

// Active and Inactive share the enabled colour and Disabled gets the other, so setEnabled alone
// switches the colours.
void SetRole(QPalette& pal, QPalette::ColorRole role, nv::COLORREF enabled, nv::COLORREF disabled) {
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) pal.setColor(g, role, nv::ToQColor(enabled));
    pal.setColor(QPalette::Disabled, role, nv::ToQColor(disabled));
}

}  // namespace

// Leaving the function empty makes OnTimer fall back to nv::TickMs32; setting one lets ticks be
// driven with chosen times.
void CNetvolleyDlg::SetTickSource(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

void CNetvolleyDlg::OnTimer() {
    const uint32_t now = clock_ ? clock_() : nv::TickMs32();
    MainPageLinks& links = Links();
    // Page refresh; the 15 ms allowance lets a slightly early tick count as
    // a whole second.
    if (g_LastRefreshTick == 0) {
        // A zero stamp means no tick has been seen yet, so the first tick only records the time
        // and the first refresh comes a full period later.
        g_LastRefreshTick = now;
    } else if ((now - g_LastRefreshTick + 15u) / 1000u >= g_Context.RefreshTime) {
        g_LastRefreshTick = now;
        if (Page(PageSlot::Receiver)) links.ReceiverRefreshAllCnx();
        if (Page(PageSlot::SenderStatistics)) links.SenderRefreshAllCnx(false);
        RefreshStatsGroups();
        // The snapshot is taken only after the groups have been refreshed from the same
        // statistics.
        nv::TakeRecordSnapshot(g_RuntimeSnapshot, g_RuntimeStatistics);
    }
    // History sample, then the graph step (no allowance).
    if (g_LastGraphTick == 0) {
        g_LastGraphTick = now;
        // The very first tick returns here without storing a history sample.
        return;
    }
    // A sample is stored on every tick after the first, whatever the graph period.
    nv::StoreHistorySample(g_RuntimeStatistics);
    // With GraphRefreshTime 1, an elapsed time of 999 ms gives 0, so the redraw waits for the next
    // tick.
    if ((now - g_LastGraphTick) / 1000u >= g_Context.GraphRefreshTime) {
        g_LastGraphTick = now;
        if (Page(PageSlot::Throughput)) links.RedrawGraph(false);
    }
}

void CNetvolleyDlg::RefreshStatsGroups() {
    // The global rates are recomputed first, so the figures below are read fresh.
    nv::RefreshGlobalRates(g_RuntimeStatistics);
    const RuntimeStatistics& st = g_RuntimeStatistics;
    constexpr auto o = std::memory_order_relaxed;
    if (m_bSenderGroupEnabled) {
        // Counts are indexed by the Protocol value. The text prints SCTP before ICMP, which is why
        // n[3] comes before n[2] below. Values outside 0 to 3 are not counted.
        int n[4] = {};  // by protocol: TCP, UDP, ICMP, SCTP
        // Both loops cover exactly 16 connection slots.
        for (int i = 0; i < 16; ++i) {
            const int protocol = g_Context.SenderCnx[i].Protocol;
            if (st.Cnx[i].State.load(o) != 0 && protocol >= 0 && protocol < 4) ++n[protocol];
        }
        SetText(Control(IDC_SENDER_ACTIVE_CNX), QString::number(n[0] + n[1] + n[2] + n[3]));
        SetText(Control(IDC_SENDER_PROTOCOL_COUNTS),
                QString::asprintf("[ TCP (%d) UDP (%d) SCTP (%d) ICMP (%d) ]", n[0], n[1], n[3], n[2]));
        SetText(Control(IDC_SENDER_TOTAL_TX), RateText(st.SenderTxRate.load(o)));
        SetText(Control(IDC_SENDER_TOTAL_RX), RateText(st.SenderRxRate.load(o)));
    } else {
        SetText(Control(IDC_SENDER_PROTOCOL_COUNTS), "[ TCP (0) UDP (0) SCTP (0) ICMP (0) ]");
        // A disabled group shows zero counts and blank figures instead of stale ones.
        for (int id : {IDC_SENDER_ACTIVE_CNX, IDC_SENDER_TOTAL_TX, IDC_SENDER_TOTAL_RX}) SetText(Control(id), " ");
    }
    if (m_bReceiverGroupEnabled) {
        SetText(Control(IDC_RECEIVER_TOTAL_TX), RateText(st.ReceiverTxRate.load(o)));
        SetText(Control(IDC_RECEIVER_TOTAL_RX), RateText(st.ReceiverRxRate.load(o)));
        // UDP slots count while Active, and TCP and SCTP slots while Receiving; protocol 2 is not
        // counted on this side.
        int tcp = 0, udp = 0, sctp = 0;
        for (int i = 0; i < 16; ++i) {
            const int protocol = g_Context.ReceiverCnx[i].Protocol;
            if (protocol == 1 && st.RxCnx[i].Active.load(o)) ++udp;
            if (protocol == 0 && st.RxCnx[i].Receiving.load(o)) ++tcp;
            if (protocol == 3 && st.RxCnx[i].Receiving.load(o)) ++sctp;
        }
        SetText(Control(IDC_RECEIVER_ACTIVE_CNX), QString::number(tcp + udp + sctp));
        SetText(Control(IDC_RECEIVER_PROTOCOL_COUNTS),
                QString::asprintf("[ TCP (%d) UDP (%d) SCTP (%d) ]", tcp, udp, sctp));
    } else {
        SetText(Control(IDC_RECEIVER_PROTOCOL_COUNTS), "[ TCP (0) UDP (0) SCTP (0) ]");
        for (int id : {IDC_RECEIVER_TOTAL_TX, IDC_RECEIVER_TOTAL_RX, IDC_RECEIVER_ACTIVE_CNX}) SetText(Control(id), "");
    }
}

void CNetvolleyDlg::RequestStatsGroupsRefresh() {
    // The pending flag folds any number of requests into one queued refresh until that refresh
    // runs.
    if (statsGroupsRefreshPending_) return;
    statsGroupsRefreshPending_ = true;
    QPointer<CNetvolleyDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // The dialog may be gone by the time the queued call runs, so the guarded pointer is
            // checked first.
            if (!self) return;
            self->statsGroupsRefreshPending_ = false;
            self->RefreshStatsGroups();
        },
        Qt::QueuedConnection);
}

void CNetvolleyDlg::EnableSenderStatsGroup(bool enable) {
    // Widgets must be touched on the GUI thread, so calls from other threads are posted there with
    // the same argument.
    if (!nv::GuiInvoker::IsGuiThread()) {
        QPointer<CNetvolleyDlg> self(this);
        nv::GuiInvoker::Post([self, enable] {
            if (self) self->ApplySenderGroup(enable);
        });
        return;
    }
    ApplySenderGroup(enable);
}

void CNetvolleyDlg::EnableReceiverStatsGroup(bool enable) {
    if (!nv::GuiInvoker::IsGuiThread()) {
        QPointer<CNetvolleyDlg> self(this);
        nv::GuiInvoker::Post([self, enable] {
            if (self) self->ApplyReceiverGroup(enable);
        });
        return;
    }
    ApplyReceiverGroup(enable);
}

void CNetvolleyDlg::ApplySenderGroup(bool enable) {
    // Colours are reapplied before the enabled state changes, so both palette groups are already
    // correct.
    ColourGroupControls();
    for (int id : kSenderGroupIds)
        if (QWidget* w = Control(id)) w->setEnabled(enable);
    m_bSenderGroupEnabled = enable ? 1 : 0;
    MainPageLinks& links = Links();
    const bool statsPage = Page(PageSlot::SenderStatistics) != nullptr;
    if (enable && statsPage) links.EnableSenderExportParameters(false);
    const bool starterRuns = std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0;
    // The sender side counts as idle only when no row is started and the starter thread is not
    // running.
    if (Page(PageSlot::Receiver) && !IsAnySenderCnxStarted() && !starterRuns) {
        // The sender part has become idle.
        if (statsPage) links.SenderStatisticsIdle(IsAnySenderCnxReady());
        if (Page(PageSlot::SenderParameters)) links.SenderParametersIdle(g_Context.UnitaryMode == 0);
        RequestMainButtons();
    }
    const int ready = CountSenderCnxReady();
    // Start All is offered only when some ready connections are not yet running and the starter is
    // idle. Example: 3 ready and 1 running gives 3 != 1.
    if (CountSenderCnxRunning() != ready && !starterRuns && statsPage && ready > 0) links.EnableStartAll();
    RefreshStatsGroups();
}

void CNetvolleyDlg::ApplyReceiverGroup(bool enable) {
    ColourGroupControls();
    for (int id : kReceiverGroupIds)
        if (QWidget* w = Control(id)) w->setEnabled(enable);
    m_bReceiverGroupEnabled = enable ? 1 : 0;
    RefreshStatsGroups();
    RequestMainButtons();
}

// Group titles dark red-brown, labels and values navy; the value fields are
// white while enabled and in the button face while disabled.
void CNetvolleyDlg::ColourGroupControls() {
    // System colours are read on each call, so the disabled look follows the current theme.
    const nv::COLORREF face = nv::GetSysColor(nv::SysColor::BtnFace);
    const nv::COLORREF grey = nv::GetSysColor(nv::SysColor::GrayText);
    for (int id : {IDC_SENDER_GROUP, IDC_RECEIVER_GROUP}) {
        QWidget* w = Control(id);
        if (!w) continue;
        QPalette pal = w->palette();
        SetRole(pal, QPalette::WindowText, kGroupTitleColour, grey);
        w->setPalette(pal);
    }
    for (const int* ids : {kSenderGroupIds, kReceiverGroupIds}) {
        for (int k = 1; k < 8; ++k) {
            QWidget* w = Control(ids[k]);
            if (!w) continue;
            QPalette pal = w->palette();
            SetRole(pal, QPalette::WindowText, kTextColour, grey);
            w->setPalette(pal);
        }
    }
    for (int id : kValueFieldIds) {
        QWidget* w = Control(id);
        if (!w) continue;
        QPalette pal = w->palette();
        SetRole(pal, QPalette::Window, kWhite, face);
        w->setPalette(pal);
    }
}

void CNetvolleyDlg::SetBusy(bool busy) {
    // The busy flag lives on the start button; UpdateStartStopButtons treats busy like scenario
    // mode.
    if (start_) start_->m_bBusy = busy ? 1 : 0;
}

bool CNetvolleyDlg::IsBusy() const { return start_ && start_->m_bBusy != 0; }

void CNetvolleyDlg::RequestMainButtons() {
    if (start_) start_->EnableWindow(true);
}

void CNetvolleyDlg::InstallStartStopUpdater() {
    QPointer<CNetvolleyDlg> self(this);
    // Every start and stop asks for it: the main buttons and the Edit menu.
    auto update = [self] {
        if (!self) return;
        self->UpdateStartStopButtons();
        self->UpdateEditMenuState();
    };
    nv::controls::SetStartStopUpdater([update] {
        // On the application thread the update runs at once; from any other thread it is queued to
        // the application object.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            update();
            return;
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), update, Qt::QueuedConnection);
    });
}

void CNetvolleyDlg::UpdateStartStopButtons() {
    if (!Page(PageSlot::Receiver)) return;
    const CNetvolleyAppData* app = TheAppData();
    const bool scenario = app && app->m_bScenarioMode.load() != 0;
    ::UpdateStartStopButtons(start_, stop_, IsBusy() || scenario, ReadStartStopInputs(Receiving()));
}
