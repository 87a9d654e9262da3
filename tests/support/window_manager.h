// A display with a real window manager for the tests that need one: Xvfb on
// a display number of its own choice, openbox on it with a private home (so
// that it reads no settings of the user who runs the tests), DISPLAY and
// QT_QPA_PLATFORM=xcb set for this process. Both end with the object.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace nvtest {

class XvfbOpenbox {
public:
    // screen: Xvfb's screen, "WIDTHxHEIGHTxDEPTH".
    explicit XvfbOpenbox(const char* name, const char* screen = "1600x1000x24");
    ~XvfbOpenbox();
    XvfbOpenbox(const XvfbOpenbox&) = delete;
    XvfbOpenbox& operator=(const XvfbOpenbox&) = delete;

    // Empty once both run; else why the display could not be had.
    const std::string& SkipReason() const { return skip_; }

private:
    void Start(const char* name, const char* screen);

    std::string skip_, home_;
    pid_t xvfb_ = -1, openbox_ = -1;
};

// The display above for every test of one executable, and the executable's
// one application: start makes it once the display runs, stop ends it before
// the display goes. A test skips with SkipReason() when it is not empty.
class WindowManagerEnvironment : public ::testing::Environment {
public:
    WindowManagerEnvironment(const char* name, std::function<void()> start, std::function<void()> stop = {},
                             const char* screen = "1600x1000x24")
        : name_(name), screen_(screen), start_(std::move(start)), stop_(std::move(stop)) {}

    static const std::string& SkipReason() { return Reason(); }

    void SetUp() override {
        display_ = std::make_unique<XvfbOpenbox>(name_, screen_);
        Reason() = display_->SkipReason();
        if (Reason().empty()) {
            start_();
            started_ = true;
        }
    }
    void TearDown() override {
        if (started_ && stop_) stop_();
        display_.reset();
    }

private:
    static std::string& Reason() {
        static std::string reason;
        return reason;
    }

    const char* name_;
    const char* screen_;
    std::function<void()> start_, stop_;
    bool started_ = false;
    std::unique_ptr<XvfbOpenbox> display_;
};

}  // namespace nvtest
