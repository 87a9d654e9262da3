#pragma once
// What a screen reader reads of the fields and choices of every window of
// both programs, as on the desktop the texts were written for:
// - a field (edit, spin box, combo box, list, tree) that its window does not
//   name is named by the label that stands before it, as the eye reads it: the
//   nearest label (or the box or round button that turns it on) to its left
//   on its line with no other control between, else the nearest one just
//   above it; the name follows the label's text each time the window is
//   shown or the field takes the focus;
// - a combo box is named by its name (the window's or its label's), never by
//   its value; the value stays its current text;
// - a round button is an exclusive choice and reads as a radio button, also
//   where its window checks it and clears the others itself.
// GUI thread only.
class QObject;
class QWidget;
class QString;

namespace nv {

// Installs the rules on the application (once; needs a QApplication).
void NameFieldsForScreenReaders();

// The one-line text of the label that stands before field in its window;
// empty when no label does.
QString LabelBefore(const QWidget* field);

// Names every unnamed field of window (and the ones the rule named before)
// by its label now.
void NameFieldsByTheirLabels(QWidget* window);

// A painted picture (a formula, a graph) reads as a picture: its name, and
// what it shows in words as its description.
void ReadAsPicture(QWidget* picture, const QString& name, const QString& description);

// A column heading that opens a menu when pressed (drawn as a read-only
// field): it reads as a column heading with a menu, not as a field, and its
// action opens the menu as a click does.
void ReadAsMenuHeading(QWidget* heading);
bool ReadsAsMenuHeading(const QObject* object);

// Drops the reading the accessibility bus may have made of object before
// its owner said how it reads (a control reads as what it was while it was
// being made): the next read makes it anew.
void ReadAgain(QObject* object);

}  // namespace nv
