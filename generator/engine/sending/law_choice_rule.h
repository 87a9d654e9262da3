#pragma once
// The laws a row draws from, decided in one place: a row whose volume or
// delay law index selects no law (-1, an index past the table, an entry that
// holds no law) or a law whose values the law editor refuses fails its start
// before the first packet, instead of drawing nothing and sending at full
// rate; the receiver's Generator rows, the automatic mode's starter and the
// automation server answer by the same rule.
#include <cstdint>
#include <string>

#include "generator/config/context_record.h"

namespace nv {

enum class MissingLaw { None, Volume, Delay };

// What a law index selects in its live table.
enum class LawState { Usable, NoLaw, Unusable };
struct LawChoice {
    LawState state = LawState::NoLaw;
    std::string name;    // the law's name (Usable, Unusable)
    std::string reason;  // why it cannot be used (Unusable)
};
// Reads the entry under the live tables' lock: a save in the law editor
// may be writing the table.
LawChoice ChooseLiveLaw(const ContextRecord& ctx, int tableKind, int32_t index);
inline bool LawUsable(const ContextRecord& ctx, int tableKind, int32_t index) {
    return ChooseLiveLaw(ctx, tableKind, index).state == LawState::Usable;
}

// The first law the row would draw from that cannot be drawn from. The
// volume law counts for the law generator and the automatic mode; the delay
// law when the delays come from it (not from a regulator that paces by
// delay; an ICMP row waits for each reply by it).
MissingLaw CheckRowLaws(const CnxParameters& row, const ContextRecord& ctx);
// The same for the protocol a run has taken from the row at its start.
MissingLaw CheckRowLaws(const CnxParameters& row, int32_t protocol, const ContextRecord& ctx);
// The same for a receiver row in the Generator mode (any other mode draws
// from no law).
MissingLaw CheckReceiverRowLaws(const CnxParameters& row, const ContextRecord& ctx);

// The law index the check looked at for what.
int32_t RowLawIndex(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what);

// The row's status text for a missing law ("" for None).
const char* MissingLawText(MissingLaw what);
// A sender row's status text for the law it cannot draw from: the missing
// law's text, or that its law cannot be used (which law and why are told
// where the law is loaded and in the law editor, and traced at the start).
std::string LawRefusalText(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what);
// A receiver row's status code (RxCnxStatus) for the same.
int32_t ReceiverLawRefusal(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what);

// The automatic mode's refusal of its start time law: "" when the chosen
// law can be drawn from.
std::string StartTimeLawRefusal(const ContextRecord& ctx);

}  // namespace nv
