#pragma once
// How the threads of one run reach the windows: every change is queued, in
// order, for the GUI thread, and no thread ever waits for it. The queue
// belongs to the run, so when a run is taken down the GUI thread can carry
// out what its threads queued before going on (no results line is lost, and
// none lands in the next run).
#include <QPointer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "tool/execution/part_thread.h"

class CChildView;
class CMyListBox;
class CSplitterFrame;
class ResultsPane;

// The jobs that a run's threads queue for the GUI thread.
class RunJobQueue : public std::enable_shared_from_this<RunJobQueue> {
public:
    // Any thread: queues job; the GUI thread runs it after the ones queued before.
    void Push(std::function<void()> job);
    // GUI thread: runs every job queued so far, in order.
    void Drain();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

// The windows of one part of a run, as its thread sees them.
class GuiPartViews : public nv::PartViews {
public:
    // GUI thread.
    GuiPartViews(CSplitterFrame& frame, std::shared_ptr<RunJobQueue> queue, std::function<void()> wake);

    void SetCurrentLine(int index) override;
    void SetFailedLine(int index) override;
    void AddResultLine(const nv::ResultLine& line) override;
    void SetWaitCountdown(bool inProgress, uint64_t elapsedMs, uint64_t remainingMs) override;
    void PostPartFinished() override;
    void PostPartBreak() override;
    void PostWaitStep() override;
    void StopProgress() override;
    bool StepPermit() override { return permit_.load(); }
    void ClearStepPermit() override;
    void SetPartFinished() override;

    // GUI thread: grants or takes back the step permit (the view shows it too).
    void SetStepPermit(bool on);

private:
    std::shared_ptr<RunJobQueue> queue_;
    std::function<void()> wake_;
    QPointer<CChildView> view_;
    QPointer<CMyListBox> list_;
    QPointer<ResultsPane> results_;
    std::atomic<bool> permit_{false};
};
