// The main dialog: construction, tabs, the page chain and the start-up
// sequence. Timer and groups: netvolley_dlg_stats.cpp; menus: main_menu.cpp;
// commands, buttons, scenario mode and closing: netvolley_dlg_commands.cpp.
#include "platform/ui/dialog_units.h"
#include "platform/ui/screen_fit.h"
#include "generator/shell/netvolley_dlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <cstdio>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/fields/figure_field.h"
#include "generator/controls/fields/invalid_fields.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/checks/readiness.h"
#include "generator/resources/resource_ids.h"
#include "generator/settings/app_data.h"
#include "platform/log/trace.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

// Both origin values are set once in OnInitDialog from tab 0's rectangle and read by CreateSlot,
// which places each page there, and by TabAreaSize, which measures the room left inside the tab
// frame.
int g_TabOriginX = 0;
int g_TabOriginY = 0;
// The constructor sets both ticks back to 0, so a rebuilt dialog starts with neither the refresh
// nor the graph armed.
uint32_t g_LastRefreshTick = 0;
uint32_t g_LastGraphTick = 0;
std::atomic<bool> g_SessionEnding{false};
// Set in the constructor before OnInitDialog runs. The destructor clears it only while it still
// points to this dialog.
CNetvolleyDlg* g_pMainDialog = nullptr;

// The order is the tab index that TabWidget maps: 0 parameters, 1 sender statistics, 2 receiver
// statistics, 3 throughput graph.
const char* const CNetvolleyDlg::kTabTexts[kTabCount] = {"Sender - Parameters", "Sender - Traffic + Statistics",
                                                          "Receiver - Traffic + Statistics", "Throughput Graphics"};

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a global-scope function. The
// constructor calls it before loading the window icon from the ":/shell" resource path.
static void InitShellPictures() { Q_INIT_RESOURCE(shell_pictures); }

namespace {

// Pixel height reserved for the menu bar. DluRect shifts every control down by it, and
// BuildControls adds it to the fixed dialog height.
constexpr int kMenuHeight = 22;
// Bound, in milliseconds, for the default stop-and-wait of the send connections in DestroyPages,
// used when no joinWorkers hook is set.
constexpr int kJoinTimeoutMs = 5000;

// Indexed by SlotIndex, so the order must follow the PageSlot values. The names appear in
// placeholder object names and in trace lines.
const char* const kSlotNames[kPageSlotCount] = {"pCReceiver",          "pCSenderParameters", "pCAutoReceiverStats",
                                                 "pCAutoSenderStats",   "pCSenderStatistics", "pCThroughput"};

// One shared, default-constructed MainPageLinks that Links() returns while no links were set.
// Callers can therefore call operations without checking for null.
MainPageLinks& NoLinks() {
    static MainPageLinks none;
    return none;
}

// The index into factories_, slots_, real_ and kSlotNames.
int SlotIndex(PageSlot s) { return static_cast<int>(s); }

}  // namespace

// The controls and the menu exist before the dialog is published through g_pMainDialog and
// SetMainWindow. Publishing comes before the start-stop updater is installed and before
// OnInitDialog starts the timer and the page chain.
CNetvolleyDlg::CNetvolleyDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_NETVOLLEY_DIALOG");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(nv::WindowFont());
    InitShellPictures();
    setWindowIcon(QIcon(QStringLiteral(":/shell/279.svg")));
    g_LastRefreshTick = 0;
    g_LastGraphTick = 0;
    BuildControls();
    BuildMenu();
    g_pMainDialog = this;
    nv::controls::SetMainWindow(this);
    InstallStartStopUpdater();
    OnInitDialog();
}

// DestroyPages runs first so that workers are stopped while the pages still exist. The globals are
// cleared only if they still name this dialog, which keeps another dialog's registration intact.
CNetvolleyDlg::~CNetvolleyDlg() {
    DestroyPages();
    if (g_pMainDialog == this) g_pMainDialog = nullptr;
    if (nv::controls::MainWindow() == this) {
        nv::controls::SetMainWindow(nullptr);
        nv::controls::SetStartStopUpdater({});
    }
}

