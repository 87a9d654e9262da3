#pragma once
// What both programs do with a command line they cannot take. The window
// system's own options (-platform, -display, -style, ...) pass; any other
// argument that neither program can use is named in one line, with what is
// accepted, and the program ends before any window opens.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The exit code of a refused command line.
inline constexpr int kExitBadCommandLine = 2;

// How many arguments from args[i] on make one option of the window system
// (-name, --name or -name=value, with its value when it takes one): 1 or 2,
// or 0 when args[i] is none.
std::size_t WindowSystemOptionLength(const std::vector<std::string>& args, std::size_t i);

// The arguments without the window system's options and their values.
std::vector<std::string> WithoutWindowSystemOptions(const std::vector<std::string>& args);

// `<what> "<arg>": <accepted>.`, the line that names a refused argument.
std::string ArgumentFault(std::string_view what, std::string_view arg, std::string_view accepted);

// `unknown option "<arg>": <accepted>.`
std::string UnknownOptionFault(std::string_view arg, std::string_view accepted);

// Writes "<program>: <fault>" as one line on stderr, and the fault to the
// trace and the event log; returns kExitBadCommandLine.
int RefuseCommandLine(std::string_view program, const std::string& fault);

}  // namespace nv
