/*
 * Builds zero-filled scenario command records, and the placeholder line that ends a part's list:
 * code -1, the given part, and its text as comment.
 */
#include "tool/scenario/scenario_command.h"

#include <cstring>

#include "platform/text/fixed_text.h"

namespace nv {

ScenarioCommand ZeroCommand() {
    ScenarioCommand cmd;
    // Zeroing the whole record also clears PartPad and padding, since files store records byte for
    // byte.
    std::memset(&cmd, 0, sizeof cmd);
    return cmd;
}

ScenarioCommand MakePlaceholderLine(uint8_t part, std::string_view text) {
    ScenarioCommand cmd = ZeroCommand();
    cmd.Message.Code = kPlaceholderCode;
    cmd.Part = part;
    CopyToField(cmd.Comment, text);
    return cmd;
}

}  // namespace nv
