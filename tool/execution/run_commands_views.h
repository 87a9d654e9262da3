#pragma once
// How the threads of one run reach the windows: every change is queued, in
// order, for the GUI thread. A part thread that runs ahead of the window
// waits for it (a REPEAT around a comment would otherwise queue without
// end), but never once its run is stopped: the GUI thread may then be
// joining it. The window carries the jobs out in short turns, so keys and
// clicks (Stop) go through between them. The queue belongs to the run, so
// when a run is taken down the GUI thread can carry out what its threads
// queued before going on (no results line is lost, and none lands in the
// next run).
#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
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
    // Jobs a part thread may be ahead of the window before it waits.
    static constexpr std::size_t kAheadLimit = 256;
    // The longest turn of the window's thread at the jobs; then the event
    // loop goes first (input, timers, painting) and the rest follows.
    static constexpr std::chrono::milliseconds kTurn{10};

    // Any thread: queues job, without waiting; the GUI thread runs it after
    // the ones queued before.
    void Push(std::function<void()> job);
    // A part thread: as Push, but first waits while kAheadLimit jobs or more
    // are queued, unless (or as soon as) stop is set.
    void PushWhenRoom(std::function<void()> job, const std::atomic<bool>& stop);
    // GUI thread: runs every job queued so far, in order.
    void Drain();

private:
    void PostTurn();
    void Turn();
    // Runs the first job; false when there was none, or (with until) when
    // the turn is over.
    bool RunOne(const std::chrono::steady_clock::time_point* until);

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<std::function<void()>> jobs_;
    bool turnPosted_ = false;  // a turn is posted and has not begun
};

// The windows of one part of a run, as its thread sees them.
class GuiPartViews : public nv::PartViews {
public:
    // GUI thread. stop: the run's stop request, which ends every wait for
    // the window.
    GuiPartViews(CSplitterFrame& frame, std::shared_ptr<RunJobQueue> queue, std::function<void()> wake,
                 const std::atomic<bool>& stop);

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
    void Push(std::function<void()> job) { queue_->PushWhenRoom(std::move(job), stop_); }

    std::shared_ptr<RunJobQueue> queue_;
    std::function<void()> wake_;
    const std::atomic<bool>& stop_;
    QPointer<CChildView> view_;
    QPointer<CMyListBox> list_;
    QPointer<ResultsPane> results_;
    std::atomic<bool> permit_{false};
};
