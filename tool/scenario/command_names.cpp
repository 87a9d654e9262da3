/*
 * Turns command codes into display names through four fixed tables of 16 entries: one pair for the
 * line names and one pair for the combo box entries. Sender codes index their tables directly, and
 * receiver codes are that range moved up by 16, so they index with code - 16. Each lookup checks
 * its range before indexing, so an out-of-range code gives a fixed fallback text instead of a read
 * past a table.
 */
#include "tool/scenario/command_names.h"

namespace {

// Index = code for the sender part, code - 16 for the receiver part.
constexpr const char* kSenderNames[16] = {
    "Error",
    "END REPEAT",
    "LOAD CONTEXT:",
    "REGISTER STATISTICS",
    "REPEAT",
    "SELECT STATISTICS COLUMNS",
    "SELECT INTERFACE FOR CONNECTION(S)",
    "SET SPECIFIC PARAMETERS:",
    "SET AND START CONNECTION(S)",
    "ENABLE STATISTICS EXPORT",
    "STOP ALL CONNECTIONS",
    "STOP CONNECTION(S)",
    "DISABLE STATISTICS EXPORT",
    "STOP SCENARIO",
    "WAIT",
    "LAUNCH EXTERNAL APPLICATION",
};

// Slot 0 is never read, because GetReceiverCommandName accepts only codes 17 to 31, which are
// indices 1 to 15.
constexpr const char* kReceiverNames[16] = {
    "",
    "END REPEAT",
    "LOAD CONTEXT:",
    "REGISTER STATISTICS",
    "REPEAT",
    "SELECT STATISTICS COLUMNS",
    "SELECT INTERFACE FOR CONNECTION(S)",
    "SET CONNECTION(S)",
    "SET SPECIFIC PARAMETERS:",
    "START RECEIVER",
    "ENABLE STATISTICS EXPORT",
    "STOP RECEIVER",
    "DISABLE STATISTICS EXPORT",
    "STOP SCENARIO",
    "WAIT",
    "LAUNCH EXTERNAL APPLICATION",
};

// Indexed by codes 0 to 15 inclusive; unlike the line names, code 0 has a real entry here.
constexpr const char* kSenderComboNames[16] = {
    "Comments",
    "End Repeat",
    "Load Context",
    "Register Statistics",
    "Repeat",
    "Select Columns",
    "Select Interface",
    "Set Specific Parameters",
    "Set and Start Connection(s)",
    "Enable Statistics Export",
    "Stop All Connections",
    "Stop Connection(s)",
    "Disable Statistics Export",
    "Stop Scenario",
    "Wait",
    "Launch External Application",
};

constexpr const char* kReceiverComboNames[16] = {
    "Comments",
    "End Repeat",
    "Load Context",
    "Register Statistics",
    "Repeat",
    "Select Columns",
    "Select Interface",
    "Set Connection(s)",
    "Set Specific Parameters",
    "Start Receiver",
    "Enable Statistics Export",
    "Stop Receiver",
    "Disable Statistics Export",
    "Stop Scenario",
    "Wait",
    "Launch External Application",
};

}  // namespace

const char* GetSenderCommandName(int32_t code) {
    // Code 0 falls outside the accepted range too, so it gives "Error" like any foreign code; code
    // 14, for example, gives "WAIT".
    if (code >= 1 && code <= 15) return kSenderNames[code];
    return "Error";
}

const char* GetReceiverCommandName(int32_t code) {
    // Code 30 reads kReceiverNames[14], which is "WAIT"; code 16 and every sender code give the
    // empty text.
    if (code >= 17 && code <= 31) return kReceiverNames[code - 16];
    return "";
}

namespace nv {

const char* CommandNameForPart(uint8_t part, int32_t code) {
    // Any nonzero part byte selects the sender names. A code from the other part's range then
    // falls back, so part 1 with code 30 gives "Error".
    return part != 0 ? GetSenderCommandName(code) : GetReceiverCommandName(code);
}

const char* CommandComboName(int32_t code) {
    if (code >= 0 && code <= 15) return kSenderComboNames[code];
    // Code 16 reads the receiver table's first entry, "Comments", the same text that code 0 gives.
    if (code >= 16 && code <= 31) return kReceiverComboNames[code - 16];
    return "";
}

}  // namespace nv
