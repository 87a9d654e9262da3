#pragma once
// Colours of a widget set through its palette, in every colour group, only
// when they change (a palette change repaints the widget).
#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "platform/ui/colorref.h"

namespace nv::controls {

// true when something changed.
inline bool SetPaletteRole(QPalette& pal, QPalette::ColorRole role, const QColor& c) {
    bool changed = false;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (pal.color(g, role) != c) {
            pal.setColor(g, role, c);
            changed = true;
        }
    }
    return changed;
}

// The text and background colours of an edit. A disabled edit always looks
// disabled, whatever colours it asks for: grey text on the window's grey,
// empty or not.
inline void SetEditColors(QWidget* w, COLORREF text, COLORREF back) {
    QPalette pal = w->palette();
    SetPaletteRole(pal, QPalette::Text, ToQColor(text));
    SetPaletteRole(pal, QPalette::Base, ToQColor(back));
    const QPalette style = QApplication::palette(w);
    pal.setColor(QPalette::Disabled, QPalette::Text, style.color(QPalette::Disabled, QPalette::Text));
    pal.setColor(QPalette::Disabled, QPalette::Base, style.color(QPalette::Disabled, QPalette::Base));
    if (pal != w->palette()) w->setPalette(pal);
}

}  // namespace nv::controls
