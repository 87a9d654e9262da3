/*
 * Turns the argument list into the application's start-up flags, and checks that list for faults
 * beforehand. Both passes first make typographic punctuation plain, then match each argument as a
 * whole against kCommandLineOptions; "-CONTEXT:" is matched as a prefix. ParseCommandLine records
 * the matches in a table and then applies them in table order, so the table's order decides which
 * option overrides which. CommandLineFault leaves out the window-system options, then reports the
 * first unknown option, then the first stray argument, then an empty context path.
 */
#include "generator/settings/command_line.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "common/shared/command_line_refusal.h"
#include "platform/log/trace.h"

// The positions matter: 0 to 15 are sender rows, 16 is -SALL, 17 is -SAUTOMATIC, and 20 is
// kOptionContext. ParseCommandLine applies its effects by these indices.
const char* const kCommandLineOptions[23] = {
    "-S01", "-S02", "-S03", "-S04", "-S05", "-S06", "-S07", "-S08", "-S09", "-S10", "-S11", "-S12",
    "-S13", "-S14", "-S15", "-S16", "-SALL", "-SAUTOMATIC", "-STOP", "-UNLOAD", "-CONTEXT:", "-R", "-FROMAUTOMATION"};

namespace nv {

std::string PlainPunctuation(const std::string& arg) {
    std::string out;
    out.reserve(arg.size());
    for (std::size_t i = 0; i < arg.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(arg[i]);
        // The i + 2 < size test makes sure both following bytes exist before they are read; a
        // cut-off sequence is copied unchanged.
        if (c == 0xE2 && i + 2 < arg.size() && static_cast<unsigned char>(arg[i + 1]) == 0x80) {
            unsigned char d = static_cast<unsigned char>(arg[i + 2]);
            if (d == 0x9C || d == 0x9D) {  // left and right double quotation marks
                out.push_back('"');
                // Skips the two bytes just consumed; the loop's ++i then moves past the third.
                i += 2;
                continue;
            }
            if (d == 0x93 || d == 0x94) {  // en and em dash
                out.push_back('-');
                i += 2;
                continue;
            }
        }
        // A lone Windows-1252 dash can only start an argument (in UTF-8 it
        // would be a continuation byte, so a path is never touched by this).
        if (i == 0 && (c == 0x96 || c == 0x97)) {
            out.push_back('-');
            continue;
        }
        out.push_back(arg[i]);
    }
    return out;
}

}  // namespace nv

namespace {

// Drops every '"', not only those at the ends, so -CONTEXT:"a b" gives a b.
std::string WithoutQuotes(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '"') out.push_back(c);
    return out;
}

// Arguments are joined with single blanks, so {"my", "ctx.ini"} becomes "my ctx.ini". The original
// spacing is not kept.
std::string JoinedLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line.push_back(' ');
        line += a;
    }
    return line;
}

}  // namespace

void ParseCommandLine(CNetvolleyAppData& app, const std::vector<std::string>& args) {
    // Set first; it is cleared at the end only when no argument matched an option.
    app.m_bStartedWithOptions = 1;
    bool any = false;
    bool found[23] = {};
    std::string line = JoinedLine(args);
    for (const std::string& raw : args) {
        std::string arg = nv::PlainPunctuation(raw);
        constexpr std::size_t kCtxLen = 9;  // "-CONTEXT:"
        // Any argument that begins with "-CONTEXT:" matches here. When it is given more than once,
        // the last one's path is kept.
        if (arg.compare(0, kCtxLen, kCommandLineOptions[kOptionContext]) == 0) {
            WriteTrace(TRACE_ERROR, "Context File: %s", line.c_str());
            app.m_szCommandLineContext = WithoutQuotes(arg.substr(kCtxLen));
            WriteTrace(TRACE_ERROR, "Context File: %s", line.c_str());
            app.m_bContextGiven = 1;
            any = true;
            continue;
        }
        for (int i = 0; i < 23; ++i) {
            // The match is exact and case-sensitive. An argument that matches nothing is ignored
            // here.
            if (i != kOptionContext && arg == kCommandLineOptions[i]) {
                found[i] = true;
                any = true;
            }
        }
    }
    // Effects apply in index order. For example, "-SAUTOMATIC -SALL" ends with automatic mode set
    // and every row cleared, whatever the order in which they were typed; a -S03 beside
    // -SAUTOMATIC is cleared as well.
    for (int i = 0; i < 23; ++i) {
        if (!found[i]) continue;
        if (i < 16) {
            app.m_bStartSenderOption[i] = 1;
        } else if (i == 16) {  // -SALL
            std::memset(app.m_bStartSenderOption, 1, sizeof app.m_bStartSenderOption);
            app.m_bAutomaticModeOption = 0;
            app.m_bContextGiven = 1;
        } else if (i == 17) {  // -SAUTOMATIC
            app.m_bAutomaticModeOption = 1;
            app.m_bContextGiven = 1;
            std::memset(app.m_bStartSenderOption, 0, sizeof app.m_bStartSenderOption);
        } else if (i == 18) {
            app.m_bStopOption = 1;
        } else if (i == 19) {
            app.m_bUnloadOption = 1;
        } else if (i == 21) {
            app.m_bReceiverOption = 1;
        } else if (i == 22) {
            app.m_bFromAutomation = 1;
        }
    }
    // Only matched options count: a line such as "foo bar" becomes the context path "foo bar".
    if (!any) {
        // No option: the whole line names a context, kept as it was typed.
        app.m_strBareContextPath = WithoutQuotes(nv::PlainPunctuation(line));
        app.m_bContextGiven = 1;
        app.m_bStartedWithOptions = 0;
    }
}