// Converts dialog units to pixels with the window's DialogUnits, then moves the rectangle down by
// kMenuHeight. For example, the tab bar's DluRect(7, 7, 567, 14) ends up 22 pixels lower than the
// bare conversion.
QRect CNetvolleyDlg::DluRect(int x, int y, int w, int h) const {
    return nv::DialogUnits::Window().Rect(x, y, w, h).translated(0, kMenuHeight);
}

// Creates a plain-text label, tags it with its control identifier and records it in controls_. A
// repeated identifier replaces the earlier entry. Framed labels are the value fields: boxed,
// centred and filled.
QLabel* CNetvolleyDlg::AddText(QWidget* parent, int id, const char* name, const QString& text, QRect r,
                               bool framed) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    nv::SetCtrlId(label, id);
    if (framed) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
    }
    // Rectangles are given in dialog coordinates, but a child of a group is placed relative to the
    // group. The group's position is therefore subtracted.
    if (parent != this) r.translate(-parent->x(), -parent->y());
    label->setGeometry(r);
    controls_[id] = label;
    return label;
}

QWidget* CNetvolleyDlg::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CNetvolleyDlg::BuildControls() {
    // The whole dialog is 581 x 365 dialog units. Translating the rectangle does not make it
    // taller, so the menu height is added again to leave room for the menu bar.
    QRect full = DluRect(0, 0, 581, 365);
    setFixedSize(full.width(), full.height() + kMenuHeight);

    tab_ = new CEnTabCtrl(this);
    tab_->setObjectName("IDC_MAIN_TAB");
    nv::SetCtrlId(tab_, IDC_MAIN_TAB);
    tab_->setExpanding(false);
    tab_->setGeometry(DluRect(7, 7, 567, 14));
    controls_[IDC_MAIN_TAB] = tab_;
    // The frame under the tab bar (y 21 = 7 + 14) is the area that pages cover. Its size is what
    // TabAreaSize measures and FitTabArea enlarges.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    tabFrame_ = frame;
    tabFrame_->setObjectName("IDC_MAIN_TAB_AREA");
    tabFrame_->setGeometry(DluRect(7, 21, 567, 250));

    BuildStatsGroup(true);
    BuildStatsGroup(false);

    // Both main buttons start disabled. RequestMainButtons decides them only at the end of
    // RunStartupSequence.
    start_ = new CxSkinButton("Start Sender and\nReceiver", this);
    start_->setObjectName("IDC_START_ALL");
    nv::SetCtrlId(start_, IDC_START_ALL);
    start_->PreSubclassWindow(CxSkinButton::BS_PUSHBUTTON);
    start_->setGeometry(DluRect(484, 282, 90, 32));
    start_->setEnabled(false);
    controls_[IDC_START_ALL] = start_;
    stop_ = new CxSkinButton("Stop Sender and\nReceiver", this);
    stop_->setObjectName("IDC_STOP_ALL");
    nv::SetCtrlId(stop_, IDC_STOP_ALL);
    stop_->PreSubclassWindow(CxSkinButton::BS_PUSHBUTTON);
    stop_->setGeometry(DluRect(484, 322, 90, 32));
    stop_->setEnabled(false);
    controls_[IDC_STOP_ALL] = stop_;
    connect(start_, &QPushButton::clicked, this, [this] { OnStartSenderAndReceiver(); });
    connect(stop_, &QPushButton::clicked, this, [this] { OnStopSenderAndReceiver(); });
    // A tiny label, hidden in OnInitDialog. FitTabArea still moves it with the controls below the
    // tab area.
    html_ = AddText(this, IDC_HTML_TEXT, "IDC_HTML_TEXT", "Static", DluRect(7, 360, 40, 4), false);

    // The timer is started only in OnInitDialog and stopped in EndDialog.
    timer_ = new QTimer(this);
    timer_->setObjectName("TIMER_MAIN_TICK");
    timer_->setInterval(TIMER_MAIN_TICK_MS);
    connect(timer_, &QTimer::timeout, this, &CNetvolleyDlg::OnTimer);
    // Every index change of the tab bar runs OnSelchangeTab. OnInitDialog and RunStartupSequence
    // block signals while they set the index, so it does not run for them.
    connect(tab_, &QTabBar::currentChanged, this, [this](int s) { OnSelchangeTab(s); });
    AddTabKeys();
}

