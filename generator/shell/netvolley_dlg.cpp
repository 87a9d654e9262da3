#include "generator/shell/netvolley_dlg.h"

#include <QCloseEvent>
#include <QFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "platform/log/trace.h"
#include "generator/resources/resource_ids.h"
#include "generator/controls/app_state.h"
#include "generator/settings/app_data.h"

int g_TabOriginX = 0;
int g_TabOriginY = 0;
CNetvolleyDlg* g_pMainDialog = nullptr;

const char* const CNetvolleyDlg::kTabTexts[kTabCount] = {"Sender - Parameters", "Sender - Traffic + Statistics",
                                                          "Receiver - Traffic + Statistics", "Throughput Graphics"};

namespace {
constexpr int kMenuHeight = 22;
}

CNetvolleyDlg::CNetvolleyDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_NETVOLLEY_DIALOG");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont font("Arial");
    font.setPointSize(9);
    setFont(font);
    QFontMetrics fm(font);
    baseX_ = std::max(1, fm.averageCharWidth());
    baseY_ = std::max(1, fm.height());
    QRect full = DluRect(0, 0, 581, 365);
    setFixedSize(full.width(), full.height() + kMenuHeight);

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName("IDR_MAIN_MENU");
    menuBar_->setGeometry(0, 0, width(), kMenuHeight);

    tab_ = new QTabBar(this);
    tab_->setObjectName("IDC_MAIN_TAB");
    tab_->setExpanding(false);
    tab_->setGeometry(DluRect(7, 7, 567, 14));
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    tabFrame_ = frame;
    tabFrame_->setObjectName("IDC_MAIN_TAB_AREA");
    tabFrame_->setGeometry(DluRect(7, 21, 567, 250));

    auto* senderGroup = new QGroupBox("Sender Statistics (based on application data)", this);
    senderGroup->setObjectName("IDC_SENDER_GROUP");
    senderGroup->setGeometry(DluRect(7, 276, 232, 82));
    AddText(senderGroup, "IDC_SENDER_ACTIVE_LABEL", "Active Connections", DluRect(6, 12, 80, 10), false);
    AddText(senderGroup, "IDC_SENDER_ACTIVE_CNX", "", DluRect(96, 11, 40, 11), true);
    AddText(senderGroup, "IDC_SENDER_PROTOCOL_COUNTS", "(TCP Connections: 0 - UDP Connections: 0)",
            DluRect(6, 26, 220, 10), false);
    AddText(senderGroup, "IDC_SENDER_TOTAL_TX_LABEL", "Total Sending Throughput", DluRect(6, 42, 112, 10), false);
    AddText(senderGroup, "IDC_SENDER_TOTAL_TX", "", DluRect(120, 41, 104, 11), true);
    AddText(senderGroup, "IDC_SENDER_TOTAL_RX_LABEL", "Total Receiving Throughput", DluRect(6, 60, 112, 10), false);
    AddText(senderGroup, "IDC_SENDER_TOTAL_RX", "", DluRect(120, 59, 104, 11), true);

    auto* receiverGroup = new QGroupBox("Receiver Statistics (based on application data)", this);
    receiverGroup->setObjectName("IDC_RECEIVER_GROUP");
    receiverGroup->setGeometry(DluRect(245, 276, 232, 82));
    AddText(receiverGroup, "IDC_RECEIVER_ACTIVE_LABEL", "Active Connections", DluRect(6, 12, 80, 10), false);
    AddText(receiverGroup, "IDC_RECEIVER_ACTIVE_CNX", "", DluRect(96, 11, 40, 11), true);
    AddText(receiverGroup, "IDC_RECEIVER_PROTOCOL_COUNTS", "(TCP Connections: 0 - UDP Connections: 0)",
            DluRect(6, 26, 220, 10), false);
    AddText(receiverGroup, "IDC_RECEIVER_TOTAL_TX_LABEL", "Total Sending Throughput", DluRect(6, 42, 112, 10), false);
    AddText(receiverGroup, "IDC_RECEIVER_TOTAL_TX", "", DluRect(120, 41, 104, 11), true);
    AddText(receiverGroup, "IDC_RECEIVER_TOTAL_RX_LABEL", "Total Receiving Throughput", DluRect(6, 60, 112, 10),
            false);
    AddText(receiverGroup, "IDC_RECEIVER_TOTAL_RX", "", DluRect(120, 59, 104, 11), true);

    start_ = new QPushButton("Start Sender and\nReceiver", this);
    start_->setObjectName("IDC_START_ALL");
    start_->setGeometry(DluRect(484, 282, 90, 32));
    start_->setEnabled(false);
    start_->setAutoDefault(false);
    stop_ = new QPushButton("Stop Sender and\nReceiver", this);
    stop_->setObjectName("IDC_STOP_ALL");
    stop_->setGeometry(DluRect(484, 322, 90, 32));
    stop_->setEnabled(false);
    stop_->setAutoDefault(false);
    html_ = AddText(this, "IDC_HTML_TEXT", "Static", DluRect(7, 360, 40, 4), false);

    timer_ = new QTimer(this);
    timer_->setObjectName("TIMER_MAIN_TICK");
    timer_->setInterval(TIMER_MAIN_TICK_MS);
    connect(timer_, &QTimer::timeout, this, &CNetvolleyDlg::OnTimer);
    connect(tab_, &QTabBar::currentChanged, this, [this](int s) { OnSelchangeTab(s); });

    for (int t = 0; t < kTabCount; ++t)
        steps_.push_back({t, false, [t] {
                              auto* page = new QWidget();
                              page->setObjectName(QString("EmptyPage%1").arg(t));
                              return page;
                          }});
    g_pMainDialog = this;
    OnInitDialog();
}

