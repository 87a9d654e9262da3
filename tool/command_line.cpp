/*
 * Turns the program's arguments into one command-line text and reads it as "-START:<scenario>",
 * "-STOP" or a bare scenario path, recording trace lines as it goes. Every reading first passes
 * the text through PlainToolPunctuation, so typographic quotes and dashes count as '"' and '-'.
 * Lengths are counted in characters by CharCount, where a byte that starts no valid UTF-8 sequence
 * counts as one. ToolCommandLineFault re-reads the same text with ParseCommandLine and decides
 * which arguments to name in a refusal text.
 */
#include "tool/command_line.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <strings.h>

#include <filesystem>

#include "common/shared/command_line_refusal.h"

#include "platform/log/trace.h"

namespace {

constexpr std::string_view kStartOption = "-START:";
// The empty entry ends the loop in ParseCommandLine. Only the first five bytes are compared, so a
// line beginning "-STAR" matches "-START:" here but is then read as a scenario path, not as a
// stop.
constexpr const char* kOptionList[] = {"-START:", "-STOP", ""};

// Length of a valid UTF-8 sequence starting at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A lead byte of the form 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4; a
    // continuation byte (0x80 to 0xBF) or 0xF8 and above gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

// Characters of the text: UTF-8 characters, other bytes one each.
std::size_t CharCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        std::size_t n = Utf8Length(s, i);
        // An invalid byte moves on by one and still counts, so "-é" (2D C3 A9) counts 2 and
        // "-\xC3" also counts 2.
        i += n ? n : 1;
    }
    return count;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 bytes is cut off at the buffer's end.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

std::string WithoutQuotes(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '"') out.push_back(c);
    return out;
}

std::string Absolute(const std::string& path, const std::string& cwd) {
    // Empty and absolute paths are returned unchanged, as is everything when cwd is empty; "a.scn"
    // with cwd "/home/u" gives "/home/u/a.scn".
    if (path.empty() || path[0] == '/' || cwd.empty()) return path;
    return cwd.back() == '/' ? cwd + path : cwd + "/" + path;
}

bool SameIgnoringCase(std::string_view a, std::string_view b, std::size_t n) {
    return a.size() >= n && b.size() >= n && strncasecmp(a.data(), b.data(), n) == 0;
}

}  // namespace