// Ctrl+Tab and Ctrl+PageDown show the next tab, Ctrl+Shift+Tab and
// Ctrl+PageUp the previous one, from wherever the focus is in the window.
void CNetvolleyDlg::AddTabKeys() {
    const struct {
        QKeyCombination key;
        int step;
    } keys[] = {{Qt::CTRL | Qt::Key_Tab, 1},
                {Qt::CTRL | Qt::Key_PageDown, 1},
                {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},  // also Ctrl+Backtab, as Shift+Tab arrives
                {Qt::CTRL | Qt::Key_PageUp, -1}};
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), this);
        // WindowShortcut makes the key work wherever the focus is inside this window, including
        // the tab bar and the pages.
        shortcut->setContext(Qt::WindowShortcut);
        // Copied so that each lambda captures its own step value.
        const int step = k.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { StepTab(step); });
    }
}

void CNetvolleyDlg::BuildStatsGroup(bool sender) {
    // The sender group sits at x 7 and the receiver group at x 245. Each group is 232 units wide,
    // so they sit side by side.
    const int x = sender ? 7 : 245;
    auto* group = new QGroupBox(sender ? "Sender Statistics (based on application data)"
                                       : "Receiver Statistics (based on application data)",
                                this);
    group->setObjectName(sender ? "IDC_SENDER_GROUP" : "IDC_RECEIVER_GROUP");
    const int groupId = sender ? IDC_SENDER_GROUP : IDC_RECEIVER_GROUP;
    nv::SetCtrlId(group, groupId);
    group->setGeometry(DluRect(x, 276, 232, 82));
    controls_[groupId] = group;
    // The initial text of the protocol counts line. It is the one label that has no value field
    // paired with it.
    const QString counts = "(TCP Connections: 0 - UDP Connections: 0)";
    if (sender) {
        AddText(group, IDC_SENDER_ACTIVE_LABEL, "IDC_SENDER_ACTIVE_LABEL", "Active Connections",
                DluRect(x + 6, 288, 80, 10), false);
        AddText(group, IDC_SENDER_ACTIVE_CNX, "IDC_SENDER_ACTIVE_CNX", "", DluRect(x + 96, 287, 40, 11), true);
        AddText(group, IDC_SENDER_PROTOCOL_COUNTS, "IDC_SENDER_PROTOCOL_COUNTS", counts, DluRect(x + 6, 302, 220, 10),
                false);
        AddText(group, IDC_SENDER_TOTAL_TX_LABEL, "IDC_SENDER_TOTAL_TX_LABEL", "Total Sending Throughput",
                DluRect(x + 6, 318, 112, 10), false);
        AddText(group, IDC_SENDER_TOTAL_TX, "IDC_SENDER_TOTAL_TX", "", DluRect(x + 120, 317, 104, 11), true);
        AddText(group, IDC_SENDER_TOTAL_RX_LABEL, "IDC_SENDER_TOTAL_RX_LABEL", "Total Receiving Throughput",
                DluRect(x + 6, 336, 112, 10), false);
        AddText(group, IDC_SENDER_TOTAL_RX, "IDC_SENDER_TOTAL_RX", "", DluRect(x + 120, 335, 104, 11), true);
    } else {
        AddText(group, IDC_RECEIVER_ACTIVE_LABEL, "IDC_RECEIVER_ACTIVE_LABEL", "Active Connections",
                DluRect(x + 6, 288, 80, 10), false);
        AddText(group, IDC_RECEIVER_ACTIVE_CNX, "IDC_RECEIVER_ACTIVE_CNX", "", DluRect(x + 96, 287, 40, 11), true);
        AddText(group, IDC_RECEIVER_PROTOCOL_COUNTS, "IDC_RECEIVER_PROTOCOL_COUNTS", counts,
                DluRect(x + 6, 302, 220, 10), false);
        AddText(group, IDC_RECEIVER_TOTAL_TX_LABEL, "IDC_RECEIVER_TOTAL_TX_LABEL", "Total Sending Throughput",
                DluRect(x + 6, 318, 112, 10), false);
        AddText(group, IDC_RECEIVER_TOTAL_TX, "IDC_RECEIVER_TOTAL_TX", "", DluRect(x + 120, 317, 104, 11), true);
        AddText(group, IDC_RECEIVER_TOTAL_RX_LABEL, "IDC_RECEIVER_TOTAL_RX_LABEL", "Total Receiving Throughput",
                DluRect(x + 6, 336, 112, 10), false);
        AddText(group, IDC_RECEIVER_TOTAL_RX, "IDC_RECEIVER_TOTAL_RX", "", DluRect(x + 120, 335, 104, 11), true);
    }
    // Called after every label of the group exists, because it finds them by identifier through
    // Control.
    NameValuesByTheirLabels(sender);
}

