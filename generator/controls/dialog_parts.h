#pragma once
// Pieces the settings dialogs are built from: a coloured, centred group box,
// a wrapped explanatory text, a text colour, and the OK/Cancel row.
#include <QString>
#include <cstdint>

class CSxGroupBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace nv::controls {

// A group box whose caption and frame take colour (COLORREF); centred or
// left-aligned caption.
CSxGroupBox* ColouredGroup(const char* name, const char* title, std::uint32_t colour, bool centred, QWidget* parent);
// A word-wrapped text.
QLabel* WrappedText(const QString& text, QWidget* parent);
// The text colour (COLORREF) of a label, button or list.
void SetTextColour(QWidget* w, std::uint32_t colour);
// OK ("IDOK", default) and Cancel ("IDCANCEL") at the right of a row; the
// caller connects them.
QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton** ok, QPushButton** cancel);

}  // namespace nv::controls
