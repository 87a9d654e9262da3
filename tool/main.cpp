// The automation tool's program entry.
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

#include "common/shared/command_line_refusal.h"
#include "platform/log/report_event.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/window_look.h"
#include "platform/ui/window_system_guard.h"
#include "tool/automaton_app.h"
#include "tool/command_line.h"

namespace {

// "-STOP" and a command line that is no option end without a window, so
// they need no display.
bool EndsWithoutWindow(const std::vector<std::string>& args) {
    const std::string text = JoinArguments(args);
    if (text.empty()) return false;
    const CommandLineOptions o = ParseCommandLine(text, "/");
    return o.StopRequested || (!o.StartRun && !o.OpenScenario);
}

}  // namespace

int main(int argc, char** argv) {
    nv::CatchEndSignals();  // before any thread exists
    nv::SetEventSourceName("Aut_NVV2");  // what ends before the app names itself so
    const std::vector<std::string> args(argv + 1, argv + argc);
    // An argument that is no option and names no file ends here, without a window.
    char cwd[4096] = {};
    if (const std::string fault = ToolCommandLineFault(args, ::getcwd(cwd, sizeof cwd) ? cwd : "");
        !fault.empty()) {
        return nv::RefuseCommandLine("Aut_NVV2", fault);
    }
    // Decided without the window system's options, which need no window.
    if (const std::vector<std::string> own = nv::WithoutWindowSystemOptions(args); EndsWithoutWindow(own)) {
        QCoreApplication core(argc, argv);
        CAutomatonApp theApp;
        return theApp.InitInstance(own);
    }
    std::optional<nv::WindowSystemGuard> noWindows(std::in_place, "Aut_NVV2", argc, argv, 1,
                                                   [](const std::string& line) { MyReportEvent(line.c_str()); });
    QApplication qapp(argc, argv);
    noWindows.reset();
    nv::UseWindowLook();
    nv::KeepWindowsOnScreen();
    QApplication::setApplicationName("Automaton");
    QApplication::setOrganizationName("Korvex");
    CAutomatonApp theApp;
    // QApplication has taken its own options out of argv.
    std::vector<std::string> guiArgs(argv + 1, argv + argc);
    return theApp.InitInstance(guiArgs);
}
