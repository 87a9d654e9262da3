/*
 * Routes accessibility announcements to the listener set through SetAnnouncementListener when one
 * is set, else to Qt's accessibility system; either one makes announcements count as heard.
 */
#include "generator/controls/announce.h"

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
    if (Listener())
        Listener()(event);
    else
        QAccessible::updateAccessibility(&event);
}

void SetAnnouncementListener(std::function<void(QAccessibleEvent&)> listener) { Listener() = std::move(listener); }

}  // namespace nv