CNetvolleyDlg::~CNetvolleyDlg() {
    if (g_pMainDialog == this) g_pMainDialog = nullptr;
}

QRect CNetvolleyDlg::DluRect(int x, int y, int w, int h) const {
    auto px = [this](int v) { return v * baseX_ / 4; };
    auto py = [this](int v) { return v * baseY_ / 8; };
    return QRect(px(x), py(y) + (menuBar_ && y != 0 ? kMenuHeight : 0), px(w), py(h));
}

QLabel* CNetvolleyDlg::AddText(QWidget* parent, const char* name, const QString& text, QRect r, bool framed) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (framed) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setAlignment(Qt::AlignCenter);
    }
    if (parent != this) r.translate(0, -kMenuHeight);
    label->setGeometry(r);
    return label;
}

void CNetvolleyDlg::OnInitDialog() {
    WriteTrace(TRACE_DETAIL, "NetVo:Init of main dialog");
    {
        QSignalBlocker block(tab_);
        for (const char* text : kTabTexts) tab_->addTab(text);
        tab_->setCurrentIndex(0);
    }
    setWindowTitle("Netvolley V2 Zentrel");
    QRect item = tab_->tabRect(0);
    g_TabOriginX = item.left() + tab_->x() + 1;
    g_TabOriginY = item.bottom() + tab_->y() + 4;
    QMetaObject::invokeMethod(this, [this] { OnCreateNextPage(); }, Qt::QueuedConnection);
    timer_->start();
    html_->hide();
}

void CNetvolleyDlg::SetPageSteps(std::vector<PageStep> steps) {
    steps_ = std::move(steps);
    nextStep_ = 0;
}