// Each value field is announced by the label beside it as its name (a field
// of a group would otherwise be announced by the group's title), and by its
// figure as its value.
void CNetvolleyDlg::NameValuesByTheirLabels(bool sender) {
    // Row 0 holds the receiver pairs and row 1 the sender pairs, chosen by sender ? 1 : 0. Each
    // pair is {label id, value id}.
    static constexpr int kPairs[2][3][2] = {
        {{IDC_RECEIVER_ACTIVE_LABEL, IDC_RECEIVER_ACTIVE_CNX},
         {IDC_RECEIVER_TOTAL_TX_LABEL, IDC_RECEIVER_TOTAL_TX},
         {IDC_RECEIVER_TOTAL_RX_LABEL, IDC_RECEIVER_TOTAL_RX}},
        {{IDC_SENDER_ACTIVE_LABEL, IDC_SENDER_ACTIVE_CNX},
         {IDC_SENDER_TOTAL_TX_LABEL, IDC_SENDER_TOTAL_TX},
         {IDC_SENDER_TOTAL_RX_LABEL, IDC_SENDER_TOTAL_RX}},
    };
    for (const auto& pair : kPairs[sender ? 1 : 0]) {
        auto* label = qobject_cast<QLabel*>(Control(pair[0]));
        QWidget* value = Control(pair[1]);
        // A pair is skipped when either control is missing or the label is not a QLabel.
        if (!label || !value) continue;
        label->setBuddy(value);
        // The value field is given the label's text, so it is announced with that name.
        if (auto* figure = qobject_cast<QLabel*>(value)) nv::MakeFigureField(figure, label->text());
    }
}

// Busy is set here and cleared only at the end of RunStartupSequence. The tabs are rebuilt with
// signals blocked, so m_nCurTab stays 0.
void CNetvolleyDlg::OnInitDialog() {
    WriteTrace(TRACE_DETAIL, "NetVo:Init of main dialog");
    SetBusy(true);
    g_InvalidFields.FreeAll();
    {
        QSignalBlocker block(tab_);
        while (tab_->count() > 0) tab_->removeTab(0);
        for (const char* text : kTabTexts) tab_->addTab(text);
        tab_->SetBackColor(0xA08000);
        tab_->SetDrawMode(2);
        tab_->PreSubclassWindow();
        CEnTabCtrl::SetCustomLook(true, 23);
        tab_->setCurrentIndex(0);
        tab_->update();
    }
    setWindowTitle("Netvolley V2 Zentrel");
    // Measured after the tabs and the custom look are applied. The +1 and +4 pixel offsets place
    // pages just inside and below tab 0. This must happen before the chain starts, because
    // CreateSlot reads both origin values.
    QRect item = tab_->tabRect(0);
    g_TabOriginX = item.left() + tab_->x() + 1;
    g_TabOriginY = item.bottom() + tab_->y() + 4;
    // Queued: the first page is built only once the event loop runs, after the constructor has
    // returned.
    PostCreateNextPage();
    timer_->start();
    EnableSenderStatsGroup(false);
    EnableReceiverStatsGroup(false);
    html_->hide();
    // The initial menu state, with neither edit nor receiver layout and no tab change.
    UpdateMainMenu(nullptr, false, false, false);
}

// --- Page chain -------------------------------------------------------------

