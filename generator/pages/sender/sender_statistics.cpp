/*
 * Builds and drives the sender statistics page: a column of per-connection Start buttons, a
 * destinations list and a statistics list laid out in matching bands, plus Start All/Stop All,
 * display controls and an export group. The constructor builds the widgets, installs a
 * SenderStatsEvents sink as the engine's event receiver, and starts a 50 ms timer; the destructor
 * joins the threads before restoring the earlier sink. Refreshes read the shared runtime records
 * through relaxed atomic loads, copy them into the display snapshot and set each button's enable
 * state, caption and tooltip from the connection state and from unitary or automatic mode. The
 * timer calls StartStopCnx for timed connections that outlast their duration, and the export
 * controls follow the Armed flag, m_bExportOpen and the export file.
 */
#include "generator/pages/sender/sender_statistics.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/control_id.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/syscolor.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/format/value_text.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/sender/export_status.h"
#include "generator/pages/sender/sender_stats_events.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/controls/app_state.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_lines.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/ui/colorref.h"
#include "platform/ui/kept_focus.h"
#include "platform/ui/qtext.h"

// Global handle to the live page; as a QPointer it reads null once the widget is destroyed, and
// the destructor also clears it when it still points here.
QPointer<CSenderStatistics> pCSenderStatistics;

namespace {

// Relaxed ordering is enough here because these loads only feed the display and never order other
// memory accesses.
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr uint32_t kRunningFace = 0xFCFCF8;
constexpr uint32_t kRunningText = 0x800000;
constexpr int kStringClearOnStop = 194;

// Page geometry (pixels): the lists' bands are H / 16 = 21 pixels high and
// the Start buttons sit level with them.
constexpr int kPageWidth = 850;
constexpr int kPageHeight = 468;
constexpr int kListTop = 52;
constexpr int kBand = 21;
// 21 * 16 + 2 = 338 pixels, so both lists show 16 bands plus a border.
constexpr int kListHeight = kBand * 16 + 2;
constexpr int kStartX = 12;
constexpr int kStartWidth = 70;
constexpr int kAddressX = 90;
constexpr int kAddressWidth = 240;
// The statistics list starts where the address list ends: 90 + 240 = 330.
constexpr int kStatsX = kAddressX + kAddressWidth;
constexpr int kSlot = 72;
// Seven 72-pixel heading slots plus a border: 72 * 7 + 2 = 506, so the list ends at 836, inside
// the 850-pixel page.
constexpr int kStatsWidth = kSlot * 7 + 2;

// No bounds check; callers either loop over kSenderCnxCount or test ValidIndex first.
CnxRuntime& Rec(int i) { return g_RuntimeStatistics.Cnx[i]; }
bool ValidIndex(int i) { return i >= 0 && i < kSenderCnxCount; }

// The mode and starter flags are plain bytes shared with engine threads, so they are read through
// atomic_ref rather than directly.
bool Unitary() { return std::atomic_ref<uint8_t>(g_Context.UnitaryMode).load(kRelaxed) != 0; }
bool StarterFlag() { return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(kRelaxed) != 0; }

bool ScenarioMode() {
    const CNetvolleyAppData* app = TheAppData();
    // With no app data the page behaves as if scenario mode is off.
    return app != nullptr && app->m_bScenarioMode.load() != 0;
}

int StartButtonId(int i) {
    if (i == 0) return IDC_START_CNX_01;
    if (i == 1) return IDC_START_CNX_02;
    // Only the first two ids are named; from row 2 on, the ids must be consecutive after
    // IDC_START_CNX_03.
    return IDC_START_CNX_03 + (i - 2);
}

QString Caption(const char* word, int i) {
    char buf[32];
    // Row numbers are one-based and zero-padded: word "Start" with i = 0 gives "Start #01", with i
    // = 11 gives "Start #12".
    std::snprintf(buf, sizeof buf, "%s #%2.2d", word, i + 1);
    return QString::fromLatin1(buf);
}

template <typename W>
W* Named(W* w, const char* name, int id) {
    w->setObjectName(QString::fromLatin1(name));
    nv::SetCtrlId(w, id);
    return w;
}

void SetTextColour(QWidget* w, uint32_t text) {
    QPalette pal = w->palette();
    // Both roles are set so one helper colours labels, group boxes and check boxes alike.
    pal.setColor(QPalette::WindowText, nv::ToQColor(text));
    pal.setColor(QPalette::ButtonText, nv::ToQColor(text));
    w->setPalette(pal);
}

const char* ProtocolWord(int32_t protocol) {
    switch (protocol) {
        case nv::kProtocolTcp:
            return "TCP";
        case nv::kProtocolUdp:
            return "UDP";
        case nv::kProtocolSctp:
            return "SCTP";
        // Any protocol value other than TCP, UDP or SCTP is reported as ICMP.
        default:
            return "ICMP";
    }
}

std::string Thousands(uint64_t v) {
    std::string out;
    // The unsigned counter is passed as a signed 64-bit value to the formatter.
    FormatThousands(static_cast<int64_t>(v), out);
    return out;
}

}  // namespace

