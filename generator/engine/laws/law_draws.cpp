/*
 * Draws the values of the four traffic laws, and gives each law's smallest and largest value and
 * the probability of one integer value. Randomness comes from Source(): a source installed through
 * an atomic pointer, or else a thread-local mt19937 seeded at that thread's first draw. Uniform,
 * exponential and Pareto invert their law on a 15-bit draw. Gauss turns a 32-bit draw into a
 * cumulative probability and finds its z by interpolating in the table of the normal distribution
 * function, with kGaussTail beyond it. Bound, ToUnsigned and TruncateToInt32 clamp the results to
 * their types' ranges.
 */
#include "generator/engine/laws/law_draws.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace {

// Standard normal distribution function at z = k / 100 (k = 0..299), as
// printed in four-decimal tables, times 4,294,967,295, truncated.
constexpr uint32_t kGaussTable[300] = {
    0x7FFFFFFF, 0x810624DC, 0x820C49B9, 0x83126E97, 0x84189374, 0x85182A98, 0x861E4F75, 0x87247453,
    0x882A9930, 0x8930BE0D, 0x8A305531, 0x8B367A0F, 0x8C3C9EEC, 0x8D3C3610, 0x8E425AED, 0x8F41F212,
    0x904816EF, 0x9147AE13, 0x92474538, 0x9346DC5C, 0x944D0139, 0x954C985E, 0x964C2F82, 0x974BC6A7,
    0x9844D013, 0x99446737, 0x9A43FE5B, 0x9B3D07C7, 0x9C3C9EEC, 0x9D35A857, 0x9E2EB1C3, 0x9F27BB2F,
    0xA020C49B, 0xA119CE06, 0xA212D772, 0xA3055325, 0xA3FE5C91, 0xA4F0D844, 0xA5E353F7, 0xA6D5CFAA,
    0xA7C84B5D, 0xA8BAC710, 0xA9AD42C3, 0xAA9930BD, 0xAB851EB7, 0xAC710CB1, 0xAD5CFAAC, 0xAE48E8A6,
    0xAF34D6A0, 0xB01A36E2, 0xB10624DC, 0xB1EB851E, 0xB2D0E55F, 0xB3AFB7E8, 0xB4951829, 0xB573EAB2,
    0xB6594AF4, 0xB7381D7D, 0xB810624D, 0xB8EF34D5, 0xB9C779A5, 0xBAA64C2E, 0xBB7E90FE, 0xBC56D5CE,
    0xBD288CE6, 0xBE00D1B6, 0xBED288CD, 0xBFA43FE5, 0xC06F6943, 0xC141205A, 0xC20C49B9, 0xC2D77318,
    0xC3A29C76, 0xC46DC5D5, 0xC532617B, 0xC5FD8AD9, 0xC6C2267F, 0xC780346C, 0xC844D012, 0xC902DE00,
    0xC9C0EBED, 0xCA7EF9DA, 0xCB3D07C7, 0xCBF487FB, 0xCCAC0830, 0xCD638864, 0xCE1B0899, 0xCECBFB14,
    0xCF837B49, 0xD0346DC5, 0xD0DED287, 0xD18FC503, 0xD23A29C6, 0xD2E48E89, 0xD38EF34C, 0xD432CA56,
    0xD4DD2F19, 0xD5810624, 0xD624DD2E, 0xD6C2267F, 0xD75F6FD1, 0xD80346DB, 0xD89A0274, 0xD9374BC5,
    0xD9CE075E, 0xDA64C2F7, 0xDAFB7E90, 0xDB923A28, 0xDC226808, 0xDCB295E9, 0xDD42C3C9, 0xDDD2F1A9,
    0xDE5C91D0, 0xDEECBFB0, 0xDF765FD7, 0xDFF97246, 0xE083126D, 0xE10624DC, 0xE189374A, 0xE20C49B9,
    0xE288CE6F, 0xE30BE0DD, 0xE3886593, 0xE404EA49, 0xE47AE146, 0xE4F765FC, 0xE56D5CF9, 0xE5E353F6,
    0xE652BD3B, 0xE6C8B438, 0xE7381D7C, 0xE7A786C1, 0xE816F005, 0xE87FCB91, 0xE8EF34D5, 0xE9581061,
    0xE9C0EBED, 0xEA29C778, 0xEA8C154B, 0xEAEE631E, 0xEB50B0F1, 0xEBB2FEC4, 0xEC154C97, 0xEC710CB1,
    0xECD35A84, 0xED2F1A9E, 0xED8ADAB9, 0xEDE00D1A, 0xEE3BCD34, 0xEE90FF96, 0xEEE631F7, 0xEF3B6459,
    0xEF8A0901, 0xEFDF3B63, 0xF02DE00C, 0xF07C84B4, 0xF0CB295D, 0xF119CE06, 0xF161E4F6, 0xF1B0899F,
    0xF1F8A08F, 0xF240B77F, 0xF288CE6F, 0xF2CA57A6, 0xF3126E96, 0xF353F7CD, 0xF3958105, 0xF3D70A3C,
    0xF4189373, 0xF45A1CAB, 0xF4951829, 0xF4D6A160, 0xF5119CDF, 0xF54C985E, 0xF58793DC, 0xF5BC01A2,
    0xF5F6FD21, 0xF62B6AE6, 0xF6666665, 0xF69AD42B, 0xF6CF41F1, 0xF703AFB6, 0xF7318FC4, 0xF765FD89,
    0xF793DD96, 0xF7C1BDA4, 0xF7F62B69, 0xF8240B77, 0xF84B5DCB, 0xF8793DD8, 0xF8A71DE5, 0xF8CE703A,
    0xF8FC5047, 0xF923A29B, 0xF94AF4EF, 0xF9724744, 0xF9999998, 0xF9C0EBED, 0xF9E1B088, 0xFA0902DD,
    0xFA29C778, 0xFA5119CD, 0xFA71DE68, 0xFA92A304, 0xFAB3679F, 0xFAD42C3B, 0xFAF4F0D7, 0xFB15B572,
    0xFB2FEC55, 0xFB50B0F1, 0xFB6AE7D4, 0xFB8BAC70, 0xFBA5E352, 0xFBC01A35, 0xFBDA5118, 0xFBF487FB,
    0xFC0EBEDE, 0xFC28F5C1, 0xFC432CA4, 0xFC56D5CE, 0xFC710CB1, 0xFC84B5DB, 0xFC9EECBE, 0xFCB295E8,
    0xFCCCCCCB, 0xFCE075F6, 0xFCF41F20, 0xFD07C84A, 0xFD1B7174, 0xFD2F1A9E, 0xFD42C3C8, 0xFD566CF3,
    0xFD638864, 0xFD77318E, 0xFD8ADAB8, 0xFD97F62A, 0xFDAB9F54, 0xFDB8BAC6, 0xFDC5D637, 0xFDD97F61,
    0xFDE69AD3, 0xFDF3B644, 0xFE00D1B6, 0xFE147AE0, 0xFE219651, 0xFE2EB1C3, 0xFE3BCD34, 0xFE425AED,
    0xFE4F765E, 0xFE5C91D0, 0xFE69AD41, 0xFE76C8B3, 0xFE7D566B, 0xFE8A71DD, 0xFE978D4E, 0xFE9E1B07,
    0xFEAB3679, 0xFEB1C431, 0xFEBEDFA3, 0xFEC56D5B, 0xFECBFB14, 0xFED91686, 0xFEDFA43E, 0xFEE631F7,
    0xFEF34D69, 0xFEF9DB21, 0xFF0068DA, 0xFF06F693, 0xFF0D844C, 0xFF141204, 0xFF1A9FBD, 0xFF212D76,
    0xFF27BB2E, 0xFF2E48E7, 0xFF34D6A0, 0xFF3B6459, 0xFF41F211, 0xFF487FCA, 0xFF4F0D83, 0xFF559B3C,
    0xFF58E218, 0xFF5C28F4, 0xFF62B6AD, 0xFF694466, 0xFF6C8B42, 0xFF6FD21E, 0xFF765FD7, 0xFF79A6B4,
    0xFF7CED90, 0xFF837B49, 0xFF86C225, 0xFF8A0901, 0xFF8D4FDE, 0xFF9096BA, 0xFF972473, 0xFF9A6B4F,
    0xFF9DB22C, 0xFFA0F908, 0xFFA43FE4, 0xFFA786C1,
};

