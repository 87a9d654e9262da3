// Which rows the law rule refuses: a volume or delay law index that selects
// no law of its table (or one whose values the law editor refuses), where
// the row would draw from it, and only there; the texts that say why.
#include "generator/engine/sending/law_choice_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "generator/engine/receiving/rx_cnx_status.h"
#include "platform/text/fixed_text.h"

namespace {

// Laws 0 to 3 of every table named and usable; the other entries free.
void NameLaws(ContextRecord& ctx) {
    // Every table gets the same laws, so a case's result depends only on which table the row draws
    // from and the index it gives.
    for (LawEntry* table : {ctx.StartTimeLaws, ctx.VolumeLaws, ctx.DelayLaws})
        for (int i = 0; i < 4; ++i) {
            // Entries 4 and up keep the name and generator zeroed by the caller's memset, which
            // the "free entry" cases rely on.
            nv::CopyToField(table[i].Name, ("Law " + std::to_string(i)).c_str());
            // Law i is uniform from 10(i+1) to 10(i+2), so law 0 spans 10 to 20 and law 3 spans 40
            // to 50; Beta exceeds Alpha and both are 0 or more, the values the second test then
            // breaks one at a time.
            table[i].Generator = {LAW_UNIFORM, {}, 10.0 * (i + 1), 10.0 * (i + 2)};
        }
}

// A delay index counts only in MODE_LAW, and not when a packet rate paces a UDP row. A volume
// index counts only for GENERATOR_LAW, or comes from the context's automatic volume law when
// UnitaryMode is 0.
TEST(LawChoiceRule, RefusesALawIndexOutsideItsTableWhereTheRowDrawsFromIt) {
    struct Case {
        const char* what;
        bool unitary;
        int32_t protocol, type, delayMode, volumeLaw, delayLaw;
        bool packetRate;  // a packet rate of 100 a second
        // Which law CheckRowLaws names as missing, or None when the row may start.
        nv::MissingLaw expected;
    };
    // Index 20 lies past the table and 10 on an unnamed entry inside it; both are refused alike,
    // while 3, the last named law, passes. The ICMP row is refused despite its packet rate.
    const Case cases[] = {
        {"delays from law -1", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, 0, -1, false,
         nv::MissingLaw::Delay},
        {"delays from a law past the table", true, nv::kProtocolTcp, GENERATOR_FILE, MODE_LAW, 0, 20, false,
         nv::MissingLaw::Delay},
        {"an ICMP row's reply wait from law -1", true, nv::kProtocolIcmp, GENERATOR_PACKETS, MODE_LAW, -1, -1,
         true, nv::MissingLaw::Delay},
        {"delays from the last law", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, -1, 3, false,
         nv::MissingLaw::None},
        {"delays from a free entry", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, -1, 10, false,
         nv::MissingLaw::Delay},
        {"a law generator's volume from a free entry", true, nv::kProtocolTcp, GENERATOR_LAW, MODE_FIXED, 4,
         0, false, nv::MissingLaw::Volume},
        {"fixed delays, no delay law", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_FIXED, -1, -1, false,
         nv::MissingLaw::None},
        {"a packet rate paces a UDP row", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, 0, -1, true,
         nv::MissingLaw::None},
        {"a packet rate does not pace a TCP row", true, nv::kProtocolTcp, GENERATOR_PACKETS, MODE_LAW, 0, -1,
         true, nv::MissingLaw::Delay},
        {"law generator without a volume law", true, nv::kProtocolUdp, GENERATOR_LAW, MODE_LAW, -1, -1, false,
         nv::MissingLaw::Volume},
        {"automatic mode: no delays, the automatic volume law", false, nv::kProtocolTcp, GENERATOR_PACKETS,
         MODE_LAW, 3, -1, false, nv::MissingLaw::None},
    };
    auto ctx = std::make_unique<ContextRecord>();
    for (const Case& c : cases) {
        // Clearing the whole record before each case keeps any row field, automatic index or law
        // entry from leaking into the next case.
        std::memset(ctx.get(), 0, sizeof *ctx);
        NameLaws(*ctx);
        ctx->UnitaryMode = c.unitary ? 1 : 0;
        // Automatic volume law 2 is named, so the automatic-mode case passes; unitary cases use
        // the row's own index instead, as the "free entry" volume case (index 4, refused) shows.
        ctx->AutoVolumeLawIndex = 2;
        CnxParameters& row = ctx->SenderCnx[0];
        row.Protocol = c.protocol;
        row.Generator.GeneratorType = c.type;
        row.Generator.DelayMode = c.delayMode;
        row.Generator.VolumeLawIndex = c.volumeLaw;
        row.Generator.DelayLawIndex = c.delayLaw;
        row.Generator.UsePacketRate = c.packetRate;
        // Every row gets a rate of 100; only UsePacketRate decides whether it paces.
        row.Generator.PacketsPerSecond = 100;
        EXPECT_EQ(nv::CheckRowLaws(row, *ctx), c.expected) << c.what;
    }
    // The row still holds the last case, the automatic-mode one, so only the automatic index
    // changes. With -1 selecting no law, the volume is refused although the row asks for packets.
    ctx->AutoVolumeLawIndex = -1;
    EXPECT_EQ(nv::CheckRowLaws(ctx->SenderCnx[0], *ctx), nv::MissingLaw::Volume) << "automatic mode, law -1";
}

// A named law whose values fail the editor's checks is refused like a missing one. ChooseLiveLaw
// gives the editor's reason, and LawRefusalText gives the connection's message, which tells an
// unusable law from an unselected one.
TEST(LawChoiceRule, ALawWhoseValuesTheEditorRefusesIsRefusedNamingTheLawAndWhy) {
    auto ctx = std::make_unique<ContextRecord>();
    std::memset(ctx.get(), 0, sizeof *ctx);
    NameLaws(*ctx);
    ctx->UnitaryMode = 1;
    CnxParameters& row = ctx->SenderCnx[0];
    row.Protocol = nv::kProtocolUdp;
    row.Generator.GeneratorType = GENERATOR_LAW;
    row.Generator.DelayMode = MODE_LAW;
    row.Generator.VolumeLawIndex = 1;
    row.Generator.DelayLawIndex = 2;
    // Baseline: volume law 1 and delay law 2, both set by NameLaws, pass, so each later refusal
    // comes from the single altered entry.
    EXPECT_EQ(nv::CheckRowLaws(row, *ctx), nv::MissingLaw::None);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // After the type and an empty field come the two values the reasons name. Gauss 9 with
    // deviation 4 fails because 4 exceeds 9/3 = 3; 1e16 fails on its written length; infinity and
    // NaN fail "0 or more" rather than passing as large numbers.
    struct Case {
        LawGenerator law;
        const char* reason;
    } cases[] = {
        {{LAW_UNIFORM, {}, -50, -10}, "Alpha should be a number of 0 or more"},
        {{LAW_UNIFORM, {}, 20, 20}, "Beta should be greater than Alpha"},
        {{LAW_EXPONENTIAL, {}, -1, 0}, "Lambda should be a number of 0 or more"},
        {{LAW_EXPONENTIAL, {}, inf, 0}, "Lambda should be a number of 0 or more"},
        {{LAW_EXPONENTIAL, {}, 0, 0}, "Lambda should be greater than 0"},
        {{LAW_GAUSS, {}, -100, 5}, "Average should be a number of 0 or more"},
        {{LAW_GAUSS, {}, 9, 4}, "The Standard Deviation should be smaller or equal to the Average/3"},
        {{LAW_PARETO, {}, 0, 0}, "a should be greater than 0"},
        {{LAW_PARETO, {}, 10, nan}, "Beta should be a number of 0 or more"},
        {{LAW_UNIFORM, {}, 1, 1e16}, "Beta should be written in at most 15 characters"},
    };
    // Only delay law 2, the row's delay law, changes, so the row is refused on its delay and the
    // connection text stays the same whatever the reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ctx->DelayLaws[2].Generator = c.law;
        EXPECT_EQ(nv::CheckRowLaws(row, *ctx), nv::MissingLaw::Delay);
        // ChooseLiveLaw is asked by table and index alone, with no row, and its reason is the
        // editor's text.
        EXPECT_EQ(nv::ChooseLiveLaw(*ctx, LAW_TABLE_DELAY, 2).reason, c.reason);
        EXPECT_EQ(nv::LawRefusalText(row, *ctx, nv::MissingLaw::Delay),
                  "Connection failed: the delay law of this connection cannot be used.");
    }
    // A valid delay law (5 to 6) comes back before volume law 1 gets a NaN Lambda, so the volume
    // is the only refusal left.
    ctx->DelayLaws[2].Generator = {LAW_UNIFORM, {}, 5, 6};
    ctx->VolumeLaws[1].Generator = {LAW_EXPONENTIAL, {}, nan, 0};
    EXPECT_EQ(nv::CheckRowLaws(row, *ctx), nv::MissingLaw::Volume);
    EXPECT_EQ(nv::LawRefusalText(row, *ctx, nv::MissingLaw::Volume),
              "Connection failed: the volume law of this connection cannot be used.");
    // Entry 7 is unnamed, so the text changes from "cannot be used" to "no Mathematical Law is
    // selected".
    row.Generator.VolumeLawIndex = 7;
    EXPECT_EQ(nv::LawRefusalText(row, *ctx, nv::MissingLaw::Volume),
              "Connection aborted: no Mathematical Law is selected for this connection.");

