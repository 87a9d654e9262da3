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

// What follows "Parameter [...] is invalid (size < 5 bytes)" on standard
// output and in the event log.
inline constexpr const char* kShortLineHint =
    "The command line is -START:<scenario file> or -STOP (in any case), or the path of a scenario file of "
    "5 characters or more";

// The arguments after the program name as the one text.
std::string JoinArguments(const std::vector<std::string>& args);

// Reads a non-empty command line; a relative path is taken from folder cwd.
CommandLineOptions ParseCommandLine(std::string_view text, const std::string& cwd);

// What is wrong with the arguments (the window system's options left out),
// naming the first and saying what is taken; empty when nothing (a line of
// fewer than 5 characters is left to ParseCommandLine). A line that begins
// with '-' is "-START:..." or "-STOP..." (in any case), or it names an
// existing scenario file (a relative path from folder cwd). "-START:" names
// a file. Several arguments that, joined by blanks, name no file are refused
// where one of them ends a path that exists (or an empty "-START:"): the
// argument after it is named.
std::string ToolCommandLineFault(const std::vector<std::string>& args, const std::string& cwd);

namespace nv {
// Typographic double quotes become '"' and en and em dashes '-', in UTF-8
// and as single Windows-1252 bytes (0x93, 0x94, 0x96, 0x97) that are not part
// of a UTF-8 character.
std::string PlainToolPunctuation(std::string_view text);
}  // namespace nv
