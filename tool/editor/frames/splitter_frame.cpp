/*
 * Implements one part window of a scenario: an MDI subwindow holding a vertical splitter, with the
 * command view on top and a results pane below. The splitter is split 70/30 in Edit mode and 50/50
 * in Exec mode on every resize. In Exec mode, moveEvent snaps a placed window back to RunPlacement
 * unless PlaceAt or SetSystemMenu moved it on purpose. Closing a window goes through
 * CloseScenario, which closes both parts together. Titles are built from the scenario path, the
 * modified flag and a run-state suffix. The last suffix state is kept per part kind, shared by
 * every sender or every receiver window.
 */
#include "tool/editor/frames/splitter_frame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidgetItem>
#include <filesystem>

#include "platform/log/trace.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/tool_hooks.h"

namespace {

// One remembered state for all sender windows and one for all receiver windows, which kTitleLast
// falls back to.
int g_LastSenderTitleState = kTitleNone;
int g_LastReceiverTitleState = kTitleNone;

const char* Suffix(int state) {
    switch (state) {
        case kTitleRunning: return " [Running]";
        case kTitleWaitingForGenerator: return " [Waiting for end of Netvolley V2 initialisation]";
        case kTitlePause: return " [Pause]";
        case kTitleFinished: return " [Finished]";
        case kTitleBreak: return " [Break]";
        case kTitleStepByStep: return " [Running Step by Step Mode]";
        case kTitlePressF11: return " [Press key F11 to go to next step]";
        case kTitleRestarting: return " [Please wait during restarting...]";
        default: return "";
    }
}

// The caption: with the system menu, its button, the close box and the
// minimise and maximise boxes, and no sizing border (the fixed-size hint
// brings the system menu); without it the title alone, which Qt neither
// sizes nor maximises.
Qt::WindowFlags CaptionFlags(bool systemMenu) {
    // Flags without the system-menu hints give a bare title bar with no buttons.
    const Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!systemMenu) return flags;
    return flags | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
           Qt::WindowCloseButtonHint;
}

bool InEditMode() {
    CAutomatonAppData* app = TheAutomatonApp();
    // With no app data the code behaves as in Edit mode, so windows move freely.
    return !app || app->InEditMode();
}

bool RunActive() {
    CAutomatonAppData* app = TheAutomatonApp();
    return app && !app->IsIdle();
}

}  // namespace

CSplitterFrame::CSplitterFrame(bool senderPart, QWidget* parent) : QMdiSubWindow(parent) {
    IsSenderPart = senderPart ? 1 : 0;
    setObjectName(senderPart ? QStringLiteral("SenderPartFrame") : QStringLiteral("ReceiverPartFrame"));
    // Qt must not delete the window on close; TakeDown removes it and deletes it later.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(CaptionFlags(true));

    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->setObjectName(QStringLiteral("PartSplitter"));
    splitter_->setChildrenCollapsible(true);
    view_ = new CChildView(this, senderPart ? kSenderPart : kReceiverPart);
    splitter_->addWidget(view_);
    // The hook may provide a results pane; if it is absent or returns null, the default pane is
    // used.
    results_ = Hooks().MakeResultsPane ? Hooks().MakeResultsPane(*this) : nullptr;
    if (!results_) results_ = new ResultsPane;
    results_->setObjectName(results_->objectName().isEmpty() ? QStringLiteral("ResultsPane") : results_->objectName());
    splitter_->addWidget(results_);
    setWidget(splitter_);
    // Set only once both panes exist, so resize events that come earlier skip the row layout.
    SplitterReady = 1;

    autoSaveTimer_.setObjectName(QStringLiteral("IDT_RESULTS_AUTOSAVE"));
    // Each timeout hands this frame to the autosave hook.
    connect(&autoSaveTimer_, &QTimer::timeout, this, [this] { Hooks().OnAutoSaveTimer(*this); });
}

CSplitterFrame::~CSplitterFrame() = default;

void CSplitterFrame::SetRows(int upper, int lower) {
    // Negative heights are clamped to 0 before the splitter gets them.
    upperRow_ = std::max(0, upper);
    lowerRow_ = std::max(0, lower);
    splitter_->setSizes({upperRow_, lowerRow_});
}

void CSplitterFrame::LayoutRowsForMode() {
    const int h = height();
    const double share = InEditMode() ? 0.7 : 0.5;
    // In Edit mode a 400-pixel window gives rows of 280 and 120.
    const int upper = static_cast<int>(share * h);
    SetRows(upper, h - upper);
}

bool CSplitterFrame::PlaceAt(const QRect& rect, bool stacked) {
    (stacked ? StackedMoveExpected : SideBySideMoveExpected) = 1;
    // placing_ keeps moveEvent from snapping the window back during the move. Restoring from
    // minimised or maximised first lets setGeometry take effect.
    placing_ = true;
    if (isMinimized() || isMaximized()) showNormal();
    setGeometry(rect);
    placing_ = false;
    SideBySideMoveExpected = StackedMoveExpected = 0;
    // The caller learns whether the window really ended at rect.
    return geometry() == rect;
}

