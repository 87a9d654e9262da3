#include "tool/execution/run_commands_views.h"

#include <QAbstractScrollArea>

#include "platform/ui/gui_invoker.h"
#include "tool/execution/gui_wait.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/splitter_frame.h"

void RunJobQueue::Push(std::function<void()> job) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = jobs_.empty();
        jobs_.push_back(std::move(job));
    }
    // One drain on its way is enough for every job queued behind it.
    if (first) {
        std::weak_ptr<RunJobQueue> self = weak_from_this();
        // A command waiting for the generator on the GUI thread ends before
        // the run's jobs go on.
        nv::GuiInvoker::Post([self] {
            nv::AfterGuiCalls([self] {
                if (auto q = self.lock()) q->Drain();
            });
        });
    }
}

void RunJobQueue::Drain() {
    // A job may take the run down and drain again: each job is taken alone.
    const std::shared_ptr<RunJobQueue> keep = shared_from_this();
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

GuiPartViews::GuiPartViews(CSplitterFrame& frame, std::shared_ptr<RunJobQueue> queue, std::function<void()> wake)
    : queue_(std::move(queue)),
      wake_(std::move(wake)),
      view_(frame.View()),
      list_(frame.View() ? frame.View()->CommandList() : nullptr),
      results_(frame.Results()) {}

void GuiPartViews::SetCurrentLine(int index) {
    queue_->Push([view = view_, index] {
        if (view) view->SetCurrentLine(index);
    });
}

void GuiPartViews::SetFailedLine(int index) {
    queue_->Push([view = view_, index] {
        if (view) view->SetFailedLine(index);
    });
}

void GuiPartViews::AddResultLine(const nv::ResultLine& line) {
    queue_->Push([results = results_, line] {
        if (results) results->AddResultLine(line.TimeMs, line.Text, line.Error, line.Warning);
    });
}

void GuiPartViews::SetWaitCountdown(bool inProgress, uint64_t elapsedMs, uint64_t remainingMs) {
    queue_->Push([list = list_, inProgress, elapsedMs, remainingMs] {
        if (!list) return;
        list->WaitElapsedMs.store(elapsedMs);
        list->WaitRemainingMs.store(remainingMs);
        list->WaitInProgress.store(inProgress);
        list->viewport()->update();
    });
}

void GuiPartViews::PostPartFinished() {
    queue_->Push([view = view_] {
        if (view) view->OnPartFinished();
    });
}

void GuiPartViews::PostPartBreak() {
    queue_->Push([view = view_] {
        if (view) view->OnPartBreak();
    });
}

void GuiPartViews::PostWaitStep() {
    queue_->Push([view = view_] {
        if (view) view->OnWaitStep();
    });
}

void GuiPartViews::StopProgress() {
    queue_->Push([results = results_] {
        if (results) results->StopProgress();
    });
}

void GuiPartViews::ClearStepPermit() {
    permit_.store(false);
    queue_->Push([view = view_] {
        if (view) view->StepPermit.store(0);
    });
}

void GuiPartViews::SetPartFinished() {
    queue_->Push([view = view_] {
        if (view) view->PartFinished.store(1);
    });
}

void GuiPartViews::SetStepPermit(bool on) {
    permit_.store(on);
    if (view_) view_->StepPermit.store(on ? 1 : 0);
    if (on && wake_) wake_();
}
