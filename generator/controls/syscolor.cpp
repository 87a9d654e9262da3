/*
 * Maps each SysColor value to a role of the application palette and returns it as a COLORREF.
 * Every role is read from the Active group, except GrayText, which is the Disabled WindowText.
 */
#include "generator/controls/syscolor.h"

#include <QApplication>
#include <QPalette>

namespace nv {

COLORREF GetSysColor(SysColor which) {
    const QPalette pal = QApplication::palette();
    switch (which) {
        case SysColor::Window: return FromQColor(pal.color(QPalette::Active, QPalette::Base));
        case SysColor::WindowText: return FromQColor(pal.color(QPalette::Active, QPalette::Text));
        case SysColor::BtnFace: return FromQColor(pal.color(QPalette::Active, QPalette::Button));
        case SysColor::BtnText: return FromQColor(pal.color(QPalette::Active, QPalette::ButtonText));
        case SysColor::BtnShadow: return FromQColor(pal.color(QPalette::Active, QPalette::Dark));
        case SysColor::BtnHighlight: return FromQColor(pal.color(QPalette::Active, QPalette::Light));
        case SysColor::GrayText: return FromQColor(pal.color(QPalette::Disabled, QPalette::WindowText));
        case SysColor::Highlight: return FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
        case SysColor::HighlightText: return FromQColor(pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    // A value outside the enumeration gives 0.
    return 0;
}

}  // namespace nv