void CNetvolleyDlg::SetPageFactory(PageSlot slot, PageFactory create) { factories_[SlotIndex(slot)] = std::move(create); }

void CNetvolleyDlg::SetNoticeFactory(PageFactory create) { noticeFactory_ = std::move(create); }

void CNetvolleyDlg::SetPageLinks(MainPageLinks* links) { links_ = links; }

MainPageLinks& CNetvolleyDlg::Links() const { return links_ ? *links_ : NoLinks(); }

QWidget* CNetvolleyDlg::Page(PageSlot slot) const {
    const int i = SlotIndex(slot);
    // A placeholder gives null here, so callers test Page() before using a slot's links.
    return real_[i] ? slots_[i].data() : nullptr;
}

QWidget* CNetvolleyDlg::SlotWidget(PageSlot slot) const { return slots_[SlotIndex(slot)].data(); }

// Tabs 1 and 2 show the automatic statistics pages in scenario mode. Any index outside 0..3 gives
// null.
QWidget* CNetvolleyDlg::TabWidget(int tab, bool scenario) const {
    switch (tab) {
        case 0: return SlotWidget(PageSlot::SenderParameters);
        case 1: return SlotWidget(scenario ? PageSlot::AutoSenderStats : PageSlot::SenderStatistics);
        case 2: return SlotWidget(scenario ? PageSlot::AutoReceiverStats : PageSlot::Receiver);
        case 3: return SlotWidget(PageSlot::Throughput);
        default: return nullptr;
    }
}

void CNetvolleyDlg::PostCreateNextPage() {
    // Queued, so each call returns at once and the next slot is built on a later event-loop turn.
    QMetaObject::invokeMethod(this, [this] { OnCreateNextPage(); }, Qt::QueuedConnection);
}

// One slot per event-loop turn; after the last one the start-up sequence.
void CNetvolleyDlg::OnCreateNextPage() {
    // Calls that come after the last slot do nothing.
    if (nextSlot_ >= kPageSlotCount) return;  // every page exists
    SetBusy(true);
    // nextSlot_ is not advanced on failure, and no further step is posted.
    if (!CreateSlot(nextSlot_)) return;  // the chain stops here, start-up never finishes
    if (++nextSlot_ < kPageSlotCount) {
        PostCreateNextPage();
        return;
    }
    RunStartupSequence();
}

// The tab area holds the largest page: a taller or wider page moves the
// statistics groups and the main buttons down and widens the dialog.
QSize CNetvolleyDlg::TabAreaSize() const {
    // The frame size minus the origin's offset inside the frame, minus 2 pixels of border. For
    // example, a frame at x 10 that is 850 wide, with the origin at x 12, gives 850 - 2 - 2 = 846.
    return QSize(tabFrame_->width() - (g_TabOriginX - tabFrame_->x()) - 2,
                 tabFrame_->height() - (g_TabOriginY - tabFrame_->y()) - 2);
}

// Only grows. For example, a 900-wide page in an 846-wide area gives dx 54 and dy 0: the frame
// widens by 54 and the start and stop buttons move 54 to the right.
void CNetvolleyDlg::FitTabArea(QSize page) {
    const QSize area = TabAreaSize();
    const int dy = std::max(0, page.height() - area.height());
    const int dx = std::max(0, page.width() - area.width());
    if (dx == 0 && dy == 0) return;
    tabFrame_->resize(tabFrame_->width() + dx, tabFrame_->height() + dy);
    // Only the main buttons move sideways, keeping them at the widened right edge. The groups and
    // the hidden label move only down, by the extra height.
    for (QWidget* w : {Control(IDC_SENDER_GROUP), Control(IDC_RECEIVER_GROUP), static_cast<QWidget*>(start_),
                       static_cast<QWidget*>(stop_), static_cast<QWidget*>(html_)})
        if (w) w->move(w->x() + (w == start_ || w == stop_ ? dx : 0), w->y() + dy);
    // The content grows from its full size, also where the screen shows a
    // part of it.
    const QSize content = nv::ContentSize(*this);
    nv::SetFixedContentSize(*this, QSize(content.width() + dx, content.height() + dy));
    // The menu bar is stretched to the new dialog width.
    menuBar_->resize(width(), menuBar_->height());
}

