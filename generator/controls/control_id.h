#pragma once
// Numeric control and dialog identifiers of widgets. The object name of a
// control is its identifier's name; some controls also need the number (row
// colours by identifier, the main dialog's own buttons), which owners attach
// here. A dialog carries its template number the same way.
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace nv {

void SetCtrlId(QWidget* widget, int id);
// 0 when none was attached.
int CtrlId(const QWidget* widget);
// Attaches the number of each named control under root (found by its object
// name, which is the identifier's name); names not found are skipped.
void AttachCtrlIds(QWidget* root, std::initializer_list<std::pair<const char*, int>> ids);

}  // namespace nv
