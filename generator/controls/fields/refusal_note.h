#pragma once
// The note that tells why a field refused what was typed or pasted into it:
// a small framed text in the tooltip colours beside the field, inside the
// field's window, where it covers no other control and no group's caption
// or frame line, whether the group holds its controls or they only stand
// over it (the free place nearest the field: below it first, else above, beside
// it, or further off; wrapped onto more lines where a single line finds no
// room; just outside the window only when the window has no room at all).
// It shows while the field has the focus and the refusal stands, follows
// the field when the window is resized, and goes with the refusal or the
// field.
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <vector>

namespace nv::controls {

class RefusalNote : public QLabel {
    Q_OBJECT
public:
    // Makes the note of field (one note per field), hidden until shown.
    RefusalNote(QWidget* field, const QString& text);
    // Shown while the field has the focus.
    void SetShown(bool shown);
    void Place();

    // The rectangles, in window's coordinates, that a note must not cover:
    // every visible control of window but the notes, and the captions and
    // frame lines of its groups.
    static std::vector<QRect> Controls(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool PlaceInside(QWidget* win);
    QPointer<QWidget> field_;
    bool wanted_ = false;
};

}  // namespace nv::controls
