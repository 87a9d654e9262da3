#include "tool/execution/run_commands_views.h"

#include <QAbstractScrollArea>

#include "platform/ui/gui_invoker.h"
#include "tool/execution/gui_wait.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/splitter_frame.h"

void RunJobQueue::Push(std::function<void()> job) {
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // One turn on its way is enough for every job queued behind it.
        post = !turnPosted_;
        turnPosted_ = true;
    }
    if (post) PostTurn();
}

void RunJobQueue::PushWhenRoom(std::function<void()> job, const std::atomic<bool>& stop) {
    {
        std::unique_lock lock(mutex_);
        // The stop request has no way to wake this wait: it is looked at often.
        while (jobs_.size() >= kAheadLimit && !stop.load())
            room_.wait_for(lock, std::chrono::milliseconds(5));
    }
    Push(std::move(job));
}

void RunJobQueue::PostTurn() {
    std::weak_ptr<RunJobQueue> self = weak_from_this();
    // A command waiting for the generator on the GUI thread ends before the
    // run's jobs go on.
    nv::GuiInvoker::Post([self] {
        nv::AfterGuiCalls([self] {
            if (auto q = self.lock()) q->Turn();
        });
    });
}

bool RunJobQueue::RunOne(const std::chrono::steady_clock::time_point* until) {
    std::function<void()> job;
    {
        std::lock_guard lock(mutex_);
        if (jobs_.empty() || (until && std::chrono::steady_clock::now() >= *until)) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    room_.notify_all();
    job();
    return true;
}

void RunJobQueue::Turn() {
    // A job may take the run down and drain again: each job is taken alone.
    // Jobs queued while one of them turns an event loop of its own (a
    // message box) get a turn of their own there.
    const std::shared_ptr<RunJobQueue> keep = shared_from_this();
    {
        std::lock_guard lock(mutex_);
        turnPosted_ = false;
    }
    const auto until = std::chrono::steady_clock::now() + kTurn;
    while (RunOne(&until)) {
    }
    bool again = false;
    {
        std::lock_guard lock(mutex_);
        again = !jobs_.empty() && !turnPosted_;
        turnPosted_ = turnPosted_ || again;
    }
    // Posted behind what came meanwhile: the event loop takes its input first.
    if (again) PostTurn();
}

void RunJobQueue::Drain() {
    const std::shared_ptr<RunJobQueue> keep = shared_from_this();
    while (RunOne(nullptr)) {
    }
}

GuiPartViews::GuiPartViews(CSplitterFrame& frame, std::shared_ptr<RunJobQueue> queue,
                           std::function<void()> wake, const std::atomic<bool>& stop)
    : queue_(std::move(queue)),
      wake_(std::move(wake)),
      stop_(stop),
      view_(frame.View()),
      list_(frame.View() ? frame.View()->CommandList() : nullptr),
      results_(frame.Results()) {}

void GuiPartViews::SetCurrentLine(int index) {
    Push([view = view_, index] {
        if (view) view->SetCurrentLine(index);
    });
}

void GuiPartViews::SetFailedLine(int index) {
    Push([view = view_, index] {
        if (view) view->SetFailedLine(index);
    });
}

void GuiPartViews::AddResultLine(const nv::ResultLine& line) {
    Push([results = results_, line] {
        if (results) results->AddResultLine(line.TimeMs, line.Text, line.Error, line.Warning);
    });
}

void GuiPartViews::SetWaitCountdown(bool inProgress, uint64_t elapsedMs, uint64_t remainingMs) {
    Push([list = list_, inProgress, elapsedMs, remainingMs] {
        if (!list) return;
        list->WaitElapsedMs.store(elapsedMs);
        list->WaitRemainingMs.store(remainingMs);
        list->WaitInProgress.store(inProgress);
        list->viewport()->update();
    });
}

void GuiPartViews::PostPartFinished() {
    Push([view = view_] {
        if (view) view->OnPartFinished();
    });
}

void GuiPartViews::PostPartBreak() {
    Push([view = view_] {
        if (view) view->OnPartBreak();
    });
}

void GuiPartViews::PostWaitStep() {
    Push([view = view_] {
        if (view) view->OnWaitStep();
    });
}

void GuiPartViews::StopProgress() {
    Push([results = results_] {
        if (results) results->StopProgress();
    });
}

void GuiPartViews::ClearStepPermit() {
    permit_.store(false);
    Push([view = view_] {
        if (view) view->StepPermit.store(0);
    });
}

void GuiPartViews::SetPartFinished() {
    Push([view = view_] {
        if (view) view->PartFinished.store(1);
    });
}

void GuiPartViews::SetStepPermit(bool on) {
    permit_.store(on);
    if (view_) view_->StepPermit.store(on ? 1 : 0);
    if (on && wake_) wake_();
}
