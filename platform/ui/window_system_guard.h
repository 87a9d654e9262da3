#pragma once
// Where a program's windows cannot be shown (no display set, a display that
// does not answer, no usable platform plugin), the window system ends the
// process with an abort and a core. Held around the making of the
// QApplication, this guard ends it instead with one line on standard error
// that says why and what to do, the same line to a report callback (the
// event log), and an exit code a script can test. While it is held, GTK
// (which a desktop theme plugin may initialise) stays off the accessibility
// bus, so that the program is listed there once, by Qt.
#include <functional>
#include <string>

namespace nv {

class WindowSystemGuard {
public:
    // program: the name the line begins with; argc/argv: the command line
    // (its "-platform"); exitCode: the code of that end; report: also given
    // the line (may be empty).
    WindowSystemGuard(const char* program, int argc, char** argv, int exitCode,
                      std::function<void(const std::string&)> report);
    // The window system was reached: the messages held meanwhile are
    // printed as usual.
    ~WindowSystemGuard();
    WindowSystemGuard(const WindowSystemGuard&) = delete;
    WindowSystemGuard& operator=(const WindowSystemGuard&) = delete;
};

// The line of a failed start. platform: the window system asked for
// (empty: the default); display: the DISPLAY variable; said: the first
// thing the window system said before it gave up (empty: nothing).
std::string WindowSystemFault(const std::string& program, const std::string& platform,
                              const std::string& display, const std::string& said);

}  // namespace nv
