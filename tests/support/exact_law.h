#pragma once
// Laws for tests that need an exact volume or delay from a law the law editor
// accepts (Beta above Alpha): a uniform law of v to v + 1, drawn with a random
// source whose every draw is 0, gives v.
#include <cstdio>

#include "generator/config/context_record.h"
#include "generator/engine/laws/law_draws.h"
#include "platform/text/fixed_text.h"

namespace nvtest {

inline LawGenerator ExactLaw(double v) {
    return LawGenerator{LAW_UNIFORM, {}, v, v + 1};
}

// Every draw 0 while it lives (fixed sizes and laws need no other draw).
class ZeroDraws : public nv::RandomSource {
public:
    ZeroDraws() { nv::SetRandomSource(this); }
    ~ZeroDraws() override { nv::SetRandomSource(nullptr); }
    ZeroDraws(const ZeroDraws&) = delete;
    ZeroDraws& operator=(const ZeroDraws&) = delete;
    int Rand() override { return 0; }
    uint32_t Rand32() override { return 0; }
};

// Every entry of the three tables named ("Law 1" ...) with a law the editor
// accepts, as a cleared record has none.
inline void NameEveryLaw(ContextRecord& ctx) {
    for (LawEntry* table : {ctx.StartTimeLaws, ctx.VolumeLaws, ctx.DelayLaws})
        for (int i = 0; i < nv::kLawCount; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Law %d", i + 1);
            nv::CopyToField(table[i].Name, name);
            table[i].Generator = ExactLaw(1);
        }
}

}  // namespace nvtest