namespace {

constexpr const char* kOptionList =
    "the options are -CONTEXT:<file>, -S01 to -S16, -SALL, -SAUTOMATIC, -R, -STOP, -UNLOAD and "
    "-FROMAUTOMATION "
    "(written in capitals), or the path of a context file alone";

// "-CONTEXT:" followed by anything counts as an option; every other option must match exactly.
bool IsOption(const std::string& plain) {
    if (plain.compare(0, 9, kCommandLineOptions[kOptionContext]) == 0) return true;
    for (const char* option : kCommandLineOptions)
        if (plain == option) return true;
    return false;
}

// An argument that begins with '-', is no option and names no file.
std::string UnknownOptionFault(const std::string& raw) {
    const std::string arg = nv::PlainPunctuation(raw);
    // A lone "-", or an argument that does not begin with '-', is never an unknown option.
    if (arg.size() < 2 || arg[0] != '-' || IsOption(arg)) return {};
    std::error_code ec;
    // The raw text is tested, so a file is found under the name as typed. The error_code overload
    // does not throw; an error counts as no file.
    if (std::filesystem::exists(raw, ec)) return {};  // a file named so
    // "-S" followed only by digits is reported as a sender row out of range, e.g. -S17 or -S1 (the
    // table has only two-digit rows). "-S" alone and "-SX" fall through to the unknown-option
    // text.
    const bool row =
        arg.size() > 2 && arg[1] == 'S' && arg.find_first_not_of("0123456789", 2) == std::string::npos;
    if (row)
        return nv::ArgumentFault("sender row number out of range in", raw,
                                 std::string("the rows are -S01 to -S16; ") + kOptionList);
    return nv::UnknownOptionFault(raw, kOptionList);
}

// An argument beside options that is none of them: only a line without
// options names a context file by its path alone.
std::string StrayArgumentFault(const std::string& raw, const std::string* before) {
    // After a "-CONTEXT:" argument, a stray argument is most likely the rest of a path that was
    // split at a blank, so the hint points to quoting.
    if (before && nv::PlainPunctuation(*before).compare(0, 9, kCommandLineOptions[kOptionContext]) == 0)
        return nv::ArgumentFault("unexpected argument \"" + raw + "\" after", *before,
                                 std::string("the path follows the colon at once, in quotes when it holds "
                                             "blanks (-CONTEXT:\"<file>\"); ") +
                                     kOptionList);
    return nv::ArgumentFault(
        "unexpected argument", raw,
        std::string("beside options a context file is named as -CONTEXT:<file>; ") + kOptionList);
}

}  // namespace

std::string CommandLineFault(const std::vector<std::string>& args) {
    const std::vector<std::string> own = nv::WithoutWindowSystemOptions(args);
    bool options = false;
    for (const std::string& arg : own) {
        // The first unknown option is reported before any other check runs.
        if (std::string fault = UnknownOptionFault(arg); !fault.empty()) return fault;
        options = options || IsOption(nv::PlainPunctuation(arg));
    }
    // Without options, any arguments are accepted as a context path.
    if (!options) return {};  // the whole line names a context file
    // The preceding argument is passed along so that the hint can follow a "-CONTEXT:".
    for (std::size_t i = 0; i < own.size(); ++i)
        if (!IsOption(nv::PlainPunctuation(own[i])))
            return StrayArgumentFault(own[i], i ? &own[i - 1] : nullptr);
    // "-CONTEXT:" that names no file would load the last session's context.
    for (const std::string& arg : own) {
        const std::string plain = nv::PlainPunctuation(arg);
        // Both "-CONTEXT:" and -CONTEXT:"" are empty once the quotes are removed.
        if (plain.compare(0, 9, kCommandLineOptions[kOptionContext]) == 0 &&
            WithoutQuotes(plain.substr(9)).empty())
            return nv::ArgumentFault(
                "no context file in", arg,
                std::string("give its path after the colon, in quotes when it holds blanks "
                            "(-CONTEXT:\"<file>\"); ") +
                    kOptionList);
    }
    return {};
}
