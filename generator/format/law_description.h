#pragma once
// The description of a live law entry as the traffic parameter dialogs show
// it: the first line of the stored description (its "law" words written
// "Law") followed by the law's range in the current unit system.
#include "generator/config/context_record.h"

namespace nv {

// Rebuilds entry.Description; use is LAW_TABLE_START_TIME, LAW_TABLE_VOLUME
// or LAW_TABLE_DELAY (how the range reads). The text is cut to the 79 bytes
// the field holds before its terminator.
void RefreshLawDescription(LawEntry& entry, int use);

}  // namespace nv
