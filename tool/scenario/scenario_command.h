#pragma once
// One command line of a scenario part, as the command lists hold it and as
// scenario files store it byte for byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/automation/command_message.h"

// Part byte values.
inline constexpr uint8_t kReceiverPart = 0;
inline constexpr uint8_t kSenderPart = 1;

// Code of the placeholder line that ends every command list.
inline constexpr int32_t kPlaceholderCode = -1;

// Texts of the placeholder line.
inline constexpr std::string_view kPlaceholderTextEmpty = "Double click here to insert a new command line";
inline constexpr std::string_view kPlaceholderTextLines =
    "Double click here to insert a new command line or right-click on the command line to access the edit menu";
// Exec mode: 38 hyphens, " End ", 43 hyphens.
inline constexpr std::string_view kPlaceholderTextEnd =
    "-------------------------------------- End -------------------------------------------";
static_assert(kPlaceholderTextEnd.size() == 86);

struct ScenarioCommand {
    // Code and parameters: the CommandMessage sent to the generator.
    CommandMessage Message;
    uint8_t Part;         // kSenderPart or kReceiverPart
    uint8_t PartPad[3];   // zero in records made by the editor; kept as read
    int32_t Indentation;  // 0 or more; display and text export only
    char Comment[256];    // whole text of comment lines, else an optional remark
};

static_assert(sizeof(ScenarioCommand) == 868 && alignof(ScenarioCommand) == 4);
static_assert(offsetof(ScenarioCommand, Message) == 0);
static_assert(offsetof(ScenarioCommand, Message) + offsetof(CommandMessage, Code) == 0);
static_assert(offsetof(ScenarioCommand, Message) + offsetof(CommandMessage, Parameters) == 4);
static_assert(offsetof(ScenarioCommand, Part) == 604);
static_assert(offsetof(ScenarioCommand, PartPad) == 605);
static_assert(offsetof(ScenarioCommand, Indentation) == 608);
static_assert(offsetof(ScenarioCommand, Comment) == 612);

namespace nv {

// A zero-filled record.
ScenarioCommand ZeroCommand();

// The placeholder line of a part: code -1, indentation 0, the given text.
ScenarioCommand MakePlaceholderLine(uint8_t part, std::string_view text);

inline bool IsPlaceholder(const ScenarioCommand& cmd) { return cmd.Message.Code == kPlaceholderCode; }

// Comment lines and the placeholder are drawn and exported from their comment.
inline bool IsCommentLike(int32_t code) { return code == kPlaceholderCode || code == S_COMMENT || code == R_COMMENT; }

}  // namespace nv
