/*
 * Opens an Xlib connection to the default display and sends key presses and left clicks through
 * XTEST, so they reach windows as a person's input would.
 */
#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace nvtest {

namespace {
// The display is held as void*, and this casts it back to the Xlib type.
Display* Of(void* d) {
    return static_cast<Display*>(d);
}
}  // namespace

XInput::XInput() : display_(XOpenDisplay(nullptr)) {}

XInput::~XInput() {
    if (display_) XCloseDisplay(Of(display_));
}

// A press then a release, flushed at once so the server gets both without waiting.
void XInput::Key(const char* keysym) {
    const KeyCode code = XKeysymToKeycode(Of(display_), XStringToKeysym(keysym));
    XTestFakeKeyEvent(Of(display_), code, True, 0);
    XTestFakeKeyEvent(Of(display_), code, False, 0);
    XFlush(Of(display_));
}

// The pointer moves to absolute coordinates first, so button 1 goes down and up there.
void XInput::Click(int x, int y) {
    XTestFakeMotionEvent(Of(display_), -1, x, y, 0);
    XTestFakeButtonEvent(Of(display_), 1, True, 0);
    XTestFakeButtonEvent(Of(display_), 1, False, 0);
    XFlush(Of(display_));
}

}  // namespace nvtest
