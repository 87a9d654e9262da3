/*
 * Gives the answers of a generator that runs nothing. Both execute procedures only put STATUS_OK
 * in the zero-filled result and return RES_OK, the ready check answers 3, preparation answers 0,
 * and window registration reports no dialog.
 */
#include "generator/automation/automation_dispatch.h"

#include <cstring>

#include "common/automation/automation_result.h"
#include "common/automation/automation_wire.h"

namespace nv {

int32_t AutomationDispatch::ExecuteSenderCommand(const CommandMessage&, CommandResult& result) {
    std::memcpy(result.Status, STATUS_OK, sizeof STATUS_OK);
    return RES_OK;
}

int32_t AutomationDispatch::ExecuteReceiverCommand(const CommandMessage&, CommandResult& result) {
    std::memcpy(result.Status, STATUS_OK, sizeof STATUS_OK);
    return RES_OK;
}

int32_t AutomationDispatch::VersionOfNVV2() {
    return kNvv2VersionWord;
}

int32_t AutomationDispatch::IsNVV2ReadyToExecuteScenario() {
    return 3;
}

int32_t AutomationDispatch::PrepareNVV2ForExecution(int32_t, int32_t) {
    return 0;
}

int32_t AutomationDispatch::PoolServer() {
    return 1;
}

std::intptr_t AutomationDispatch::RegisterAutomationWindow(std::intptr_t, int32_t) {
    return 0;
}

}  // namespace nv
