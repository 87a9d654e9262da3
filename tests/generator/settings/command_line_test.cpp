/*
 * Tests the command-line handling in two passes. ParseCommandLine fills a fresh app-data object,
 * and the test reads back its sender selection and mode flags. CommandLineFault separately decides
 * whether a line is refused before anything starts. PlainPunctuation is checked on its own so that
 * it only changes typographic dashes and quotes and leaves other bytes alone. Each table case is
 * one argument vector with every expected outcome, so adding a case means filling all of its
 * fields in the same order as the struct.
 */
#include "generator/settings/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

namespace {

// A flat copy of everything ParseCommandLine sets, so a whole case can be compared field by field
// with readable failure output.
struct Result {
    std::string senders;  // 16 characters, '1' for each selected connection
    int automatic, receiver, stop, unload, fromAutomation, contextGiven, withOptions;
    std::string context, bare;
};

// Each call uses a new app-data object, so no flag from an earlier case can leak into the next
// one.
Result Parse(const std::vector<std::string>& args) {
    CNetvolleyAppData app;
    ParseCommandLine(app, args);
    Result r;
    // Each of the 16 sender slots becomes one character, so a selection like "only row 5" reads as
    // a fixed-width string.
    for (uint8_t s : app.m_bStartSenderOption) r.senders.push_back(s ? '1' : '0');
    r.automatic = app.m_bAutomaticModeOption;
    r.receiver = app.m_bReceiverOption;
    r.stop = app.m_bStopOption;
    r.unload = app.m_bUnloadOption;
    r.fromAutomation = app.m_bFromAutomation;
    r.contextGiven = app.m_bContextGiven;
    r.withOptions = app.m_bStartedWithOptions;
    r.context = app.m_szCommandLineContext;
    r.bare = app.m_strBareContextPath;
    return r;
}

const std::string kNone(16, '0');
const std::string kAll(16, '1');

TEST(CommandLine, OptionTable) {
    struct Case {
        std::vector<std::string> args;
        std::string senders;
        int automatic, receiver, stop, unload, fromAutomation, contextGiven, withOptions;
        std::string context, bare;
    };
    // Rows count from 1 but the string counts from 0: "-S05" sets index 4, and "-S01"/"-S16" set
    // indices 0 and 15.
    std::string s05 = kNone;
    s05[4] = '1';
    std::string s01s16 = kNone;
    s01s16[0] = s01s16[15] = '1';
    // Options apply left to right. "-SALL" after "-S01" selects all rows, but beside "-SAUTOMATIC"
    // it selects none. Quotes around a -CONTEXT: path are stripped. Without any option, the
    // arguments are joined with single spaces into the bare path, keeping their letter case.
    const Case cases[] = {
        {{"-S05", "-CONTEXT:/data/a b.nvc"}, s05, 0, 0, 0, 0, 0, 1, 1, "/data/a b.nvc", ""},
        {{"-SAUTOMATIC", "-SALL"}, kNone, 1, 0, 0, 0, 0, 1, 1, "", ""},
        {{"-S01", "-SALL", "-S16"}, kAll, 0, 0, 0, 0, 0, 1, 1, "", ""},
        {{"-S16", "-S01"}, s01s16, 0, 0, 0, 0, 0, 0, 1, "", ""},
        {{"-R", "-CONTEXT:\"/my files/x.nvc\""}, kNone, 0, 1, 0, 0, 0, 1, 1, "/my files/x.nvc", ""},
        {{"-STOP"}, kNone, 0, 0, 1, 0, 0, 0, 1, "", ""},
        {{"-UNLOAD", "-STOP"}, kNone, 0, 0, 1, 1, 0, 0, 1, "", ""},
        {{"-FROMAUTOMATION"}, kNone, 0, 0, 0, 0, 1, 0, 1, "", ""},
        {{"-CONTEXT:"}, kNone, 0, 0, 0, 0, 0, 1, 1, "", ""},
        // Typographic quotes and dashes are plain ones.
        {{"\xE2\x80\x93S01", "\xE2\x80\x94" "CONTEXT:\xE2\x80\x9C/x/y z\xE2\x80\x9D"}, std::string("1") + std::string(15, '0'),
         0, 0, 0, 0, 0, 1, 1, "/x/y z", ""},
        {{"\x96R"}, kNone, 0, 1, 0, 0, 0, 0, 1, "", ""},
        // An option is a whole argument: text inside a path sets nothing.
        {{"-CONTEXT:/tmp/run-R/-UNLOAD-S01.nvc"}, kNone, 0, 0, 0, 0, 0, 1, 1, "/tmp/run-R/-UNLOAD-S01.nvc", ""},
        {{"/tmp/run-R/-S01.nvc"}, kNone, 0, 0, 0, 0, 0, 1, 0, "", "/tmp/run-R/-S01.nvc"},
        // Lower case is no option; without any option the line is a path, never upper-cased.
        {{"-r", "-sall"}, kNone, 0, 0, 0, 0, 0, 1, 0, "", "-r -sall"},
        {{"\"/home/Me/My Ctx.nvc\""}, kNone, 0, 0, 0, 0, 0, 1, 0, "", "/home/Me/My Ctx.nvc"},
        // Unknown text next to options is ignored.
        {{"-R", "--verbose", "x"}, kNone, 0, 1, 0, 0, 0, 0, 1, "", ""},
    };
    // The first argument labels every failure, which is enough to tell the cases apart because no
    // two share a first argument with the same expected outcome.
    for (const Case& c : cases) {
        Result r = Parse(c.args);
        std::string what = c.args.front();
        EXPECT_EQ(r.senders, c.senders) << what;
        EXPECT_EQ(r.automatic, c.automatic) << what;
        EXPECT_EQ(r.receiver, c.receiver) << what;
        EXPECT_EQ(r.stop, c.stop) << what;
        EXPECT_EQ(r.unload, c.unload) << what;
        EXPECT_EQ(r.fromAutomation, c.fromAutomation) << what;
        EXPECT_EQ(r.contextGiven, c.contextGiven) << what;
        EXPECT_EQ(r.withOptions, c.withOptions) << what;
        EXPECT_EQ(r.context, c.context) << what;
        EXPECT_EQ(r.bare, c.bare) << what;
    }
}

// PlainPunctuation must only rewrite whole typographic sequences, so other multibyte text and
// stray high bytes pass through unchanged.
TEST(CommandLine, PunctuationNeverBreaksOtherCharacters) {
    // U+2019 (E2 80 99) and a path with Windows-1252-looking bytes inside UTF-8 stay as they are.
    EXPECT_EQ(nv::PlainPunctuation("/d\xE2\x80\x99x/\xC3\x96\x96"), "/d\xE2\x80\x99x/\xC3\x96\x96");
    // A sequence cut off at the end of the text is kept as it is rather than dropped or
    // half-replaced.
    EXPECT_EQ(nv::PlainPunctuation("\xE2\x80"), "\xE2\x80");
}

// Which arguments a line refuses before anything starts: the words of the
// fault (empty: none), whatever else the line holds.
TEST(CommandLine, AnUnknownOptionOrRowIsRefusedAndTheWindowSystemsOptionsPass) {
    // A real file whose name begins with a dash shows that an existing path given alone is taken
    // as a context file, not refused as an unknown option.
    char folder[] = "/tmp/nv-cmdline-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dashFile = std::string(folder) + "/-old.ctx";
    FILE* f = std::fopen(dashFile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::vector<std::string> args;
        std::string fault;  // its start
    };
    // A sender row needs exactly two digits from 01 to 16, so "-S1" counts as out of range. Option
    // names are upper case only, and "-CONTEXT" without its colon is unknown. Window-system
    // options and their values pass. Beside any option, a plain argument (even an existing file or
    // an empty one) is refused.
    const Case cases[] = {
        {{"-CONTEXT:/x y.ctx", "-S01", "-S16", "-SALL", "-SAUTOMATIC", "-R", "-FROMAUTOMATION"}, ""},
        {{"-STOP"}, ""},
        {{"\xE2\x80\x93STOP"}, ""},  // an en dash
        {{"my", "context.ctx"}, ""},
        {{"-platform", "offscreen", "-style=fusion", "--display", ":1", "-reverse", "-R"}, ""},
        {{"-R", "-platform", "offscreen"}, ""},
        {{dashFile}, ""},  // a file of that name
        {{"-S00"}, "sender row number out of range in \"-S00\""},
        {{"-R", "-S17"}, "sender row number out of range in \"-S17\""},
        {{"-S1"}, "sender row number out of range in \"-S1\""},
        {{"-SXX"}, "unknown option \"-SXX\""},
        {{"-s01"}, "unknown option \"-s01\""},
        {{"--FOO"}, "unknown option \"--FOO\""},
        {{"-platform"}, ""},  // its value missing: the window system says so
        {{"-CONTEXT"}, "unknown option \"-CONTEXT\""},
        // Beside options, only options: a context path goes with -CONTEXT:.
        {{"foo.ctx", "-R"}, "unexpected argument \"foo.ctx\""},
        {{"-R", dashFile}, "unexpected argument \"" + dashFile + "\""},
        {{"-CONTEXT:/my", "file.ctx", "-S01"}, "unexpected argument \"file.ctx\" after \"-CONTEXT:/my\""},
        {{"-STOP", ""}, "unexpected argument \"\""},
    };
    for (const Case& c : cases) {
        const std::string fault = CommandLineFault(c.args);
        const std::string what = c.args.front();
        if (c.fault.empty()) {
            EXPECT_EQ(fault, "") << what;
            continue;
        }
        // rfind with start 0 tests a prefix, so the fault must begin with the expected words and
        // ": ". Every refusal must also list the accepted options.
        EXPECT_EQ(fault.rfind(c.fault + ": ", 0), 0u) << what << ": " << fault;
        EXPECT_NE(fault.find("the options are -CONTEXT:<file>, -S01 to -S16, -SALL"), std::string::npos)
            << fault;
    }
    // Removes the dash-named file and then its folder, since rmdir only removes an empty
    // directory.
    std::remove(dashFile.c_str());
    rmdir(folder);
}

}  // namespace
