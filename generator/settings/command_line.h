#pragma once
// The generator's command line. Each argument is matched as a whole against
// the option texts (case-sensitive, after typographic quotes and dashes are
// made plain); a path is kept as it was given.
#include <string>
#include <vector>

#include "generator/settings/app_data.h"

// The options, in the order their effects apply (later ones override).
extern const char* const kCommandLineOptions[23];
constexpr int kOptionContext = 20;

// Parses the arguments after the program name into the application
// members. Called only when there is at least one argument.
void ParseCommandLine(CNetvolleyAppData& app, const std::vector<std::string>& args);

// What is wrong with the arguments, naming the argument and listing the
// options; empty when nothing. An argument that begins with '-' is an
// option unless a file of that name exists; "-S" followed by digits names a
// sender row, which must be 01 to 16. A line that holds options holds
// nothing else: a context file then comes with "-CONTEXT:", which names one
// (an empty path is refused). The options of
// the window system (-platform, -display, -style, ...) and their values pass.
std::string CommandLineFault(const std::vector<std::string>& args);

namespace nv {
// Typographic quotes become '"', en and em dashes '-' (UTF-8 forms, and a
// leading Windows-1252 dash byte).
std::string PlainPunctuation(const std::string& arg);
}  // namespace nv
