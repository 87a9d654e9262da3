/*
 * Tests the custom-drawn tab control: the colour arithmetic of Lighter and Darker, and the fills,
 * edges and text colours of tabs set up the way the generator does. It also covers disabled tabs,
 * tabs past the fourth, text shortened with dots, draw modes and a gradient look. Look flags are
 * class-wide static state read when a control is attached, so each test that changes them sets
 * them back to 23 for the tests after it. Colours are compared as 24-bit values read through
 * PixelRef.
 */
#include "generator/controls/tab_ctrl.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <memory>

#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

// The generator's own setup of its tab controls.
std::unique_ptr<CEnTabCtrl> MakeGeneratorTabs(const QStringList& texts, int selected) {
    // The look is set before the control exists because PreSubclassWindow reads it when attaching,
    // as DrawModeAndLookFlags checks.
    CEnTabCtrl::SetCustomLook(true, 23);
    auto tabs = std::make_unique<CEnTabCtrl>();
    tabs->PreSubclassWindow();
    for (const QString& t : texts) tabs->addTab(t);
    tabs->SetBackColor(0xA08000);
    tabs->SetDrawMode(2);
    tabs->setCurrentIndex(selected);
    tabs->resize(tabs->sizeHint().width() + 20, tabs->sizeHint().height());
    return tabs;
}

const QStringList kMainTabs = {QStringLiteral("Sender - Parameters"), QStringLiteral("Sender - Traffic + Statistics"),
                               QStringLiteral("Receiver - Traffic + Statistics"),
                               QStringLiteral("Throughput Graphics")};

TEST(TabCtrlColours, WorkedValues) {
    struct Case {
        bool lighter;
        std::uint32_t color;
        float factor;
        std::uint32_t expected;
    } cases[] = {
        {true, 0x00B0FF, 1.3f, 0x00E4FF}, {false, 0x808080, 0.7f, 0x595959}, {true, 0xA08000, 1.5f, 0xF0C000},
        {true, 0xF0C000, 1.5f, 0xFFFF00}, {false, 0xF0C000, 0.75f, 0xB49000}, {false, 0xA08000, 0.75f, 0x786000},
        {true, 0x123456, 0.5f, 0x123456}, {false, 0x123456, 2.0f, 0x123456},  {false, 0x123456, -1.0f, 0x000000},
    };
    // Each channel is scaled by the factor, truncated and clamped at 0xFF. For example, 0xB0 times
    // 1.3 is 228.8, giving 0xE4, and 0xF0 times 1.5 is 360, clamped to 0xFF. Lighter leaves
    // colours unchanged for factors below 1, Darker leaves them unchanged for factors above 1, and
    // a negative factor darkens to black.
    for (const auto& c : cases) {
        const std::uint32_t got = c.lighter ? CEnTabCtrl::Lighter(c.color, c.factor) : CEnTabCtrl::Darker(c.color, c.factor);
        EXPECT_EQ(got, c.expected) << std::hex << c.color << " x " << c.factor;
    }
}

