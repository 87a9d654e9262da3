#pragma once
// The automation tool's command line: the arguments joined by one blank form
// one text, read as "-START:<scenario>", "-STOP..." or a scenario path.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CommandLineOptions {
    bool CommandLineMode = false;  // no message box while set
    bool StartRun = false;         // open the scenario and run it
    bool OpenScenario = false;     // a scenario is named
    bool StopRequested = false;    // end the running generator and tools
    std::string ScenarioToOpen;    // absolute path ("" when none was given)
    // "Parameter [...] is invalid (size < 5 bytes)" for a text of 1 to 4
    // characters (the tool then ends), else empty.
    std::string InvalidText;
    // The trace lines of the reading, with their level masks.
    std::vector<std::pair<int32_t, std::string>> Traces;
};

// The arguments after the program name as the one text.
std::string JoinArguments(const std::vector<std::string>& args);

// Reads a non-empty command line; a relative path is taken from folder cwd.
CommandLineOptions ParseCommandLine(std::string_view text, const std::string& cwd);

// What is wrong with the arguments (the window system's options left out),
// naming the first and saying what is taken; empty when nothing. A line that
// begins with '-' is "-START:..." or "-STOP..." (in any case), or it names
// an existing scenario file (a relative path from folder cwd).
std::string ToolCommandLineFault(const std::vector<std::string>& args, const std::string& cwd);

namespace nv {
// Typographic double quotes become '"' and en and em dashes '-', in UTF-8
// and as single Windows-1252 bytes (0x93, 0x94, 0x96, 0x97) that are not part
// of a UTF-8 character.
std::string PlainToolPunctuation(std::string_view text);
}  // namespace nv
