#include "generator/controls/fields/announce.h"

#include <QAccessible>

namespace nv {

namespace {

std::function<void(QAccessibleEvent&)>& Listener() {
    static std::function<void(QAccessibleEvent&)> listener;
    return listener;
}

}  // namespace

bool AnnouncementsHeard() { return Listener() || QAccessible::isActive(); }

void Announce(QAccessibleEvent& event) {
    if (Listener()) {
        Listener()(event);
        return;
    }
    // The accessibility bus takes a value change only from what has a value
    // interface (a number); a shown text's change reaches it as a text
    // update, which the caller announces as well.
    if (event.type() == QAccessible::ValueChanged) {
        QAccessibleInterface* changed = event.accessibleInterface();
        if (!changed || !changed->valueInterface()) return;
    }
    QAccessible::updateAccessibility(&event);
}

void SetAnnouncementListener(std::function<void(QAccessibleEvent&)> listener) { Listener() = std::move(listener); }

}  // namespace nv
