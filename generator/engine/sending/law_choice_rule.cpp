/*
 * Decides which laws a connection row needs and whether the live law tables hold usable ones, then
 * turns a failed check into sender text or a receiver status code. The checks report one missing
 * law, volume before delay. The refusal functions then look that same law up again through
 * ChooseLiveLaw to tell a missing law from an unusable one. The automatic start-time law goes
 * through the same lookup.
 */
#include "generator/engine/sending/law_choice_rule.h"

#include "generator/config/law_rules.h"
#include "generator/engine/laws/live_laws.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/resources/string_table.h"
#include "platform/text/fixed_text.h"

namespace nv {

namespace {

constexpr int kStrNoDelayLaw = 260;
constexpr int kStrUnusableVolumeLaw = 261;
constexpr int kStrUnusableDelayLaw = 262;
constexpr int kStrNoStartTimeLaw = 267;
constexpr int kStrUnusableStartTimeLaw = 268;

bool UsesVolumeLaw(const CnxParameters& row, int32_t protocol, bool unitary) {
    // ICMP never draws a volume; outside Unitary Mode every other protocol does.
    return protocol != kProtocolIcmp && (!unitary || row.Generator.GeneratorType == GENERATOR_LAW);
}

// A regulator that paces by delay gives the pauses itself.
bool RegulatorPacesByDelay(const GeneratorParameters& g, int32_t protocol) {
    if (protocol == kProtocolIcmp) return false;
    if (g.UseMeanThroughput && g.MeanThroughputKbps != 0 && g.AdjustDelay) return true;
    return g.UsePacketRate && g.PacketsPerSecond != 0 && protocol == kProtocolUdp;
}

bool UsesDelayLaw(const CnxParameters& row, int32_t protocol, bool unitary) {
    // A delay law is needed only in Unitary Mode and only when no regulator gives the pauses
    // itself.
    return unitary && row.Generator.DelayMode == MODE_LAW && !RegulatorPacesByDelay(row.Generator, protocol);
}

// When both laws fail, only Volume is reported.
MissingLaw CheckLaws(const CnxParameters& row, const ContextRecord& ctx, bool volume, bool delay) {
    if (volume && !LawUsable(ctx, LAW_TABLE_VOLUME, RowLawIndex(row, ctx, MissingLaw::Volume)))
        return MissingLaw::Volume;
    if (delay && !LawUsable(ctx, LAW_TABLE_DELAY, RowLawIndex(row, ctx, MissingLaw::Delay)))
        return MissingLaw::Delay;
    return MissingLaw::None;
}

int TableOf(MissingLaw what) {
    return what == MissingLaw::Delay ? LAW_TABLE_DELAY : LAW_TABLE_VOLUME;
}

}  // namespace

LawChoice ChooseLiveLaw(const ContextRecord& ctx, int tableKind, int32_t index) {
    LawChoice c;
    if (index < 0 || index >= kLawCount) return c;
    // The entry is read into a local copy; nothing here writes the context.
    const LawEntry e = ReadLiveEntry(LawTableOf(const_cast<ContextRecord&>(ctx), tableKind)[index]);
    // An out-of-range index or an entry with an empty name leaves c as default-constructed.
    if (e.Name[0] == '\0') return c;
    c.name = std::string(FieldText(e.Name));
    c.reason = UnusableLawReason(e.Generator, tableKind);
    // An empty reason marks the law usable.
    c.state = c.reason.empty() ? LawState::Usable : LawState::Unusable;
    return c;
}

int32_t RowLawIndex(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what) {
    if (what == MissingLaw::Delay) return row.Generator.DelayLawIndex;
    // The same choice of volume law the law sending loop makes.
    return ctx.UnitaryMode ? row.Generator.VolumeLawIndex : ctx.AutoVolumeLawIndex;
}

MissingLaw CheckRowLaws(const CnxParameters& row, const ContextRecord& ctx) {
    return CheckRowLaws(row, row.Protocol, ctx);
}

MissingLaw CheckRowLaws(const CnxParameters& row, int32_t protocol, const ContextRecord& ctx) {
    const bool unitary = ctx.UnitaryMode != 0;
    return CheckLaws(row, ctx, UsesVolumeLaw(row, protocol, unitary), UsesDelayLaw(row, protocol, unitary));
}

MissingLaw CheckReceiverRowLaws(const CnxParameters& row, const ContextRecord& ctx) {
    // Only rows in generator working mode need laws on the receiving side.
    if (row.WorkingMode != kModeGenerator) return MissingLaw::None;
    // The receiver's law generator draws in either mode (the automatic
    // mode's volume law there); its delays come from a law as a sender's do.
    const bool volume = row.Generator.GeneratorType == GENERATOR_LAW;
    return CheckLaws(row, ctx, volume, UsesDelayLaw(row, row.Protocol, ctx.UnitaryMode != 0));
}

const char* MissingLawText(MissingLaw what) {
    switch (what) {
        case MissingLaw::Volume:
            return SendStatusText(kStrNoVolumeLaw);
        case MissingLaw::Delay:
            return LoadStringText(kStrNoDelayLaw);
        default:
            return "";
    }
}

std::string LawRefusalText(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what) {
    if (what == MissingLaw::None) return {};
    const LawChoice c = ChooseLiveLaw(ctx, TableOf(what), RowLawIndex(row, ctx, what));
    // Anything not Unusable, including an out-of-range index or an unnamed entry, falls back to
    // the missing-law text.
    if (c.state != LawState::Unusable) return MissingLawText(what);
    return LoadStringText(what == MissingLaw::Delay ? kStrUnusableDelayLaw : kStrUnusableVolumeLaw);
}

int32_t ReceiverLawRefusal(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what) {
    if (what == MissingLaw::None) return RX_STATUS_OK;
    const bool unusable =
        ChooseLiveLaw(ctx, TableOf(what), RowLawIndex(row, ctx, what)).state == LawState::Unusable;
    // Each of the two laws maps to its own pair of codes, unusable or missing.
    if (what == MissingLaw::Delay) return unusable ? RX_STATUS_UNUSABLE_DELAY_LAW : RX_STATUS_NO_DELAY_LAW;
    return unusable ? RX_STATUS_UNUSABLE_VOLUME_LAW : RX_STATUS_NO_VOLUME_LAW;
}

std::string StartTimeLawRefusal(const ContextRecord& ctx) {
    const LawChoice c = ChooseLiveLaw(ctx, LAW_TABLE_START_TIME, ctx.AutoStartLawIndex);
    switch (c.state) {
        case LawState::Usable:
            // An empty string means the start-time law raises no refusal.
            return {};
        case LawState::NoLaw:
            return LoadStringText(kStrNoStartTimeLaw);
        default:
            return LoadStringText(kStrUnusableStartTimeLaw);
    }
}

}  // namespace nv