CSenderStatistics::CSenderStatistics(QWidget* parent) : QWidget(parent) {
    // The engine start/stop calls and the clock are held as function members, so the page calls
    // them indirectly rather than naming the engine directly.
    m_StartEngine = [](int i) { return nv::StartSendCnx(i); };
    m_StopEngine = [](int i) { nv::StopSendCnx(i); };
    m_Clock = [] { return nv::SystemMonotonicMs(); };
    setObjectName(QStringLiteral("IDD_SENDER_STATISTICS"));
    nv::SetCtrlId(this, IDD_SENDER_STATISTICS);
    resize(kPageWidth, kPageHeight);
    BuildControls();
    ApplyColours();
    pCSenderStatistics = this;
    // The sink is installed only after the controls exist, since engine events may reach the page
    // at once; the previous sink is kept for the destructor.
    events_ = std::make_unique<SenderStatsEvents>(this);
    previousEvents_ = &nv::SendEvents();
    nv::SetEngineEvents(events_.get());
    // Runs last because it configures the timer, busy bar, lists and export status, all created by
    // BuildControls.
    OnInitDialog();
}

CSenderStatistics::~CSenderStatistics() {
    // The starter first, then the send threads it started; the engine sink
    // goes last, once no thread can call it.
    JoinStarter(10'000);
    nv::StopAllSendCnxAndWait(10'000);
    nv::SetEngineEvents(previousEvents_);
    // Cleared only when the global still refers to this page, so a newer page's handle is left
    // alone.
    if (pCSenderStatistics == this) pCSenderStatistics = nullptr;
}

void CSenderStatistics::BuildControls() {
    frame_ = Named(new QGroupBox(QStringLiteral("Statistics (based on application data)"), this),
                   "IDC_SENDER_STATS_FRAME", IDC_SENDER_STATS_FRAME);
    frame_->setGeometry(4, 2, kPageWidth - 8, kPageHeight - 6);

    // The unitary and automatic labels share one rectangle; the automatic one starts hidden so
    // only one mode title shows.
    unitaryLabel_ = Named(new QLabel(QStringLiteral("Unitary Mode"), this), "IDC_UNITARY_MODE_LABEL",
                          IDC_UNITARY_MODE_LABEL);
    unitaryLabel_->setGeometry(kStartX, 26, 110, 18);
    automaticLabel_ = Named(new QLabel(QStringLiteral("Automatic Mode"), this), "IDC_AUTOMATIC_MODE_LABEL",
                            IDC_AUTOMATIC_MODE_LABEL);
    automaticLabel_->setGeometry(kStartX, 26, 110, 18);
    for (QLabel* l : {unitaryLabel_, automaticLabel_}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
    }
    automaticLabel_->hide();
    // The brace is sized to the list height but starts hidden.
    brace_ = Named(new CMetafile(this), "IDC_SENDER_STATS_BRACE", IDC_SENDER_STATS_BRACE);
    brace_->setGeometry(kStartX + 40, kListTop, 22, kListHeight);
    brace_->m_rcWindow = QRect(0, 0, 22, kListHeight);
    brace_->hide();

    for (int i = 0; i < kSenderCnxCount; ++i) {
        auto* b = new CxSkinButton(Caption("Start", i), this);
        char name[32];
        std::snprintf(name, sizeof name, "IDC_START_CNX_%2.2d", i + 1);
        Named(b, name, StartButtonId(i));
        // Each button sits in its row's band: row 3 is at 52 + 21 * 3 + 2 = 117, one pixel shorter
        // than the band.
        b->setGeometry(kStartX, kListTop + kBand * i + 2, kStartWidth, kBand - 1);
        // The filter lets eventFilter suppress tooltips for SCTP rows.
        b->installEventFilter(this);
        // The row index is captured by value so each button reports its own row to OnRowButton.
        connect(b, &QPushButton::clicked, this, [this, i] { OnRowButton(i); });
        start_[i] = b;
    }

    addresses_ = Named(new CMyListCtrl2(this), "IDC_SENDER_ADDRESS_LIST", IDC_SENDER_ADDRESS_LIST);
    addresses_->setGeometry(kAddressX, kListTop, kAddressWidth, kListHeight);
    list_ = Named(new CMyListCtrl(this), "IDC_SENDER_STATS_LIST", IDC_SENDER_STATS_LIST);
    list_->setGeometry(kStatsX, kListTop, kStatsWidth, kListHeight);
    addresses_->setAccessibleName(QStringLiteral("Destinations"));
    list_->setAccessibleName(QStringLiteral("Statistics (based on application data)"));
    // Lets the statistics list enable or disable a row's Start button; rows outside the connection
    // range are ignored.
    list_->m_RowReadiness = [this](int row, bool enable) {
        if (ValidIndex(row)) start_[row]->EnableWindow(enable);
    };
    std::vector<QLabel*> headingSet;
    for (int s = 0; s < 7; ++s) {
        char name[40];
        std::snprintf(name, sizeof name, "IDC_SENDER_HEADING_%d", s + 1);
        auto* h = Named(new QLabel(this), name, IDC_SENDER_HEADING_FIRST + s);
        // Headings sit above the statistics list, one per 72-pixel slot, 32 pixels high between y
        // = 18 and the list top.
        h->setGeometry(kStatsX + kSlot * s, 18, kSlot, kListTop - 20);
        h->setAlignment(Qt::AlignCenter);
        h->setTextFormat(Qt::PlainText);
        h->setWordWrap(true);
        headings_[s] = h;
        headingSet.push_back(h);
    }
    // The headings are registered with the list class, which is what fills and updates their text.
    CMyListCtrl::RegisterColumnHeadings(true, headingSet);
    BuildButtonRow();
}

// The buttons below the lists and the export group.
void CSenderStatistics::BuildButtonRow() {
    // The button row starts 10 pixels below the lists: 52 + 338 + 10 = 400.
    const int y = kListTop + kListHeight + 10;
    startAll_ = Named(new CxSkinButton(QStringLiteral("Start All\nConnections"), this), "IDC_START_ALL_CNX",
                      IDC_START_ALL_CNX);
    startAll_->setGeometry(kStartX, y, 95, 42);
    connect(startAll_, &QPushButton::clicked, this,
            [this] { nv::PressKeepingFocus(startAll_, stopAll_, [this] { OnStartAllConnections(); }); });
    stopAll_ = Named(new CxSkinButton(QStringLiteral("Stop All\nConnections"), this), "IDC_STOP_ALL_CNX",
                     IDC_STOP_ALL_CNX);
    stopAll_->setGeometry(kStartX + 102, y, 95, 42);
    // Both start disabled; refreshes enable them once connections are ready or active.
    startAll_->setEnabled(false);
    stopAll_->setEnabled(false);
    connect(stopAll_, &QPushButton::clicked, this,
            [this] { nv::PressKeepingFocus(stopAll_, startAll_, [this] { OnStopAllConnections(); }); });
    resetDisplay_ = Named(new QPushButton(QStringLiteral("Reset Display"), this), "IDC_SENDER_RESET_DISPLAY",
                          IDC_SENDER_RESET_DISPLAY);
    resetDisplay_->setGeometry(kStartX + 210, y, 100, 22);
    connect(resetDisplay_, &QPushButton::clicked, this, [this] { OnResetDisplay(); });
    clearOnStop_ = Named(new QCheckBox(QStringLiteral("Clear on Stop"), this), "IDC_CLEAR_ON_STOP", IDC_CLEAR_ON_STOP);
    clearOnStop_->setGeometry(kStartX + 212, y + 24, 110, 20);
    nv::SetPlainToolTip(clearOnStop_, nv::FromCp1252(LoadStringText(kStringClearOnStop)));
    connect(clearOnStop_, &QCheckBox::clicked, this, [this] { OnClearOnStop(); });
    chooseColumns_ = Named(new QPushButton(QStringLiteral("Choose Columns"), this), "IDC_SENDER_CHOOSE_COLUMNS",
                           IDC_SENDER_CHOOSE_COLUMNS);
    chooseColumns_->setGeometry(kStartX + 320, y, 110, 22);
    connect(chooseColumns_, &QPushButton::clicked, this, [this] { OnChooseColumns(); });

    // The export group is offset 120 pixels into the statistics column, x = 450.
    const int ex = kStatsX + 120;
    exportTitle_ = Named(new QLabel(QStringLiteral("Export Statistics into a File"), this), "IDC_SENDER_EXPORT_TITLE",
                         IDC_SENDER_EXPORT_TITLE);
    exportTitle_->setGeometry(ex, y - 4, 240, 18);
    exportParams_ = Named(new QPushButton(QStringLiteral("Parameters"), this), "IDC_SENDER_EXPORT_PARAMS",
                          IDC_SENDER_EXPORT_PARAMS);
    exportParams_->setGeometry(ex, y + 16, 80, 24);
    connect(exportParams_, &QPushButton::clicked, this, [this] { OnExportParameters(); });
    exportStart_ = Named(new QPushButton(QStringLiteral("Start"), this), "IDC_SENDER_EXPORT_START",
                         IDC_SENDER_EXPORT_START);
    exportStart_->setGeometry(ex + 86, y + 16, 60, 24);
    connect(exportStart_, &QPushButton::clicked, this, [this] { OnStartExport(); });
    exportStop_ = Named(new CxSkinButton(QStringLiteral("Stop"), this), "IDC_SENDER_EXPORT_STOP",
                        IDC_SENDER_EXPORT_STOP);
    exportStop_->setGeometry(ex + 152, y + 16, 60, 24);
    exportStop_->setEnabled(false);
    connect(exportStop_, &QPushButton::clicked, this, [this] { OnStopExport(); });
    exportStatus_ = Named(new CMyEdit(this), "IDC_SENDER_EXPORT_STATUS", IDC_SENDER_EXPORT_STATUS);
    // The status field occupies the same place as the export Start and Stop buttons;
    // SetExportStatus hides those buttons when it shows it.
    exportStatus_->setGeometry(ex + 86, y + 16, 150, 22);
    exportStatus_->setReadOnly(true);
    exportStatus_->setAccessibleName(QStringLiteral("Export status"));
    exportStatus_->hide();
    busy_ = Named(new CGradientProgressCtrl(this), "IDC_SENDER_EXPORT_BUSY", IDC_SENDER_EXPORT_BUSY);
    busy_->setGeometry(ex + 86, y + 40, 150, 8);
    busy_->hide();
}

void CSenderStatistics::ApplyColours() {
    for (QLabel* h : headings_) SetTextColour(h, 0x800000);
    SetTextColour(clearOnStop_, 0x800000);
    SetTextColour(frame_, 0x404080);
    SetTextColour(exportTitle_, 0x404080);
    for (QLabel* l : {unitaryLabel_, automaticLabel_}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, nv::ToQColor(0xFFFFFF));
        pal.setColor(QPalette::WindowText, nv::ToQColor(0x3F3FB6));
        l->setPalette(pal);
    }
}

void CSenderStatistics::OnInitDialog() {
    m_bExportOpen = 0;
    // Zero durations and start times make OnTimer skip every row until a timed run sets them.
    for (int i = 0; i < kSenderCnxCount; ++i) m_CnxDuration[i] = m_CnxStartTime[i] = 0;
    timer_ = new QTimer(this);
    // Timer period in milliseconds; each tick also advances the busy bar one step.
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    timer_->start();
    // The 0 to 100 range matches the wrap in OnTimer.
    busy_->SetRange(0, 100);
    busy_->SetPos(0);
    UpdateExportButtons();
    list_->UpdateColumns();
    addresses_->UpdateRows();
    // Flags the read-only status field for its navy text, arrow cursor, ignored clicks and grey
    // background.
    exportStatus_->m_bNavyText = 1;
    exportStatus_->m_bArrowCursor = 1;
    exportStatus_->m_bIgnoreClick = 1;
    exportStatus_->m_bGreyBackground = 1;
}

// ---------------------------------------------------------------------------
// Looks

void CSenderStatistics::SetRunningLook(CxSkinButton* b, bool running) {
    b->SetFaceColor(running ? kRunningFace : nv::GetSysColor(nv::SysColor::BtnFace));
    // The idle look returns to the system button face and text colour 0.
    b->SetTextColor(running ? kRunningText : 0);
    b->update();
}

void CSenderStatistics::SetStartButtonLook(int i, bool running) {
    // The caption reads "Stop #nn" while running and "Start #nn" otherwise.
    start_[i]->setText(Caption(running ? "Stop" : "Start", i));
    SetRunningLook(start_[i], running);
}

void CSenderStatistics::SetStartStopCaption(int i, const QString& text) {
    if (ValidIndex(i)) start_[i]->setText(text);
}

void CSenderStatistics::EnableButton(QWidget* b, bool enable) {
    // Skin buttons are enabled through EnableWindow, other widgets through setEnabled.
    if (auto* skin = qobject_cast<CxSkinButton*>(b))
        skin->EnableWindow(enable);
    else
        b->setEnabled(enable);
}

void CSenderStatistics::EnableStartAll(bool enable) { startAll_->EnableWindow(enable); }

void CSenderStatistics::EnableParametersRow(int i, bool enable) {
    if (params_ && ValidIndex(i)) params_->EnableRow(i, enable);
}

void CSenderStatistics::UpdateStopAllButton() {
    // A running automatic starter is stopped by Stop All too.
    const bool active = IsAnySenderCnxActive() || StarterFlag();
    stopAll_->EnableWindow(active);
    // The running look is applied only if the button actually ended up enabled after EnableWindow.
    SetRunningLook(stopAll_, active && stopAll_->isEnabled());
}

// Stop All by activity and Clear on Stop / Reset Display by the started
// connections (unitary mode), or by the starter too (automatic mode).
void CSenderStatistics::UpdateStopAllAndClearOnStop() {
    // Stop All is updated here only in unitary mode; in automatic mode only Clear on Stop and
    // Reset Display change.
    if (Unitary()) {
        UpdateStopAllButton();
        const bool idle = !IsAnySenderCnxStarted();
        clearOnStop_->setEnabled(idle);
        resetDisplay_->setEnabled(idle);
    } else {
        const bool idle = !StarterFlag() && !IsAnySenderCnxStarted();
        clearOnStop_->setEnabled(idle);
        resetDisplay_->setEnabled(idle);
    }
}

void CSenderStatistics::SetIdleLook(bool startAllEnabled) {
    clearOnStop_->setEnabled(true);
    stopAll_->EnableWindow(false);
    SetRunningLook(stopAll_, false);
    EnableStartAll(startAllEnabled);
}

void CSenderStatistics::RestoreIdleGroup() {
    // Nothing is restored while any connection is started or the starter thread runs, so a partial
    // stop leaves the running controls in place.
    if (IsAnySenderCnxStarted() || StarterFlag()) return;
    exportParams_->setEnabled(true);
    // Start All is re-enabled only if at least one connection is ready.
    SetIdleLook(IsAnySenderCnxReady());
    if (params_) {
        params_->EnableAutomaticParameters(!Unitary());
        params_->SetDragCopyAllowed(true);
        params_->EnableModeRadios(true);
    }
    nv::controls::RunStartStopUpdater();
}

void CSenderStatistics::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before startup has finished the shared records may not be ready, so the forced refresh waits
    // for it.
    if (nv::controls::StartupFinished()) RefreshAllCnx(true);
}

