#pragma once
// Whether a photographed window draws in the programs' face: a window built
// without the programs' look (platform/ui/window_look.h) falls back to the
// system's face, its texts wrap otherwise and the picture is not the window
// the user sees.
#include <QWidget>
#include <vector>

#include "tests/support/layout_check.h"

namespace nvtest {

// The window, when its own font is of another face than the programs' window
// font; else each visible control whose font is. The pixels are how much
// wider or narrower the alphabet is in the face found.
std::vector<LayoutFinding> CheckWindowFont(QWidget& window);

}  // namespace nvtest
