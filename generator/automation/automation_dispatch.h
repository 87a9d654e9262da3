#pragma once
// What the automation server calls for each procedure. The traffic generator
// derives from this class and overrides the procedures as its parts come
// into being; the defaults give the answers of a generator that is not ready
// to run a scenario. Procedures run on the server's connection threads, up
// to 20 at once: implementations reach the GUI through the ordered invoker.
#include <cstdint>

#include "common/automation/command_message.h"

namespace nv {

class AutomationDispatch {
public:
    virtual ~AutomationDispatch() = default;

    // Procedures 0 and 1. result arrives zero-filled. Default: nothing is
    // executed, so Status stays "0" with an empty Message, and RES_OK.
    virtual int32_t ExecuteSenderCommand(const CommandMessage& message, CommandResult& result);
    virtual int32_t ExecuteReceiverCommand(const CommandMessage& message, CommandResult& result);
    // Procedure 2: the version word 0x20700000.
    virtual int32_t VersionOfNVV2();
    // Procedure 3: 0 ready, 3 not ready, 4 a connection is active, 5 a
    // download is served. Default: 3.
    virtual int32_t IsNVV2ReadyToExecuteScenario();
    // Procedure 4: always 0.
    virtual int32_t PrepareNVV2ForExecution(int32_t start, int32_t stopped);
    // Procedure 5: always 1.
    virtual int32_t PoolServer();
    // Procedure 6: window is the tool's main window (sign-extended from the
    // wire); returns the generator's main dialog (0 when there is none yet).
    virtual std::intptr_t RegisterAutomationWindow(std::intptr_t window, int32_t reg);

    // The server is going away: procedures that wait end their waits.
    virtual void Shutdown() {}
};

}  // namespace nv