// A point of the upper tail: z and its cumulative probability on the same scale as kGaussTable.
// The entries rise in both fields, and the last p is the largest 32-bit value, so a search through
// them always ends within the array.
struct GaussTail {
    double z;
    uint32_t p;
};
constexpr GaussTail kGaussTail[9] = {
    {3.0, 0xFFAACD9Du},   {3.291, 0xFFDF3B63u}, {3.891, 0xFFFCB922u},
    {4.417, 0xFFFFAC1Cu}, {4.892, 0xFFFFF79Bu}, {5.327, 0xFFFFFF28u},
    {5.731, 0xFFFFFFE9u}, {6.109, 0xFFFFFFFCu}, {7.0, 0xFFFFFFFFu},
};

constexpr double kMaxDouble = std::numeric_limits<double>::max();

// The default source: one generator per thread, seeded once from the clock,
// the thread and the system's entropy.
class ThreadSource final : public nv::RandomSource {
public:
    ThreadSource() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock, the thread's identity and the system's entropy are mixed, so threads started
        // together still draw different sequences.
        std::seed_seq seq{uint64_t(now), uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id())),
                          uint64_t(std::random_device{}())};
        engine_.seed(seq);
    }
    // The low 15 bits of the 32-bit output give 0 to 32,767.
    int Rand() override { return int(engine_() & 0x7FFF); }
    uint32_t Rand32() override { return uint32_t(engine_()); }

