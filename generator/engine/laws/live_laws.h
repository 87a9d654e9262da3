#pragma once
// The live law tables are written by the law editor on the user-interface
// thread while send threads and the automatic starter draw from them. Every
// draw from a live entry and every write of a live table goes through here,
// so that a draw always sees one whole law, the old or the new one.
#include "generator/config/context_record.h"

namespace nv {

// A consistent copy of a live entry (its name and its law).
LawEntry ReadLiveEntry(const LawEntry& entry);

// A consistent copy of the law of a live entry.
LawGenerator ReadLiveLaw(const LawEntry& entry);

// One draw of the law of a live entry.
double DrawLiveLaw(const LawEntry& entry);

// Replaces a whole live table by source (kLawCount entries).
void WriteLiveLawTable(LawEntry* table, const LawEntry* source);

}  // namespace nv
