#pragma once
// The automation server as one of the application's background services:
// started by start-up on "RPCPort" unless multiple instances are enabled,
// stopped by shutdown without waiting for calls that wait for the GUI.
#include <memory>

#include "generator/automation/automation_dispatch.h"
#include "generator/automation/automation_server.h"
#include "generator/settings/worker_service.h"

class AutomationService : public WorkerService {
public:
    // port: the "RPCPort" setting. The dispatch answers the procedures; the
    // default one answers that the generator is not ready.
    explicit AutomationService(int port, std::unique_ptr<nv::AutomationDispatch> dispatch = nullptr);
    ~AutomationService() override;

    // A port that cannot be served shows its text and the program goes on
    // without automation (false).
    bool Start() override;
    void Stop() override;

    nv::AutomationServer& Server() { return server_; }

private:
    int port_;
    std::unique_ptr<nv::AutomationDispatch> dispatch_;
    nv::AutomationServer server_;
};