bool CNetvolleyDlg::CreateSlot(int slot) {
    QWidget* page = nullptr;
    // A slot with no factory gets an empty QWidget named "EmptyPage_" followed by the slot name,
    // so TabWidget still has something to show.
    bool real = static_cast<bool>(factories_[slot]);
    if (real) {
        page = factories_[slot]();
    } else {
        page = new QWidget();
        page->setObjectName(QString("EmptyPage_%1").arg(kSlotNames[slot]));
    }
    if (!page) {
        WriteTrace(TRACE_ERROR, "NetVo:%s could not be created", kSlotNames[slot]);
        return false;
    }
    // Every page becomes a child of the dialog, placed at the tab origin and hidden until a tab
    // shows it.
    page->setParent(this);
    page->move(g_TabOriginX, g_TabOriginY);
    // Qt sets WA_Resized once a widget has been resized explicitly. A page its factory already
    // sized keeps that size; any other page fills the area.
    if (!page->testAttribute(Qt::WA_Resized)) page->resize(TabAreaSize());
    page->hide();
    // Only real pages can enlarge the area; a placeholder already matches it.
    if (real) FitTabArea(page->size());
    slots_[slot] = page;
    real_[slot] = real;
    // The notice window is built once, during the receiver slot's step. If it cannot be made, the
    // chain stops just as it does for a failed page.
    if (slot == SlotIndex(PageSlot::Receiver) && !notice_ && noticeFactory_) {
        notice_ = noticeFactory_();
        if (!notice_) {
            WriteTrace(TRACE_ERROR, "NetVo:pDownLoadRemote could not be created");
            return false;
        }
        notice_->hide();
    }
    return true;
}

void CNetvolleyDlg::RunStartupSequence() {
    CNetvolleyAppData* app = TheAppData();
    MainPageLinks& links = Links();
    if (Page(PageSlot::Receiver)) {
        WriteTrace(TRACE_DETAIL, "NetVo:Init of pCReceiver");
        // Each existing page loads from the context before the contextStartup hook runs.
        // contextStartupRan_ is set even when no hook is set.
        links.ReceiverLoadFromContext();
        links.ReceiverUpdateStartButton();
    }
    if (Page(PageSlot::SenderParameters)) {
        WriteTrace(TRACE_DETAIL, "NetVo:Init of pCSenderParameters");
        links.SenderParametersLoadFromContext();
    }
    WriteTrace(TRACE_DETAIL, "NetVo:Init of pCThroughput");
    if (Page(PageSlot::Throughput)) links.ThroughputRefreshFromContext();
    if (contextStartup) contextStartup();
    contextStartupRan_ = true;

    // Without app data nothing is wanted. The sender is wanted for automatic mode or for any of
    // the 16 per-row start options.
    bool receiverWanted = app && app->m_bReceiverOption;
    bool senderWanted = app && app->m_bAutomaticModeOption;
    for (int i = 0; app && i < 16; ++i) senderWanted = senderWanted || app->m_bStartSenderOption[i];

    // The first tab shows directly: no tab change runs, so m_nCurTab stays 0
    // and the Edit menu keeps its resource labels.
    const int first = senderWanted ? 1 : receiverWanted ? 2 : 0;
    {
        QSignalBlocker block(tab_);
        tab_->setCurrentIndex(first);
    }
    // OnSelchangeTab did not run, so the page is swapped here, always with the non-scenario
    // mapping.
    HideAllPages();
    if (QWidget* page = TabWidget(first, false)) page->show();
    // The Getting Started offer applies only when no start was asked for, the assistant is not
    // skipped and the program was not started from automation.
    const bool offer = first == 0 && app && !app->m_bSkipStartingAssistant && !app->m_bFromAutomation;

    // The connections start while the busy flag and the start-up flags are still unset.
    StartConnectionsOfOptions(senderWanted, receiverWanted);

    if (app) {
        // The stores use release order for readers on other threads. The stop-before-start-up
        // request is cleared once StartConnectionsOfOptions has checked it.
        app->m_bStartupFinished.store(1, std::memory_order_release);
        app->m_bStopBeforeStartup.store(0, std::memory_order_release);
    }
    nv::controls::SetStartupFinished(true);
    SetBusy(false);
    // The button requests of the sequence came before the flag and were
    // dropped: both main buttons are decided once now, and Stop All.
    RequestMainButtons();
    if (Page(PageSlot::SenderStatistics)) Links().SenderStartupFinished();
    if (Page(PageSlot::Receiver)) Links().ReceiverStartupFinished();
    if (offer && offerGettingStarted)
        QMetaObject::invokeMethod(
            this, [this] { if (offerGettingStarted) offerGettingStarted(); }, Qt::QueuedConnection);
}

