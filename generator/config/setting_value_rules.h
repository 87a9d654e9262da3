#pragma once
// The settings a context holds outside its rows that their dialogs take only
// within a range: the file-downloading port (File Downloading, 1 to 65,535)
// and the echo time-outs and socket buffer sizes (General Parameters). A
// value outside its range is kept as read: the load names it, its dialog
// shows it whole and red, and the file-download listener listens on no port
// outside 1 to 65,535 (a port is 16 bits: a wider value would be cut to
// another port).
#include <cstdint>
#include <string>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/config/row_value_rules.h"

namespace nv {

inline constexpr uint32_t kFileTransferPortMin = 1;
inline constexpr uint32_t kFileTransferPortMax = 65535;

inline bool FileTransferPortUsable(uint32_t port) {
    return port >= kFileTransferPortMin && port <= kFileTransferPortMax;
}

struct RefusedSetting {
    const char* dialog = "";  // "General Parameters"
    RefusedRowValue value;    // the field, its stored value and its range
};

// The settings of ctx outside what their dialogs take, in the dialogs'
// order.
std::vector<RefusedSetting> RefusedSettings(const ContextRecord& ctx);

// "General Parameters, TCP echo time-out (ms): 0, out of range (1 to 9,999)";
// the port adds what follows from it.
std::string RefusedSettingText(const RefusedSetting& s);

// Why the listener does not listen on port: "The port number defined for
// the "File Downloading" function (70000) is outside 1 to 65,535: ..."
std::string UnusableFileTransferPortText(uint32_t port);

}  // namespace nv
