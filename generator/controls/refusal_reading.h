#pragma once
// What a screen reader reads of a number field: its name, its text (typed
// and edited as in any field) and, while the field shows a value refused
// (red for the eye), the invalid-entry state with the reason as its
// description. The change of that state is announced as it is drawn.
// GUI thread only.
class CMyEdit;
class QString;

namespace nv::controls {

// Makes field read so; called once per field as it is made.
void ReadRefusals(CMyEdit* field);

// The reason a field gives for a refused value: the range it takes.
QString RefusalReason(const CMyEdit& field);

}  // namespace nv::controls
