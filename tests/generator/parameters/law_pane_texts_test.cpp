// Numbers as the law panes read and print them: never through the locale.
#include "generator/parameters/law_pane_texts.h"

#include <gtest/gtest.h>

#include <clocale>

#include "generator/format/value_text.h"

namespace {

namespace lp = nv::lawpane;

TEST(LawPaneNumbers, ParametersArePrintedInTheirFormWithoutTheLocale) {
    // A locale with a decimal comma must not change anything.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied into a std::string at once, because the pointer that setlocale returns
    // may be overwritten by the next setlocale call; "C" is the fallback if the query gives null.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        double value;
        bool integerForm;
        const char* text;
    } cases[] = {
        {0.1, false, "0.1"},        {3, false, "3"},          {3, true, "3"},
        {10.6, true, "11"},         {0.123456789, false, "0.12345679"},
        {999999999999999, true, "999999999999999"},           {0, false, "0"},
    };
    // Integer form rounds rather than truncates, so 10.6 prints as "11". Decimal form prints at
    // most eight decimals, so 0.123456789 becomes "0.12345679". Whole values print with no point
    // in either form.
    for (const Case& c : cases) EXPECT_EQ(lp::FormatParameter(c.value, c.integerForm), c.text) << c.value;
    // The cases show the second argument as the decimal count and the third as a minimum width: 1
    // with no decimals and width 2 prints " 1".
    EXPECT_EQ(lp::Fixed(11.111111, 4, 2), "11.1111");
    EXPECT_EQ(lp::Fixed(1, 0, 2), " 1");
    EXPECT_EQ(nv::GroupedText(2500000.4), "2,500,000");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Each text is read only as far as its leading number goes. "12x" gives 12, and "." or an empty
// text gives 0. ReadInteger keeps only the integer part, so ".5" gives 0, and a value beyond int64
// is clamped to INT64_MAX.
TEST(LawPaneNumbers, TypedTextsAreReadAsTheirLeadingNumber) {
    struct Case {
        const char* text;
        double number;
        int64_t integer;
    } cases[] = {
        {"", 0, 0},
        {".", 0, 0},
        {"1.", 1, 1},
        {".5", 0.5, 0},
        {"0.005", 0.005, 0},
        {"123456789012345", 123456789012345.0, 123456789012345},
        {"99999999999999999999", 1e20, INT64_MAX},
        {"12x", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lp::ReadNumber(c.text), c.number);
        EXPECT_EQ(lp::ReadInteger(c.text), c.integer);
    }
}

}  // namespace
