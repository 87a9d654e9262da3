// A display with a real window manager for the tests that need one: Xvfb on
// a display number of its own choice, openbox on it with a private home (so
// that it reads no settings of the user who runs the tests), DISPLAY and
// QT_QPA_PLATFORM=xcb set for this process. Both end with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace nvtest {

class XvfbOpenbox {
public:
    explicit XvfbOpenbox(const char* name);
    ~XvfbOpenbox();
    XvfbOpenbox(const XvfbOpenbox&) = delete;
    XvfbOpenbox& operator=(const XvfbOpenbox&) = delete;

    // Empty once both run; else why the display could not be had.
    const std::string& SkipReason() const { return skip_; }

private:
    void Start(const char* name);

    std::string skip_, home_;
    pid_t xvfb_ = -1, openbox_ = -1;
};

}  // namespace nvtest
