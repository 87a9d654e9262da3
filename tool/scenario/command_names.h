#pragma once
// Names of the command codes as the lists, results and exports show them,
// and as the command combo box offers them.
#include <cstdint>

// Codes 1 to 15 by name; every other code gives "Error".
const char* GetSenderCommandName(int32_t code);
// Codes 17 to 31 by name; every other code gives the empty text.
const char* GetReceiverCommandName(int32_t code);

namespace nv {

// The name of a line: sender names when the part byte is set, else receiver names.
const char* CommandNameForPart(uint8_t part, int32_t code);

// The entry of the command combo box for a code of either part ("Comments",
// "End Repeat", ...); the empty text for codes outside 0 to 31.
const char* CommandComboName(int32_t code);

}  // namespace nv
