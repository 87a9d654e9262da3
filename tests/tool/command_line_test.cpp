// The tool's command line, read as one text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/command_line.h"

namespace {

// One row of the table: the text given to ParseCommandLine, the four flags expected on its result,
// the expected ScenarioToOpen, and whether InvalidText should be non-empty. The field invalid
// defaults to false, so only the rows meant to be refused need to set it.
struct Case {
    const char* name;
    std::string text;
    bool start, open, stop, commandLineMode;
    std::string path;
    bool invalid = false;
};

// Every row is parsed against the same working folder, so a relative path is expected as that
// folder, a slash and the text: "Dir/a.scn" gives "/home/u/Dir/a.scn". A blank right after -START:
// is kept, so " /tmp/a.scn" counts as relative and gets the folder in front. A text that only
// looks like an option, such as -STARTX/a, is taken as a path.
TEST(ToolCommandLine, OptionsPathsAndInvalidTexts) {
    const std::string cwd = "/home/u";
    const Case cases[] = {
        {"start quoted", "-START:\"/tmp/Tests/a.scn\"", true, true, false, true, "/tmp/Tests/a.scn"},
        {"start lower case unquoted", "-start:/tmp/Tests/a.scn", true, true, false, true, "/tmp/Tests/a.scn"},
        {"start alone", "-START:", true, true, false, true, ""},
        {"blank after start stays", "-START: /tmp/a.scn", true, true, false, true, "/home/u/ /tmp/a.scn"},
        {"start relative", "-START:\"b c.scn\"", true, true, false, true, "/home/u/b c.scn"},
        {"path with blank quoted", "\"/tmp/My Tests/a.scn\"", false, true, false, false, "/tmp/My Tests/a.scn"},
        {"path with blank unquoted", "/tmp/My Tests/a.scn", false, true, false, false, "/tmp/My Tests/a.scn"},
        {"relative path", "Dir/a.scn", false, true, false, false, "/home/u/Dir/a.scn"},
        {"five characters", "a.scn", false, true, false, false, "/home/u/a.scn"},
        {"near start option is a path", "-STARTX/a", false, true, false, false, "/home/u/-STARTX/a"},
        {"stop with more", "-STOPALL", false, false, true, true, ""},
        {"stop lower case", "-stop", false, false, true, true, ""},
        // The first five characters make -STOP, as the guide says.
        {"stop with a colon", "-STOP:", false, false, true, true, ""},
        {"stop and another word", "-STOP extra", false, false, true, true, ""},
        {"sto is too short", "-STO", false, false, false, true, "", true},
        {"one character", "x", false, false, false, true, "", true},
        {"three characters of two bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", false, false, false, true, "", true},
        {"typographic quotes and en dash", "\xE2\x80\x93START:\xE2\x80\x9C/tmp/a b.scn\xE2\x80\x9D", true, true, false,
         true, "/tmp/a b.scn"},
        {"em dash stop", "\xE2\x80\x94stop", false, false, true, true, ""},
        {"code page dash and quotes", "\x96START:\x93/tmp/x.scn\x94", true, true, false, true, "/tmp/x.scn"},
        {"utf-8 letter with a dash byte inside", "/tmp/\xC4\x93\xC4\x97.scn", false, true, false, false,
         "/tmp/\xC4\x93\xC4\x97.scn"},
    };
    // SCOPED_TRACE adds the row's name to any failing expectation, since all the rows run through
    // the same lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineOptions o = ParseCommandLine(c.text, cwd);
        EXPECT_EQ(o.StartRun, c.start);
        EXPECT_EQ(o.OpenScenario, c.open);
        EXPECT_EQ(o.StopRequested, c.stop);
        EXPECT_EQ(o.CommandLineMode, c.commandLineMode);
        EXPECT_EQ(o.ScenarioToOpen, c.path);
        // Only whether InvalidText is empty is compared here; its exact wording is checked in the
        // next test.
        EXPECT_EQ(!o.InvalidText.empty(), c.invalid);
    }
}

// Checks the exact refusal of a text under five bytes. It then checks every trace left by a
// mixed-case stop option. Each trace carries mask 2, and the order shows the start option tried
// and refused before the stop option matches on the first five characters of the text.
TEST(ToolCommandLine, InvalidTextAndTheTracesOfTheStopOption) {
    EXPECT_EQ(ParseCommandLine("-STO", "/").InvalidText, "Parameter [-STO] is invalid (size < 5 bytes)");

    const CommandLineOptions o = ParseCommandLine("-StopAll", "/");
    std::vector<std::string> lines;
    // Traces holds pairs of a mask and a text. The texts are collected so the whole sequence can
    // be compared at once, while each mask is checked with its text shown in the failure message.
    for (const auto& [mask, text] : o.Traces) {
        EXPECT_EQ(mask, 2) << text;
        lines.push_back(text);
    }
    const std::vector<std::string> expected = {
        "Automation Tool - Tiret: 2d 2d",
        "Automation Tool - Guillemet: 6c 22",
        "no START command line parameter found",
        "Command line parameter found:[-Stop] (length:5)",
        "Command line parameter list: -START: (length:7)",
        "No matching",
        "Command line parameter list: -STOP (length:5)",
        "STOP command line parameter found",
    };
    EXPECT_EQ(lines, expected);
}

// JoinArguments puts one blank between arguments, which rebuilds a path that was split at its
// blank into the single text ParseCommandLine reads. No arguments give an empty text.
TEST(ToolCommandLine, ArgumentsJoinWithOneBlank) {
    EXPECT_EQ(JoinArguments({"-START:/tmp/My", "Tests/a.scn"}), "-START:/tmp/My Tests/a.scn");
    EXPECT_EQ(JoinArguments({}), "");
}

}  // namespace
