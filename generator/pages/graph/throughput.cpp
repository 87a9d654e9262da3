/*
 * Builds the throughput graph page in pixels: the plot with six scale labels, a legend column with
 * sixteen connection check boxes, and three groups of settings. Every handler writes its choice
 * into g_Context (scale, user bounds, refresh time, side, Tx or Rx, sum of all, and a per-side
 * connection selection) and then redraws the plot, whose drawing belongs to PlotWidget.
 * RefreshFromContext reads the context back into every control and must run whenever the context
 * or the unit system changes. The page publishes itself in pCThroughput from construction until
 * its destructor, and a timer steps the busy bar throughout.
 */
#include "generator/pages/graph/throughput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/format/value_text.h"
#include "generator/pages/graph/throughput_plot.h"
#include "generator/pages/graph/throughput_widgets.h"
#include "generator/resources/resource_ids.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/colorref.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/field_names.h"

// Set by each constructor, so the newest page wins; cleared only by the destructor of the page it
// still points to.
CThroughput* pCThroughput = nullptr;

namespace {

using nv::graph::PlotWidget;
using nv::graph::SwatchWidget;

// Limits of the user-defined scale's bounds, decimal and binary units.
constexpr int64_t kMinLimit[2] = {9'999'999, 10'485'759};
// Indexed by Binary(): 0 for decimal units, 1 for binary. Each minimum limit is one below its
// maximum limit, so min < max can still hold at the top of the range.
constexpr int64_t kMaxLimit[2] = {10'000'000, 10'485'760};
// Digit counts of the minimum limits: 9999999 has 7 digits, 10485759 has 8.
constexpr int kMinTextLimit[2] = {7, 8};
constexpr int kMaxTextLimit = 8;

// Indexed [Binary()][button]; the constructor uses the decimal row, and SetCaptionsForUnit
// switches rows.
constexpr const char* kScaleCaptions[2][4] = {{"10 Mb/s", "100 Mb/s", "1 Gb/s", "10 Gb/s"},
                                              {"10 Mib/s", "100 Mib/s", "1 Gib/s", "10 Gib/s"}};
// The GraphScale values of the four fixed buttons, in button order: the 10 Mb/s button stores 10.
constexpr int32_t kFixedScales[4] = {10, 100, 1000, 10000};
constexpr const char* kMinCaptions[2] = {"Minimum Value (from 0 to 9,999,999 kb/s):",
                                         "Minimum Value (from 0 to 10,485,759 Kib/s):"};
constexpr const char* kMaxCaptions[2] = {"Maximum Value (from 1 to 10,000,000 kb/s):",
                                         "Maximum Value (from 1 to 10,485,760 Kib/s):"};
constexpr const char* kNotice =
    "The Automation Tool for Netvolley V2 Zentrel is running a scenario. You can view the statistics in the "
    "different tabs only.";

constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kGroupTitle = nv::Rgb(128, 64, 64);
constexpr nv::COLORREF kRed = nv::Rgb(255, 0, 0);
constexpr nv::COLORREF kBlack = nv::Rgb(0, 0, 0);
constexpr nv::COLORREF kWhite = nv::Rgb(255, 255, 255);

// Geometry of the page (pixels): the plot G, 660 x 262, so that every one
// of the 330 columns is two whole pixels and the grid rows 26 apart.
constexpr QRect kGraphRect(74, 8, 660, 262);
// The legend column spans x 740 to 846 inside the 850-pixel page.
constexpr int kLegendLeft = 740;
constexpr int kLegendWidth = 106;
constexpr int kCnxRowTop = 40;
constexpr int kCnxRowHeight = 14;
// The three groups span y 312 to 434 inside the 437-pixel page.
constexpr int kGroupTop = 312;
constexpr int kGroupHeight = 122;
constexpr QSize kPageSize(850, 437);

// 1 when the current unit system is binary, else 0; it indexes the tables above.
int Binary() { return nv::CurrentUsedUnit() != 0 ? 1 : 0; }

template <class W>
W* Named(W* widget, const QString& name, int id, const QRect& r) {
    widget->setObjectName(name);
    nv::SetCtrlId(widget, id);
    widget->setGeometry(r);
    return widget;
}

// The text colour of a static or a button's caption, and a background of
// its own when back is given (the check mark keeps its ordinary colour).
void SetColors(QWidget* w, nv::COLORREF text, const nv::COLORREF* back = nullptr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, nv::ToQColor(text));
    pal.setColor(QPalette::ButtonText, nv::ToQColor(text));
    if (back) {
        pal.setColor(QPalette::Window, nv::ToQColor(*back));
        pal.setColor(QPalette::Button, nv::ToQColor(*back));
        // The background is painted only when a colour of its own is given.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

// A group box's title colour, leaving its children with the ordinary text.
void SetTitleColor(QGroupBox* group, nv::COLORREF color) {
    SetColors(group, color);
    // Children inherit the group's palette, so each existing child is reset to the application's
    // text colour; the call must therefore come after the group's children are created.
    const QColor normal = QApplication::palette().color(QPalette::WindowText);
    for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QPalette pal = child->palette();
        pal.setColor(QPalette::WindowText, normal);
        pal.setColor(QPalette::ButtonText, normal);
        child->setPalette(pal);
    }
}

// Two-digit connection number: row 0 gives "01", row 15 gives "16".
QString Cnx2(int row) { return QString::asprintf("%02d", row + 1); }

}  // namespace

