/*
 * Checks three painted static controls by grabbing them to images and sampling pixels: a small
 * triangle arrow in black or white, a brace whose colour follows a unitary-mode callback and whose
 * shape follows its stored window rectangle, and a picture control that loads pictures by numeric
 * identifier. The brace test installs a global mode source that reads a local flag, and it clears
 * that source before returning.
 */
#include "generator/controls/painted_statics.h"

#include <gtest/gtest.h>

#include "generator/controls/app_state.h"
#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

TEST(PaintedStatics, ArrowIsATriangleBlackOrWhite) {
    CArrow arrow;
    arrow.resize(14, 16);
    // The background is sampled once, before any colour is set, at a point the triangle never
    // covers. Every later check against it shows that pixel stayed unpainted.
    const std::uint32_t back = nvtest::PixelRef(nvtest::Grab(&arrow), 12, 2);
    // Going back to 0 after 1 shows the ink switches back to black rather than sticking at white.
    for (std::uint8_t white : {0, 1, 0}) {
        arrow.m_bWhite = white;
        const QImage img = nvtest::Grab(&arrow);
        const std::uint32_t ink = white ? 0xFFFFFF : 0x000000;
        EXPECT_EQ(nvtest::PixelRef(img, 4, 9), ink) << int(white);
        EXPECT_EQ(nvtest::PixelRef(img, 1, 8), ink) << "top edge starts at (1, 8)";
        EXPECT_EQ(nvtest::PixelRef(img, 7, 8), ink) << "and ends at (7, 8)";
        EXPECT_EQ(nvtest::PixelRef(img, 4, 11), ink) << "tip";
        EXPECT_EQ(nvtest::PixelRef(img, 4, 7), back) << "nothing above the top edge";
        EXPECT_EQ(nvtest::PixelRef(img, 4, 12), back) << "nothing below the tip";
        EXPECT_EQ(nvtest::PixelRef(img, 9, 9), back);
    }
}

TEST(PaintedStatics, BraceFollowsTheModeAndItsStoredSize) {
    bool unitary = true;
    // The lambda reads the local by reference, so flipping unitary between grabs changes the
    // colour without touching the control. The source is cleared at the end, before the local goes
    // out of scope.
    nv::controls::SetUnitaryModeSource([&unitary] { return unitary; });
    CMetafile brace;
    brace.resize(20, 200);
    // Only the size of this rectangle matters to the checks, which all use widget coordinates. The
    // bare brace below, never given one, draws just a short stroke.
    brace.m_rcWindow = QRect(300, 100, 20, 200);
    struct Case {
        bool unitary;
        std::uint32_t color;
    } cases[] = {{true, nv::GetSysColor(nv::SysColor::GrayText)}, {false, 0x000000}};
    for (const auto& c : cases) {
        unitary = c.unitary;
        const QImage img = nvtest::Grab(&brace);
        EXPECT_TRUE(nvtest::AnyPixel(img, QRect(9, 40, 2, 1), c.color)) << "middle column";
        EXPECT_TRUE(nvtest::AnyPixel(img, QRect(17, 99, 3, 3), c.color)) << "tip at the right edge";
        // Left of the middle column, x 2 to 5 on row 40 stays free of ink, so the middle stroke is
        // narrow.
        EXPECT_FALSE(nvtest::AnyPixel(img, QRect(2, 40, 4, 1), c.color));
        // Drawn whole: the tip a pixel clear of the right edge, the ends
        // inside the top and bottom edges.
        EXPECT_FALSE(nvtest::AnyPixel(img, QRect(19, 0, 1, 200), c.color)) << "the last column";
        EXPECT_TRUE(nvtest::AnyPixel(img, QRect(0, 0, 3, 3), c.color)) << "the top end";
        EXPECT_TRUE(nvtest::AnyPixel(img, QRect(0, 197, 3, 3), c.color)) << "the bottom end";
    }
    // Never given its rectangle: only a short stroke at the left edge.
    unitary = false;
    CMetafile bare;
    bare.resize(20, 200);
    const QImage img = nvtest::Grab(&bare);
    EXPECT_TRUE(nvtest::AnyPixel(img, QRect(0, 2, 2, 6), 0x000000));
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(3, 0, 17, 200), 0x000000));
    EXPECT_FALSE(nvtest::AnyPixel(img, QRect(0, 15, 20, 185), 0x000000));
    nv::controls::SetUnitaryModeSource({});
}

TEST(PaintedStatics, PicturesLoadByIdentifierAndReportSuccess) {
    CEnhMetaFileCtrl picture;
    picture.resize(300, 120);
    const QImage blank = nvtest::Grab(&picture);
    // Identifier 263 fails and leaves no picture, so the blank grab stays a valid baseline for the
    // loop.
    EXPECT_FALSE(picture.LoadEmfResource(263));
    EXPECT_FALSE(picture.HasPicture());
    for (unsigned id : {265u, 264u, 266u, 261u}) {
        EXPECT_TRUE(picture.LoadEmfResource(id)) << id << ": a second load also reports success";
        EXPECT_TRUE(picture.HasPicture());
        EXPECT_NE(nvtest::Grab(&picture), blank) << id;
    }
    const QImage shown = nvtest::Grab(&picture);
    // 0x10000 + 999 has low 16 bits 999, which fails like an unknown identifier. The later 0x10000
    // + 264 loads just as 264 did.
    EXPECT_FALSE(picture.LoadEmfResource(0x10000 + 999));
    EXPECT_EQ(nvtest::Grab(&picture), shown) << "a failed load leaves the control unchanged";
    EXPECT_TRUE(picture.LoadEmfResource(0x10000 + 264)) << "only the low 16 bits name the picture";
}

}  // namespace
