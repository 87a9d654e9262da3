/*
 * Recognizes the window system's own options in an argument list so the program can skip them,
 * builds fault texts for bad arguments, and reports a refused command line.
 * WithoutWindowSystemOptions steps through the list using WindowSystemOptionLength, which says how
 * many arguments each option spans. RefuseCommandLine writes the fault to standard error, the
 * trace and the event report, then hands back the exit code.
 */
#include "common/shared/command_line_refusal.h"

#include <cstdio>

#include "platform/log/report_event.h"
#include "platform/log/trace.h"

namespace nv {
namespace {

// The window system's options, which it takes out of the line before the
// program reads it, and whether each takes a value.
struct WindowOption {
    const char* name;
    bool value;
};
constexpr WindowOption kWindowOptions[] = {{"platform", true},
                                           {"platformpluginpath", true},
                                           {"platformtheme", true},
                                           {"plugin", true},
                                           {"qwindowgeometry", true},
                                           {"qwindowicon", true},
                                           {"qwindowtitle", true},
                                           {"display", true},
                                           {"geometry", true},
                                           {"style", true},
                                           {"stylesheet", true},
                                           {"session", true},
                                           {"title", true},
                                           {"name", true},
                                           {"reverse", false},
                                           {"widgetcount", false},
                                           {"nograb", false},
                                           {"dograb", false},
                                           {"sync", false}};

}  // namespace

// Requires i < args.size(). Returns 0 for anything not in the table, else the argument count:
// {"-style","fusion"} at 0 gives 2, "--style=fusion" gives 1, and "-sync" gives 1.
std::size_t WindowSystemOptionLength(const std::vector<std::string>& args, std::size_t i) {
    std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') return 0;
    // One or two leading dashes are both accepted.
    std::string_view name = arg.substr(arg.compare(0, 2, "--") == 0 ? 2 : 1);
    const std::size_t eq = name.find('=');
    const bool valueIncluded = eq != std::string_view::npos;
    name = name.substr(0, eq);
    for (const WindowOption& o : kWindowOptions)
        if (name == o.name) return o.value && !valueIncluded && i + 1 < args.size() ? 2 : 1;
    return 0;
}

std::vector<std::string> WithoutWindowSystemOptions(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size();) {
        const std::size_t n = WindowSystemOptionLength(args, i);
        if (n == 0) rest.push_back(args[i]);
        // An unrecognized argument still advances by one, so the loop always ends.
        i += n ? n : 1;
    }
    return rest;
}

// For example, ("unknown option", "-q", X) gives: unknown option "-q": X.
std::string ArgumentFault(std::string_view what, std::string_view arg, std::string_view accepted) {
    std::string text(what);
    text += " \"";
    text += arg;
    text += "\": ";
    text += accepted;
    text += '.';
    return text;
}

std::string UnknownOptionFault(std::string_view arg, std::string_view accepted) {
    return ArgumentFault("unknown option", arg, accepted);
}

int RefuseCommandLine(std::string_view program, const std::string& fault) {
    // The program name is a string_view that need not end in a NUL, so its length is passed
    // explicitly.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), fault.c_str());
    std::fflush(stderr);
    WriteTrace(TRACE_ERROR, "%s", fault.c_str());
    MyReportEvent(fault.c_str());
    return kExitBadCommandLine;
}

}  // namespace nv