    // A receiver row draws only in the Generator mode; its status codes.
    CnxParameters& rx = ctx->ReceiverCnx[0];
    // The copy keeps volume index 7 and the spoiled law 1 tables. Delay index 9 is unnamed yet
    // passes in echoer mode, because nothing is drawn there; in generator mode it is refused.
    rx = row;
    rx.Generator.GeneratorType = GENERATOR_PACKETS;
    rx.Generator.DelayLawIndex = 9;
    rx.WorkingMode = nv::kModeEchoer;
    EXPECT_EQ(nv::CheckReceiverRowLaws(rx, *ctx), nv::MissingLaw::None);
    rx.WorkingMode = nv::kModeGenerator;
    EXPECT_EQ(nv::CheckReceiverRowLaws(rx, *ctx), nv::MissingLaw::Delay);
    // For a receiver the refusal becomes a status code rather than a text.
    EXPECT_EQ(nv::ReceiverLawRefusal(rx, *ctx, nv::MissingLaw::Delay), RX_STATUS_NO_DELAY_LAW);
    // With delay law 0 valid, GENERATOR_LAW draws volume from the still unnamed index 7:
    // NO_VOLUME_LAW. Index 1, named but holding a NaN Lambda, gives UNUSABLE_VOLUME_LAW instead.
    rx.Generator.DelayLawIndex = 0;
    rx.Generator.GeneratorType = GENERATOR_LAW;
    EXPECT_EQ(nv::ReceiverLawRefusal(rx, *ctx, nv::CheckReceiverRowLaws(rx, *ctx)), RX_STATUS_NO_VOLUME_LAW);
    rx.Generator.VolumeLawIndex = 1;
    EXPECT_EQ(nv::ReceiverLawRefusal(rx, *ctx, nv::CheckReceiverRowLaws(rx, *ctx)),
              RX_STATUS_UNUSABLE_VOLUME_LAW);
    EXPECT_STREQ(nv::RxCnxStatusText(RX_STATUS_UNUSABLE_VOLUME_LAW, 1),
                 "Problem: the volume law of this connection cannot be used (see its law editor).");