CThroughput::CThroughput(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_THROUGHPUT");
    nv::SetCtrlId(this, IDD_THROUGHPUT);
    // Qt::Widget makes the dialog an embedded page rather than a top-level window.
    setWindowFlags(Qt::Widget);
    setFont(nv::WindowFont());
    resize(kPageSize);
    CreateControls();
    ConnectHandlers();
    // OnInitDialog: the plot size, and the busy bar stepping every 50 ms
    // whether it shows or not.
    m_nGraphHeight = kGraphRect.height() - 2;
    m_nGraphWidth = kGraphRect.width();
    busyBar_->SetRange(0, 100);
    busyBar_->SetPos(0);
    busyTimer_ = new QTimer(this);
    busyTimer_->setObjectName("TIMER_THROUGHPUT_BUSY");
    busyTimer_->setInterval(TIMER_THROUGHPUT_BUSY_MS);
    // The bar steps on every tick, whether it is visible or not.
    connect(busyTimer_, &QTimer::timeout, this, [this] { OnTimer(); });
    busyTimer_->start();
    // Published only after every control exists.
    pCThroughput = this;
}

CThroughput::~CThroughput() {
    // A newer page may have replaced the pointer already; then it is left alone.
    if (pCThroughput == this) pCThroughput = nullptr;
}

void CThroughput::CreateControls() {
    CreatePlotColumn();
    CreateLegendColumn();
    CreateDisplayGroup();
    CreateLinkGroup();
    CreateSideGroup();
    notice_ = Named(new QLabel(kNotice, this), "IDC_GRAPH_SCENARIO_NOTICE", IDC_GRAPH_SCENARIO_NOTICE,
                    QRect(4, 292, 730, 16));
    SetColors(notice_, kRed);
    notice_->hide();
    busyBar_ = Named(new CGradientProgressCtrl(this), "IDC_GRAPH_BUSY_BAR", IDC_GRAPH_BUSY_BAR,
                     QRect(kLegendLeft, 293, kLegendWidth, 14));
    busyBar_->hide();
}

