/*
 * Tests CThemeBinding in its two modes. With app theming off, every call falls back: no handle,
 * E_FAIL, and a fixed colour value. After SetAppThemed(true), OpenThemeData returns a handle, and
 * DrawThemeBackground paints through the widget style. The last test drives the process-wide
 * g_ThemeBinding through a CxSkinButton and switches theming on only around a single grab.
 */
#include "generator/controls/theme_binding.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "generator/controls/skin_button.h"
#include "pixels.h"

namespace {

TEST(ThemeBinding, FallbacksWhenThemedDrawingIsOff) {
    CThemeBinding binding;
    QWidget w;
    EXPECT_FALSE(binding.IsAppThemed());
    EXPECT_FALSE(binding.IsThemeActive());
    HTHEME theme = binding.OpenThemeData(&w, L"BUTTON");
    EXPECT_EQ(theme, nullptr);
    EXPECT_EQ(binding.CloseThemeData(theme), E_FAIL);
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    EXPECT_EQ(binding.DrawThemeBackground(theme, &p, 1, 0, QRect(0, 0, 10, 10), nullptr), E_FAIL);
    // Even with a null handle, the colour query returns a fixed value rather than an error code.
    EXPECT_EQ(binding.GetThemeSysColor(theme, 15), 0x00FFFFFFu);
}

TEST(ThemeBinding, ThemedDrawingReachesTheStyle) {
    CThemeBinding binding;
    binding.SetAppThemed(true);
    QWidget w;
    HTHEME theme = binding.OpenThemeData(&w, L"BUTTON");
    ASSERT_NE(theme, nullptr);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        EXPECT_EQ(binding.DrawThemeBackground(theme, &p, 1, CxSkinButton::BST_PUSHED, QRect(0, 0, 40, 20), nullptr), S_OK);
    }
    // The magenta fill is the sentinel: a changed centre pixel proves the call painted, not just
    // that it returned S_OK.
    EXPECT_NE(img.pixel(20, 10), QColor(Qt::magenta).rgb()) << "a button panel was drawn";
    EXPECT_EQ(binding.CloseThemeData(theme), S_OK);
    // Theming being on is not enough: a null widget still yields no handle.
    EXPECT_EQ(binding.OpenThemeData(nullptr, L"BUTTON"), nullptr);
}

TEST(ThemeBinding, SkinButtonDrawsTheThemedBackgroundOverItsFace) {
    QWidget parent;
    CxSkinButton b(QStringLiteral("Start"), &parent);
    b.resize(90, 40);
    b.SetFaceColor(0x00FF00);
    // At (45,34), near the bottom of the 90x40 button, the face colour shows when theming is off.
    EXPECT_EQ(nvtest::PixelRef(nvtest::Grab(&b), 45, 34), 0x00FF00u) << "classic: the face shows";
    g_ThemeBinding.SetAppThemed(true);
    // The pixel is stored first, so the global can be switched back off before the check, whatever
    // its outcome.
    const std::uint32_t themed = nvtest::PixelRef(nvtest::Grab(&b), 45, 34);
    g_ThemeBinding.SetAppThemed(false);
    EXPECT_NE(themed, 0x00FF00u) << "themed: the button panel covers the face";
}

}  // namespace
