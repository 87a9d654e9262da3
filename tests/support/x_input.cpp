/*
 * Drives the X display named by DISPLAY through Xlib and the XTEST extension. It sends synthesized
 * key presses and clicks, activates a client's top-level window through the window manager's EWMH
 * properties and messages, and sends synthetic configure notices. The connection is opened in the
 * constructor and kept as void* in the header; Of casts it back for each call. The methods use it
 * without checking it, so Ok() must be true before any of them is called.
 */
#include "tests/support/x_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nvtest {

namespace {
Display* Of(void* d) {
    return static_cast<Display*>(d);
}

// The values of a window's property of 32-bit items (windows, cardinals).
std::vector<unsigned long> Property(Display* d, Window w, const char* name, Atom type) {
    // Up to 4096 items of the given type are asked for; Xlib returns format-32 data as an array of
    // unsigned long whatever the platform's width, hence the cast below.
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &got, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + count);
    }
    // Xlib can allocate data even when the type or format does not match, so it is freed on every
    // path.
    if (data) XFree(data);
    return out;
}

// The managed window of process pid, or None.
Window WindowOf(Display* d, unsigned long pid) {
    // _NET_CLIENT_LIST on the root lists the managed windows; a window matches only when its
    // _NET_WM_PID holds exactly one item equal to pid.
    for (unsigned long w : Property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW))
        if (Property(d, w, "_NET_WM_PID", XA_CARDINAL) == std::vector<unsigned long>{pid}) return w;
    return None;
}

}  // namespace

XInput::XInput() : display_(XOpenDisplay(nullptr)) {}

XInput::~XInput() {
    if (display_) XCloseDisplay(Of(display_));
}

void XInput::Key(const char* keys) {
    Display* d = Of(display_);
    std::vector<KeyCode> held;
    std::string rest(keys);
    // Splits at each '+' that is not the last character; e.g. "ctrl+shift+Tab" holds Control_L and
    // Shift_L and leaves "Tab". In "ctrl++" the loop stops at the final '+', so "+" becomes the
    // key name. Words other than ctrl, shift and alt are dropped.
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
        const std::string name = rest.substr(0, plus);
        rest.erase(0, plus + 1);
        const char* modifier = name == "ctrl"    ? "Control_L"
                               : name == "shift" ? "Shift_L"
                               : name == "alt"   ? "Alt_L"
                                                 : nullptr;
        if (modifier) held.push_back(XKeysymToKeycode(d, XStringToKeysym(modifier)));
    }
    for (KeyCode m : held) XTestFakeKeyEvent(d, m, True, 0);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(rest.c_str()));
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    // The modifiers are released in the reverse of the order in which they were pressed.
    for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(d, *m, False, 0);
    XFlush(d);
}

void XInput::Click(int x, int y) {
    // Screen -1 means the current screen; with delay 0 every event takes effect once it is
    // flushed.
    XTestFakeMotionEvent(Of(display_), -1, x, y, 0);
    XTestFakeButtonEvent(Of(display_), 1, True, 0);
    XTestFakeButtonEvent(Of(display_), 1, False, 0);
    XFlush(Of(display_));
}

bool XInput::Activate(unsigned long pid, int limitMs) {
    Display* d = Of(display_);
    const Window root = DefaultRootWindow(d);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Checks every 50 ms and succeeds only once the root's _NET_ACTIVE_WINDOW names exactly the
    // pid's window. The request is repeated on every tenth check, about every 500 ms, while that
    // has not happened.
    for (int ask = 0; std::chrono::steady_clock::now() < end; ++ask) {
        const Window w = WindowOf(d, pid);
        if (w != None && Property(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW) == std::vector<unsigned long>{w})
            return true;
        if (w != None && ask % 10 == 0) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2;  // asked by a tool, as a pager would
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            XFlush(d);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void XInput::AnswerSize(unsigned long window, int width, int height) {
    Display* d = Of(display_);
    int x = 0, y = 0;
    Window child = None;
    // A synthetic ConfigureNotify carries root-relative coordinates, so the window's origin is
    // translated to the root.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = window;
    e.xconfigure.window = window;
    e.xconfigure.x = x;
    e.xconfigure.y = y;
    e.xconfigure.width = width;
    e.xconfigure.height = height;
    e.xconfigure.above = None;
    // Only the window hears this, through StructureNotifyMask, so its size on the server is
    // unchanged, as ServerSize can show.
    XSendEvent(d, window, False, StructureNotifyMask, &e);
    XFlush(d);
}

void XInput::ServerSize(unsigned long window, int* width, int* height) {
    XWindowAttributes a{};
    // XGetWindowAttributes returns zero on failure; both sizes are then reported as 0.
    const bool ok = XGetWindowAttributes(Of(display_), window, &a) != 0;
    *width = ok ? a.width : 0;
    *height = ok ? a.height : 0;
}

}  // namespace nvtest
