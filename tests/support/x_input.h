#pragma once
// Keys and clicks sent through the X server (XTEST), so that they reach a
// window as a person's would: through its event loop's user input; and what
// a window manager tells a window, and the window's size on the server. Kept
// apart from Qt's headers, which the X11 headers' macros break.
namespace nvtest {

class XInput {
public:
    XInput();  // the display of DISPLAY
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool Ok() const { return display_ != nullptr; }
    // Presses and releases the key of this keysym name ("F5", "Escape"),
    // with the modifiers named before it, each followed by '+' ("ctrl+Tab",
    // "ctrl+shift+Tab", "shift+F10"; ctrl, shift and alt), which are held
    // down meanwhile.
    void Key(const char* keys);
    // Moves the pointer to the screen point and clicks the first button.
    void Click(int x, int y);
    // Asks the window manager to give the keyboard to the shown top-level
    // window of process pid; false when none has it within limitMs.
    bool Activate(unsigned long pid, int limitMs);
    // Tells window (an X window id) that it now has this size, as a window
    // manager tells a client the geometry it gave it (a synthetic
    // ConfigureNotify) while the window itself keeps its size on the server.
    void AnswerSize(unsigned long window, int width, int height);
    // The size of window on the X server; 0 x 0 when it has none.
    void ServerSize(unsigned long window, int* width, int* height);

private:
    void* display_;
};

}  // namespace nvtest