    // The automatic mode's start time law.
    for (int32_t index : {0, 3}) {
        // Start time laws 0 and 3 are named uniform laws; an empty string means accepted.
        ctx->AutoStartLawIndex = index;
        EXPECT_EQ(nv::StartTimeLawRefusal(*ctx), "") << index;
    }
    // -1, just past the named laws (4) and well past them (20) are all treated as no selection.
    for (int32_t index : {-1, 4, 20}) {
        ctx->AutoStartLawIndex = index;
        EXPECT_EQ(nv::StartTimeLawRefusal(*ctx),
                  "You can't start the Automatic Mode: no starting time law is selected.")
            << index;
    }
    ctx->AutoStartLawIndex = 1;
    // Gauss 10 with deviation 1 passes the value checks (1 ≤ 10/3), so the refusal comes from the
    // start time table's offer alone.
    ctx->StartTimeLaws[1].Generator = {LAW_GAUSS, {}, 10, 1};  // not offered for start times
    EXPECT_EQ(nv::StartTimeLawRefusal(*ctx),
              "You can't start the Automatic Mode: its starting time law cannot be used.");
    EXPECT_EQ(nv::ChooseLiveLaw(*ctx, LAW_TABLE_START_TIME, 1).reason, "this table offers no law of its type");
}

}  // namespace
