#pragma once
// Splitting a LAUNCH EXTERNAL APPLICATION command line into argv the way
// Windows programs read their command line: blanks (space, tab) separate,
// double quotes group, and backslashes escape only a double quote.
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Arguments of a command line; empty when the text holds only blanks. An
// unbalanced quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view text);

}  // namespace nv
