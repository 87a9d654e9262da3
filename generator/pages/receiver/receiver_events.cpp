/*
 * Passes a receive thread's reports to the receiver page on the GUI thread. Each report becomes a
 * job posted through the GUI invoker, so the reporting thread never waits for it. The job holds a
 * guarded page pointer, so a page that is gone by the time the job runs makes the job do nothing.
 */
#include "generator/pages/receiver/receiver_events.h"

#include "generator/pages/receiver/receiver.h"
#include "generator/settings/app_data.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

template <typename Job>
void ReceiverPageEvents::Post(Job job) {
    QPointer<CReceiver> page = page_;
    nv::GuiInvoker::Post([page, job = std::move(job)] {
        if (page) job(page.data());
    });
}

void ReceiverPageEvents::RefreshCnx(int row) {
    // Out-of-range rows are dropped here, on the reporting thread, before any job is posted.
    if (row < 0 || row >= CReceiver::kRows) return;
    Post([row](CReceiver* p) { p->RefreshCnx(row); });
}

void ReceiverPageEvents::SetExportStatus(int state) {
    Post([state](CReceiver* p) { p->SetExportStatus(state); });
}

void ReceiverPageEvents::ShowError(const std::string& text, const std::string& caption) {
    Post([text, caption](CReceiver*) {
        nv::MessageRequest box;
        box.title = caption.empty() ? nv::ProgramTitle() : nv::FromCp1252(caption);
        box.text = nv::FromCp1252(text);
        box.icon = nv::MessageIcon::Error;
        // Nobody watches a command-line start or a scenario run: the text
        // goes to the trace and the event log instead of a box.
        if (NobodyWatches())
            nv::UnattendedMessageSink().Show(box);
        else
            nv::Messages().Show(box);
    });
}
