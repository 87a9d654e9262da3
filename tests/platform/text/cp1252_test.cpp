/*
 * Checks the Windows-1252 to UTF-8 conversions and the fixed-field text helpers: every non-zero
 * byte round-trips, unmappable or truncated UTF-8 becomes a question mark, and a too-long copy
 * reports failure.
 */
#include <gtest/gtest.h>

#include "platform/text/cp1252.h"
#include "platform/text/fixed_text.h"

TEST(Cp1252, RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(nv::Utf8ToCp1252(nv::Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, MapsTheHighRangeAndRefusesOthers) {
    EXPECT_EQ(nv::Cp1252ToUtf8("\x80\xB1\xE9"), "\u20AC\u00B1\u00E9");
    EXPECT_EQ(nv::Utf8ToCp1252("\u4E2D a"), "? a");
    EXPECT_EQ(nv::Utf8ToCp1252("\xC3"), "?");  // truncated sequence
}

TEST(FixedText, CopiesWithABoundAndReadsWithoutTerminator) {
    char field[5];
    std::memset(field, 'x', sizeof field);
    // The seven-character copy into five bytes fails but still keeps four characters, as read back
    // next.
    EXPECT_FALSE(nv::CopyToField(field, "ABCDEFG"));
    EXPECT_EQ(nv::FieldText(field), "ABCD");
    std::memcpy(field, "ICMPS", 5);  // fills the field, no terminator
    EXPECT_EQ(nv::FieldText(field), "ICMPS");
    EXPECT_TRUE(nv::CopyToField(field, "AB"));
    EXPECT_EQ(field[3], 'P');  // rest of the field kept
}
