/*
 * Splits a command line into arguments in one left-to-right pass, building each argument with a
 * flag that tells whether it is inside a quoted group. Backslashes are counted in runs and only
 * matter before a double quote. Quote characters toggle the flag and are dropped, except for a
 * doubled quote inside a group.
 */
#include "tool/execution/command_splitter.h"

namespace nv {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        // A blank ends an argument only outside quotes, and quotes never end one: a"b c"d gives
        // the single argument ab cd.
        while (i < n && (quoted || !IsBlank(text[i]))) {
            if (text[i] == '\\') {
                std::size_t slashes = 0;
                while (i < n && text[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // Example: three backslashes then a quote give one backslash and a literal quote.
                // Two backslashes give one backslash, and the quote is left for the next pass to
                // toggle grouping.
                if (i < n && text[i] == '"') {
                    // 2k backslashes and a quote: k backslashes, the quote
                    // groups; 2k+1: k backslashes and a literal quote.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (text[i] == '"') {
                // "" inside a quoted group is one literal quote.
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(text[i]);
            ++i;
        }
        // Pushed even when empty, so "" alone gives one empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace nv
