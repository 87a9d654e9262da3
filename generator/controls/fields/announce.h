#pragma once
// Where the program's controls announce a change to assistive tools: the
// accessibility layer of the platform, or a listener that takes its place
// (a test hears what a screen reader would be told). GUI thread only.
#include <functional>

class QAccessibleEvent;

namespace nv {

// True when someone listens: an assistive tool is attached, or a listener set.
bool AnnouncementsHeard();
// Hands the event to the listener, else to the platform's accessibility
// (a value change there only for what has a value interface: a text's
// change is announced as a text update too).
void Announce(QAccessibleEvent& event);
// Replaces the platform's accessibility as the receiver of announcements;
// empty: the platform again.
void SetAnnouncementListener(std::function<void(QAccessibleEvent&)> listener);

}  // namespace nv
