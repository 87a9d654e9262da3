#pragma once
// What a screen reader reads of a number field: its name, its text (typed
// and edited as in any field) and, while the field shows a value refused
// (red for the eye), the invalid-entry state with the reason as its
// description. The change of that state is announced as it is drawn.
// GUI thread only.

namespace nv::controls {

class FilteredLineEdit;

// Makes field read so; called once per field as it is made.
void ReadRefusals(FilteredLineEdit* field);

}  // namespace nv::controls
