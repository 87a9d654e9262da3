/*
 * Tests CSxGroupBox frame drawing. It checks the caption gap in the top line by alignment and the
 * line cleared behind a sibling caption control. It also checks default and disabled colours,
 * alignment limits, the caption's shadow copy, and that the title is read at attach. The distinct
 * shadow and light colours let pixel counts tell the outer line from the inner one.
 */
#include "generator/controls/group_box.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

// Pure blue and green in 0xBBGGRR order, distinct from each other and from any text colour used
// here.
constexpr std::uint32_t kShadow = 0x0000C0;
constexpr std::uint32_t kLight = 0x00C000;

// Attaches with PreSubclassWindow before setting alignment and colours, then sizes the box to
// 220x90 so pixel positions below are fixed.
struct Box {
    CSxGroupBox box;
    explicit Box(const QString& caption, int alignment = CSxGroupBox::kAlignLeft) : box(caption, nullptr) {
        box.PreSubclassWindow();
        box.SetAlignment(alignment);
        box.SetBorderColors(kShadow, kLight, false);
        box.resize(220, 90);
    }
    QImage Paint() { return nvtest::Grab(&box); }
};

TEST(GroupBox, CaptionGapInTheTopLineByAlignment) {
    struct Case {
        const char* caption;
        int alignment;
    } cases[] = {{"Columns", CSxGroupBox::kAlignLeft},
                 {"Columns", CSxGroupBox::kAlignRight},
                 {"Columns", CSxGroupBox::kAlignCenter},
                 {"", CSxGroupBox::kAlignLeft}};
    for (const auto& c : cases) {
        Box b(QString::fromLatin1(c.caption), c.alignment);
        const QImage img = b.Paint();
        const int y = b.box.TopLineY();
        // The gap is bounded by x1 and x2. Column x1 is still shadow, the cleared run is x1+1..x2,
        // and shadow resumes at x2+1.
        const int x1 = b.box.GapStart(), x2 = b.box.GapEnd();
        if (c.alignment == CSxGroupBox::kAlignLeft) {
            // Left alignment opens the gap at column 8, so columns 0..8 (nine pixels) are shadow.
            EXPECT_EQ(x1, 8) << c.caption;
        } else if (c.alignment == CSxGroupBox::kAlignRight) {
            EXPECT_EQ(x2, 220 - 8);
        } else {
            // Centred: the gap's start is half of what is left of 220 after the gap width.
            EXPECT_EQ(x1, (220 - (x2 - x1)) / 2);
        }
        // Shadow line up to the gap's start and after its end; none inside.
        EXPECT_EQ(nvtest::CountPixels(img, QRect(0, y, x1 + 1, 1), kShadow), x1 + 1) << c.caption;
        EXPECT_EQ(nvtest::CountPixels(img, QRect(x2 + 1, y, 219 - x2, 1), kShadow), 219 - x2) << c.caption;
        if (x2 > x1) {
            EXPECT_EQ(nvtest::CountPixels(img, QRect(x1 + 1, y, x2 - x1, 1), kShadow), 0) << c.caption;
        }
        // Etched sides: shadow outside, highlight one pixel in.
        EXPECT_EQ(nvtest::PixelRef(img, 0, 50), kShadow);
        EXPECT_EQ(nvtest::PixelRef(img, 1, 50), kLight);
        EXPECT_EQ(nvtest::PixelRef(img, 219, 50), kShadow);
        EXPECT_EQ(nvtest::PixelRef(img, 100, 89), kShadow);
    }
    // An empty caption: both ends of the top line meet.
    Box empty(QString{});
    // Painted first, as the gap ends are read after a paint throughout.
    empty.Paint();
    EXPECT_EQ(empty.box.GapStart(), empty.box.GapEnd());
}

