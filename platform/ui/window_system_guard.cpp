#include "platform/ui/window_system_guard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace nv {
namespace {

// What the guard knows while it is held. The window system reports from the
// thread that makes the QApplication, but its messages may come from any.
struct GuardState {
    std::mutex lock;
    std::string program;
    std::string platform;
    int exitCode = 1;
    std::function<void(const std::string&)> report;
    std::vector<std::string> held;  // printed as usual once the guard ends
    // The window system's own reason: the first message of a plugin (the
    // display it could not reach), else the first of its plugin loader
    // (the plugin it could not find).
    std::string pluginSaid;
    std::string loaderSaid;
    QtMessageHandler previous = nullptr;
    bool hadNoAtBridge = false;  // NO_AT_BRIDGE as the process had it
    std::string noAtBridge;
};
GuardState* g_state = nullptr;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    GuardState& s = *g_state;
    std::lock_guard<std::mutex> hold(s.lock);
    if (type != QtFatalMsg) {
        const bool loader = context.category && std::strcmp(context.category, "qt.qpa.plugin") == 0;
        std::string& said = loader ? s.loaderSaid : s.pluginSaid;
        if (said.empty()) said = message.toStdString();
        s.held.push_back(qFormatLogMessage(type, context, message).toStdString());
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const std::string said = !s.pluginSaid.empty()   ? s.pluginSaid
                             : !s.loaderSaid.empty() ? s.loaderSaid
                                                     : message.toStdString();
    const std::string line = WindowSystemFault(s.program, s.platform, display ? display : "", said);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (s.report) s.report(line);
    std::_Exit(s.exitCode);  // no window, no thread, nothing to save yet
}

// The window system the command line or the environment asks for.
std::string AskedPlatform(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
    const char* env = std::getenv("QT_QPA_PLATFORM");
    return env ? env : "";
}

}  // namespace

std::string WindowSystemFault(const std::string& program, const std::string& platform,
                              const std::string& display, const std::string& said) {
    const std::string todo =
        " Run it in a desktop session, under xvfb-run, or with QT_QPA_PLATFORM=offscreen.";
    // The name of the system without its options ("xcb:foo" -> "xcb").
    const std::string name = platform.substr(0, platform.find(':'));
    std::string line = program + ": ";
    if ((name.empty() || name == "xcb") && display.empty())
        line += "no display to open its windows on (DISPLAY is not set).";
    else if (name.empty() || name == "xcb")
        line += "cannot open its windows on display \"" + display + "\"";
    else
        line += "cannot open its windows with the window system \"" + name + "\"";
    if (line.back() != '.') line += said.empty() ? "." : " (" + said + ").";
    return line + todo;
}

WindowSystemGuard::WindowSystemGuard(const char* program, int argc, char** argv, int exitCode,
                                     std::function<void(const std::string&)> report) {
    g_state = new GuardState;
    g_state->program = program;
    g_state->platform = AskedPlatform(argc, argv);
    g_state->exitCode = exitCode;
    g_state->report = std::move(report);
    g_state->previous = qInstallMessageHandler(OnMessage);
    // A desktop theme plugin (Qt's GTK 3 theme) initialises GTK while the
    // QApplication is made, and GTK would register the process on the
    // accessibility bus a second time, as an empty application: GTK keeps
    // off the bus, Qt's own bridge lists the program once. Only for the
    // making: programs started later get the environment as it was.
    const char* before = std::getenv("NO_AT_BRIDGE");
    g_state->hadNoAtBridge = before != nullptr;
    if (before) g_state->noAtBridge = before;
    setenv("NO_AT_BRIDGE", "1", 1);
}

WindowSystemGuard::~WindowSystemGuard() {
    qInstallMessageHandler(g_state->previous);
    if (g_state->hadNoAtBridge)
        setenv("NO_AT_BRIDGE", g_state->noAtBridge.c_str(), 1);
    else
        unsetenv("NO_AT_BRIDGE");
    for (const std::string& m : g_state->held) std::fprintf(stderr, "%s\n", m.c_str());
    std::fflush(stderr);
    delete g_state;
    g_state = nullptr;
}

}  // namespace nv
