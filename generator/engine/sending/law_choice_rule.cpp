#include "generator/engine/sending/law_choice_rule.h"

#include "generator/engine/sending/send_status_texts.h"
#include "generator/resources/string_table.h"

namespace nv {

namespace {

constexpr int kStrNoDelayLaw = 260;

bool UsesVolumeLaw(const CnxParameters& row, int32_t protocol, bool unitary) {
    return protocol != kProtocolIcmp && (!unitary || row.Generator.GeneratorType == GENERATOR_LAW);
}

// A regulator that paces by delay gives the pauses itself.
bool RegulatorPacesByDelay(const GeneratorParameters& g, int32_t protocol) {
    if (protocol == kProtocolIcmp) return false;
    if (g.UseMeanThroughput && g.MeanThroughputKbps != 0 && g.AdjustDelay) return true;
    return g.UsePacketRate && g.PacketsPerSecond != 0 && protocol == kProtocolUdp;
}

bool UsesDelayLaw(const CnxParameters& row, int32_t protocol, bool unitary) {
    return unitary && row.Generator.DelayMode == MODE_LAW && !RegulatorPacesByDelay(row.Generator, protocol);
}

}  // namespace

int32_t RowLawIndex(const CnxParameters& row, const ContextRecord& ctx, MissingLaw what) {
    if (what == MissingLaw::Delay) return row.Generator.DelayLawIndex;
    return ctx.UnitaryMode ? row.Generator.VolumeLawIndex : ctx.AutoVolumeLawIndex;
}

MissingLaw CheckRowLaws(const CnxParameters& row, const ContextRecord& ctx) {
    return CheckRowLaws(row, row.Protocol, ctx);
}

MissingLaw CheckRowLaws(const CnxParameters& row, int32_t protocol, const ContextRecord& ctx) {
    const bool unitary = ctx.UnitaryMode != 0;
    if (UsesVolumeLaw(row, protocol, unitary) && !LawChosen(RowLawIndex(row, ctx, MissingLaw::Volume)))
        return MissingLaw::Volume;
    if (UsesDelayLaw(row, protocol, unitary) && !LawChosen(RowLawIndex(row, ctx, MissingLaw::Delay)))
        return MissingLaw::Delay;
    return MissingLaw::None;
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

}  // namespace nv
