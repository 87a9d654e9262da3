#pragma once
// CResultsView: the lower pane of a part window, the part's execution
// results: the title "Execution Results", a busy bar that sweeps while the
// part runs, and the results list. Lines may also come from another thread:
// they are kept at once (counted and saved from then on) and shown on the
// GUI thread in the order they came.
#include <QPoint>
#include <QTimer>
#include <functional>
#include <mutex>
#include <vector>

#include "tool/editor/results/results_pane.h"
#include "tool/execution/results_file.h"

class CMyListCtrl;
class CSplitterFrame;
class QLabel;
class QMenu;
class QProgressBar;

class CResultsView : public ResultsPane {
    Q_OBJECT
public:
    explicit CResultsView(CSplitterFrame& frame, QWidget* parent = nullptr);
    ~CResultsView() override;

    CSplitterFrame& Frame() const { return frame_; }
    CMyListCtrl* List() const { return list_; }
    QLabel* Title() const { return title_; }
    QProgressBar* Progress() const { return progress_; }
    QTimer& ProgressTimer() { return progressTimer_; }

    // --- results (GUI thread) ---------------------------------------------------
    int ResultLineCount() const override;
    void RedrawResults() override;
    // Shows the lines the part's thread added since the last call.
    void ShowPendingLines();
    // Every line, those not shown yet included.
    std::vector<nv::ResultLine> Lines();
    void ClearResults() override;
    void StartProgress() override;
    // Appends a line (any thread).
    void AddResultLine(int64_t timeMs, const std::string& text, bool error, bool warning) override;
    void OnProgressTimer();
    // The list under the title and busy bar; the title centred with the
    // width of its text and the busy bar under it with the same edges.
    void LayoutResultsView();

    // --- context menu --------------------------------------------------------------
    // The list holds lines, and no run goes on or this part finished.
    bool ResultsAvailable() const;
    // The "&Trace" items at a point of the list, enabled for this view.
    void ShowResultsMenu(QPoint point);
    void EnableResultsMenuItems(QMenu& menu) const;
    // The context menu pops up through this (tests read and trigger it).
    using MenuRunner = std::function<void(QMenu& menu, QPoint globalPoint)>;
    static void SetMenuRunner(MenuRunner runner);

    // --- any thread, never waiting ------------------------------------------------
    // Appends a line (its text cut to the results line's 254 bytes).
    void AddResultLine(const nv::ResultLine& line);
    void StopProgress() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void StopProgressNow();

    CSplitterFrame& frame_;
    CMyListCtrl* list_;
    QLabel* title_;
    QProgressBar* progress_;
    QTimer progressTimer_;
    bool laidOut_ = false;
    // Lines from the part's thread not shown yet, and whether a job to show
    // them is on its way.
    mutable std::mutex pendingLock_;
    std::vector<nv::ResultLine> pending_;
    bool showPosted_ = false;
};

// The results view of a part window (null when it has none).
CResultsView* ResultsViewOf(const CSplitterFrame* frame);
