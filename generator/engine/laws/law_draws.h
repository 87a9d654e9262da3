#pragma once
// Traffic laws (Uniform, Exponential, Pareto, Gauss): one draw, the smallest
// and largest value, and the probability of one integer value.
//
// Draws come from a random source that tests can replace: by default every
// thread has its own generator, seeded once when the thread first draws.
#include <cstdint>

#include "generator/config/context_record.h"

namespace nv {

// Where the law draws and the randomized value modes take their randomness.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // An integer 0 to 32,767.
    virtual int Rand() = 0;
    // A uniform 32-bit value (the Gauss draw's cumulative probability).
    virtual uint32_t Rand32() = 0;
};

// Replaces the random source of every thread (nullptr: back to the per-thread
// default). The source must outlive every draw made while it is installed and
// must be safe to call from the threads that draw.
void SetRandomSource(RandomSource* source);

class ScopedRandomSource {
public:
    explicit ScopedRandomSource(RandomSource* source) { SetRandomSource(source); }
    ~ScopedRandomSource() { SetRandomSource(nullptr); }
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;
};

// 0 to 32,767 from the current source (the randomized value modes draw
// through RandBelow).
int Rand();

// 0 to span - 1, each as likely (span >= 1): from Rand() while span fits its
// 32,768 values, else from Rand32(); a draw beyond the last whole multiple of
// span is made again (at most kMaxRedraws times).
int64_t RandBelow(int64_t span);
inline constexpr int kMaxRedraws = 64;

// Law draws retry a negative Gauss value at most this often, then give 0.
inline constexpr int kGaussMaxRetries = 1000;

}  // namespace nv

// 0 to 32,767: the random value of one law draw.
int SeededRand();

// One draw of the law: a real 0 or more (D + 0.5, so the integer part is the
// rounded value). A kind outside 0..3 gives 0.0.
double DrawLawValue(const LawGenerator& law);

// One Gauss draw around the average with the deviation, as a 32-bit integer.
int32_t GaussDraw(double average, double deviation);

uint64_t GetLawMinimum(const LawGenerator& law);
uint64_t GetLawMaximum(const LawGenerator& law);

// Probability of the integer value c (flag has no effect; the law editor passes 1).
double ExponentialValueProbability(double lambda, int flag, double c);
double ParetoValueProbability(double beta, double a, int flag, double c);
double GaussValueDensity(double average, double deviation, int flag, double c);
