#pragma once
// The system colours the controls draw with, taken from the application
// palette (the same on every machine with the Fusion style).
#include "platform/ui/colorref.h"

namespace nv {

enum class SysColor {
    Window,         // COLOR_WINDOW
    WindowText,     // COLOR_WINDOWTEXT
    BtnFace,        // COLOR_BTNFACE
    BtnText,        // COLOR_BTNTEXT
    BtnShadow,      // COLOR_BTNSHADOW
    BtnHighlight,   // COLOR_BTNHIGHLIGHT
    GrayText,       // COLOR_GRAYTEXT
    Highlight,      // COLOR_HIGHLIGHT
    HighlightText,  // COLOR_HIGHLIGHTTEXT
};

COLORREF GetSysColor(SysColor which);

}  // namespace nv