private:
    std::mt19937 engine_;
};

// Release in SetRandomSource pairs with acquire in Source(): a thread that sees the pointer also
// sees the source fully built.
std::atomic<nv::RandomSource*> g_Override{nullptr};

nv::RandomSource& Source() {
    if (nv::RandomSource* s = g_Override.load(std::memory_order_acquire)) return *s;
    // Built the first time each thread draws without an installed source.
    thread_local ThreadSource source;
    return source;
}

// Below 0 (and not a number) -> 0, above the largest finite double -> that.
double Bound(double v) {
    // The negated comparison also catches NaN, which compares false with everything; +infinity
    // becomes the largest finite double.
    if (!(v >= 0.0)) return 0.0;
    return v > kMaxDouble ? kMaxDouble : v;
}

uint64_t ToUnsigned(double v) {
    v = Bound(v);
    // 2^64 and more do not fit: the largest count stands for them.
    if (v >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return uint64_t(v);
}

int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// z of a cumulative probability u >= 0x7FFFFFFF (one half or more).
double GaussZ(uint32_t u) {
    if (u < kGaussTail[0].p) {
        int lo = 0, hi = 299, mid = 150;
        while (lo < hi - 1) {
            if (u < kGaussTable[mid])
                hi = mid;
            else
                lo = mid;
            mid = (lo + hi) / 2;
        }
        const double span = double(kGaussTable[hi]) - double(kGaussTable[lo]);
        // Equal neighbours would divide by zero; u then takes the lower point's z.
        const double frac = span != 0.0 ? (double(u) - double(kGaussTable[lo])) / span : 0.0;
        return (lo + frac) / 100.0;
    }
    // The first tail entry whose p is not below u. If u equals the first p, k stays 0 and the
    // equality returns, so k - 1 is used only when k is at least 1.
    int k = 0;
    while (kGaussTail[k].p < u) ++k;
    if (kGaussTail[k].p == u) return kGaussTail[k].z;
    const GaussTail& a = kGaussTail[k - 1];
    const GaussTail& b = kGaussTail[k];
    return a.z + (b.z - a.z) * (double(u) - double(a.p)) / (double(b.p) - double(a.p));
}

}  // namespace

namespace nv {

void SetRandomSource(RandomSource* source) {
    g_Override.store(source, std::memory_order_release);
}

int Rand() {
    // Masked again, because a replacement source may return values outside 0 to 32,767.
    return Source().Rand() & 0x7FFF;
}

int64_t RandBelow(int64_t span) {
    // A span of 1, 0 or a negative one gives 0 without a draw.
    if (span <= 1) return 0;
    // A draw in the last incomplete round of the span is made again, so that
    // every value is as likely. A fair source needs another draw less than
    // half the time: kMaxRedraws in a row never happen but with a source
    // that repeats one value, which then gives that value's remainder.
    if (span <= 0x8000) {
        // For span 3, 32,768 % 3 = 2, so the limit is 32,766: draws of 32,766 and 32,767 are made
        // again, leaving 0 to 32,765, which is 10,922 of each remainder.
        const int limit = 0x8000 - static_cast<int>(0x8000 % span);
        int r = Rand();
        for (int k = 0; r >= limit && k < kMaxRedraws; ++k) r = Rand();
        return r % span;
    }
    const uint64_t range = uint64_t{1} << 32;
    // n is capped at 2^32, so the result always stays below 2^32. With n = 2^32 the limit is 2^32
    // itself and no draw is made again.
    const uint64_t n = static_cast<uint64_t>(span) < range ? static_cast<uint64_t>(span) : range;
    const uint64_t limit = range - range % n;
    uint64_t r = Source().Rand32();
    for (int k = 0; r >= limit && k < kMaxRedraws; ++k) r = Source().Rand32();
    return static_cast<int64_t>(r % n);
}

}  // namespace nv

int SeededRand() {
    return nv::Rand();
}

