/*
 * Turns each automation call into a call on the dispatch object and turns its answer into a
 * response stub, or into a fault for a bad stub or opnum. It also builds the text that tells the
 * user why the endpoint could not open. The RpcServer built in the constructor sends every call
 * through DispatchAutomationCall. Start checks the port range and listens with at most 20 calls at
 * once. Stop is also run by the destructor.
 */
#include "generator/automation/automation_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/automation/automation_wire.h"
#include "platform/log/trace.h"
#include "generator/resources/string_table.h"
#include "platform/net/socket_error.h"
#include "platform/rpc/rpc_status.h"
#include "platform/settings/settings_store.h"

namespace nv {

std::string EndpointErrorText(const std::string& portText, int32_t listenStatus) {
    // Returned at once: this case gets neither the port reason nor the settings hint.
    if (listenStatus == rpc::RPC_S_NO_PROTSEQS)
        // The port is not to blame: the address to serve on is missing.
        return std::string(LoadStringText(IDS_RPC_INTERFACE_UNAVAILABLE)) +
               "\nThis computer has no address 127.0.0.1 (its loopback interface \"lo\" has no IPv4 "
               "address), the "
               "only address on which Netvolley V2 serves the Automation Tool. Have the address added (for "
               "example "
               "\"ip address add 127.0.0.1/8 dev lo\", as administrator), then start Netvolley V2 again.";
    const std::string format = LoadStringText(IDS_RPC_PORT_UNAVAILABLE);
    const std::size_t at = format.find("%s");
    // The first "%s" of the resource text takes the port text; a format without "%s" is used as it
    // stands. For example, "port %s busy" with "5000" gives "port 5000 busy".
    std::string text = at == std::string::npos ? format : format.substr(0, at) + portText + format.substr(at + 2);
    std::string reason;
    if (listenStatus == rpc::RPC_S_DUPLICATE_ENDPOINT)
        reason = "Another program already listens on port " + portText + ".";
    else if (listenStatus == rpc::RPC_S_ACCESS_DENIED)
        reason = "This user may not listen on port " + portText + ". " +
                 PrivilegedPortAdvice(std::atoi(portText.c_str()));
    // Only the two listen statuses with a known cause get a reason line and the settings advice;
    // any other status yields just the formatted text.
    if (reason.empty()) return text;
    std::string settings = "the settings file";
    // The settings file is named by its path when the current user's key can be located, and
    // otherwise by the words "the settings file".
    if (std::optional<KeyLocation> key = LocateKey(RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel"))
        settings = key->file.string();
    return text + "\n" + reason + "\nSet \"RPCPort\" in the [Settings] of " + settings +
           " to a free port above 1023 (both programs read it), then start Netvolley V2 again.";
}

namespace {

rpc::CallOutcome Int32Answer(int32_t v) {
    rpc::CallOutcome r;
    r.stub = EncodeInt32s({v});
    return r;
}

rpc::CallOutcome Execute(AutomationDispatch& d, bool sender, std::span<const uint8_t> stub) {
    auto message = DecodeCommandMessage(stub);
    // A stub that does not decode as a command message gets an NDR fault, before any trace or
    // dispatch call.
    if (!message) return rpc::CallOutcome::Fault(rpc::nca_s_fault_ndr);
    WriteTrace(TRACE_ERROR,
               sender ? "From Automation:ExecuteSenderCommand" : "From Automation:ExecuteReceiverCommand");
    CommandResult result;
    std::memset(&result, 0, sizeof result);
    int32_t value =
        sender ? d.ExecuteSenderCommand(*message, result) : d.ExecuteReceiverCommand(*message, result);
    // The tool reads both texts up to their terminator.
    result.Status[sizeof result.Status - 1] = '\0';
    // Setting the last byte to zero keeps both texts terminated even when an implementation fills
    // the whole field.
    result.Message[sizeof result.Message - 1] = '\0';
    rpc::CallOutcome r;
    r.stub = EncodeCommandResponse(result, value);
    return r;
}

}  // namespace

rpc::CallOutcome DispatchAutomationCall(AutomationDispatch& d, uint16_t opnum,
                                        std::span<const uint8_t> stub) {
    // Procedures 4 and 6 decode their two int32 arguments into args; the other procedures accept
    // only an empty stub.
    int32_t args[2] = {0, 0};
    switch (opnum) {
        case OP_EXECUTE_SENDER_COMMAND:
            return Execute(d, true, stub);
        case OP_EXECUTE_RECEIVER_COMMAND:
            return Execute(d, false, stub);
        case OP_VERSION_OF_NVV2:
            // A non-empty stub for a procedure that takes no arguments breaks out to the NDR fault
            // at the end.
            if (!stub.empty()) break;
            WriteTrace(TRACE_ERROR, "From Automation:VersionOfNVV2");
            return Int32Answer(d.VersionOfNVV2());
        case OP_IS_NVV2_READY_TO_EXECUTE_SCENARIO:
            if (!stub.empty()) break;
            WriteTrace(TRACE_ERROR, "From Automation:IsNVV2ReadyToExecuteScenario");
            return Int32Answer(d.IsNVV2ReadyToExecuteScenario());
        case OP_PREPARE_NVV2_FOR_EXECUTION: {
            if (!DecodeInt32s(stub, args)) break;
            WriteTrace(TRACE_ERROR, "From Automation:PrepareNVV2ForExecution");
            int32_t v = d.PrepareNVV2ForExecution(args[0], args[1]);
            WriteTrace(TRACE_ERROR, "From Automation:Out PrepareNVV2ForExecution");
            return Int32Answer(v);
        }
        case OP_POOL_SERVER:
            if (!stub.empty()) break;
            WriteTrace(TRACE_ERROR, "From Automation:PoolServer");
            return Int32Answer(d.PoolServer());
        case OP_REGISTER_AUTOMATION_WINDOW:
            if (!DecodeInt32s(stub, args)) break;
            // The window travels as a 32-bit value: WindowFromWire widens it for the dispatch, and
            // WindowToWire narrows the returned dialog back for the answer.
            return Int32Answer(WindowToWire(d.RegisterAutomationWindow(WindowFromWire(args[0]), args[1])));
        default:
            // An opnum outside the interface gets a range fault, which is distinct from the NDR
            // fault for a malformed stub.
            return rpc::CallOutcome::Fault(rpc::nca_s_op_rng_error);
    }
    return rpc::CallOutcome::Fault(rpc::nca_s_fault_ndr);
}

AutomationServer::AutomationServer(AutomationDispatch& dispatch)
    : dispatch_(dispatch),
      server_(rpc::ServerInterface{AutomationInterfaceId(), kAutomationOpCount,
                                   [this](uint16_t opnum, std::span<const uint8_t> stub) {
                                       // dispatch_ is a reference, so the dispatch object must
                                       // outlive this server, whose threads call it until Stop.
                                       return DispatchAutomationCall(dispatch_, opnum, stub);
                                   }}) {}

AutomationServer::~AutomationServer() {
    Stop();
}

std::string AutomationServer::Start(int port, const rpc::ServerOptions& options) {
    WriteTrace(TRACE_ERROR, "Starting RPC Server");
    char portText[12];
    std::snprintf(portText, sizeof portText, "%d", port);
    // Starting from this status lets a port outside 0..65535 reach EndpointErrorText without any
    // attempt to listen.
    int32_t st = rpc::RPC_S_INVALID_ENDPOINT_FORMAT;  // not a TCP port
    if (port >= 0 && port <= 65535) {
        rpc::ServerOptions o = options;
        o.port = static_cast<uint16_t>(port);
        // maxCalls is set to 20 whatever options carries.
        o.maxCalls = 20;
        st = server_.Listen(o);
    }
    if (st != rpc::RPC_S_OK) {
        std::string text = EndpointErrorText(portText, st);
        WriteTrace(TRACE_ERROR, "%s", text.c_str());
        return text;
    }
    // started_ is set only on success, so Stop traces "Ending RPC Server" only after a successful
    // Start.
    started_ = true;
    return {};
}

void AutomationServer::Stop() {
    server_.Stop();
    if (started_) WriteTrace(TRACE_ERROR, "Ending RPC Server");
    started_ = false;
}

}  // namespace nv