void CThroughput::CreatePlotColumn() {
    plot_ = Named(new PlotWidget(this), "IDC_GRAPH_AREA", IDC_GRAPH_AREA, kGraphRect);
    // Starts with an empty description; each redraw rewrites it with the scale and the time unit.
    nv::ReadAsPicture(plot_, QStringLiteral("Throughput graph"), QString());
    static constexpr int kLabelIds[6] = {IDC_GRAPH_LABEL_100, IDC_GRAPH_LABEL_80, IDC_GRAPH_LABEL_60,
                                         IDC_GRAPH_LABEL_40,  IDC_GRAPH_LABEL_20, IDC_GRAPH_LABEL_0};
    static constexpr const char* kLabelNames[6] = {"IDC_GRAPH_LABEL_100", "IDC_GRAPH_LABEL_80",
                                                   "IDC_GRAPH_LABEL_60",  "IDC_GRAPH_LABEL_40",
                                                   "IDC_GRAPH_LABEL_20",  "IDC_GRAPH_LABEL_0"};
    const int h = kGraphRect.height() - 2;
    for (int i = 0; i < 6; ++i) {
        // Level with grid lines 0, 2, ... 10.
        const int row = kGraphRect.top() + i * 2 * h / 10;
        // 14 pixels high, centred on the grid line (row - 7).
        scaleLabels_[i] = Named(new QLabel(this), kLabelNames[i], kLabelIds[i], QRect(0, row - 7, 70, 14));
        scaleLabels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    timeUnit_ = Named(new QLabel(this), "IDC_GRAPH_TIME_UNIT", IDC_GRAPH_TIME_UNIT,
                      QRect(kGraphRect.left(), kGraphRect.bottom() + 5, kGraphRect.width(), 16));
    SetColors(timeUnit_, kNavy);
}

void CThroughput::CreateLegendColumn() {
    // The swatches start 56 pixels into the legend and are 46 wide, leaving 4 pixels at the right.
    const int swatchLeft = kLegendLeft + 56;
    const int swatchWidth = kLegendWidth - 60;
    struct Legend {
        QLabel** label;
        SwatchWidget** swatch;
        const char* text;
        const char* name;
        int id;
        const char* swatchName;
        int swatchId;
        nv::COLORREF color;
        int top;
    } legends[] = {{&totalTx_, &totalTxSwatch_, "Total Tx", "IDC_GRAPH_TOTAL_TX", IDC_GRAPH_TOTAL_TX,
                    "IDC_GRAPH_TOTAL_TX_SWATCH", IDC_GRAPH_TOTAL_TX_SWATCH, nv::graph::kTxColor, 8},
                   {&totalRx_, &totalRxSwatch_, "Total Rx", "IDC_GRAPH_TOTAL_RX", IDC_GRAPH_TOTAL_RX,
                    "IDC_GRAPH_TOTAL_RX_SWATCH", IDC_GRAPH_TOTAL_RX_SWATCH, nv::graph::kRxColor, 23}};
    for (const Legend& l : legends) {
        *l.label = Named(new QLabel(l.text, this), l.name, l.id, QRect(kLegendLeft, l.top, 56, 14));
        // Legend captions are drawn in their curve's colour on black.
        SetColors(*l.label, l.color, &kBlack);
        *l.swatch = Named(new SwatchWidget(l.color, false, this), l.swatchName, l.swatchId,
                          QRect(swatchLeft, l.top + 4, swatchWidth, 6));
    }
    for (int row = 0; row < 16; ++row) {
        // Rows are 14 pixels apart from y 40, so row 15 spans 250 to 264.
        const int top = kCnxRowTop + row * kCnxRowHeight;
        // A black background behind each row, since the check box covers only the first 52 pixels
        // of it.
        cnxBack_[row] = Named(new QWidget(this), "IDC_GRAPH_CNX_BACK_" + Cnx2(row), IDC_GRAPH_CNX_BACK[row],
                              QRect(kLegendLeft, top, kLegendWidth, kCnxRowHeight));
        SetColors(cnxBack_[row], kWhite, &kBlack);
        cnxChecks_[row] = Named(new QCheckBox("#" + Cnx2(row), this), "IDC_GRAPH_CNX_" + Cnx2(row),
                                IDC_GRAPH_CNX[row], QRect(kLegendLeft + 2, top, 52, kCnxRowHeight));
        SetColors(cnxChecks_[row], kWhite, &kBlack);
        // Each row's swatch shows that connection's pen: its colour and whether it is dotted.
        const nv::graph::Pen pen = nv::graph::CnxPen(row);
        cnxSwatches_[row] = Named(new SwatchWidget(pen.color, pen.dotted, this), "IDC_GRAPH_CNX_SWATCH_" + Cnx2(row),
                                  IDC_GRAPH_CNX_SWATCH[row], QRect(swatchLeft, top + 4, swatchWidth, 6));
    }
}

void CThroughput::CreateDisplayGroup() {
    displayGroup_ = Named(new QGroupBox("Display Configuration", this), "IDC_GRAPH_DISPLAY_GROUP",
                          IDC_GRAPH_DISPLAY_GROUP, QRect(4, kGroupTop, 180, kGroupHeight));
    refreshEdit_ = Named(new CMyEdit(displayGroup_), "IDC_GRAPH_REFRESH_TIME", IDC_GRAPH_REFRESH_TIME,
                         QRect(12, 24, 40, 20));
    // The field has no caption beside it: its name says what it holds.
    refreshEdit_->setAccessibleName(QStringLiteral("Refresh time of the graph (1 to 60 s)"));
    resetDisplay_ = Named(new QPushButton("Reset Display", displayGroup_), "IDC_GRAPH_RESET_DISPLAY",
                          IDC_GRAPH_RESET_DISPLAY, QRect(12, 54, 156, 26));
    help_ = Named(new QPushButton("Help", displayGroup_), "IDC_GRAPH_HELP", IDC_GRAPH_HELP, QRect(12, 86, 156, 26));
    // Called last, so the three children just created get their ordinary text colour back.
    SetTitleColor(displayGroup_, kGroupTitle);
}

void CThroughput::CreateLinkGroup() {
    linkGroup_ = Named(new QGroupBox("Physical Link Throughput", this), "IDC_GRAPH_LINK_GROUP",
                       IDC_GRAPH_LINK_GROUP, QRect(190, kGroupTop, 390, kGroupHeight));
    // A QButtonGroup is exclusive by default, so one scale button at a time is checked.
    scaleGroup_ = new QButtonGroup(this);
    static constexpr int kIds[5] = {IDC_GRAPH_SCALE_10M, IDC_GRAPH_SCALE_100M, IDC_GRAPH_SCALE_1G,
                                    IDC_GRAPH_SCALE_10G, IDC_GRAPH_SCALE_USER};
    static constexpr const char* kNames[5] = {"IDC_GRAPH_SCALE_10M", "IDC_GRAPH_SCALE_100M", "IDC_GRAPH_SCALE_1G",
                                              "IDC_GRAPH_SCALE_10G", "IDC_GRAPH_SCALE_USER"};
    for (int i = 0; i < 5; ++i) {
        // The four fixed scales share one row, 90 pixels apart; the user-defined button sits below
        // them.
        const QRect r = i < 4 ? QRect(10 + i * 90, 22, 88, 20) : QRect(10, 46, 200, 20);
        // Captions start in decimal units; SetCaptionsForUnit rewrites them for the current unit
        // system.
        const char* caption = i < 4 ? kScaleCaptions[0][i] : "User-defined scale:";
        scaleButtons_[i] = Named(new QRadioButton(caption, linkGroup_), kNames[i], kIds[i], r);
        scaleGroup_->addButton(scaleButtons_[i]);
    }
    minCaption_ = Named(new QLabel(kMinCaptions[0], linkGroup_), "IDC_GRAPH_MIN_CAPTION", IDC_GRAPH_MIN_CAPTION,
                        QRect(10, 70, 284, 20));
    minEdit_ = Named(new CMyEdit(linkGroup_), "IDC_GRAPH_MIN", IDC_GRAPH_MIN, QRect(298, 70, 80, 20));
    maxCaption_ = Named(new QLabel(kMaxCaptions[0], linkGroup_), "IDC_GRAPH_MAX_CAPTION", IDC_GRAPH_MAX_CAPTION,
                        QRect(10, 94, 284, 20));
    maxEdit_ = Named(new CMyEdit(linkGroup_), "IDC_GRAPH_MAX", IDC_GRAPH_MAX, QRect(298, 94, 80, 20));
    // Each field is announced by its own caption, not by the group's title.
    minCaption_->setBuddy(minEdit_);
    maxCaption_->setBuddy(maxEdit_);
}

void CThroughput::CreateSideGroup() {
    sideGroup_ = Named(new QGroupBox("Graphical Display", this), "IDC_GRAPH_SIDE_GROUP", IDC_GRAPH_SIDE_GROUP,
                       QRect(586, kGroupTop, 260, kGroupHeight));
    sideButtonGroup_ = new QButtonGroup(this);
    static constexpr int kIds[3] = {IDC_GRAPH_SIDE_BOTH, IDC_GRAPH_SIDE_SENDER, IDC_GRAPH_SIDE_RECEIVER};
    static constexpr const char* kNames[3] = {"IDC_GRAPH_SIDE_BOTH", "IDC_GRAPH_SIDE_SENDER",
                                              "IDC_GRAPH_SIDE_RECEIVER"};
    static constexpr const char* kCaptions[3] = {"Sender+ Receiver", "Sender", "Receiver"};
    for (int i = 0; i < 3; ++i) {
        sideButtons_[i] = Named(new QRadioButton(kCaptions[i], sideGroup_), kNames[i], kIds[i],
                                QRect(10, 22 + i * 24, 144, 20));
        sideButtonGroup_->addButton(sideButtons_[i]);
    }
    directionGroup_ = new QButtonGroup(this);
    txButton_ = Named(new QRadioButton("Tx", sideGroup_), "IDC_GRAPH_TX", IDC_GRAPH_TX, QRect(170, 22, 80, 20));
    rxButton_ = Named(new QRadioButton("Rx", sideGroup_), "IDC_GRAPH_RX", IDC_GRAPH_RX, QRect(170, 46, 80, 20));
    directionGroup_->addButton(txButton_);
    directionGroup_->addButton(rxButton_);
    sumAll_ = Named(new QCheckBox("Sum of all Connections", sideGroup_), "IDC_GRAPH_SUM_ALL", IDC_GRAPH_SUM_ALL,
                    QRect(10, 96, 240, 20));
    SetTitleColor(sideGroup_, kGroupTitle);
}

void CThroughput::ConnectHandlers() {
    // Handlers are listed in button order, index for index with scaleButtons_.
    void (CThroughput::*const scaleHandlers[5])() = {&CThroughput::OnScale10M, &CThroughput::OnScale100M,
                                                     &CThroughput::OnScale1G, &CThroughput::OnScale10G,
                                                     &CThroughput::OnUserDefinedScale};
    for (int i = 0; i < 5; ++i) connect(scaleButtons_[i], &QAbstractButton::clicked, this, scaleHandlers[i]);
    connect(sideButtons_[0], &QAbstractButton::clicked, this, &CThroughput::OnSideBoth);
    connect(sideButtons_[1], &QAbstractButton::clicked, this, &CThroughput::OnSideSender);
    connect(sideButtons_[2], &QAbstractButton::clicked, this, &CThroughput::OnSideReceiver);
    connect(txButton_, &QAbstractButton::clicked, this, &CThroughput::OnTx);
    connect(rxButton_, &QAbstractButton::clicked, this, &CThroughput::OnRx);
    for (int row = 0; row < 16; ++row)
        connect(cnxChecks_[row], &QAbstractButton::clicked, this, [this, row] { ToggleCnx(row); });
    connect(sumAll_, &QAbstractButton::clicked, this, &CThroughput::OnSumOfAll);
    connect(resetDisplay_, &QAbstractButton::clicked, this, &CThroughput::OnResetDisplay);
    connect(help_, &QAbstractButton::clicked, this, &CThroughput::OnHelp);
    // The filter handles Enter and focus-out for the three numeric fields.
    for (CMyEdit* field : {refreshEdit_, minEdit_, maxEdit_}) field->installEventFilter(this);
}

// Enter in one of the three fields applies it and goes no further; leaving
// a field applies it after the field's own check.
bool CThroughput::eventFilter(QObject* watched, QEvent* event) {
    // At most one branch matches, the one for the watched field.
    auto apply = [this, watched] {
        if (watched == refreshEdit_) OnKillFocusRefresh();
        if (watched == minEdit_) OnKillFocusMin();
        if (watched == maxEdit_) OnKillFocusMax();
    };
    const bool field = watched == refreshEdit_ || watched == minEdit_ || watched == maxEdit_;
    if (field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            apply();
            // Enter is consumed here, so it does not reach the dialog or its default button.
            return true;
        }
    }
    if (field && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The field handles its own focus-out first (its check and marking), then the value is
        // applied; returning true stops a second delivery.
        static_cast<QObject*>(watched)->event(event);
        // Focus lost to another window or to a popup does not apply the value.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) apply();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CThroughput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    update();
    // Each time the page is shown it is repainted and the plot redrawn.
    RedrawGraph(true);
}

QRect CThroughput::GraphRect() const { return plot_->geometry(); }

QWidget* CThroughput::GraphArea() const { return plot_; }

// The argument is not used; each call repaints the plot.
void CThroughput::RedrawGraph(bool) {
    plot_->update();
    // A screen reader reads the graph as a picture with its scale and its
    // time unit; the curves' figures are the statistics lists'.
    nv::ReadAsPicture(plot_, QStringLiteral("Throughput graph"),
                      QStringLiteral("Scale from %1 to %2. %3")
                          .arg(scaleLabels_[5]->text(), scaleLabels_[0]->text(), timeUnit_->text()));
    const CNetvolleyAppData* app = TheAppData();
    // With no application data the page behaves as outside scenario mode.
    const bool scenario = app && app->m_bScenarioMode.load() != 0;
    notice_->setVisible(scenario);
    busyBar_->setVisible(scenario);
}

void CThroughput::OnTimer() {
    const int next = busyBar_->GetPos() + 1;
    // Wraps after 100: position 100 goes to 101, which is over 100, so it restarts at 0.
    busyBar_->SetPos(next > 100 ? 0 : next);
}

void CThroughput::OnHelp() { nv::controls::ShowHelpPage("HELP-THROUGHPUT"); }

void CThroughput::OnResetDisplay() {
    // Clears the history rings of the runtime statistics, so the plot restarts empty.
    nv::ClearHistoryRings(g_RuntimeStatistics);
    RedrawGraph(true);
}

void CThroughput::UpdateScaleLabels() {
    // Texts come from the context's scale and user bounds in the current unit, top label first.
    const auto labels =
        nv::graph::ScaleLabels(g_Context.GraphScale, g_Context.GraphUserMin, g_Context.GraphUserMax,
                               nv::CurrentUsedUnit());
    for (int i = 0; i < 6; ++i) scaleLabels_[i]->setText(QString::fromLatin1(labels[i].c_str()));
    RedrawGraph(true);
}

std::pair<double, const char*> CThroughput::ScaleValue(double kbps) {
    // Only repackages the graph library's scaled value and its unit.
    const nv::graph::ScaledValue v = nv::graph::ScaleValue(kbps, nv::CurrentUsedUnit());
    return {v.value, v.unit};
}

void CThroughput::OnSettingsChanged() { UpdateScaleLabels(); }

void CThroughput::OnKillFocusRefresh() {
    const QString text = refreshEdit_->text();
    // An empty field, or one whose separator was refused, leaves the stored time and the unit text
    // unchanged.
    if (text.isEmpty() || refreshEdit_->SeparatorRefused()) return;
    const int64_t n = CMyEdit::ParseValue(text);
    // Out-of-range values (below 1 or above kMaxRefreshTime) are ignored the same way; "5" stores
    // 5 and rewrites the time-unit caption.
    if (n < 1 || n > nv::graph::kMaxRefreshTime) return;
    g_Context.GraphRefreshTime = static_cast<uint32_t>(n);
    timeUnit_->setText(QString::fromLatin1(nv::graph::TimeUnitText(static_cast<int>(n)).c_str()));
    RedrawGraph(true);
}

// Two flags per field: m_bShownInvalid follows each result, while m_bCountedInvalid pairs each
// MarkInvalid with a single ClearInvalid. Two refusals in a row therefore call MarkInvalid only
// once.
void CThroughput::MarkBound(CMyEdit* field, bool accepted) {
    if (accepted) {
        field->m_bShownInvalid = 0;
        if (field->m_bCountedInvalid) {
            field->ClearInvalid();
            field->m_bCountedInvalid = 0;
        }
    } else {
        field->m_bShownInvalid = 1;
        if (!field->m_bCountedInvalid) {
            field->MarkInvalid();
            field->m_bCountedInvalid = 1;
        }
    }
    field->update();
}

bool CThroughput::ApplyBound(bool minimum) {
    CMyEdit* field = minimum ? minEdit_ : maxEdit_;
    const QString text = field->text();
    // An empty field is neither accepted nor marked.
    if (text.isEmpty()) return false;
    const int64_t v = CMyEdit::ParseValue(text);
    const int binary = Binary();
    // A refused separator holds the bound back: its digits alone are not it.
    const bool accepted = !field->SeparatorRefused() &&
                          (minimum ? (v >= 0 && v < g_Context.GraphUserMax && v <= kMinLimit[binary])
                                   : (v >= 1 && v <= kMaxLimit[binary] && v > g_Context.GraphUserMin));
    if (accepted) {
        // An accepted bound also switches the graph to the user-defined scale.
        g_Context.GraphScale = nv::kGraphScaleUser;
        (minimum ? g_Context.GraphUserMin : g_Context.GraphUserMax) = static_cast<int32_t>(v);
        UpdateScaleLabels();
    }
    MarkBound(field, accepted);
    if (accepted) {
        CMyEdit* other = minimum ? maxEdit_ : minEdit_;
        // Once this bound is accepted, the other field, if still marked invalid, is tried again,
        // as it may now fit. Example: max 50 refused while min is 60; min 40 is then accepted and
        // max 50 is re-applied and accepted. The nested call cannot come back, because this
        // field's mark has just been cleared.
        if (other->m_bCountedInvalid) ApplyBound(!minimum);
    }
    return accepted;
}

void CThroughput::OnKillFocusMin() { ApplyBound(true); }

void CThroughput::OnKillFocusMax() { ApplyBound(false); }

void CThroughput::SetFixedScale(int32_t scale) {
    // A scale matching none of the four values checks no button but is still stored.
    for (int i = 0; i < 4; ++i)
        if (kFixedScales[i] == scale) scaleButtons_[i]->setChecked(true);
    // The user-defined bounds are greyed while a fixed scale is in use.
    minEdit_->EnableWindow(false);
    maxEdit_->EnableWindow(false);
    minCaption_->setEnabled(false);
    maxCaption_->setEnabled(false);
    g_Context.GraphScale = scale;
    UpdateScaleLabels();
}

void CThroughput::OnScale10M() { SetFixedScale(10); }
void CThroughput::OnScale100M() { SetFixedScale(100); }
void CThroughput::OnScale1G() { SetFixedScale(1000); }
void CThroughput::OnScale10G() { SetFixedScale(10000); }

void CThroughput::OnUserDefinedScale() {
    scaleButtons_[4]->setChecked(true);
    minEdit_->EnableWindow(true);
    maxEdit_->EnableWindow(true);
    minCaption_->setEnabled(true);
    maxCaption_->setEnabled(true);
    // Applies the maximum field; GraphScale becomes the user scale only if that value is accepted.
    OnKillFocusMax();
}

// Points into the context's selection for the plotted side, so writes through it change g_Context
// directly.
uint8_t* CThroughput::GetCnxSelection() { return g_Context.GraphSelection[nv::graph::PlotSide(g_Context.GraphSource)]; }

void CThroughput::UpdateCnxCheck(int row) {
    // Rows outside 0..15 are ignored.
    if (row < 0 || row >= 16) return;
    cnxChecks_[row]->setChecked(GetCnxSelection()[row] != 0);
}

void CThroughput::ToggleCnx(int row) {
    if (row < 0 || row >= 16) return;
    uint8_t& drawn = GetCnxSelection()[row];
    // Flips between 0 and 1; any nonzero value becomes 0.
    drawn = drawn ? 0 : 1;
    UpdateCnxCheck(row);
    RedrawGraph(true);
}

void CThroughput::EnableCnxChecks(bool enable) {
    for (QCheckBox* box : cnxChecks_) box->setEnabled(enable);
}

void CThroughput::EnableTxRxSum(bool enable) {
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(txButton_), static_cast<QAbstractButton*>(rxButton_),
                               static_cast<QAbstractButton*>(sumAll_)})
        b->setEnabled(enable);
}

