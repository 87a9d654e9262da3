#pragma once
// The command lines that end without a window: a line with an unknown
// option or an argument it cannot use, and "-STOP" / "-UNLOAD", which act on this user's running
// instances. They run before the window system is touched, so they work
// without a display.
#include "common/shared/command_line_refusal.h"

#include <optional>
#include <string>
#include <vector>

// Exit codes of the program (the guide's command-line table).
inline constexpr int kExitDone = 0;        // normal end; the stop or unload reached every instance
inline constexpr int kExitNoInstance = 1;  // nothing to stop or end; also a refused start
inline constexpr int kExitUsage = nv::kExitBadCommandLine;  // an argument that is no option
inline constexpr int kExitUnreached = 3;   // an instance runs but could not be stopped or ended

// Acts on the line when it ends without a window; its exit code, or
// nullopt when the program is to start. What went wrong is one line on
// standard error (and, for a bad option, the trace and the event log).
std::optional<int> RunWithoutWindow(const std::vector<std::string>& args);

// "-STOP" (unload false) or "-UNLOAD": stops or ends the other running
// instances of this user and this program file. An instance that is still
// starting is waited for (bounded) until it answers on its marker.
int RunStopOrUnload(bool unload);
