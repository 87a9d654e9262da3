/*
 * Checks SplitCommandLine against a table of raw command lines and the arguments each must yield
 * under Windows quoting rules, covering blanks, quotes, doubled quotes, backslashes and
 * redirection signs.
 */
#include "tool/execution/command_splitter.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandSplitter, SplitsByWindowsRules) {
    using V = std::vector<std::string>;
    // Each case pairs raw text with its arguments. For example, prog a\\"b c" (two backslashes,
    // then a quote) yields a\b c: an even run of backslashes before a quote is halved and the
    // quote still opens quoting. With three backslashes, a\\\"b yields a\"b, one backslash and a
    // literal quote.
    const struct {
        const char* text;
        V args;
    } cases[] = {
        {"", V{}},
        {" \t ", V{}},
        {"prog a  b\tc", V{"prog", "a", "b", "c"}},
        {"prog \"a b\" c", V{"prog", "a b", "c"}},
        {"prog x\"a b\"y", V{"prog", "xa by"}},
        {"prog \"\"", V{"prog", ""}},
        {"C:\\dir\\prog.exe a\\b", V{"C:\\dir\\prog.exe", "a\\b"}},
        {"prog \\\"q\\\"", V{"prog", "\"q\""}},
        {"prog a\\\\\"b c\"", V{"prog", "a\\b c"}},
        {"prog a\\\\\\\"b", V{"prog", "a\\\"b"}},
        {"prog \"unbalanced rest  of", V{"prog", "unbalanced rest  of"}},
        {"prog \"say \"\"hi\"\"\"", V{"prog", "say \"hi\""}},
        {"echo a > f", V{"echo", "a", ">", "f"}},
    };
    for (const auto& c : cases) EXPECT_EQ(nv::SplitCommandLine(c.text), c.args) << c.text;
}

}  // namespace