void CThroughput::UncheckSideButtons() {
    // An exclusive group keeps one button checked: let go of it for a moment.
    sideButtonGroup_->setExclusive(false);
    for (QRadioButton* b : sideButtons_) b->setChecked(false);
    sideButtonGroup_->setExclusive(true);
}

// The button is chosen by the side index of the given source.
void CThroughput::CheckSideButton(int side) { sideButtons_[nv::graph::PlotSide(side)]->setChecked(true); }

void CThroughput::OnSumOfAll() {
    // The context flag is toggled and the box follows it, so a box and a flag that differ are
    // brought back in line.
    g_Context.GraphSumAll = g_Context.GraphSumAll ? 0 : 1;
    sumAll_->setChecked(g_Context.GraphSumAll != 0);
    // The connection boxes are greyed while the sum is shown.
    EnableCnxChecks(g_Context.GraphSumAll == 0);
    RedrawGraph(true);
}

void CThroughput::OnSideBoth() {
    UncheckSideButtons();
    g_Context.GraphSource = nv::kGraphSourceBoth;
    CheckSideButton(nv::kGraphSourceBoth);
    // The boxes show the both-sides selection but stay greyed, and Tx, Rx and sum are off in this
    // mode.
    for (int row = 0; row < 16; ++row) UpdateCnxCheck(row);
    EnableCnxChecks(false);
    EnableTxRxSum(false);
    RedrawGraph(true);
}

