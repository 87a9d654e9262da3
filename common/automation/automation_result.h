#pragma once
// AutomationResult: the outcome of a command inside the traffic generator,
// the result of procedures 0 and 1, and the status digit and text that the
// automation tool shows for it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/automation/command_message.h"

enum AutomationResult : int32_t {
    RES_OK = 0,
    RES_IPV4_ADDRESS_NOT_FOUND = 1,
    RES_IPV6_ADDRESS_NOT_FOUND = 2,
    RES_SENDER_CONTEXT_ERROR = 4,
    RES_RECEIVER_CONTEXT_ERROR = 5,
    RES_SENDER_EXPORT_LOCKED = 6,
    RES_RECEIVER_EXPORT_LOCKED = 7,
    RES_EXPORT_ALREADY_ON = 8,
    RES_SENDER_EXPORT_ALREADY_OFF = 10,
    RES_RECEIVER_EXPORT_ALREADY_OFF = 15,
    RES_SENDER_STATS_FILE_ERROR = 16,
    RES_RECEIVER_STATS_FILE_ERROR = 17,
    RES_SENDER_STATS_FILE_FULL = 18,
    RES_RECEIVER_STATS_FILE_FULL = 19,
    RES_SENDER_INVALID_ADDRESS = 20,
    RES_RECEIVER_RUNNING = 21,
    RES_RECEIVER_ALREADY_RUNNING = 22,
    RES_RECEIVER_INVALID_ADDRESS = 23,
    RES_RECEIVER_NOT_STARTED = 24,
    RES_NO_CNX_LAUNCHED = 25,
    RES_CNX_ALREADY_STOPPED = 26,
    RES_CNX_CANNOT_START = 27,
    RES_CNX_NO_RESOURCE = 28,
    RES_CNX_RUNNING_NO_LOAD = 29,
    RES_CNX_ALREADY_ACTIVE = 30,
    RES_CNX_SELECTED_ALREADY_STOPPED = 32,
    RES_RECEIVER_ALREADY_STOPPED = 34,
    RES_RECEIVER_RUNNING_NO_EXPORT_OFF = 35,
    RES_CNX_RUNNING_NO_EXPORT_OFF = 38,
    // SET AND START: a volume of more packets than a row sends, held to that
    // largest count (the connections marked 4).
    RES_VOLUME_HELD = 40,
    // A command code that no command has (the number is named in the text).
    RES_UNKNOWN_COMMAND = 41,
    // REGISTER STATISTICS with a maximum size outside 1 to 999 (named in the
    // text), refused as the export dialog refuses it; nothing is changed.
    RES_SENDER_STATS_MAX_SIZE_INVALID = 42,
    RES_RECEIVER_STATS_MAX_SIZE_INVALID = 43,
};

namespace nv {

// The status digit of a result ('0', '1' or '2'); '0' for values that have
// no meaning.
char StatusOfResult(int32_t value);

// Marks per connection (#1..#16) that a result text lists.
struct ResultMarks {
    std::span<const int32_t> sender;    // g_SenderCnxStatus: 1 invalid/not running, 2 not started, 3 active,
                                        // 4 volume held
    std::span<const uint8_t> receiver;  // g_ReceiverCnxStatus: 1 = listed
    // Why each connection was listed, in words (may be empty): the text
    // names each listed connection that has one after the list.
    std::span<const std::string> senderReasons = {};
    std::span<const std::string> receiverReasons = {};
};

// Writes Status and Message of result for a non-zero value. loadError is the
// part's pending context-load text, used by values 4 and 5, or the file and
// its reason ("path: reason") after the text of values 16 and 17; subject is the
// number that values 41 to 43 name (the code, the size). A value without a
// text leaves the record as it was. Message is always NUL-terminated.
void BuildCommandResultText(CommandResult& result, int32_t value, const ResultMarks& marks,
                            std::string_view loadError, int32_t subject = 0);

}  // namespace nv
