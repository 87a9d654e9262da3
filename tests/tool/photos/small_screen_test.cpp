// The automation tool on a small screen (1600 x 1000 pixels at scale factor
// 2): the main window, which asks for 1030 x 600 centred on the screen, and
// the Edit Command dialog open inside the screen's available area, each the
// way a person meets it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <set>
#include <string>

#include "tests/support/screenshot.h"
#include "tests/support/small_screen.h"
#include "tests/support/temp_env.h"
#include "tool/photos/window_photos.h"

namespace {

TEST(ToolOnASmallScreen, EveryWindowOpensInsideTheAvailableArea) {
    nvtest::SmallScreenApp app("tool_small_screen_tests");
    const QRect area = app.Area();
    ASSERT_EQ(area.size(), nvtest::kSmallScreenArea);

    std::set<std::string> inspected;
    {
        nv::photos::ToolStudio studio;
        for (const auto& scene : nv::photos::ToolStudio::Scenes()) {
            SCOPED_TRACE(scene.name);
            nv::photos::ToolStudio::SetInspector([&](QWidget& shown) {
                QWidget& w = *shown.window();
                inspected.insert(w.metaObject()->className());
                EXPECT_TRUE(w.isVisible());
                EXPECT_TRUE(area.contains(w.frameGeometry()))
                    << w.metaObject()->className() << " at " << w.frameGeometry().x() << ","
                    << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
                    << w.frameGeometry().height();
                if (scene.name == "Tool-MainFrame")
                    nvtest::SavePicture(w.grab().toImage(), "CMainFrame-small-screen",
                                        "the tool's main window on a small screen");
            });
            EXPECT_FALSE(studio.Shoot(scene.name).isNull());
            nv::photos::ToolStudio::SetInspector({});
        }
    }
    EXPECT_TRUE(inspected.count("CMainFrame"));
    EXPECT_TRUE(inspected.count("CEditCommand"));
}

}  // namespace
