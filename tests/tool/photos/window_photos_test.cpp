// The automation tool's windows as the user guide shows them: every scene
// opens its window through the studio the build photographs with. The
// pictures land in <build>/screenshots/ as Guide-<scene>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <set>

#include "platform/ui/house_style.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tool/photos/window_photos.h"

namespace {

TEST(ToolStudio, EveryScenePhotographsItsWindow) {
    nvtest::PrivateHome home;
    static int argc = 1;
    static char name[] = "tool_photos_tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    nv::UseHouseStyle();
    std::set<std::string> classes;
    {
        nv::photos::ToolStudio studio;
        for (const auto& scene : nv::photos::ToolStudio::Scenes()) {
            SCOPED_TRACE(scene.name);
            // The layout check measures each window as it is photographed.
            std::vector<nvtest::LayoutFinding> findings;
            nv::photos::ToolStudio::SetInspector([&findings](QWidget& w) { findings = nvtest::CheckLayout(w); });
            const QImage img = studio.Shoot(scene.name);
            nv::photos::ToolStudio::SetInspector({});
            ASSERT_FALSE(img.isNull());
            EXPECT_GE(img.width(), 300);
            EXPECT_GE(img.height(), 200);
            const QString path = nvtest::ScreenshotPath("Guide-" + scene.name);
            nvtest::WriteLayoutFindings(path, QString::fromStdString("Guide-" + scene.name), findings);
            EXPECT_TRUE(img.save(path));
            classes.insert(scene.windowClass);
        }
    }
    EXPECT_TRUE(classes.count("CMainFrame"));
    EXPECT_TRUE(classes.count("CEditCommand"));
}

}  // namespace
