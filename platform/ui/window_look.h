#pragma once
// The look both programs draw every window with: the house style (Fusion
// with the templates' group boxes, house_style.h) and the
// window font (Liberation Sans 9 points, see dialog_units.h), with the faces
// the templates name drawn in it, and every message box and file dialog as
// wide as its title (title_width.h), Enter pressing the focused push
// button (enter_rule.h), the arrow keys choosing in radio buttons
// (radio_arrows.h), a paste without the blanks around it (paste_rule.h),
// dates, times and figures in English (program_locale.h) and each field
// read by its label (field_names.h), the
// same under every desktop theme Qt may load. The programs, their photographing build
// steps and the tests all set the look up here, so that a picture shows a
// window as the person who runs the program sees it.
namespace nv {

// Makes the look the application's, right after the QApplication is made and
// before any window is built.
void UseWindowLook();

}  // namespace nv
