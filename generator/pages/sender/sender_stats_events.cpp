/*
 * Hands each report of a send thread to the GUI thread and runs it there on the page. Post
 * captures a QPointer to the page, so a job that was queued before the page went away is dropped
 * rather than run. GuiInvoker::Post is used for every job, so the reports keep their order. On the
 * sending thread the code only checks the row index. The receiver row check lives in one
 * function-local static, so every sink shares it.
 */
#include "generator/pages/sender/sender_stats_events.h"

#include "generator/controls/skin_button.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/qtext.h"

namespace {

bool ValidIndex(int i) { return i >= 0 && i < kSenderCnxCount; }

std::function<void(int)>& ReceiverRowCheck() {
    static std::function<void(int)> check;
    return check;
}

}  // namespace

// The page pointer is copied when the job is queued and tested when it runs, so a page deleted in
// between turns the job into nothing.
template <typename Job>
void SenderStatsEvents::Post(Job job) {
    QPointer<CSenderStatistics> page = page_;
    nv::GuiInvoker::Post([page, job = std::move(job)] {
        if (page) job(page.data());
    });
}

void SenderStatsEvents::RefreshCnx(int i) {
    Post([i](CSenderStatistics* p) { p->RefreshCnx(i); });
}

void SenderStatsEvents::SetExportStatus(int kind) {
    Post([kind](CSenderStatistics* p) { p->SetExportStatus(kind); });
}

void SenderStatsEvents::ResetCnxButton(int i) {
    if (!ValidIndex(i)) return;
    // The run flag and SCTP mark are read when the job runs on the GUI thread, not when it is
    // posted, so a start that comes between the two keeps its button.
    Post([i](CSenderStatistics* p) {
        const CnxRuntime& r = g_RuntimeStatistics.Cnx[i];
        if (r.Running.load(std::memory_order_relaxed) || r.SctpStarted.load(std::memory_order_relaxed)) return;
        p->ResetCnxButton(i);
    });
}

void SenderStatsEvents::EnableRow(int i, bool enable) {
    Post([i, enable](CSenderStatistics* p) { p->EnableParametersRow(i, enable); });
}

void SenderStatsEvents::EnableStartStopButton(int i, bool enable) {
    if (!ValidIndex(i)) return;
    // An index outside 0..15 is dropped before posting, because StartButton indexes the array
    // unchecked.
    Post([i, enable](CSenderStatistics* p) { p->StartButton(i)->EnableWindow(enable); });
}

void SenderStatsEvents::SetStartStopText(int i, const std::string& text) {
    Post([i, text](CSenderStatistics* p) { p->SetStartStopCaption(i, nv::FromCp1252(text)); });
}

void SenderStatsEvents::UpdateStopAllButton() {
    Post([](CSenderStatistics* p) { p->UpdateStopAllButton(); });
}

void SenderStatsEvents::SetReceiverRowCheck(std::function<void(int)> check) { ReceiverRowCheck() = std::move(check); }

void SenderStatsEvents::RefreshCnxPages(bool receiver, int i) {
    if (!ValidIndex(i)) return;
    // A receiver row does not involve this page: the check runs at once on the GUI thread and is
    // posted from any other thread.
    if (receiver) {
        if (nv::GuiInvoker::IsGuiThread()) {
            if (ReceiverRowCheck()) ReceiverRowCheck()(i);
        } else {
            nv::GuiInvoker::Post([i] {
                if (ReceiverRowCheck()) ReceiverRowCheck()(i);
            });
        }
        return;
    }
    // On the GUI thread the row is judged before the caller goes on, so the
    // readiness check that follows a start sees the new marks.
    auto check = [i](CSenderStatistics* p) {
        if (p->params_) p->params_->ValidateRow(i, true);
        p->RefreshCnx(i);
    };
    if (nv::GuiInvoker::IsGuiThread()) {
        if (page_) check(page_.data());
        return;
    }
    Post(check);
}
