#pragma once
// The traffic generator's automation server: the automation interface on
// 127.0.0.1:"RPCPort", serving connections of the same user only, each on a
// thread of its own, at most 20 calls at once. Start-up creates it (unless
// multiple instances are enabled) and shutdown stops it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "generator/automation/automation_dispatch.h"
#include "platform/rpc/server.h"

namespace nv {

// "The dialog with Automation Tool is impossible. ... port %s ..." with the
// port text: what the user is told when the endpoint cannot be created,
// followed by why when the listen status tells it (the port is in use, or
// this user may not listen on it) and what to do.
std::string EndpointErrorText(const std::string& portText, int32_t listenStatus = 0);

// Turns one call of the automation interface into a call of dispatch and its
// answer into the response stub (or a fault for a bad stub or opnum).
rpc::CallOutcome DispatchAutomationCall(AutomationDispatch& dispatch, uint16_t opnum,
                                        std::span<const uint8_t> stub);

class AutomationServer {
public:
    explicit AutomationServer(AutomationDispatch& dispatch);
    ~AutomationServer();  // stops

    // Traces "Starting RPC Server" and starts serving on 127.0.0.1:port (0 =
    // any free port, for tests). Returns "" when serving, else the text for
    // the user (also traced); the program goes on without automation then.
    std::string Start(int port, const rpc::ServerOptions& options = {});
    // The port served, 0 when not serving.
    uint16_t Port() const { return server_.Port(); }
    // Refuses new connections and calls at once, without waiting for calls in
    // progress (as shutdown needs while those calls may wait for the GUI).
    void StopListening() { server_.StopListening(); }
    // Stops listening, closes the connections, joins every thread (a call in
    // progress is waited for) and traces "Ending RPC Server".
    void Stop();

    rpc::RpcServer& Rpc() { return server_; }

private:
    AutomationDispatch& dispatch_;
    rpc::RpcServer server_;
    bool started_ = false;
};

}  // namespace nv
