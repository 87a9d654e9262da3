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

namespace nv {
// Typographic quotes become '"', en and em dashes '-' (UTF-8 forms, and a
// leading Windows-1252 dash byte).
std::string PlainPunctuation(const std::string& arg);
}  // namespace nv