int32_t GaussDraw(double average, double deviation) {
    uint32_t u = Source().Rand32();
    // The normal law is symmetric: a u below one half is mirrored into the upper half, and its z
    // is subtracted from the average instead of added.
    const bool below = u < 0x7FFFFFFFu;
    if (below) u = 0xFFFFFFFFu - u;
    const double z = GaussZ(u);
    // The +0.5 makes truncation round. With average 100, deviation 10 and z = 1.5, 100.5 + 15 =
    // 115.5 truncates to 115.
    return TruncateToInt32(below ? average + 0.5 - deviation * z : average + 0.5 + deviation * z);
}

double DrawLawValue(const LawGenerator& law) {
    double d;
    switch (law.Type) {
        case LAW_UNIFORM: {
            const int r = SeededRand();
            // r = 0 gives A and r = 32,767 gives B.
            d = law.A + (law.B - law.A) * r / 32767.0;
            break;
        }
        case LAW_EXPONENTIAL: {
            int r;
            // Zero is drawn again because log(0) is infinite. r from 1 to 32,767 gives values from
            // 0 up to log(32767)/A, the bound that GetLawMaximum uses.
            do r = SeededRand();
            while (r == 0);
            d = -std::log(r / 32767.0) / law.A;
            break;
        }
        case LAW_PARETO: {
            double u;
            // u = 1 is drawn again because log(0) is infinite. u = 0 gives A, the law's minimum,
            // and larger values come from A · (1 − u)^(−1/B).
            do u = SeededRand() / 32767.0;
            while (u == 1.0);
            d = law.A * std::exp(-std::log(1.0 - u) / law.B);
            break;
        }
        case LAW_GAUSS: {
            // A law whose every draw is negative would never end: after enough
            // tries the value is 0.
            int32_t g = -1;
            for (int i = 0; i < nv::kGaussMaxRetries && g < 0; ++i) g = GaussDraw(law.A, law.B);
            d = g < 0 ? 0.0 : double(g);
            break;
        }
        default:
            return 0.0;
    }
    // The +0.5 makes the integer part the rounded value; Bound turns a negative value or NaN into
    // 0.
    return Bound(d + 0.5);
}

uint64_t GetLawMinimum(const LawGenerator& law) {
    switch (law.Type) {
        case LAW_UNIFORM:
        case LAW_PARETO:
            return ToUnsigned(law.A);
        default:
            return 0;
    }
}

uint64_t GetLawMaximum(const LawGenerator& law) {
    switch (law.Type) {
        case LAW_UNIFORM:
            return ToUnsigned(law.B);
        case LAW_EXPONENTIAL:
            // The largest exponential draw comes from r = 1: −log(1/32767)/A = log(32767)/A.
            return ToUnsigned(std::log(32767.0) / law.A);
        case LAW_PARETO:
            // The Pareto value at 0.999999 is taken instead of at 1, where it is infinite.
            return ToUnsigned(law.A * std::exp(-std::log(1.0 - 0.999999) / law.B));
        case LAW_GAUSS:
            // z = 7 is the top of the tail, with the same rounding and 32-bit saturation as
            // GaussDraw.
            return ToUnsigned(double(TruncateToInt32(law.A + 0.5 + 7.0 * law.B)));
        default:
            return 0;
    }
}

double ExponentialValueProbability(double lambda, int /*flag*/, double c) {
    // The cumulative function 1 − e^(−λx), taken between c − 0.5 and c + 0.5. A c of 0.5 or less
    // takes the mass from 0 to 0.5: with λ = 1 and c = 0, 1 − e^(−0.5) ≈ 0.393.
    if (c - 0.5 > 0) return (1 - std::exp(-(c + 0.5) * lambda)) - (1 - std::exp(-(c - 0.5) * lambda));
    return 1 - std::exp(-0.5 * lambda);
}

double ParetoValueProbability(double beta, double a, int /*flag*/, double c) {
    // The cumulative function 1 − (a/x)^β, taken between c − 0.5 and c + 0.5. A value whose lower
    // edge is not above a takes the mass from a to a + 0.5.
    if (c - 0.5 > a) return (1 - std::pow(a / (c + 0.5), beta)) - (1 - std::pow(a / (c - 0.5), beta));
    return 1 - std::pow(a / (a + 0.5), beta);
}

double GaussValueDensity(double average, double deviation, int /*flag*/, double c) {
    const double d = c - average;
    // The normal density at c, with 6.283185307179586 being 2π; it is a density, not the mass of
    // an interval.
    return 1 / (std::sqrt(6.283185307179586) * deviation) * std::exp(-(d * d) / (2 * deviation * deviation));
}