void CThroughput::OnSideSender() { SelectSide(nv::kGraphSourceSender); }

void CThroughput::OnSideReceiver() { SelectSide(nv::kGraphSourceReceiver); }

void CThroughput::SelectSide(int side) {
    UncheckSideButtons();
    g_Context.GraphSource = side;
    CheckSideButton(side);
    for (int row = 0; row < 16; ++row) UpdateCnxCheck(row);
    const uint8_t* selection = GetCnxSelection();
    // Example: the sender side has rows 2 and 5 ticked while the sum is on; any and the sum agree,
    // so OnSumOfAll switches the sum off. With nothing ticked and the sum off, it is switched on.
    const bool any = std::any_of(selection, selection + 16, [](uint8_t b) { return b != 0; });
    // The sum is on exactly when no connection is ticked.
    if (any == (g_Context.GraphSumAll != 0)) OnSumOfAll();
    // Boxes are enabled only when the sum ended up off.
    EnableCnxChecks(g_Context.GraphSumAll == 0);
    EnableTxRxSum(true);
    RedrawGraph(true);
}

void CThroughput::OnTx() {
    // Only the context flag and the radio button change; the plot picks the direction on redraw.
    g_Context.GraphShowTx = 1;
    txButton_->setChecked(true);
    RedrawGraph(true);
}

