#pragma once
#include <cstdint>
#include <deque>

#include "generator/engine/laws/law_draws.h"

namespace nvtest {

// Hands out queued values; once a queue is empty its last value repeats.
class FakeRandom : public nv::RandomSource {
public:
    std::deque<int> rands;
    std::deque<uint32_t> rand32s;
    int Rand() override { return Next(rands, lastRand_); }
    uint32_t Rand32() override { return Next(rand32s, lastRand32_); }

private:
    template <class T>
    static T Next(std::deque<T>& q, T& last) {
        if (!q.empty()) {
            last = q.front();
            q.pop_front();
        }
        return last;
    }
    int lastRand_ = 0;
    uint32_t lastRand32_ = 0x7FFFFFFF;
};

}  // namespace nvtest
