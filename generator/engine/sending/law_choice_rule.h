#pragma once
// The laws a sender row draws from, decided in one place: a row whose volume
// or delay law index names no entry of its table (-1 for none, or an index
// past the table) fails its start before the first packet, instead of
// drawing nothing and sending at full rate; the automation server answers by
// the same rule.
#include <cstdint>

#include "generator/config/context_record.h"

namespace nv {

enum class MissingLaw { None, Volume, Delay };

// Whether a law index names an entry of its table.
inline bool LawChosen(int32_t index) { return index >= 0 && index < kLawCount; }

// The first law the row would draw from that its table does not hold. The
// volume law counts for the law generator and the automatic mode; the delay
// law when the delays come from it (not from a regulator that paces by
// delay; an ICMP row waits for each reply by it).
MissingLaw CheckRowLaws(const CnxParameters& row, const ContextRecord& ctx);
// The same for the protocol a run has taken from the row at its start.
MissingLaw CheckRowLaws(const CnxParameters& row, int32_t protocol, const ContextRecord& ctx);

// The law index the check looked at for what.
int32_t RowLawIndex(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what);

// The row's status text for a missing law ("" for None).
const char* MissingLawText(MissingLaw what);

}  // namespace nv