void CThroughput::OnRx() {
    g_Context.GraphShowTx = 0;
    rxButton_->setChecked(true);
    RedrawGraph(true);
}

void CThroughput::SetCaptionsForUnit(int usedUnit) {
    const int binary = usedUnit != 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) scaleButtons_[i]->setText(kScaleCaptions[binary][i]);
    scaleButtons_[4]->setText("User-defined scale:");
    minCaption_->setText(kMinCaptions[binary]);
    maxCaption_->setText(kMaxCaptions[binary]);
    // The fields' own range filters and length limits follow the unit system, not just the
    // captions.
    minEdit_->m_fMin = 0;
    minEdit_->m_fMax = static_cast<float>(kMinLimit[binary]);
    minEdit_->setMaxLength(kMinTextLimit[binary]);
    maxEdit_->m_fMax = static_cast<float>(kMaxLimit[binary]);
    maxEdit_->setMaxLength(kMaxTextLimit);
}

void CThroughput::ConfigureFields() {
    // All three fields accept integers only and flag out-of-range input themselves.
    for (CMyEdit* field : {refreshEdit_, minEdit_, maxEdit_}) {
        field->m_bFilterOn = 1;
        field->m_bKeyFilter = 1;
        field->m_bIntegerField = 1;
        field->m_bBeepAndRed = 1;
    }
    maxEdit_->m_fMin = 1;
    refreshEdit_->m_fMin = 1;
    refreshEdit_->m_fMax = nv::graph::kMaxRefreshTime;
    // Two characters are enough for the refresh range that starts at 1.
    refreshEdit_->setMaxLength(2);
    // The fields are filled from the context before their values are applied.
    minEdit_->setText(QString::number(g_Context.GraphUserMin));
    maxEdit_->setText(QString::number(g_Context.GraphUserMax));
    refreshEdit_->setText(QString::number(g_Context.GraphRefreshTime));
}