void CNetvolleyDlg::OnCreateNextPage() {
    if (nextStep_ >= steps_.size()) return;  // every page exists
    const PageStep& step = steps_[nextStep_];
    QWidget* page = step.create ? step.create() : nullptr;
    if (!page) {
        WriteTrace(TRACE_ERROR, "NetVo:Page %u could not be created", static_cast<unsigned>(nextStep_));
        return;  // the chain stops here
    }
    WriteTrace(TRACE_DETAIL, "NetVo:Init of page %u", static_cast<unsigned>(nextStep_));
    if (step.scenarioPage)
        SetScenarioPage(step.tab, page);
    else
        SetTabPage(step.tab, page);
    page->hide();
    if (++nextStep_ < steps_.size()) {
        QMetaObject::invokeMethod(this, [this] { OnCreateNextPage(); }, Qt::QueuedConnection);
        return;
    }
    // The last page: the start-up sequence, then the first tab shows.
    if (onStartupSequence) onStartupSequence();
    OnSelchangeTab(tab_->currentIndex());
    if (CNetvolleyAppData* app = TheAppData()) app->m_bStartupFinished.store(1);
    nv::controls::SetStartupFinished(true);
}

void CNetvolleyDlg::PlacePage(QWidget* page, bool visible) {
    page->setParent(this);
    page->move(g_TabOriginX, g_TabOriginY);
    if (!page->testAttribute(Qt::WA_Resized)) page->resize(tabFrame_->size());
    page->setVisible(visible);
}

void CNetvolleyDlg::SetTabPage(int tab, QWidget* page) {
    if (tab < 0 || tab >= kTabCount || !page || pages_[tab] == page) return;
    bool visible = pages_[tab] && pages_[tab]->isVisible();
    if (pages_[tab]) pages_[tab]->deleteLater();
    PlacePage(page, visible);
    pages_[tab] = page;
}

QWidget* CNetvolleyDlg::TabPage(int tab) const { return (tab >= 0 && tab < kTabCount) ? pages_[tab].data() : nullptr; }

void CNetvolleyDlg::SetScenarioPage(int tab, QWidget* page) {
    if (tab < 0 || tab >= kTabCount || !page || scenarioPages_[tab] == page) return;
    bool visible = scenarioPages_[tab] && scenarioPages_[tab]->isVisible();
    if (scenarioPages_[tab]) scenarioPages_[tab]->deleteLater();
    PlacePage(page, visible);
    scenarioPages_[tab] = page;
}

QWidget* CNetvolleyDlg::ScenarioPage(int tab) const {
    return (tab >= 0 && tab < kTabCount) ? scenarioPages_[tab].data() : nullptr;
}

void CNetvolleyDlg::HideAllPages() {
    for (auto& p : scenarioPages_)
        if (p) p->hide();
    for (auto& p : pages_)
        if (p) p->hide();
}

void CNetvolleyDlg::OnSelchangeTab(int s) {
    if (s < 0 || s >= kTabCount) return;
    if (start_) start_->setFocus();
    CNetvolleyAppData* app = TheAppData();
    if (s == 0 && app && app->m_bScenarioMode.load()) {
        // The parameters cannot be shown while a scenario runs.
        QSignalBlocker block(tab_);
        tab_->setCurrentIndex(m_nCurTab == 0 ? 1 : m_nCurTab);
        return;
    }
    HideAllPages();
    bool scenario = app && app->m_bScenarioMode.load();
    QWidget* page = (scenario && scenarioPages_[s]) ? scenarioPages_[s].data() : pages_[s].data();
    if (page) page->show();
    m_nCurTab = tab_->currentIndex();
}

void CNetvolleyDlg::OnTimer() {
    ++ticks_;
    if (onMainTick) onMainTick();
}

void CNetvolleyDlg::OnStopRequested() {
    WriteTrace(TRACE_EVENT, "NetVo:Stop requested by another instance");
    if (onStopRequested) onStopRequested();
}

void CNetvolleyDlg::EndDialog(int result) {
    timer_->stop();
    QDialog::done(result);
}

void CNetvolleyDlg::closeEvent(QCloseEvent* event) {
    if (canClose && !canClose()) {
        event->ignore();
        return;
    }
    event->accept();
    EndDialog(QDialog::Rejected);
}