void CNetvolleyDlg::StartConnectionsOfOptions(bool senderWanted, bool receiverWanted) {
    CNetvolleyAppData* app = TheAppData();
    MainPageLinks& links = Links();
    // A stop that came before start-up cancels every start the options asked for. When nothing was
    // wanted, there is nothing to cancel and nothing is traced.
    if ((senderWanted || receiverWanted) && app &&
        app->m_bStopBeforeStartup.load(std::memory_order_acquire)) {
        WriteTrace(TRACE_EVENT,
                   "Stop requested before the start: the command line's connections are not started");
        return;
    }
    // The receiver is started before any sender.
    if (receiverWanted && Page(PageSlot::Receiver)) links.ReceiverAutoStartReceiving();
    if (!senderWanted || !app) return;
    // In automatic mode the sender page switches mode, and the connection thread starts only if
    // some connection passes its check. Per-row options are then ignored.
    if (app->m_bAutomaticModeOption) {
        if (Page(PageSlot::SenderParameters)) links.OnAutomaticMode();
        // StartAutomaticIfReady
        if (Page(PageSlot::SenderStatistics) && IsAnySenderCnxReady()) links.StartCnxThread();
        return;
    }
    if (Page(PageSlot::SenderParameters)) links.OnUnitaryMode();
    for (int i = 0; i < 16; ++i) {
        // StartSenderCnxIfReady
        if (!app->m_bStartSenderOption[i] || !Page(PageSlot::SenderStatistics)) continue;
        if (IsSenderCnxReady(i))
            links.StartStopCnx(i);
        else
            TellCommandLineRefusal(i);
    }
}

// A row the command line asked for that its check refuses (an IPv6 row
// without an interface, ...): nobody watches, so the refusal the automation
// would answer goes to the trace, the event log and the row's ERROR line.
void CNetvolleyDlg::TellCommandLineRefusal(int i) {
    // An empty reason means nothing is reported.
    const std::string why = LastSenderRefusal(i);
    if (why.empty()) return;
    char head[64];
    // Connection numbers are 1-based and padded to two digits: i 4 gives "#05".
    std::snprintf(head, sizeof head, "Sender connection #%2.2d not started: ", i + 1);
    nv::MessageRequest r;
    r.title = nv::ProgramTitle();
    // The reason is converted from Windows-1252 text.
    r.text = nv::FromCp1252(head + why);
    r.icon = nv::MessageIcon::Error;
    // The unattended sink is used because no user is expected to answer.
    nv::UnattendedMessageSink().Show(r);
    Links().OpenArmedSenderExport();
    nv::SendEvents().WriteErrorLine(i, why);
}

void CNetvolleyDlg::ReloadPagesFromContext(bool senderRows, bool receiverRows) {
    MainPageLinks& links = Links();
    // Rows are reloaded only for the parts named. The receiver's Start button, the sender
    // statistics reset and the graph refresh happen every time.
    if (receiverRows && Page(PageSlot::Receiver)) links.ReceiverLoadFromContext();
    if (senderRows && Page(PageSlot::SenderParameters)) links.SenderParametersLoadFromContext();
    if (Page(PageSlot::Receiver)) links.ReceiverUpdateStartButton();
    if (Page(PageSlot::SenderStatistics)) links.SenderResetForNewContext();
    if (Page(PageSlot::Throughput)) links.ThroughputRefreshFromContext();
}

// --- Tabs -------------------------------------------------------------------

