#pragma once
// The per-packet value generators of a connection that sends (a sender
// connection, or a receiver row in the Generator mode): the packet size, the
// fill character and the inter-packet delay, by the row's value mode. The generator state lives in
// the connection's send context: any type with the fields below will do.
//
//   int32_t SizeAlternateLast; int32_t SizeRampValue; uint8_t SizeRampDown;
//   uint8_t FillAlternateLast; uint8_t FillRampValue; uint8_t FillRampDown;
//   int32_t DelayAlternateLast; int32_t DelayRampValue; uint8_t DelayRampDown;
//   LawGenerator DelayLawInUse; uint8_t DelayLawHeld;
#include <atomic>
#include <cstdint>

#include "generator/engine/laws/law_draws.h"
#include "generator/engine/laws/live_laws.h"
#include "generator/config/context_record.h"

namespace nv {

// State of the two generators, for callers without a send context.
struct ValueGeneratorState {
    int32_t SizeAlternateLast = 0;
    int32_t SizeRampValue = 0;
    uint8_t SizeRampDown = 0;
    uint8_t FillAlternateLast = 0;
    uint8_t FillRampValue = 0;
    uint8_t FillRampDown = 0;
};

// Next packet size in bytes; 0 = the configuration gives no valid size.
// A ramp step of 0 is set to 1 in the configuration.
template <class State>
int32_t NextPacketSize(const ContextRecord& ctx, GeneratorParameters& g, State& st) {
    if (!ctx.UnitaryMode) return ctx.AutoDataSize;
    switch (g.SizeMode) {
        case MODE_FIXED:
            return g.SizeFixed;
        case MODE_RANDOMIZED: {
            if (g.SizeRandomMax <= g.SizeRandomMin) return 0;
            const int64_t span = int64_t(g.SizeRandomMax) - g.SizeRandomMin;
            const int64_t v = RandBelow(span) + g.SizeRandomMin;
            return v < 0 ? 0 : int32_t(v);
        }
        case MODE_ALTERNATED: {
            const int32_t v =
                st.SizeAlternateLast == g.SizeAlternateFirst ? g.SizeAlternateSecond : g.SizeAlternateFirst;
            st.SizeAlternateLast = v;
            return v;
        }
        case MODE_RAMP: {
            if (g.SizeRampMax <= g.SizeRampMin || g.SizeRampMin == 0) return 0;
            if (g.SizeRampStep == 0) g.SizeRampStep = 1;
            const int64_t step = g.SizeRampStep;
            int64_t v;
            if (st.SizeRampDown) {
                v = st.SizeRampValue - step;
                if (v <= g.SizeRampMin) {
                    v = g.SizeRampMin;
                    st.SizeRampDown = 0;
                }
            } else if (st.SizeRampValue == 0) {
                v = g.SizeRampMin;
            } else {
                v = st.SizeRampValue + step;
                if (v >= g.SizeRampMax) {
                    v = g.SizeRampMax;
                    st.SizeRampDown = 1;
                }
            }
            // A negative step can leave the range: keep the value within it.
            if (v < g.SizeRampMin) v = g.SizeRampMin;
            if (v > g.SizeRampMax) v = g.SizeRampMax;
            st.SizeRampValue = int32_t(v);
            return int32_t(v);
        }
        default:
            return 0;
    }
}

// Next fill character of the packet contents.
template <class State>
uint8_t NextFillChar(const ContextRecord& ctx, GeneratorParameters& g, State& st) {
    if (!ctx.UnitaryMode) return 0x30;
    switch (g.FillMode) {
        case MODE_FIXED:
            return uint8_t(g.FillFixed & 0xFF);
        case MODE_RANDOMIZED: {
            if (g.FillRandomMax <= g.FillRandomMin) return 0;
            const int64_t span = int64_t(g.FillRandomMax) - g.FillRandomMin;
            return uint8_t((RandBelow(span) + g.FillRandomMin) & 0xFF);
        }
        case MODE_ALTERNATED: {
            const int32_t v =
                st.FillAlternateLast == g.FillAlternateFirst ? g.FillAlternateSecond : g.FillAlternateFirst;
            st.FillAlternateLast = uint8_t(v & 0xFF);
            return st.FillAlternateLast;
        }
        case MODE_RAMP: {
            if (g.FillRampTo <= g.FillRampFrom || g.FillRampFrom == 0) return 0;
            if (g.FillRampStep == 0) g.FillRampStep = 1;
            const int64_t step = g.FillRampStep;
            int64_t v;
            if (st.FillRampDown) {
                v = ((int64_t(st.FillRampValue) - step) % 256 + 256) % 256;
                if (v <= g.FillRampFrom) {
                    v = g.FillRampFrom;
                    st.FillRampDown = 0;
                }
            } else if (st.FillRampValue == 0) {
                v = g.FillRampFrom;
            } else {
                v = ((int64_t(st.FillRampValue) + step) % 256 + 256) % 256;
                if (v >= g.FillRampTo) {
                    v = g.FillRampTo;
                    st.FillRampDown = 1;
                }
            }
            st.FillRampValue = uint8_t(v & 0xFF);
            return st.FillRampValue;
        }
        default:
            return 0;
    }
}

// Next inter-packet delay in milliseconds (0 in Automatic Mode). A ramp step
// of 0 is set to 1 in the configuration.
template <class State>
int32_t NextInterPacketDelay(const ContextRecord& ctx, GeneratorParameters& g, State& c) {
    if (!ctx.UnitaryMode) return 0;
    switch (g.DelayMode) {
        case MODE_FIXED:
            return g.DelayFixed;
        case MODE_RANDOMIZED: {
            if (g.DelayRandomMax <= g.DelayRandomMin) return 0;
            const int64_t v = RandBelow(int64_t{g.DelayRandomMax} - g.DelayRandomMin) + g.DelayRandomMin;
            return v < 0 ? 0 : static_cast<int32_t>(v);
        }
        case MODE_ALTERNATED: {
            int32_t v = c.DelayAlternateLast == g.DelayAlternateFirst ? g.DelayAlternateSecond : g.DelayAlternateFirst;
            c.DelayAlternateLast = v;
            return v;
        }
        case MODE_RAMP: {
            if (g.DelayRampMax <= g.DelayRampMin || g.DelayRampMin == 0) return 0;
            if (g.DelayRampStep == 0) g.DelayRampStep = 1;
            int64_t v;
            if (c.DelayRampDown) {
                v = int64_t{c.DelayRampValue} - g.DelayRampStep;
                if (v <= g.DelayRampMin) {
                    v = g.DelayRampMin;
                    c.DelayRampDown = 0;
                }
            } else if (c.DelayRampValue == 0) {
                v = g.DelayRampMin;
            } else {
                v = int64_t{c.DelayRampValue} + g.DelayRampStep;
                if (v >= g.DelayRampMax) {
                    v = g.DelayRampMax;
                    c.DelayRampDown = 1;
                }
            }
            if (v < g.DelayRampMin) v = g.DelayRampMin;
            if (v > g.DelayRampMax) v = g.DelayRampMax;
            c.DelayRampValue = static_cast<int32_t>(v);
            return c.DelayRampValue;
        }
        case MODE_LAW: {
            // A save in the law editor may move the index while the row runs.
            // A row whose law is deleted while it runs keeps drawing from the
            // law it had until it ends; its next start is refused.
            const int k = std::atomic_ref<int32_t>(g.DelayLawIndex).load(std::memory_order_relaxed);
            if (k >= 0 && k < kLawCount) {
                c.DelayLawInUse = ReadLiveLaw(ctx.DelayLaws[k]);
                c.DelayLawHeld = 1;
            } else if (!c.DelayLawHeld) {
                return 0;
            }
            double d = DrawLawValue(c.DelayLawInUse);
            for (int n = 0; d < 0 && n < 1000; ++n) d = DrawLawValue(c.DelayLawInUse);
            return d < 0 ? 0 : (d > 2147483647.0 ? 2147483647 : static_cast<int32_t>(d));
        }
        default:
            return 0;
    }
}

}  // namespace nv
