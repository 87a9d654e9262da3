/*
 * Turns each automation procedure into an RPC call through rpc_. The arguments are encoded into
 * bytes and sent under the procedure's opnum with one of two process-wide time-outs; the reply is
 * then decoded into out-arguments. The sender and receiver commands go through Execute, which uses
 * the command time-out. The other procedures go through CallInt32, which uses the control time-out
 * and expects a single int32 back. A reply that cannot be decoded is reported as
 * RPC_X_BAD_STUB_DATA, so callers always get an RPC status.
 */
#include "common/automation/automation_client.h"

#include <string>

#include "common/automation/automation_wire.h"
#include "platform/rpc/rpc_status.h"

namespace nv {

// Shared by every client. They are atomic so that a test may change them while other threads make
// calls; relaxed order is enough, since each is a lone value.
std::atomic<int> AutomationClient::controlTimeoutMs_{kControlCallTimeoutMs};
std::atomic<int> AutomationClient::commandTimeoutMs_{kCommandCallTimeoutMs};

AutomationClient::AutomationClient() : rpc_(AutomationInterfaceId()) {}

void AutomationClient::SetCallTimeouts(int controlMs, int commandMs) {
    controlTimeoutMs_.store(controlMs, std::memory_order_relaxed);
    commandTimeoutMs_.store(commandMs, std::memory_order_relaxed);
}

int32_t AutomationClient::SetPort(int port) {
    return rpc_.SetBinding("ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]");
}

int32_t AutomationClient::SetBinding(std::string_view stringBinding) {
    return rpc_.SetBinding(stringBinding);
}

int32_t AutomationClient::Execute(uint16_t opnum, const CommandMessage& message, CommandResult& result,
                                  int32_t& value) {
    std::vector<uint8_t> out;
    // The time-out is read on every call, so a later SetCallTimeouts also applies to clients that
    // already exist.
    int32_t st = rpc_.Call(opnum, EncodeCommandMessage(message), out, CommandTimeoutMs());
    if (st != rpc::RPC_S_OK) return st;
    // A call that went through with a reply that cannot be read becomes RPC_X_BAD_STUB_DATA.
    return DecodeCommandResponse(out, result, value) ? rpc::RPC_S_OK : rpc::RPC_X_BAD_STUB_DATA;
}

int32_t AutomationClient::CallInt32(uint16_t opnum, std::initializer_list<int32_t> args, int32_t& value) {
    std::vector<uint8_t> out;
    int32_t st = rpc_.Call(opnum, EncodeInt32s(args), out, ControlTimeoutMs());
    if (st != rpc::RPC_S_OK) return st;
    int32_t v[1];
    // value is written only when exactly the expected int32 decodes; on any failure the caller's
    // variable keeps its earlier contents.
    if (!DecodeInt32s(out, v)) return rpc::RPC_X_BAD_STUB_DATA;
    value = v[0];
    return rpc::RPC_S_OK;
}

int32_t AutomationClient::ExecuteSenderCommand(const CommandMessage& m, CommandResult& r, int32_t& value) {
    return Execute(OP_EXECUTE_SENDER_COMMAND, m, r, value);
}

int32_t AutomationClient::ExecuteReceiverCommand(const CommandMessage& m, CommandResult& r, int32_t& value) {
    return Execute(OP_EXECUTE_RECEIVER_COMMAND, m, r, value);
}

int32_t AutomationClient::VersionOfNVV2(int32_t& version) {
    // An empty list sends no arguments; only the single int32 reply is read.
    return CallInt32(OP_VERSION_OF_NVV2, {}, version);
}

int32_t AutomationClient::IsNVV2ReadyToExecuteScenario(int32_t& readiness) {
    return CallInt32(OP_IS_NVV2_READY_TO_EXECUTE_SCENARIO, {}, readiness);
}

int32_t AutomationClient::PrepareNVV2ForExecution(int32_t start, int32_t stopped, int32_t& value) {
    return CallInt32(OP_PREPARE_NVV2_FOR_EXECUTION, {start, stopped}, value);
}

int32_t AutomationClient::PoolServer(int32_t& value) {
    return CallInt32(OP_POOL_SERVER, {}, value);
}

int32_t AutomationClient::RegisterAutomationWindow(std::intptr_t window, int32_t reg,
                                                   std::intptr_t& generatorWindow) {
    int32_t v = 0;
    int32_t st = CallInt32(OP_REGISTER_AUTOMATION_WINDOW, {WindowToWire(window), reg}, v);
    // generatorWindow is set only on success; WindowToWire and WindowFromWire convert between the
    // native handle width and the 32-bit wire value.
    if (st == rpc::RPC_S_OK) generatorWindow = WindowFromWire(v);
    return st;
}

}  // namespace nv