int CSenderStatistics::RowOfStartButton(const QObject* o) const {
    for (int i = 0; i < kSenderCnxCount; ++i)
        if (start_[i] == o) return i;
    return -1;
}

bool CSenderStatistics::eventFilter(QObject* watched, QEvent* event) {
    // SCTP rows show no tooltip on their Start button.
    if (event->type() == QEvent::ToolTip) {
        const int i = RowOfStartButton(watched);
        // Returning true consumes the tooltip event, so no tooltip appears for SCTP rows.
        if (i >= 0 && g_Context.SenderCnx[i].Protocol == nv::kProtocolSctp) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CSenderStatistics::SetStartTooltip(int i) {
    const CnxParameters& row = g_Context.SenderCnx[i];
    const CnxRuntime& r = Rec(i);
    const bool udp = row.Protocol == nv::kProtocolUdp;
    std::string text = params_ ? params_->RowDescription(i) : std::string();
    text += "\nProtocol: ";
    text += ProtocolWord(row.Protocol);
    // Packet counts are shown only for UDP; other protocols read "N/A" and show bytes only.
    const std::string txPkts = udp ? Thousands(r.TxPackets.load(kRelaxed)) : "N/A";
    const std::string rxPkts = udp ? Thousands(r.RxPackets.load(kRelaxed)) : "N/A";
    text += "\nTx Pkts=" + txPkts + " Bytes=" + Thousands(r.TxBytes.load(kRelaxed));
    text += "\nRx Pkts=" + rxPkts + " Bytes=" + Thousands(r.RxBytes.load(kRelaxed));
    // What the row's short status text cannot say (what to change), in full.
    if (const std::string detail = r.StatusDetail(); !detail.empty()) text += "\n" + detail;
    nv::SetPlainToolTip(start_[i], nv::FromCp1252(text));
}

// ---------------------------------------------------------------------------
// Refresh

void CSenderStatistics::RefreshCnx(int i) {
    // Out-of-range rows are ignored, which protects the unchecked Rec and start_ indexing below.
    if (!ValidIndex(i)) return;
    if (ScenarioMode() && host_) host_->UpdateScenarioRow(i);
    CnxRuntime& r = Rec(i);
    const int32_t state = r.State.load(kRelaxed);
    // In unitary mode an idle or connected row can be clicked, and its tooltip is rebuilt with the
    // latest counters.
    if (Unitary() && (state == CNX_IDLE || state == CNX_CONNECTED)) {
        start_[i]->EnableWindow(true);
        SetStartTooltip(i);
    }
    // The failure shows for a moment before the row is idle: nothing runs
    // any more, and the button says so at once (a click ends the showing).
    if (state == CNX_FAILED || state == CNX_RESET) SetStartButtonLook(i, false);
    if (IsSenderCnxReady(i)) {
        if (r.Running.load(kRelaxed)) nv::RefreshSenderRates(g_RuntimeStatistics, i);
        // The state is loaded again here rather than reusing the earlier value, so a row that
        // finished its volume since then is caught on this pass.
        if (r.State.load(kRelaxed) == CNX_VOLUME_DONE) {
            // A finished-volume row shows "... #nn" and stays disabled.
            start_[i]->setText(Caption("...", i));
            start_[i]->EnableWindow(false);
        }
    } else {
        start_[i]->EnableWindow(false);
    }
    list_->update();
    addresses_->update();
    if (host_) host_->RowsRefreshed();
    // Start All is only ever enabled here, never disabled.
    if (Unitary() && CountSenderCnxReady() > 0) EnableStartAll(true);
    nv::controls::RunStartStopUpdater();
    UpdateStopAllAndClearOnStop();
    UpdateExportButtons();
    WriteStartStopExportLine(i);
    // The host's statistics group is disabled once nothing is started and the starter is idle, and
    // re-enabled only when it is currently disabled.
    if (!IsAnySenderCnxStarted() && !StarterFlag()) {
        if (host_) host_->EnableSenderStatsGroup(false);
    } else if (host_ && !host_->IsSenderStatsGroupEnabled()) {
        host_->EnableSenderStatsGroup(true);
    }
}

// The display copy of connection i, and its START or END export line when
// its state moved and the send thread has not written it already (an export
// opened while the connection runs): the decision is made on the live record,
// as the thread makes it.
void CSenderStatistics::WriteStartStopExportLine(int i) {
    CnxRuntime& live = Rec(i);
    // The snapshot copy is made first, whether or not an export is running.
    nv::CopyCnxRuntime(g_RuntimeSnapshot.Cnx[i], live);
    if (!nv::SenderExportFile().IsOpen() || !g_SenderExport.AutoExport) return;
    const int32_t state = live.State.load(kRelaxed);
    // Export status kind 2 is set for every refresh of a selected, connected row.
    if (g_SenderExport.CnxSelected[i] && state == CNX_CONNECTED) SetExportStatus(2);
    // An unchanged state means no START or END line is due.
    if (state == live.PreviousState.load(kRelaxed)) return;
    nv::ReportExportEvent(false, i);
}

void CSenderStatistics::RefreshAllCnx(bool force) {
    for (int i = 0; i < kSenderCnxCount; ++i) {
        const CnxRuntime& r = Rec(i);
        // Unless forced, only rows that are running or have an SCTP association started are
        // refreshed.
        if (force || r.Running.load(kRelaxed) || r.SctpStarted.load(kRelaxed)) RefreshCnx(i);
    }
    for (int i = 0; i < kSenderCnxCount; ++i) nv::CopyCnxRuntime(g_RuntimeSnapshot.Cnx[i], Rec(i));
    // Forced refreshes (show, Reset Display) write no periodic export line; timed ones write one
    // line set from the snapshot when the file is open.
    if (nv::SenderExportFile().IsOpen() && !force)
        WriteExportLines(g_RuntimeSnapshot, nullptr, false, nv::SenderExportFile(), false, -1,
                         g_SenderExport.MaxSizeMB, false, std::string());
}

void CSenderStatistics::ResetForNewContext() {
    for (int i = 0; i < kSenderCnxCount; ++i) {
        Rec(i).State.store(0, kRelaxed);
        Rec(i).PreviousState.store(0, kRelaxed);
        // Rows whose address text is "NO_ADDRESS" keep their Start button's current enable state.
        if (nv::FieldText(g_Context.SenderCnx[i].Address) != "NO_ADDRESS")
            start_[i]->EnableWindow(IsSenderCnxReady(i) && Unitary());
    }
    UpdateExportButtons();
    EnableStartAll(IsAnySenderCnxReady());
    if (Unitary()) UpdateStopAllAndClearOnStop();
    list_->UpdateColumns();
    addresses_->UpdateRows();
    clearOnStop_->setChecked(g_Context.ClearOnStop != 0);
    // Reset Display is enabled only when Clear on Stop is off, the same rule OnClearOnStop
    // applies.
    resetDisplay_->setEnabled(g_Context.ClearOnStop == 0);
    if (g_SenderExport.AutoExport) {
        // An open export is closed before the export status is reset to the automatic state.
        if (m_bExportOpen) OnStopExport();
        UpdateExportButtons();
        SetExportStatus(1);
    } else {
        // Without auto export the export is disarmed, so UpdateExportButtons will leave Start and
        // Stop disabled.
        g_SenderExport.Armed = 0;
        SetExportStatus(0);
    }
}

void CSenderStatistics::OnResetDisplay() {
    for (int i = 0; i < kSenderCnxCount; ++i) {
        nv::ClearCnxRuntime(Rec(i));
        // Each record is cleared and then marked as having no values before the forced refresh
        // redraws all rows.
        nv::SetCnxNoValues(Rec(i));
    }
    RefreshAllCnx(true);
}

void CSenderStatistics::OnClearOnStop() {
    if (clearOnStop_->isChecked()) {
        g_Context.ClearOnStop = 1;
        resetDisplay_->setEnabled(false);
    } else {
        g_Context.ClearOnStop = 0;
        // Turning the option off clears every connection's record at once.
        for (int i = 0; i < kSenderCnxCount; ++i) nv::ClearCnxRuntime(Rec(i));
        // Reset Display comes back only when no connection is started.
        resetDisplay_->setEnabled(!IsAnySenderCnxStarted());
    }
    list_->update();
}

void CSenderStatistics::OnChooseColumns() { list_->EditColumns(); }

void CSenderStatistics::OnTimer() {
    // The clock is divided by 1000, so with the default millisecond clock the timer compares whole
    // seconds.
    const int32_t now = static_cast<int32_t>(m_Clock() / 1000);
    for (int i = 0; i < kSenderCnxCount; ++i) {
        // A zero duration or zero start time marks a row as not timed.
        if (m_CnxDuration[i] == 0 || m_CnxStartTime[i] == 0) continue;
        // The subtraction is done unsigned so it stays correct if the 32-bit seconds value wraps;
        // e.g. start 100, now 130 gives 30.
        const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(m_CnxStartTime[i]));
        const CnxRuntime& r = Rec(i);
        // Continuing that example, a duration of 25 is exceeded (30 > 25), so StartStopCnx is
        // called while the row still runs.
        if (elapsed > m_CnxDuration[i] && (r.Running.load(kRelaxed) || r.SctpStarted.load(kRelaxed)))
            StartStopCnx(i);
    }
    const int pos = busy_->GetPos() + 1;
    // From 100 the next position would be 101, so it wraps to 0; one cycle is 101 ticks.
    busy_->SetPos(pos > 100 ? 0 : pos);
}

// ---------------------------------------------------------------------------
// Export group

void CSenderStatistics::OnExportParameters() {
    // Marks the shared export settings as the sender's before the dialog edits them.
    g_SenderExport.IsReceiver = 0;
    // Nothing changes if there is no dialog or Run returns false.
    if (!exportDialog_ || !exportDialog_->Run(g_SenderExport, this)) return;
    // With an export open, new parameters close it first; Armed stays as it was when auto export
    // is on.
    if (m_bExportOpen) {
        OnStopExport();
        if (g_SenderExport.AutoExport) {
            SetExportStatus(1);
        } else {
            g_SenderExport.Armed = 0;
            SetExportStatus(0);
        }
    } else if (g_SenderExport.AutoExport) {
        g_SenderExport.Armed = 1;
        SetExportStatus(1);
    } else {
        g_SenderExport.Armed = 0;
        SetExportStatus(0);
    }
    UpdateExportButtons();
}

void CSenderStatistics::OnStartExport() { StartExport(); }

int CSenderStatistics::StartExport() {
    const int32_t rc =
        OpenExportFile(nv::SenderExportFile(), g_SenderExport.FileName, false, g_SenderExport.MaxSizeMB);
    // A result of 1 means the file opened; a result of 2 maps to 18 and any other failure to 16,
    // while success returns 0.
    if (rc != 1) return rc == 2 ? 18 : 16;
    m_bExportOpen = 1;
    exportStop_->EnableWindow(true);
    SetRunningLook(exportStop_, true);
    exportStart_->setEnabled(false);
    exportParams_->setEnabled(false);
    SetExportStatus(1);
    return 0;
}

void CSenderStatistics::OnStopExport() {
    // The Armed flag is left unchanged, so Start is available again afterwards.
    CloseExportFile(nv::SenderExportFile());
    m_bExportOpen = 0;
    exportStop_->EnableWindow(false);
    SetRunningLook(exportStop_, false);
    exportStart_->setEnabled(true);
    exportParams_->setEnabled(true);
}

void CSenderStatistics::UpdateExportButtons() {
    // Unarmed: both Start and Stop are disabled, and Parameters is not changed.
    if (!g_SenderExport.Armed) {
        exportStop_->EnableWindow(false);
        SetRunningLook(exportStop_, false);
        exportStart_->setEnabled(false);
    } else if (m_bExportOpen) {
        exportStop_->EnableWindow(true);
        SetRunningLook(exportStop_, true);
        exportStart_->setEnabled(false);
        exportParams_->setEnabled(false);
    } else {
        exportStop_->EnableWindow(false);
        SetRunningLook(exportStop_, false);
        exportStart_->setEnabled(true);
        exportParams_->setEnabled(true);
    }
}

void CSenderStatistics::SetExportStatus(int kind) {
    // Take may return no state, in which case the display is left untouched.
    const std::optional<int> state = exportShown_.Take(kind, nv::SenderExportFile().IsOpen());
    if (!state) return;
    const std::optional<nv::pages::ExportStatusLook> look = nv::pages::ExportStatusLookOf(*state);
    if (!look) return;
    // Once a status look applies, the Start and Stop buttons are hidden and the status field takes
    // their place.
    exportStart_->hide();
    exportStop_->hide();
    exportStatus_->show();
    // The status text and whether Parameters and the busy bar are available all come from the look
    // for that state.
    exportStatus_->setText(nv::FromCp1252(LoadStringText(look->text)));
    exportParams_->setEnabled(look->params);
    busy_->setVisible(look->busy);
}
