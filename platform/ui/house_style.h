#pragma once
// The style of both programs: Fusion, with group boxes drawn as the
// windows' templates expect them, the frame's top line through the middle
// of the title and a gap in the line where the title stands. (Fusion puts
// the title above the frame, a whole line lower than the templates place
// the group's first row.)

#include <QRegion>

class QFileDialog;
class QWidget;

namespace nv {

// Sets the style of the application; call once the QApplication exists.
void UseHouseStyle();

// A file dialog's detail list shows its size, type and date columns whole,
// the name column taking the rest. Call before the dialog is shown.
void ShowFileColumnsWhole(QFileDialog* dialog);

// Where a check box or radio button stands on a group's top line (at row
// line of the group) as the group's caption, the line is not drawn behind
// its box and its text, as it is not drawn behind a title: the part of the
// group, in its own coordinates, that the frame leaves clear for such
// captions (empty when the group has none).
QRegion CaptionGaps(const QWidget* group, int line);

}  // namespace nv