namespace nv {

std::string PlainToolPunctuation(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8Length(text, i);
        // n == 3 ensures that text[i + 1] and text[i + 2] lie inside the text before they are
        // read.
        if (n == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80) {
            const auto d = static_cast<unsigned char>(text[i + 2]);
            if (d == 0x9C || d == 0x9D) {
                out.push_back('"');
                i += 3;
                continue;
            }
            if (d == 0x93 || d == 0x94) {
                out.push_back('-');
                i += 3;
                continue;
            }
        }
        if (n == 0) {
            // A byte that is no UTF-8 character: Windows-1252.
            if (c == 0x93 || c == 0x94) out.push_back('"');
            else if (c == 0x96 || c == 0x97) out.push_back('-');
            else out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace nv

std::string JoinArguments(const std::vector<std::string>& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ' ';
        text += args[i];
    }
    return text;
}

CommandLineOptions ParseCommandLine(std::string_view raw, const std::string& cwd) {
    CommandLineOptions o;
    o.CommandLineMode = true;
    const std::string text = nv::PlainToolPunctuation(raw);
    const std::size_t chars = CharCount(text);

    // Seven or more characters means at least seven bytes. The second trace reads byte 7 only when
    // the text is longer than seven bytes, and otherwise reads byte 0.
    if (chars >= 7) {
        o.Traces.push_back({TRACE_EVENT, Format("Automation Tool - Tiret: %x %x", static_cast<unsigned char>(text[0]),
                                                static_cast<unsigned char>(kStartOption[0]))});
        o.Traces.push_back({TRACE_EVENT, Format("Automation Tool - Guillemet: %x %x",
                                                static_cast<unsigned char>(text[7 < text.size() ? 7 : 0]), 0x22)});
        if (SameIgnoringCase(text, kStartOption, kStartOption.size())) {
            // Every quote is dropped, not only the outer ones: -start:"my run.scn" with cwd
            // "/home/u" opens "/home/u/my run.scn". CommandLineMode stays set.
            o.ScenarioToOpen = Absolute(WithoutQuotes(std::string_view(text).substr(kStartOption.size())), cwd);
            o.StartRun = true;
            o.OpenScenario = true;
            return o;
        }
    }
    if (chars >= 5) {
        // This takes five bytes, not five characters, so a leading multi-byte character takes up
        // more than one of them.
        const std::string first(text.substr(0, 5));
        o.Traces.push_back({TRACE_EVENT, "no START command line parameter found"});
        o.Traces.push_back({TRACE_EVENT, Format("Command line parameter found:[%s] (length:%d)", first.c_str(),
                                                static_cast<int>(first.size()))});
        bool stop = false;
        for (const char* entry : kOptionList) {
            if (!*entry) break;
            o.Traces.push_back({TRACE_EVENT, Format("Command line parameter list: %s (length:%d)", entry,
                                                    static_cast<int>(std::string_view(entry).size()))});
            if (SameIgnoringCase(first, entry, 5)) {
                stop = std::string_view(entry) == "-STOP";
                break;
            }
            o.Traces.push_back({TRACE_EVENT, "No matching"});
        }
        if (stop) {
            o.Traces.push_back({TRACE_EVENT, "STOP command line parameter found"});
            o.StopRequested = true;
            return o;
        }
        // Any other line of five or more characters, including "-STARTx", is a scenario path.
        // Clearing CommandLineMode lets message boxes appear.
        o.ScenarioToOpen = Absolute(WithoutQuotes(text), cwd);
        o.OpenScenario = true;
        o.StartRun = false;
        o.CommandLineMode = false;
        return o;
    }
    // Reached only for texts of 1 to 4 characters; the caller ends the tool on this text.
    o.InvalidText = Format("Parameter [%s] is invalid (size < 5 bytes)", text.c_str());
    o.Traces.push_back({TRACE_ERROR, o.InvalidText});
    return o;
}

namespace {

constexpr const char* kToolOptions =
    "the options are -START:<scenario file> and -STOP (in any case), or the path of a scenario file alone";

bool IsExistingPath(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The scenario a command line of these arguments names ("" for -STOP).
std::string NamedScenario(const std::vector<std::string>& args, std::size_t count, const std::string& cwd) {
    // Only the first count arguments are joined, so k = 1 reads the first argument alone.
    const std::string text = JoinArguments(std::vector<std::string>(args.begin(), args.begin() + count));
    if (text.empty()) return {};
    // For -STOP, ScenarioToOpen stays empty, so the result is "".
    return ParseCommandLine(text, cwd).ScenarioToOpen;
}

// Several arguments name a scenario that does not exist: the blank that
// joined them was no part of a path. The first argument that follows a
// complete path (or an empty "-START:") is named.
std::string StrayScenarioArgument(const std::vector<std::string>& own, const std::string& cwd) {
    const bool start =
        SameIgnoringCase(nv::PlainToolPunctuation(own.front()), kStartOption, kStartOption.size());
    const char* how =
        start ? "the scenario file follows the colon at once, in quotes when its path holds blanks "
                "(-START:\"<scenario file>\"); "
              : "a scenario file is named by one argument, in quotes when its path holds blanks; ";
    for (std::size_t k = 1; k < own.size(); ++k) {
        const std::string named = NamedScenario(own, k, cwd);
        const bool emptyStart =
            start && k == 1 && WithoutQuotes(nv::PlainToolPunctuation(own[0]).substr(7)).empty();
        // {"/tmp/x.scn", "extra"}: the joined path does not exist, but k = 1 names "/tmp/x.scn",
        // which does, so "extra" is reported after it.
        if (emptyStart || IsExistingPath(named))
            return nv::ArgumentFault("unexpected argument \"" + own[k] + "\" after", own[k - 1],
                                     std::string(how) + kToolOptions);
    }
    return {};
}

}  // namespace

std::string ToolCommandLineFault(const std::vector<std::string>& args, const std::string& cwd) {
    const std::vector<std::string> own = nv::WithoutWindowSystemOptions(args);
    const std::string text = nv::PlainToolPunctuation(JoinArguments(own));
    // Under 5 characters the command line is refused with its own text.
    if (CharCount(text) < 5) return {};
    const CommandLineOptions o = ParseCommandLine(text, cwd);
    if (o.StopRequested) return {};
    // A path holding blanks that exists as joined is accepted before any single argument is
    // blamed.
    if (IsExistingPath(o.ScenarioToOpen)) return {};  // a file named so, blanks and all
    if (own.size() > 1)
        if (std::string fault = StrayScenarioArgument(own, cwd); !fault.empty()) return fault;
    // StartRun implies at least seven bytes, so substr(7) stays in range; "-START:" alone or
    // "-START:\"\"" lands here.
    if (o.StartRun && WithoutQuotes(text.substr(kStartOption.size())).empty())
        return nv::ArgumentFault(
            "no scenario file in", own.front(),
            std::string("give its path after the colon (-START:\"<scenario file>\"); ") + kToolOptions);
    // A nonexistent plain path is not refused here, and only a leading '-' that is neither
    // "-START:" nor "-STOP" becomes an unknown option.
    if (text[0] != '-' || o.StartRun) return {};
    return nv::UnknownOptionFault(own.front(), kToolOptions);
}
