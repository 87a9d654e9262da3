#pragma once
// Colours of a widget set through its palette, in every colour group, only
// when they change (a palette change repaints the widget).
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

// The text and background colours of an edit.
inline void SetEditColors(QWidget* w, COLORREF text, COLORREF back) {
    QPalette pal = w->palette();
    const bool a = SetPaletteRole(pal, QPalette::Text, ToQColor(text));
    const bool b = SetPaletteRole(pal, QPalette::Base, ToQColor(back));
    if (a || b) w->setPalette(pal);
}

}  // namespace nv::controls
