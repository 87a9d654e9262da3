/*
 * Shows a part's execution results in a pane with a centred title, a looping busy bar and a list,
 * and offers the "&Trace" commands as a context menu. Lines from part threads are queued under
 * pendingLock_ and moved into the list by at most one posted GUI job at a time. A GUI-thread
 * caller flushes that queue before appending, and Lines and ResultLineCount include queued lines,
 * so saves and counts see every line in the order it came. The menu copies the main window's
 * TraceMenu actions and routes each back through Hooks().ResultsCommand, enabling each from
 * ResultsAvailable and this part's role.
 */
#include "tool/editor/results/results_view.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>

#include "platform/log/trace.h"
#include "platform/ui/colorref.h"
#include "platform/ui/gui_invoker.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/command/parameter_page.h"
#include "tool/editor/results/results_list.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/tool_hooks.h"
#include "tool/execution/repeat_stack.h"
#include "tool/resources/editor_ids.h"
#include "tool/resources/resource_ids.h"

namespace {

// The list starts this far below the top of the view.
constexpr int kListTop = 24;
// Title, bar and list are stacked at fixed offsets: the bar starts at 16 and is 6 high, so it ends
// at 22, just above the list at 24.
constexpr int kTitleTop = 1;
constexpr int kProgressTop = 16;
constexpr int kProgressHeight = 6;
// With the 0–100 range and one step per 50 ms tick, one sweep takes about 5 seconds.
constexpr int kProgressTickMs = 50;
constexpr nv::COLORREF kTitleColor = nv::Rgb(128, 64, 64);

// One function-local static shared by every view; while it is empty, menus open with exec.
CResultsView::MenuRunner& Runner() {
    static CResultsView::MenuRunner runner;
    return runner;
}

bool RunIdle() {
    const CAutomatonAppData* app = TheAutomatonApp();
    // Without app data the run counts as idle, so menus stay enabled.
    return !app || app->IsIdle();
}

// Runs a job for a window on the GUI thread, unless the window is gone.
template <class W, class F>
void PostTo(W* window, F job) {
    // The QPointer becomes null if the view is destroyed before the job runs, so a late job is
    // dropped rather than run on a deleted window.
    QPointer<W> target(window);
    nv::GuiInvoker::Post([target, job] {
        if (target) job(*target);
    });
}

}  // namespace

CResultsView::CResultsView(CSplitterFrame& frame, QWidget* parent) : ResultsPane(parent), frame_(frame) {
    // The GUI invoker is installed before AddResultLine or StopProgress can post to it from a part
    // thread.
    nv::GuiInvoker::Install();
    setObjectName(QStringLiteral("CResultsView"));
    setFont(nv::editor::TemplateFont());

    title_ = new QLabel(QStringLiteral("Execution Results"), this);
    title_->setObjectName(QStringLiteral("IDC_TITLE"));
    title_->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, nv::ToQColor(kTitleColor));
    title_->setPalette(titlePalette);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("IDC_PROGRESS"));
    // The 0–100 range gives OnProgressTimer its wrap point.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    list_ = new CMyListCtrl(this);
    list_->setAccessibleName(QStringLiteral("Results"));
    list_->setObjectName(QStringLiteral("IDC_RESULTS_LIST"));
    list_->SetRightClickHandler([this](QPoint point) {
        // A click activates its part window first: the menu's commands act
        // on the active part window's scenario.
        if (QMdiArea* area = frame_.mdiArea(); area && area->activeSubWindow() != &frame_)
            area->setActiveSubWindow(&frame_);
        // Only a list that holds lines, with no run going on or this part
        // finished, has a menu.
        if (ResultsAvailable()) ShowResultsMenu(point);
    });

    progressTimer_.setObjectName(QStringLiteral("IDT_PROGRESS"));
    // The timer drives the bar only between StartProgress and StopProgress.
    connect(&progressTimer_, &QTimer::timeout, this, &CResultsView::OnProgressTimer);
    setMinimumHeight(0);
}

// Stopping first means no tick arrives while the view is being torn down.
CResultsView::~CResultsView() { progressTimer_.stop(); }

// --- results ----------------------------------------------------------------------------

int CResultsView::ResultLineCount() const {
    // Shown and queued lines are counted under the lock, so a line from a part thread counts as
    // soon as AddResultLine returns.
    std::lock_guard lock(pendingLock_);
    return list_->GetCount() + static_cast<int>(pending_.size());
}

void CResultsView::RedrawResults() { list_->viewport()->update(); }

void CResultsView::ShowPendingLines() {
    std::vector<nv::ResultLine> lines;
    {
        std::lock_guard lock(pendingLock_);
        // The queue is swapped out under the lock and appended outside it, so part threads are not
        // held up while the list grows. Clearing showPosted_ here lets the next thread line post a
        // fresh job.
        lines.swap(pending_);
        showPosted_ = false;
    }
    for (nv::ResultLine& line : lines) list_->AppendLine(std::move(line));
}

std::vector<nv::ResultLine> CResultsView::Lines() {
    // Flushes first, so the returned copy also holds lines that were still queued.
    ShowPendingLines();
    return list_->Lines();
}

void CResultsView::ClearResults() {
    {
        std::lock_guard lock(pendingLock_);
        // Queued lines are dropped too; a show job that was already posted then finds an empty
        // queue.
        pending_.clear();
    }
    list_->ClearResults();
}

// Ticks every 50 ms, starting from the value StopProgressNow last reset, which is 0.
void CResultsView::StartProgress() { progressTimer_.start(kProgressTickMs); }

void CResultsView::StopProgressNow() {
    progressTimer_.stop();
    // Resetting to 0 makes the next run's sweep start from the left.
    progress_->setValue(0);
}

