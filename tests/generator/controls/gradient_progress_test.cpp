/*
 * Tests CGradientProgressCtrl on a 102x12 bar: fill width and clamping of the position, a gradient
 * fixed to the whole bar rather than the filled part, and empty or reversed ranges. Pixels are
 * read on the middle row, with the unfilled colour being the system Window colour.
 */
#include "generator/controls/gradient_progress.h"

#include <gtest/gtest.h>

#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

// Inner width 100 pixels, so a position in 0..100 fills that many.
constexpr int kWidth = 102;
// Row kHeight / 2 = 6 is used as the middle line for pixel checks.
constexpr int kHeight = 12;

TEST(GradientProgress, FillsInProportionAndKeepsThePositionInRange) {
    CGradientProgressCtrl bar;
    bar.resize(kWidth, kHeight);
    bar.SetRange(0, 100);
    const std::uint32_t empty = nv::GetSysColor(nv::SysColor::Window);
    struct Case {
        int set;
        int pos;     // position kept
        int filled;  // pixels filled
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {50, 50, 50}, {100, 100, 100}, {101, 100, 100}, {-5, 0, 0}};
    // SetPos returns the position held before the call. After 101 is clamped to 100, the next call
    // (-5) gets 100 back.
    int previous = bar.GetPos();
    for (const auto& c : cases) {
        EXPECT_EQ(bar.SetPos(c.set), previous) << c.set << ": the previous position comes back";
        previous = bar.GetPos();
        EXPECT_EQ(bar.GetPos(), c.pos) << c.set;
        EXPECT_EQ(bar.FilledWidth(), c.filled) << c.set;
        const QImage img = nvtest::Grab(&bar);
        const int mid = kHeight / 2;
        if (c.filled > 0) {
            // The inner area starts at x = 1, so a fill of 50 covers columns 1..50: column 50 is
            // filled and column 51 is empty.
            EXPECT_NE(nvtest::PixelRef(img, c.filled, mid), empty) << c.set << ": last filled pixel";
        }
        if (c.filled < 100) {
            EXPECT_EQ(nvtest::PixelRef(img, c.filled + 1, mid), empty) << c.set << ": first empty one";
        }
    }
}

TEST(GradientProgress, GradientRunsFromNavyToLightBlueOverTheWholeBar) {
    CGradientProgressCtrl bar;
    bar.resize(kWidth, kHeight);
    bar.SetRange(0, 100);
    bar.SetPos(100);
    const QImage full = nvtest::Grab(&bar);
    bar.SetPos(30);
    const QImage part = nvtest::Grab(&bar);
    const QColor left(full.pixel(1, 5));
    const QColor right(full.pixel(100, 5));
    EXPECT_LT(left.green(), 10) << "navy at the left end";
    EXPECT_LT(left.blue(), 140);
    EXPECT_GT(right.green(), 140) << "light blue at the right end";
    // Column 20 has the same colour with a full or a 30% fill, so colour depends on x across the
    // whole bar, not on the fill.
    EXPECT_EQ(nvtest::PixelRef(full, 20, 5), nvtest::PixelRef(part, 20, 5)) << "a point keeps its colour";
    EXPECT_NE(nvtest::PixelRef(full, 1, 5), nvtest::PixelRef(full, 100, 5));
}

TEST(GradientProgress, AnEmptyRangeFillsNothing) {
    CGradientProgressCtrl bar;
    bar.resize(kWidth, kHeight);
    // A range of 5..5 and a reversed 10..0 both hold the position at `lo` and fill nothing. All
    // 100x10 = 1000 inner pixels keep the Window colour.
    for (auto [lo, hi] : {std::pair{5, 5}, std::pair{10, 0}}) {
        bar.SetRange(lo, hi);
        bar.SetPos(7);
        EXPECT_EQ(bar.GetPos(), lo);
        EXPECT_EQ(bar.FilledWidth(), 0);
        const std::uint32_t empty = nv::GetSysColor(nv::SysColor::Window);
        EXPECT_EQ(nvtest::CountPixels(nvtest::Grab(&bar), QRect(1, 1, 100, 10), empty), 1000);
    }
}

}  // namespace