void CSplitterFrame::SetSystemMenu(bool on) {
    // Nothing changes when the caption already matches the request.
    if (on == (systemMenu() != nullptr)) return;
    // New flags re-create the caption: the window keeps its place.
    const QRect placed = geometry();
    const bool shown = isVisible();
    placing_ = true;
    // Qt hides a widget whose flags change, so geometry and visibility are restored by hand.
    setWindowFlags(CaptionFlags(on));
    setGeometry(placed);
    if (shown) show();
    placing_ = false;
    if (!on) {
        setSystemMenu(nullptr);
        return;
    }
    // A menu of our own replaces the default system menu, with the same four commands.
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("&Restore"), this, [this] { showNormal(); });
    menu->addAction(QStringLiteral("Mi&nimize"), this, [this] { showMinimized(); });
    menu->addAction(QStringLiteral("Ma&ximize"), this, [this] { showMaximized(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Close"), this, [this] { close(); });
    setSystemMenu(menu);
}

void CSplitterFrame::StartAutoSaveTimer() {
    // A period below one second (a damaged or hand-made file) starts nothing.
    if (AutoSavePeriod < 1 || AutoSavePeriod > 24 * 3600 * 24) return;
    autoSaveTimer_.start(AutoSavePeriod * 1000);
}

void CSplitterFrame::StopAutoSaveTimer() { autoSaveTimer_.stop(); }

void CSplitterFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    // Before SplitterReady is set the splitter has no panes to size.
    if (SplitterReady == 1) LayoutRowsForMode();
}

void CSplitterFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    if (InEditMode() || placing_) return;
    // An expected move is accepted once, and the flags are then cleared.
    if (SideBySideMoveExpected || StackedMoveExpected) {
        SideBySideMoveExpected = StackedMoveExpected = 0;
        return;
    }
    // A part window keeps its Exec-mode place.
    if (RunPlaced && geometry() != RunPlacement) {
        placing_ = true;
        setGeometry(RunPlacement);
        placing_ = false;
        if (geometry() != RunPlacement) WriteTrace(TRACE_ERROR, "Can't place Active window for running mode");
    }
}

void CSplitterFrame::closeEvent(QCloseEvent* event) {
    // Closing either part window closes the whole scenario; in Exec mode the
    // part windows have no close command.
    event->ignore();
    // The event is ignored in both modes, so in Exec mode a close request does nothing.
    if (!InEditMode()) return;
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    CloseScenario(this);
}

QSize PartWindowSize(const QSize& workspace) {
    // Three quarters of the workspace, at least 420x300.
    return {std::max(420, workspace.width() * 3 / 4), std::max(300, workspace.height() * 3 / 4)};
}

int LastTitleState(bool senderPart) { return senderPart ? g_LastSenderTitleState : g_LastReceiverTitleState; }

std::string ScenarioBaseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

void SetPartFrameTitle(CSplitterFrame* frame, int state) {
    if (!frame) return;
    const bool sender = frame->IsSenderPart != 0;
    int& last = sender ? g_LastSenderTitleState : g_LastReceiverTitleState;
    std::string title = ScenarioBaseName(frame->ScenarioPath);
    if (frame->HasPath) title += ".scn";
    // kTitleLast reuses the last state stored for this part kind.
    if (state == kTitleLast) state = last;
    title += sender ? " - Sender Part" : " - Receiver Part";
    if (frame->Modified) title += " *";

    if (QTreeWidgetItem* root = frame->ScenarioItem) {
        if (QTreeWidgetItem* item = root->child(sender ? 0 : 1)) {
            QString text = item->text(0);
            const int star = text.indexOf(QLatin1Char('*'));
            // The tree child gets " *" when modified. When clean, " *" is cut off: "Sender Part *"
            // becomes "Sender Part".
            if (frame->Modified && star < 0) item->setText(0, text + QStringLiteral(" *"));
            else if (!frame->Modified && star >= 0) item->setText(0, text.left(std::max(0, star - 1)));
        }
    }

    const bool finished = frame->View() && frame->View()->PartFinished.load(std::memory_order_relaxed) != 0;
    const bool running = RunActive();
    switch (state) {
        case kTitleWaitingForGenerator:
        case kTitleBreak:
        case kTitlePressF11:
        case kTitleRestarting:
            title += Suffix(state);
            break;
        case kTitleFinished:
            // The early return also leaves the stored state unchanged.
            if (!finished) return;  // titles stay as they are
            if (running) title += Suffix(kTitleFinished);
            break;
        default:
            // A finished part shows Finished only while a run is active; once idle it has no
            // suffix.
            if (finished) {
                if (running) title += Suffix(kTitleFinished);
            } else {
                title += Suffix(state);
            }
            break;
    }
    // The stored state is updated even when it adds no suffix, so later kTitleLast calls repeat
    // it.
    last = state;
    frame->setWindowTitle(QString::fromStdString(title));
}
