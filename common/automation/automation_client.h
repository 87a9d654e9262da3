#pragma once
// The automation tool's side of the automation interface: one method per
// procedure. Every method returns the RPC status (0 = the call went through;
// otherwise the Windows RPC error number, for example 1722 when no traffic
// generator listens) and hands the procedure's results back through its
// out-arguments. Calls from several threads at once are fine: each gets a
// connection of its own.
//
// Every call has a time-out: a server that accepts and never answers (a
// stuck or foreign program on the port) fails the call with
// RPC_S_CALL_CANCELLED (1818) instead of holding its caller.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "common/automation/command_message.h"
#include "platform/rpc/client.h"

namespace nv {

// The control procedures (version, readiness, scenario mode, keep-alive,
// registration) answer at once; 10 s leaves a loaded machine ample room.
inline constexpr int kControlCallTimeoutMs = 10000;
// A sender or receiver command may start or stop all 16 connections, each
// allowed 4 s to acknowledge (a START RECEIVER can take 64 s): 120 s.
inline constexpr int kCommandCallTimeoutMs = 120000;

class AutomationClient {
public:
    AutomationClient();

    // The time-outs of every client's calls (tests shorten them).
    static void SetCallTimeouts(int controlMs, int commandMs);
    static int ControlTimeoutMs() { return controlTimeoutMs_.load(std::memory_order_relaxed); }
    static int CommandTimeoutMs() { return commandTimeoutMs_.load(std::memory_order_relaxed); }

    // Binds to "ncacn_ip_tcp:127.0.0.1[port]".
    int32_t SetPort(int port);
    int32_t SetBinding(std::string_view stringBinding);

    int32_t ExecuteSenderCommand(const CommandMessage& message, CommandResult& result, int32_t& value);
    int32_t ExecuteReceiverCommand(const CommandMessage& message, CommandResult& result, int32_t& value);
    int32_t VersionOfNVV2(int32_t& version);
    int32_t IsNVV2ReadyToExecuteScenario(int32_t& readiness);
    int32_t PrepareNVV2ForExecution(int32_t start, int32_t stopped, int32_t& value);
    int32_t PoolServer(int32_t& value);
    // window: the tool's main window; generatorWindow: the generator's main
    // dialog. Both travel as 32-bit values and are sign-extended on arrival.
    int32_t RegisterAutomationWindow(std::intptr_t window, int32_t reg, std::intptr_t& generatorWindow);

    // Lets go of the idle connections.
    void Reset() { rpc_.Reset(); }
    // Ends the calls in progress; every later call fails (RPC_S_CALL_CANCELLED).
    void CancelCalls() { rpc_.CancelCalls(); }

private:
    int32_t Execute(uint16_t opnum, const CommandMessage& message, CommandResult& result, int32_t& value);
    int32_t CallInt32(uint16_t opnum, std::initializer_list<int32_t> args, int32_t& value);

    rpc::RpcClient rpc_;
    static std::atomic<int> controlTimeoutMs_;
    static std::atomic<int> commandTimeoutMs_;
};

}  // namespace nv