TEST(TabCtrlLook, GeneratorTabsFillsEdgesAndTexts) {
    auto tabs = MakeGeneratorTabs(kMainTabs, 1);
    const QImage img = nvtest::Grab(tabs.get());
    struct Case {
        int tab;
        std::uint32_t fill, light, dark, text;
    } cases[] = {
        {0, 0x00B0FF, 0xF0C000, 0x786000, 0xFFFFFF},
        {1, 0x00E4FF, 0xFFFF00, 0xB49000, 0x000000},
        {3, 0x00B0FF, 0xF0C000, 0x786000, 0xFFFFFF},
    };
    // The expected values derive from the back colour 0xA08000. Unselected edges are Lighter(back,
    // 1.5) = 0xF0C000 and Darker(back, 0.75) = 0x786000. The selected tab fills with
    // Lighter(0x00B0FF, 1.3) = 0x00E4FF, and its edges apply the same two factors to 0xF0C000,
    // giving 0xFFFF00 and 0xB49000.
    for (const auto& c : cases) {
        const QRect r = tabs->SystemTabRect(c.tab);
        const int midY = r.center().y();
        EXPECT_EQ(nvtest::PixelRef(img, r.left() + 2, r.bottom() - 1), c.fill) << c.tab;
        EXPECT_EQ(nvtest::PixelRef(img, r.left(), midY), c.light) << c.tab << " left edge";
        // The selected tab's top edge is sampled two rows above its system rectangle because that
        // tab is drawn raised.
        EXPECT_EQ(nvtest::PixelRef(img, r.center().x(), c.tab == 1 ? r.top() - 2 : r.top()), c.light) << c.tab << " top edge";
        EXPECT_EQ(nvtest::PixelRef(img, r.right(), midY), c.dark) << c.tab << " right edge";
        EXPECT_TRUE(nvtest::AnyPixelNear(img, r.adjusted(3, 3, -3, 0), c.text, 48)) << c.tab << " text";
    }
    // The selected tab stands two pixels above the others.
    const QRect sel = tabs->SystemTabRect(1);
    const QRect other = tabs->SystemTabRect(0);
    // The row just above an unselected tab is not fill-coloured, while the same row above the
    // selected tab is.
    EXPECT_NE(nvtest::PixelRef(img, other.center().x(), other.top() - 1), 0x00B0FFu);
    EXPECT_EQ(nvtest::PixelRef(img, sel.center().x(), sel.top() - 1), 0x00E4FFu);
}

TEST(TabCtrlLook, DisabledLaterAndBacklessTabs) {
    auto tabs = MakeGeneratorTabs(kMainTabs + QStringList{QStringLiteral("Fifth")}, 0);
    ASSERT_EQ(tabs->m_TabEnabled.size(), 5u) << "one flag per tab";
    // A flag of 0 marks the third tab disabled.
    tabs->m_TabEnabled[2] = 0;
    QImage img = nvtest::Grab(tabs.get());
    auto fillOf = [&](int i) {
        const QRect r = tabs->SystemTabRect(i);
        return nvtest::PixelRef(img, r.left() + 2, r.bottom() - 1);
    };
    // A disabled tab ignores the colour scheme and gets a light grey fill with black text.
    EXPECT_EQ(fillOf(2), 0xE0E0E0u);
    EXPECT_TRUE(nvtest::AnyPixel(img, tabs->SystemTabRect(2).adjusted(3, 3, -3, 0), 0x000000)) << "black text";
    // Only indices 0 to 3 get the 0x00B0FF fill in these checks, while the fifth falls back to the
    // back colour with white text.
    EXPECT_EQ(fillOf(4), 0xA08000u) << "fifth tab takes the back colour";
    EXPECT_TRUE(nvtest::AnyPixelNear(img, tabs->SystemTabRect(4).adjusted(3, 3, -3, 0), 0xFFFFFF, 48));
    tabs->setCurrentIndex(4);
    img = nvtest::Grab(tabs.get());
    const QRect sel = tabs->SystemTabRect(4);
    // Once selected, the fifth tab fills with Lighter(0xA08000, 1.5) = 0xF0C000.
    EXPECT_EQ(nvtest::PixelRef(img, sel.left() + 2, sel.bottom() - 1), 0xF0C000u);
    // With a back colour of -1, the unselected fifth tab is filled with the system button face.
    tabs->SetBackColor(-1);
    tabs->setCurrentIndex(0);
    img = nvtest::Grab(tabs.get());
    EXPECT_EQ(fillOf(4), nv::GetSysColor(nv::SysColor::BtnFace));
    tabs->removeTab(4);
    // Removing a tab removes its flag too, keeping one flag per tab.
    EXPECT_EQ(tabs->m_TabEnabled.size(), 4u);
}