void CNetvolleyDlg::HideAllPages() {
    // Placeholders are hidden too, so only the page shown afterwards is visible.
    for (auto& p : slots_)
        if (p) p->hide();
}

bool CNetvolleyDlg::TabRefused(int s) const {
    // The parameters cannot be shown while a scenario runs.
    const CNetvolleyAppData* app = TheAppData();
    // Only tab 0 is ever refused.
    return s == 0 && app && app->m_bScenarioMode.load();
}

void CNetvolleyDlg::StepTab(int step) {
    const int n = tab_->count();
    if (n <= 0) return;
    // A tab that a click would not show is passed over.
    for (int k = 1; k < n; ++k) {
        // Adding n keeps the index positive when stepping backwards. For example, n 4, current 0,
        // step -1, k 1 gives ((-1 % 4) + 4) % 4 = 3. If every other tab is refused, the loop ends
        // without a change.
        const int next = ((tab_->currentIndex() + step * k) % n + n) % n;
        if (TabRefused(next)) continue;
        tab_->setCurrentIndex(next);  // as a click: OnSelchangeTab
        return;
    }
}

void CNetvolleyDlg::OnSelchangeTab(int s) {
    // Indices outside the four tabs are ignored, including -1 from an empty bar.
    if (s < 0 || s >= kTabCount) return;
    // A statistics tab is recorded before the refusal check, so a refused tab 0 can fall back to
    // it.
    if (s == 1 || s == 2) m_nCurTab = s;
    // A tab changed with the arrow keys on the row of tabs keeps the focus
    // there, so that the next key goes on from tab to tab.
    if (start_ && !tab_->ChangingByKey()) start_->setFocus();
    CNetvolleyAppData* app = TheAppData();
    const bool scenario = app && app->m_bScenarioMode.load();
    if (TabRefused(s)) {
        QSignalBlocker block(tab_);
        // Signals are blocked so the revert does not run this method again. For example, in
        // scenario mode on tab 2, a click on tab 0 returns to 2. After a direct start-up, where
        // m_nCurTab is still 0, it returns to 1.
        tab_->setCurrentIndex(m_nCurTab == 0 ? 1 : m_nCurTab);
        return;
    }
    HideAllPages();
    if (QWidget* page = TabWidget(s, scenario)) page->show();
    m_nCurTab = tab_->currentIndex();
    const int t = tab_->currentIndex();
    // The edit flag is set on tabs 0 and 2, and the receiver layout only on tab 2.
    UpdateMainMenu(nullptr, t == 0 || t == 2, t == 2, true);
}

// --- End --------------------------------------------------------------------

void CNetvolleyDlg::DestroyPages() {
    // QPointer becomes null once its widget is deleted, so a second call (the destructor after an
    // explicit call) finds nothing and joins no workers again.
    bool any = notice_;
    for (auto& p : slots_) any = any || p;
    if (!any) return;
    // No engine thread may still reach a page that goes.
    if (joinWorkers) {
        joinWorkers();
    } else {
        // The default stops and waits for the send connections, bounded by kJoinTimeoutMs, then
        // stops receiving.
        nv::StopAllSendCnxAndWait(kJoinTimeoutMs);
        nv::StopReceiving();
    }
    // The notice window goes first, then the pages in a fixed order. Deleting a slot that is
    // already null does nothing.
    delete notice_.data();
    static constexpr PageSlot kOrder[] = {PageSlot::Receiver,         PageSlot::SenderParameters,
                                          PageSlot::SenderStatistics, PageSlot::Throughput,
                                          PageSlot::AutoSenderStats,  PageSlot::AutoReceiverStats};
    for (PageSlot s : kOrder) {
        delete slots_[SlotIndex(s)].data();
        // Cleared so that Page() is null for every slot afterwards.
        real_[SlotIndex(s)] = false;
    }
}

void CNetvolleyDlg::EndDialog(int result) {
    // Stopped first so that no OnTimer tick reaches a dialog that is ending.
    timer_->stop();
    QDialog::done(result);
}

void CNetvolleyDlg::closeEvent(QCloseEvent* event) {
    // The close box: the system close path decides.
    if (OnSysCommandClose())
        event->accept();
    else
        event->ignore();
}
