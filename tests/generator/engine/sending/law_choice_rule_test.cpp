// Which rows the law rule refuses: a volume or delay law index that names no
// entry of its table, where the row would draw from it, and only there.
#include "generator/engine/sending/law_choice_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(LawChoiceRule, RefusesALawIndexOutsideItsTableWhereTheRowDrawsFromIt) {
    struct Case {
        const char* what;
        bool unitary;
        int32_t protocol, type, delayMode, volumeLaw, delayLaw;
        bool packetRate;  // a packet rate of 100 a second
        nv::MissingLaw expected;
    };
    const Case cases[] = {
        {"delays from law -1", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, 0, -1, false,
         nv::MissingLaw::Delay},
        {"delays from a law past the table", true, nv::kProtocolTcp, GENERATOR_FILE, MODE_LAW, 0, 20, false,
         nv::MissingLaw::Delay},
        {"an ICMP row's reply wait from law -1", true, nv::kProtocolIcmp, GENERATOR_PACKETS, MODE_LAW, -1, -1,
         true, nv::MissingLaw::Delay},
        {"delays from the last law", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, -1, 19, false,
         nv::MissingLaw::None},
        {"fixed delays, no delay law", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_FIXED, -1, -1, false,
         nv::MissingLaw::None},
        {"a packet rate paces a UDP row", true, nv::kProtocolUdp, GENERATOR_PACKETS, MODE_LAW, 0, -1, true,
         nv::MissingLaw::None},
        {"a packet rate does not pace a TCP row", true, nv::kProtocolTcp, GENERATOR_PACKETS, MODE_LAW, 0, -1, true,
         nv::MissingLaw::Delay},
        {"law generator without a volume law", true, nv::kProtocolUdp, GENERATOR_LAW, MODE_LAW, -1, -1, false,
         nv::MissingLaw::Volume},
        {"automatic mode: no delays, the automatic volume law", false, nv::kProtocolTcp, GENERATOR_PACKETS,
         MODE_LAW, 3, -1, false, nv::MissingLaw::None},
    };
    auto ctx = std::make_unique<ContextRecord>();
    for (const Case& c : cases) {
        std::memset(ctx.get(), 0, sizeof *ctx);
        ctx->UnitaryMode = c.unitary ? 1 : 0;
        ctx->AutoVolumeLawIndex = 2;
        CnxParameters& row = ctx->SenderCnx[0];
        row.Protocol = c.protocol;
        row.Generator.GeneratorType = c.type;
        row.Generator.DelayMode = c.delayMode;
        row.Generator.VolumeLawIndex = c.volumeLaw;
        row.Generator.DelayLawIndex = c.delayLaw;
        row.Generator.UsePacketRate = c.packetRate;
        row.Generator.PacketsPerSecond = 100;
        EXPECT_EQ(nv::CheckRowLaws(row, *ctx), c.expected) << c.what;
    }
    ctx->AutoVolumeLawIndex = -1;
    EXPECT_EQ(nv::CheckRowLaws(ctx->SenderCnx[0], *ctx), nv::MissingLaw::Volume) << "automatic mode, law -1";
}

}  // namespace
