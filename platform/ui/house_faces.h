#pragma once
// The faces everything the programs draw is set in: the windows, the graphs
// and the user guide. Both come with fonts-liberation, which the build's
// set-up installs; a face named here, and never the system's default face
// for a kind ("sans", "monospace"), keeps windows, pictures and the guide's
// pages the same on every machine, whatever other fonts it has.
#include <QFont>

namespace nv {

inline constexpr const char* kHouseSansFace = "Liberation Sans";
inline constexpr const char* kHouseMonoFace = "Liberation Mono";

// How the house faces are drawn: light (vertical) hinting and grey
// antialiasing, whatever the machine's font settings say (a fontconfig file
// that sets full or no hinting would make every text a pixel wider or
// narrower here and there, the windows another size and the guide another
// layout). The window font, the guide's text and everything drawn in them
// take it.
inline void UseHouseRendering(QFont& f) {
    f.setHintingPreference(QFont::PreferVerticalHinting);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoSubpixelAntialias));
}

}  // namespace nv
