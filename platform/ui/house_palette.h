#pragma once
// The colours of both programs: the light grey palette of the house style,
// fixed here role by role. The style's own palette follows the desktop's
// light or dark choice (a dark GTK theme turns it dark grey), while the
// programs draw their own navy and dark red texts on it, so the windows take
// this one whatever the desktop says.
#include <QPalette>

namespace nv {

QPalette HousePalette();

}  // namespace nv
