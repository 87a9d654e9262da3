#pragma once
// What a paste puts into a single-line field: the clipboard's text without
// the blanks and line breaks around it (a cell copied from a spreadsheet
// ends with a line break, a value copied from a page often has a blank
// before or after it). The rule holds in every line edit of the programs:
// the number fields apply it themselves (FilteredLineEdit), every other line
// edit (addresses, names, file paths, editable lists) through the
// application's filter installed here, for Ctrl+V, Shift+Insert and the
// context menu's Paste alike. GUI thread only.
#include <QString>

namespace nv {

// The text a paste of clipboard inserts.
QString PastedForm(const QString& clipboard);

// Installs the rule on the application (once; needs a QApplication). A line
// edit with the property "nvOwnPaste" set pastes by itself.
void TrimPastedText();

}  // namespace nv
