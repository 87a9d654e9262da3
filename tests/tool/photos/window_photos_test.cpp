// The automation tool's windows as the user guide shows them: every scene
// opens its window through the studio the build photographs with. The
// pictures land in <build>/screenshots/ as Guide-<scene>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <set>

#include "generator/controls/my_list_ctrl.h"
#include "platform/ui/window_look.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/results/results_view.h"
#include "tool/photos/window_photos.h"

namespace {

// The part windows' results lists that are shown, with room for lines.
int VisibleResultsLists(QWidget& window) {
    int n = 0;
    for (CSplitterFrame* part : window.findChildren<CSplitterFrame*>()) {
        const auto* view = qobject_cast<const CResultsView*>(part->Results());
        if (view && view->List()->isVisibleTo(&window) &&
            view->List()->height() >= 3 * view->fontMetrics().height())
            ++n;
    }
    return n;
}

TEST(ToolStudio, EveryScenePhotographsItsWindow) {
    nvtest::PrivateHome home;
    static int argc = 1;
    static char name[] = "tool_photos_tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    nv::UseWindowLook();
    std::set<std::string> classes;
    {
        nv::photos::ToolStudio studio;
        for (const auto& scene : nv::photos::ToolStudio::Scenes()) {
            SCOPED_TRACE(scene.name);
            // The checks measure each window as it is photographed.
            std::vector<nvtest::LayoutFinding> findings;
            int resultsLists = 0;
            nv::photos::ToolStudio::SetInspector([&](QWidget& w) {
                findings = nvtest::PictureFindings(w);
                resultsLists = VisibleResultsLists(w);
            });
            const QImage img = studio.Shoot(scene.name);
            nv::photos::ToolStudio::SetInspector({});
            ASSERT_FALSE(img.isNull());
            EXPECT_GE(img.width(), 300);
            EXPECT_GE(img.height(), 200);
            // Each part window shows its results under its commands.
            // At the size the window opens with, as its user first sees it.
            if (scene.windowClass == "CMainFrame") {
                EXPECT_EQ(resultsLists, 2);
                EXPECT_EQ(img.size(), QSize(CMainFrame::kOpeningWidth, CMainFrame::kOpeningHeight));
            }
            EXPECT_EQ(nvtest::SizeText(QImage(nvtest::GuidePicturePath(scene.name))), nvtest::SizeText(img));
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
