#pragma once
// The faces everything the programs draw is set in: the windows, the graphs
// and the user guide. Both come with fonts-liberation, which the build's
// set-up installs; a face named here, and never the system's default face
// for a kind ("sans", "monospace"), keeps windows, pictures and the guide's
// pages the same on every machine, whatever other fonts it has.
#include <QFont>

#include <fontconfig/fontconfig.h>

namespace nv {

inline constexpr const char* kHouseSansFace = "Liberation Sans";
inline constexpr const char* kHouseMonoFace = "Liberation Mono";

// How the house faces are drawn: light (vertical) hinting and grey
// antialiasing, whatever the machine's font settings say (a fontconfig file
// that sets full or no hinting, or turns antialiasing off, would make every
// text a pixel wider or narrower here and there, the windows another size
// and the guide another layout). The window font, the guide's text and
// everything drawn in them take the hinting; the antialiasing is held for
// the whole program by HoldHouseAntialiasing.
inline void UseHouseRendering(QFont& f) {
    f.setHintingPreference(QFont::PreferVerticalHinting);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoSubpixelAntialias));
}

// Holds grey antialiasing against a fontconfig file that turns it off: Qt
// asks fontconfig's current configuration for each face it loads, and a rule
// added last to it sets antialiasing back on. Called once a program has made
// its QGuiApplication, before it draws text (UseWindowLook does); later
// calls do nothing.
inline void HoldHouseAntialiasing() {
    static const bool added = [] {
        static const char kRule[] =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
            "  <match target=\"pattern\"><edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit></match>\n"
            "  <match target=\"font\"><edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit></match>\n"
            "</fontconfig>\n";
        FcConfig* config = FcConfigGetCurrent();
        return config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRule), FcFalse);
    }();
    (void)added;
}

}  // namespace nv