void CThroughput::RefreshFromContext() {
    // Stored bounds are raised to at least 5 for the maximum and at least 0 for the minimum before
    // they are checked.
    g_Context.GraphUserMax = std::max(g_Context.GraphUserMax, int32_t{5});
    g_Context.GraphUserMin = std::max(g_Context.GraphUserMin, int32_t{0});
    // The limits of the unit system first, so that no text is cut by them.
    SetCaptionsForUnit(nv::CurrentUsedUnit());
    ConfigureFields();
    // Applies the refresh text just written, which also sets the time-unit caption.
    OnKillFocusRefresh();
    // Accepting a bound switches GraphScale to the user scale, so the stored scale is kept and put
    // back afterwards.
    const int32_t scale = g_Context.GraphScale;
    ApplyBound(true);
    ApplyBound(false);
    g_Context.GraphScale = scale;
    scaleButtons_[4]->setEnabled(true);
    switch (scale) {
        case nv::kGraphScaleUser: OnUserDefinedScale(); break;
        case 100: OnScale100M(); break;
        case 1000: OnScale1G(); break;
        case 10000: OnScale10G(); break;
        // Any unrecognised scale falls back to the 10 Mb/s button.
        default: OnScale10M(); break;
    }
    UpdateScaleLabels();
    UncheckSideButtons();
    // The side index is compared with the both-sides source, as CheckSideButton uses it.
    const int side = nv::graph::PlotSide(g_Context.GraphSource);
    CheckSideButton(side);
    for (int row = 0; row < 16; ++row) UpdateCnxCheck(row);
    (g_Context.GraphShowTx ? txButton_ : rxButton_)->setChecked(true);
    sumAll_->setChecked(g_Context.GraphSumAll != 0);
    // Same enabling rules as OnSideBoth and SelectSide, without toggling the sum.
    if (side == nv::kGraphSourceBoth) {
        EnableCnxChecks(false);
        EnableTxRxSum(false);
    } else {
        EnableTxRxSum(true);
        EnableCnxChecks(g_Context.GraphSumAll == 0);
    }
    RedrawGraph(true);
}
