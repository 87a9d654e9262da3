#pragma once
// The remote procedure call contract between the automation tool (client) and
// the traffic generator (server): interface identity, procedure numbers and
// the NDR form of every procedure's arguments and results. Both programs use
// these functions, so both sides marshal alike.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/automation/command_message.h"
#include "platform/rpc/pdu.h"

namespace nv {

// AutomationInterface faf75407-b78b-4acc-9f37-8a271a9b790e v1.0.
const rpc::SyntaxId& AutomationInterfaceId();

// The version word that VersionOfNVV2 answers.
inline constexpr int32_t kNvv2VersionWord = 0x20700000;

enum AutomationOpnum : uint16_t {
    OP_EXECUTE_SENDER_COMMAND = 0,
    OP_EXECUTE_RECEIVER_COMMAND = 1,
    OP_VERSION_OF_NVV2 = 2,
    OP_IS_NVV2_READY_TO_EXECUTE_SCENARIO = 3,
    OP_PREPARE_NVV2_FOR_EXECUTION = 4,
    OP_POOL_SERVER = 5,
    OP_REGISTER_AUTOMATION_WINDOW = 6,
    kAutomationOpCount = 7,
};

// Request of procedures 0 and 1: the code, then only the arm of that code.
std::vector<uint8_t> EncodeCommandMessage(const CommandMessage& message);
// Reads a request of procedure 0 or 1 into a zero-filled message. nullopt
// when the stub is not exactly one message.
std::optional<CommandMessage> DecodeCommandMessage(std::span<const uint8_t> stub);

// Response of procedures 0 and 1: the 515-byte result image, then the 32-bit
// AutomationResult on its 4-byte boundary.
std::vector<uint8_t> EncodeCommandResponse(const CommandResult& result, int32_t value);
bool DecodeCommandResponse(std::span<const uint8_t> stub, CommandResult& result, int32_t& value);

// Arguments and results that are 32-bit integers.
std::vector<uint8_t> EncodeInt32s(std::initializer_list<int32_t> values);
// Reads exactly values.size() integers.
bool DecodeInt32s(std::span<const uint8_t> stub, std::span<int32_t> values);

// Window handles travel as their low 32 bits and are sign-extended back.
constexpr int32_t WindowToWire(std::intptr_t window) {
    return static_cast<int32_t>(static_cast<uint32_t>(window));
}
constexpr std::intptr_t WindowFromWire(int32_t value) {
    return static_cast<std::intptr_t>(value);
}

}  // namespace nv
