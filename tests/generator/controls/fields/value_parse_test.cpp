/*
 * Checks ParseLeadingInt64 against a table. Leading blanks and one sign are skipped, and digits
 * are read up to the first non-digit. No digits gives 0. Values beyond 64 bits saturate to the max
 * or min instead of wrapping, and leading zeros do not count toward that limit.
 */
#include "generator/controls/fields/value_parse.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FieldValue, LeadingDigitsAsSixtyFourBitsSaturated) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  42", 42},
        {"-17", -17},
        {"+5", 5},
        {"4294967297", 4294967297LL},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"99999999999999999999999", kMax},
        {"-99999999999999999999999", kMin},
        {"0000000000000000000000012", 12},
    };
    // fromLatin1 keeps the ASCII test texts unchanged.
    for (const auto& c : cases) EXPECT_EQ(nv::controls::ParseLeadingInt64(QString::fromLatin1(c.text)), c.value) << c.text;
}

}  // namespace
