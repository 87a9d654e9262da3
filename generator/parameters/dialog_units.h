#pragma once
// Dialog-unit rectangles of the parameter dialogs in pixels: the windows'
// dialog units (platform/ui/dialog_units.h), under the short names that the
// dialogs' long control lists use.
#include <QFont>
#include <QRect>

#include "platform/ui/dialog_units.h"

namespace nv::params {

inline int DluX(int x) { return nv::DialogUnits::Window().X(x); }
inline int DluY(int y) { return nv::DialogUnits::Window().Y(y); }
inline QRect DluRect(int x, int y, int w, int h) { return nv::DialogUnits::Window().Rect(x, y, w, h); }
inline QFont DialogFont() { return nv::WindowFont(); }

}  // namespace nv::params
