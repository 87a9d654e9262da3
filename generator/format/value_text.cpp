/*
 * Turns byte counts, bit rates, packet rates, durations and law ranges into display text. Units
 * are decimal (1000) or binary (1024), chosen by the used-unit setting, and the numbers go through
 * std::to_chars so that no locale changes them. The nv functions return std::string, and the
 * global Format wrappers read the current unit setting and copy the result into a caller's fixed
 * buffer through CopyText. It also writes integers with comma groups and parses one hex byte.
 */
#include "generator/format/value_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "generator/engine/laws/law_draws.h"
#include "generator/settings/settings_values.h"
#include "platform/text/fixed_text.h"

namespace {

// Row 0 holds the decimal words and row 1 the binary words; the column is the level above bytes,
// masked to 0..3.
constexpr const char* kVolumeWords[2][4] = {{"kB", "MB", "GB", "TB"}, {"KiB", "MiB", "GiB", "TiB"}};
constexpr const char* kRateWords[2][4] = {{"kb/s", "Mb/s", "Gb/s", "Tb/s"},
                                          {"Kib/s", "Mib/s", "Gib/s", "Tib/s"}};

// printf's "%.*f" and "%.*e", without the locale.
std::string Fixed(double x, int decimals) {
    // 400 bytes hold the fixed form of any finite double, up to 309 integer digits, plus the few
    // decimals used here.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string Exponent(double x, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, decimals);
    return std::string(buf, r.ptr);
}

std::string Int(int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Int(uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Two pads to two digits and Three to three, for minutes, seconds and comma groups.
std::string Two(uint64_t v) {
    return v < 10 ? "0" + Int(v) : Int(v);
}
std::string Three(int64_t v) {
    std::string s = Int(v);
    return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

// The number of a scaled value with 2, 1 or 0 decimals by its size.
std::string Scaled(double x) {
    if (x < 10) return Fixed(x, 2);
    if (x < 100) return Fixed(x, 1);
    return Fixed(x, 0);
}

int Binary(int usedUnit) {
    return usedUnit != 0 ? 1 : 0;
}

}  // namespace

namespace nv {

const char* VolumeUnitWord(int usedUnit, int index) {
    return kVolumeWords[Binary(usedUnit)][index & 3];
}
const char* RateUnitWord(int usedUnit, int index) {
    return kRateWords[Binary(usedUnit)][index & 3];
}

int CurrentUsedUnit() {
    return g_GeneratorUsedUnit.load(std::memory_order_relaxed);
}

std::string VolumeText(uint64_t bytes, int usedUnit) {
    // The loop tests against 1000 even in binary mode, so 1000 bytes there read 1000/1024, written
    // "0.98 KiB".
    const double divisor = usedUnit != 0 ? 1024.0 : 1000.0;
    double x = double(bytes);
    int level = 1;
    // Decimal example: 1,536,000 B gives 1536 and then 1.536 at level 3, so the text is "1.54 MB".
    // From level 6 the raw count is written in exponent form.
    while (x >= 1000.0) {
        x /= divisor;
        ++level;
    }
    if (level == 1) return Fixed(x, 0) + " B";
    if (level >= 6) return Exponent(double(bytes), 1) + " B";
    return Scaled(x) + " " + VolumeUnitWord(usedUnit, level - 2);
}

std::string BitRateText(double bitsPerSecond, int usedUnit) {
    const double divisor = usedUnit != 0 ? 1024.0 : 1000.0;
    double x = bitsPerSecond;
    int level = 1;
    while (x >= 1000.0) {
        x /= divisor;
        ++level;
    }
    if (level == 1) return Scaled(x) + " b/s";
    if (level >= 6) return Exponent(bitsPerSecond, 1) + " b/s";
    return Scaled(x) + " " + RateUnitWord(usedUnit, level - 2);
}

std::string PacketRateText(double packetsPerSecond) {
    // Below 100,000 the rate is a whole number; from there on it is in exponent form with no
    // decimals.
    if (packetsPerSecond < 100000.0) {
        // Truncated towards zero; a rate below the 32-bit range cannot occur
        // (the statistics use -1 for "no value"), but stays defined.
        const double t = std::trunc(packetsPerSecond);
        return Int(int64_t(t > -9.0e18 ? t : -9.0e18)) + " p/s";
    }
    return Exponent(packetsPerSecond, 0) + "p/s";
}

// Example: 3,725,000 ms is 3725 s, which is 62 mn 5 s and then 1 h 2 mn, written "1 h 02 mn". Up
// to 24 h is written in hours, and anything longer is ">24h".
std::string DurationText(uint64_t ms) {
    if (ms < 1000) return Int(ms) + " ms";
    uint64_t s = ms / 1000;
    if (s < 60) return Int(s) + " s";
    uint64_t m = s / 60;
    s %= 60;
    if (m < 60) return Int(m) + " mn " + Two(s) + " s";
    const uint64_t h = m / 60;
    m %= 60;
    if (h <= 24) return m ? Int(h) + " h " + Two(m) + " mn" : Int(h) + " h";
    return ">24h";
}

std::string LawSpanText(const LawGenerator& law, int use, int usedUnit) {
    const uint64_t lo = GetLawMinimum(law);
    const uint64_t hi = GetLawMaximum(law);
    if (use == LAW_TABLE_VOLUME) return VolumeText(lo, usedUnit) + " to " + VolumeText(hi, usedUnit);
    return DurationText(lo) + " to " + DurationText(hi);
}

std::string LawRangeText(const LawGenerator& law, int use, int usedUnit) {
    return "Range: " + LawSpanText(law, use, usedUnit);
}

const char* LawKindName(uint32_t kind) {
    static constexpr const char* kNames[4] = {"Uniform Law", "Exponential Law", "Pareto Law", "Gauss Law"};
    // Kinds 0..3 have a name; any other kind gives null, and BuildLawDescription then leaves the
    // entry unchanged.
    return kind < 4 ? kNames[kind] : nullptr;
}

void BuildLawDescription(LawEntry& entry, int use, int usedUnit) {
    const char* name = LawKindName(entry.Generator.Type);
    if (name == nullptr) return;
    CopyToField(entry.Description, std::string(name) + "\n" + LawRangeText(entry.Generator, use, usedUnit));
}

std::string ThousandsText(int64_t v) {
    // Every negative value is below 1000 and is written without grouping.
    if (v < 1000) return Int(v);
    if (v < 1000000) return Int(v / 1000) + "," + Three(v % 1000);
    if (v < 1000000000) return Int(v / 1000000) + "," + Three(v / 1000 % 1000) + "," + Three(v % 1000);
    return Int(v / 1000000000) + "," + Three(v / 1000000 % 1000) + "," + Three(v / 1000 % 1000) + "," +
           Three(v % 1000);
}

std::string GroupedText(double value) {
    const double whole = std::round(value);
    // 2^63, exactly; a NaN fails every comparison and is written as such.
    if (!(std::fabs(whole) < 9223372036854775808.0)) return Exponent(value, 1);
    const int64_t v = static_cast<int64_t>(whole);
    const std::string digits = Int(static_cast<uint64_t>(v < 0 ? -v : v));
    std::string text = v < 0 ? "-" : "";
    // A comma goes before each digit that has a multiple of three digits after it: "1234568"
    // becomes "1,234,568".
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

void CopyText(std::string_view text, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    CopyToField(out, size, text);
}

}  // namespace nv

void FormatVolume(uint64_t bytes, char* out, std::size_t outSize) {
    nv::CopyText(nv::VolumeText(bytes, nv::CurrentUsedUnit()), out, outSize);
}

void FormatBitRate(double bitsPerSecond, char* out, std::size_t outSize) {
    nv::CopyText(nv::BitRateText(bitsPerSecond, nv::CurrentUsedUnit()), out, outSize);
}

void FormatPacketRate(double packetsPerSecond, char* out, std::size_t outSize) {
    nv::CopyText(nv::PacketRateText(packetsPerSecond), out, outSize);
}

void FormatDuration(uint64_t milliseconds, char* out, std::size_t outSize) {
    nv::CopyText(nv::DurationText(milliseconds), out, outSize);
}

void FormatLawRange(char* out, std::size_t outSize, const LawGenerator& law, int use) {
    nv::CopyText(nv::LawRangeText(law, use, nv::CurrentUsedUnit()), out, outSize);
}

void BuildLawDescription(LawEntry& entry, int use) {
    nv::BuildLawDescription(entry, use, nv::CurrentUsedUnit());
}

void FormatThousands(int64_t value, std::string& out) {
    out = nv::ThousandsText(value);
}

// One or two hex digits in either case give 0..255, e.g. "7f" gives 127; anything else gives -1.
int ParseHexByte(std::string_view text) {
    if (text.empty() || text.size() > 2) return -1;
    int value = 0;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + d;
    }
    return value;
}