// A check box standing on the top line as the group's caption, beside it
// in the dialog as a template puts it: the line is not drawn behind its box
// and text, and runs on either side.
TEST(GroupBox, ACaptionControlOnTheTopLineClearsTheLineBehindIt) {
    QWidget dialog;
    dialog.resize(300, 140);
    auto* group = new CSxGroupBox(QString(), &dialog);
    group->SetBorderColors(kShadow, kLight, false);
    group->setGeometry(10, 20, 220, 90);
    nvtest::Grab(group);
    const int y = group->TopLineY();
    auto* caption = new QCheckBox(QStringLiteral("Throughput sampling"), &dialog);
    caption->adjustSize();
    // The check box stands 12 pixels in and is centred vertically on the top line.
    caption->move(group->x() + 12, group->y() + y - caption->height() / 2);
    const QImage img = nvtest::Grab(group);
    // Only the first half of the check box's width is checked for a cleared line, in both the
    // shadow and the highlight row.
    const int from = caption->x() - group->x(), to = from + caption->width() / 2;
    EXPECT_EQ(nvtest::CountPixels(img, QRect(from, y, to - from, 1), kShadow), 0);
    EXPECT_EQ(nvtest::CountPixels(img, QRect(from, y + 1, to - from, 1), kLight), 0);
    // Outside the caption control the line still runs at both ends.
    EXPECT_EQ(nvtest::PixelRef(img, 2, y), kShadow);
    EXPECT_EQ(nvtest::PixelRef(img, 210, y), kShadow);
    // Hidden, it stands for nothing: the line runs through.
    caption->hide();
    EXPECT_EQ(nvtest::CountPixels(nvtest::Grab(group), QRect(from, y, to - from, 1), kShadow), to - from);
}

TEST(GroupBox, ColoursDefaultsAndDisabledFrame) {
    Box b(QStringLiteral("TCP/IP"));
    // Zero colours fall back to the system button shadow and highlight.
    b.box.SetBorderColors(0, 0, false);
    EXPECT_EQ(b.box.m_crShadow, nv::GetSysColor(nv::SysColor::BtnShadow));
    EXPECT_EQ(b.box.m_crHighlight, nv::GetSysColor(nv::SysColor::BtnHighlight));

    Box d(QStringLiteral("TCP/IP"));
    d.box.setEnabled(false);
    const QImage img = d.Paint();
    // A disabled box draws with m_crDefaultShadow and m_crDefaultHighlight, not the colours it was
    // given.
    EXPECT_EQ(nvtest::PixelRef(img, 0, 50), d.box.m_crDefaultShadow) << "disabled box uses the default colours";
    EXPECT_EQ(nvtest::PixelRef(img, 1, 50), d.box.m_crDefaultHighlight);

    // 5 is outside the alignment set and ends up left. Passing 0x300 to PreSubclassWindow yields
    // centred.
    b.box.SetAlignment(5);
    EXPECT_EQ(b.box.m_nAlignment, CSxGroupBox::kAlignLeft);
    b.box.PreSubclassWindow(0x300);
    EXPECT_EQ(b.box.m_nAlignment, CSxGroupBox::kAlignCenter);
}

TEST(GroupBox, CaptionShadowCopyAndTitleTakenAtAttach) {
    Box b(QStringLiteral("Display"));
    constexpr std::uint32_t kText = 0x800000, kBack = 0x00FFFF;
    // The third argument turns on the shadow copy drawn in kBack behind the caption.
    b.box.SetCaptionColors(kText, kBack, true);
    QFont f = b.box.m_CaptionFont;
    // Antialiasing is turned off so glyph pixels match kText exactly.
    f.setStyleStrategy(QFont::NoAntialias);
    b.box.m_CaptionFont = f;
    const QImage img = b.Paint();
    int backLeft = -1, textLeft = -1;
    // Scans columns in the top 30 rows for the first kBack pixel and the first kText pixel.
    for (int x = 0; x < img.width() && (backLeft < 0 || textLeft < 0); ++x) {
        const QRect col(x, 0, 1, 30);
        if (backLeft < 0 && nvtest::AnyPixel(img, col, kBack)) backLeft = x;
        if (textLeft < 0 && nvtest::AnyPixel(img, col, kText)) textLeft = x;
    }
    ASSERT_GE(backLeft, 0);
    ASSERT_GE(textLeft, 0);
    EXPECT_EQ(textLeft, backLeft + 1) << "the copy stands one pixel up and left";

    // The title is changed after attach. The gap keeps its width because the caption was read at
    // PreSubclassWindow.
    b.box.setTitle(QStringLiteral("Something much longer than before"));
    const int gapBefore = b.box.GapEnd() - b.box.GapStart();
    b.Paint();
    EXPECT_EQ(b.box.GapEnd() - b.box.GapStart(), gapBefore) << "a later title change is not drawn";
}

}  // namespace