TEST(TabCtrlLook, LongTextsAreCutWithDots) {
    const QFontMetrics fm(QFont{});
    const QString text = QStringLiteral("Receiver - Traffic + Statistics");
    // Half the full advance forces a cut. The shortened text keeps a prefix of the original, adds
    // three dots and fits the width.
    const QString cut = CEnTabCtrl::FormatText(text, fm, fm.horizontalAdvance(text) / 2);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
    EXPECT_LE(fm.horizontalAdvance(cut), fm.horizontalAdvance(text) / 2);
    EXPECT_TRUE(text.startsWith(cut.chopped(3)));
    // When the text already fits, it comes back unchanged.
    EXPECT_EQ(CEnTabCtrl::FormatText(text, fm, 1000), text);

    // A control too narrow for its tabs shows them cut.
    auto tabs = MakeGeneratorTabs(kMainTabs, 0);
    tabs->resize(200, tabs->height());
    const QImage narrow = nvtest::Grab(tabs.get());
    const QRect r = tabs->SystemTabRect(2);
    // At 200 pixels wide the third tab is narrower than its text, yet it is still drawn with the
    // generator fill.
    EXPECT_LT(r.width(), fm.horizontalAdvance(kMainTabs[2]));
    EXPECT_EQ(nvtest::PixelRef(narrow, r.left() + 2, r.bottom() - 1), 0x00B0FFu);
}

TEST(TabCtrlModes, DrawModeAndLookFlags) {
    CEnTabCtrl tabs;
    // Mode 3 is rejected, and the mode stays at its default of 0.
    EXPECT_FALSE(tabs.SetDrawMode(3));
    EXPECT_EQ(tabs.DrawMode(), 0);
    EXPECT_TRUE(tabs.SetDrawMode(2));
    EXPECT_TRUE(tabs.OwnerDrawStyle());
    EXPECT_TRUE(tabs.SetDrawMode(0));
    EXPECT_FALSE(tabs.OwnerDrawStyle());
    tabs.addTab(QStringLiteral("Law Parameters"));
    tabs.resize(tabs.sizeHint());
    const QImage img = nvtest::Grab(&tabs);
    const QRect r = tabs.SystemTabRect(0);
    // In mode 0 the widget style paints the tab, so the custom selected fill does not appear.
    EXPECT_NE(nvtest::PixelRef(img, r.left() + 2, r.bottom() - 1), 0x00E4FFu) << "the style draws mode 0";

    CEnTabCtrl::SetCustomLook(false, 23);
    // Turning the custom look off clears the class-wide flags to 0, so they are set back before
    // the next control is attached.
    EXPECT_EQ(CEnTabCtrl::g_TabLookFlags, 0);
    CEnTabCtrl::SetCustomLook(true, 23);
    CEnTabCtrl attached;
    attached.PreSubclassWindow();
    EXPECT_TRUE(attached.OwnerDrawStyle()) << "look flags give a newly attached control the owner-draw style";
}

TEST(TabCtrlModes, GradientRunsFromTheFillToTheEndColour) {
    auto tabs = MakeGeneratorTabs({QStringLiteral("A"), QStringLiteral("B")}, 0);
    // The flags change only around the grab, which paints with whatever flags are in effect at
    // that moment, and are restored to 23 right after.
    CEnTabCtrl::SetCustomLook(true, 0x8 | 0x2 | 0x10);
    const QImage img = nvtest::Grab(tabs.get());
    CEnTabCtrl::SetCustomLook(true, 23);
    const QRect r = tabs->SystemTabRect(1);
    // Tab 1 is unselected, so its gradient starts at the unselected fill 0x00B0FF.
    EXPECT_EQ(nvtest::PixelRef(img, r.left() + 2, r.top() + 1), 0x00B0FFu) << "first band is the fill";
    const std::uint32_t bottom = nvtest::PixelRef(img, r.left() + 2, r.bottom());
    // Towards Darker(back, 0.7) = 0x705900: every channel moves that way.
    EXPECT_LT(bottom & 0xFF, 0xFFu);
    EXPECT_LT((bottom >> 8) & 0xFF, 0xB0u);
    EXPECT_GT((bottom >> 16) & 0xFF, 0x00u);
    EXPECT_GT((bottom >> 8) & 0xFF, 0x59u) << "the last band stops short of the end colour";
}

}  // namespace
