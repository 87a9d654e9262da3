/*
 * Pins down the exact text of the value formatters for byte volumes, bit and packet rates,
 * durations, digit grouping, law ranges and descriptions, plus label flattening and hex-byte
 * parsing. Most tests walk a table of inputs and expected strings and tag any failure with the
 * input. The string forms take the unit system as an argument, while the buffer forms read a
 * global setting made by SetUsedUnit, so that test puts it back to decimal. The last test checks
 * that the decimal mark stays a point under a German locale.
 */
#include "generator/format/value_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generator/settings/settings_values.h"
#include "tests/support/temp_env.h"

namespace {

constexpr int kDec = 0;
constexpr int kBin = 1;

struct VolumeCase {
    uint64_t bytes;
    const char* decimal;
    const char* binary;
};

TEST(ValueText, VolumeInBothUnitSystems) {
    // The digits after the point follow the scaled value: two below 10, one below 100, none above.
    // So 99999 B is 99.999 kB, takes one decimal and prints 100.0 kB, and 999999 B prints 1000 kB.
    // Beyond five levels the text turns to exponent form. 1e15 B would be 1000 TB, but 1e15 /
    // 1024^4 is about 909.5, so it is still 909 TiB. 999 × 1024^4 is exactly 1098412116148224.
    const VolumeCase cases[] = {
        {0, "0 B", "0 B"},
        {999, "999 B", "999 B"},
        {1000, "1.00 kB", "0.98 KiB"},
        {1024, "1.02 kB", "1.00 KiB"},
        {1536, "1.54 kB", "1.50 KiB"},
        {99999, "100.0 kB", "97.7 KiB"},
        {999999, "1000 kB", "977 KiB"},
        {12500000, "12.5 MB", "11.9 MiB"},
        {5000000000ull, "5.00 GB", "4.66 GiB"},
        {999999999999999ull, "1000 TB", "909 TiB"},
        {1000000000000000ull, "1.0e+15 B", "909 TiB"},
        {1098412116148224ull, "1.1e+15 B", "999 TiB"},
        {1125899906842624ull, "1.1e+15 B", "1.1e+15 B"},  // 1024 TiB reaches the sixth level
        {1152921504606846976ull, "1.2e+18 B", "1.2e+18 B"},
        {18446744073709551615ull, "1.8e+19 B", "1.8e+19 B"},  // 64-bit counts stay positive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(nv::VolumeText(c.bytes, kDec), c.decimal);
        EXPECT_EQ(nv::VolumeText(c.bytes, kBin), c.binary);
    }
}

struct RateCase {
    double rate;
    const char* decimal;
    const char* binary;
};

TEST(ValueText, BitRateInBothUnitSystems) {
    // Rates scale like volumes, but the unscaled range keeps its decimals too: 0 and 5 read 0.00
    // and 5.00, and a negative rate is not scaled.
    const RateCase cases[] = {
        {0, "0.00 b/s", "0.00 b/s"},          {5, "5.00 b/s", "5.00 b/s"},
        {999, "999 b/s", "999 b/s"},          {1000, "1.00 kb/s", "0.98 Kib/s"},
        {64000, "64.0 kb/s", "62.5 Kib/s"},   {2500000, "2.50 Mb/s", "2.38 Mib/s"},
        {-1.0, "-1.00 b/s", "-1.00 b/s"},     {999.9e12, "1000 Tb/s", "909 Tib/s"},
        {1.0e15, "1.0e+15 b/s", "909 Tib/s"}, {2.0e18, "2.0e+18 b/s", "2.0e+18 b/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(nv::BitRateText(c.rate, kDec), c.decimal);
        EXPECT_EQ(nv::BitRateText(c.rate, kBin), c.binary);
    }
}

TEST(ValueText, PacketRate) {
    // Fractions are cut, not rounded: 12.9 reads 12 and 99999.9 reads 99999.
    const std::pair<double, const char*> cases[] = {
        {12.9, "12 p/s"}, {99999.9, "99999 p/s"}, {100000, "1e+05p/s"}, {-1.0, "-1 p/s"}, {0, "0 p/s"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(nv::PacketRateText(rate), text) << rate;
}

TEST(ValueText, Duration) {
    // Below 1000 ms the text stays in ms, then shows whole seconds, cut, so 59999 reads 59 s. From
    // one minute it shows minutes with two-digit seconds. From one hour it shows hours, with
    // two-digit minutes only when they are not zero, so 3659000 (1 h 0 mn 59 s) reads 1 h.
    // 90000000 ms is 25 h, the first value shown as >24h.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 ms"},
        {999, "999 ms"},
        {1000, "1 s"},
        {59999, "59 s"},
        {60000, "1 mn 00 s"},
        {61000, "1 mn 01 s"},
        {3599999, "59 mn 59 s"},
        {3600000, "1 h"},
        {3660000, "1 h 01 mn"},
        {3659000, "1 h"},
        {86400000, "24 h"},
        {89999999, "24 h 59 mn"},
        {90000000, ">24h"},
        {18446744073709551615ull, ">24h"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(nv::DurationText(ms), text) << ms;
}

TEST(ValueText, Thousands) {
    const std::pair<int64_t, const char*> cases[] = {
        {999, "999"},
        {1000, "1,000"},
        {1000005, "1,000,005"},
        {999999999, "999,999,999"},
        {1234567890, "1,234,567,890"},
        {1234567890123, "1234,567,890,123"},
        {-5000, "-5000"},
        {-5000000000000, "-5000000000000"},  // 64-bit values are printed whole
        {9223372036854775807, "9223372036,854,775,807"},
    };
    for (const auto& [v, text] : cases) {
        std::string out;
        FormatThousands(v, out);
        EXPECT_EQ(out, text) << v;
    }
}

TEST(ValueText, FiguresForPeopleAreGroupedWhole) {
    // Values are rounded to whole numbers, so 999.5 reads 1,000 and -0.2 reads 0 with no sign.
    // 9.2e18 still fits in int64 and is grouped, while 1e19 takes the exponent form.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.2, "0"},
        {999, "999"},
        {999.5, "1,000"},
        {10000, "10,000"},
        {2500000, "2,500,000"},
        {-1500, "-1,500"},
        {999999999999999, "999,999,999,999,999"},
        {9.2e18, "9,200,000,000,000,000,000"},
        {1e19, "1.0e+19"},  // past the 64-bit range
        {-1e300, "-1.0e+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(nv::GroupedText(c.value), c.text) << c.value;
}

TEST(ValueText, LawRangeAndDescription) {
    // Uniform bounds are printed as the values themselves. As start times in ms, 1000 and 5000
    // read 1 s and 5 s. As bytes in binary units they read 0.98 and 4.88 KiB, since 5000 / 1024 =
    // 4.88.
    LawEntry e{};
    e.Generator.Type = LAW_UNIFORM;
    e.Generator.A = 1000;
    e.Generator.B = 5000;
    EXPECT_EQ(nv::LawRangeText(e.Generator, LAW_TABLE_START_TIME, kDec), "Range: 1 s to 5 s");
    EXPECT_EQ(nv::LawRangeText(e.Generator, LAW_TABLE_VOLUME, kBin), "Range: 0.98 KiB to 4.88 KiB");

    struct Case {
        uint32_t type;
        double a, b;
        int use;
        const char* text;
    };
    const Case cases[] = {
        {LAW_UNIFORM, 10, 20, LAW_TABLE_DELAY, "Uniform Law\nRange: 10 ms to 20 ms"},
        {LAW_EXPONENTIAL, 0.1, 0, LAW_TABLE_DELAY, "Exponential Law\nRange: 0 ms to 103 ms"},
        {LAW_PARETO, 10, 3, LAW_TABLE_VOLUME, "Pareto Law\nRange: 10 B to 999 B"},
        {LAW_GAUSS, 100, 10, LAW_TABLE_VOLUME, "Gauss Law\nRange: 0 B to 170 B"},
    };
    for (const auto& c : cases) {
        LawEntry entry{};
        entry.Generator.Type = c.type;
        entry.Generator.A = c.a;
        entry.Generator.B = c.b;
        nv::BuildLawDescription(entry, c.use, kDec);
        EXPECT_STREQ(entry.Description, c.text);
    }

    // An unknown kind keeps the old text.
    LawEntry odd{};
    std::strcpy(odd.Description, "keep");
    odd.Generator.Type = 4;
    BuildLawDescription(odd, LAW_TABLE_DELAY);
    EXPECT_STREQ(odd.Description, "keep");
}

TEST(ValueText, FlattenLabelAndParseHexByte) {
    EXPECT_EQ(FlattenLabel("Jitter"), "Jitter");
    EXPECT_EQ(FlattenLabel("\nRTT"), "RTT");
    EXPECT_EQ(FlattenLabel("Tx\nVolume"), "Tx Volume");
    EXPECT_EQ(FlattenLabel("Tx Pkts\nThroughput"), "Tx Pkts Throughput");
    EXPECT_EQ(FlattenLabel("a\nb\nc"), "a b c");
    EXPECT_EQ(FlattenLabel(""), "");

    // One or two hex digits in either case give 0 to 255. Empty, longer, non-hex, spaced, signed
    // or non-ASCII text gives -1.
    const std::pair<const char*, int> hex[] = {
        {"", -1},   {"100", -1}, {"g", -1},  {"f", 15},    {"5", 5},   {"0a", 10},
        {"0A", 10}, {"FF", 255}, {" 1", -1}, {"\xe9", -1}, {"-1", -1},
    };
    for (const auto& [text, v] : hex) EXPECT_EQ(ParseHexByte(text), v) << text;
}

TEST(ValueText, BufferFormsFollowTheUnitSettingAndStayBounded) {
    char buf[50];
    // The buffer forms take no unit argument and read this global setting, so the test switches it
    // and returns it to 0.
    SetUsedUnit(1);
    FormatVolume(1536, buf);
    EXPECT_STREQ(buf, "1.50 KiB");
    FormatBitRate(1000, buf);
    EXPECT_STREQ(buf, "0.98 Kib/s");
    SetUsedUnit(0);
    FormatVolume(1536, buf);
    EXPECT_STREQ(buf, "1.54 kB");

    char small[5];
    // Filling the buffer with 'x' would expose a missing terminator. The duration text is cut to
    // four characters and a NUL to fit the five bytes.
    std::memset(small, 'x', sizeof small);
    FormatDuration(3599999, small);
    EXPECT_STREQ(small, "59 m");
    LawGenerator g{};
    g.B = 5000;
    FormatLawRange(buf, g, LAW_TABLE_START_TIME);
    EXPECT_STREQ(buf, "Range: 0 ms to 5 s");
    FormatPacketRate(7, buf);
    EXPECT_STREQ(buf, "7 p/s");
}

TEST(ValueText, DecimalMarkIgnoresTheLocale) {
    // Build a German locale in a private folder, so the test does not depend
    // on the locales the machine has installed.
    nvtest::TempDir dir;
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir.str() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    // LOCPATH points the C library's locale lookup at the private folder, and ScopedEnv restores
    // the variable when the test ends.
    nvtest::ScopedEnv locpath("LOCPATH", dir.str());
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char probe[16];
    // The probe proves the locale took effect, so the formatter checks below would catch a
    // formatter that followed it.
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    EXPECT_STREQ(probe, "1,50");  // the C library now writes a decimal comma
    EXPECT_EQ(nv::VolumeText(1536, kBin), "1.50 KiB");
    EXPECT_EQ(nv::BitRateText(2500000, kDec), "2.50 Mb/s");
    EXPECT_EQ(nv::VolumeText(1000000000000000ull, kDec), "1.0e+15 B");
    // Returns to the C locale so later tests in the process format with a point.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