void CResultsView::OnProgressTimer() {
    // One step per tick; past the end it starts again at 0.
    const int next = progress_->value() + 1;
    // Example: at 100 the next value, 101, is above the maximum, so the bar wraps to 0.
    progress_->setValue(next > progress_->maximum() ? progress_->minimum() : next);
}

void CResultsView::LayoutResultsView() {
    // laidOut_ tells showEvent that a resize has already placed the children.
    laidOut_ = true;
    list_->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
    // Example: a 116-pixel title in a 300-pixel view gives a width of 120 and a left edge of (300
    // − 120) / 2 = 90. In a narrower view the left edge is clamped to 0.
    const int textWidth = title_->fontMetrics().horizontalAdvance(title_->text()) + 4;
    const int left = std::max(0, (width() - textWidth) / 2);
    title_->setGeometry(left, kTitleTop, textWidth, title_->fontMetrics().height());
    progress_->setGeometry(left, kProgressTop, textWidth, kProgressHeight);
    // Traces an error when the list did not end up at the requested rectangle.
    if (list_->geometry() != QRect(0, kListTop, width(), std::max(0, height() - kListTop)))
        WriteTrace(TRACE_ERROR, "Can't place List Control");
}

void CResultsView::resizeEvent(QResizeEvent* e) {
    ResultsPane::resizeEvent(e);
    LayoutResultsView();
}

void CResultsView::showEvent(QShowEvent* e) {
    ResultsPane::showEvent(e);
    // Lays the view out on its first show when no resize has come before it.
    if (!laidOut_) LayoutResultsView();
}

// --- context menu -------------------------------------------------------------------------

void CResultsView::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }

// Example: during a run, 3 lines give false until this part's results are finished; once the run
// is idle they give true.
bool CResultsView::ResultsAvailable() const { return ResultLineCount() > 0 && (RunIdle() || ResultsFinished()); }

void CResultsView::EnableResultsMenuItems(QMenu& menu) const {
    const bool available = ResultsAvailable();
    const bool sender = frame_.IsSenderPart != 0;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        bool on = false;
        // Scenario items follow availability alone, sender items also need this to be the sender's
        // window, and receiver items the receiver's. Options need only an idle run, and unknown
        // ids stay disabled.
        switch (a->data().toInt()) {
            case ID_CLEAR_SCENARIO_RESULTS:
            case ID_SAVE_SCENARIO_RESULTS: on = available; break;
            case ID_CLEAR_SENDER_RESULTS:
            case ID_SAVE_SENDER_RESULTS: on = available && sender; break;
            case ID_CLEAR_RECEIVER_RESULTS:
            case ID_SAVE_RECEIVER_RESULTS: on = available && !sender; break;
            case ID_RESULTS_OPTIONS: on = RunIdle(); break;
            default: on = false; break;
        }
        a->setEnabled(on);
    }
}

void CResultsView::ShowResultsMenu(QPoint point) {
    // The items of the main window's "&Trace" menu, enabled for this view.
    QMenu* trace = g_MainFrame ? g_MainFrame->findChild<QMenu*>(QStringLiteral("TraceMenu")) : nullptr;
    // With no main window or no TraceMenu, no menu appears.
    if (!trace) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ResultsMenu"));
    for (QAction* item : trace->actions()) {
        if (item->isSeparator()) {
            menu.addSeparator();
            continue;
        }
        // Text, name and id are copied rather than the main menu's actions reused, so enabling
        // items here leaves the main menu unchanged.
        QAction* a = menu.addAction(item->text());
        a->setObjectName(item->objectName());
        a->setData(item->data());
        const int id = item->data().toInt();
        // Each copy dispatches its id through the hooks; the click handler has already made this
        // part window active.
        connect(a, &QAction::triggered, this, [id] { Hooks().ResultsCommand(id); });
    }
    EnableResultsMenuItems(menu);
    // The handler's point is in viewport coordinates, and the menu needs global ones.
    const QPoint global = list_->viewport()->mapToGlobal(point);
    if (Runner())
        Runner()(menu, global);
    else
        menu.exec(global);
}

// --- any thread ---------------------------------------------------------

void CResultsView::AddResultLine(const nv::ResultLine& given) {
    nv::ResultLine line = given;
    // Text longer than kResultTextMax is cut to that length before either path keeps the line.
    if (line.Text.size() > nv::kResultTextMax) line.Text.resize(nv::kResultTextMax);
    if (nv::GuiInvoker::IsGuiThread()) {
        // After the lines a thread added before, in order.
        ShowPendingLines();
        list_->AppendLine(std::move(line));
        return;
    }
    bool post = false;
    {
        std::lock_guard lock(pendingLock_);
        pending_.push_back(std::move(line));
        // Only the first thread line since the last flush posts a job, so a burst of lines costs
        // one GUI job.
        post = !showPosted_;
        showPosted_ = true;
    }
    if (post) PostTo(this, [](CResultsView& v) { v.ShowPendingLines(); });
}

void CResultsView::AddResultLine(int64_t timeMs, const std::string& text, bool error, bool warning) {
    // Wraps the override's arguments into a ResultLine for the any-thread path.
    AddResultLine(nv::ResultLine{timeMs, text, error, warning});
}

void CResultsView::StopProgress() {
    // From a part thread the stop is posted, so the bar and timer are touched only on the GUI
    // thread.
    if (nv::GuiInvoker::IsGuiThread())
        StopProgressNow();
    else
        PostTo(this, [](CResultsView& v) { v.StopProgressNow(); });
}

CResultsView* ResultsViewOf(const CSplitterFrame* frame) {
    // qobject_cast gives null when the part window's pane is a plain ResultsPane rather than a
    // CResultsView.
    return frame ? qobject_cast<CResultsView*>(frame->Results()) : nullptr;
}
