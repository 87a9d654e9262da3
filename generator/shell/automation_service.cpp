#include "generator/shell/automation_service.h"

#include "generator/settings/app_data.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

AutomationService::AutomationService(int port, std::unique_ptr<nv::AutomationDispatch> dispatch)
    : port_(port),
      dispatch_(dispatch ? std::move(dispatch) : std::make_unique<nv::AutomationDispatch>()),
      server_(*dispatch_) {}

AutomationService::~AutomationService() { Stop(); }

bool AutomationService::Start() {
    std::string failure = server_.Start(port_);
    if (failure.empty()) return true;
    // A start from the command line (a script, the automation tool) waits
    // for no click: the event log has it.
    nv::ShowMessageUnlessUnattended(nv::FromCp1252(failure), nv::MessageIcon::Error, NobodyWatches());
    return false;
}

void AutomationService::Stop() {
    dispatch_->Shutdown();
    server_.StopListening();
    server_.Stop();
}
