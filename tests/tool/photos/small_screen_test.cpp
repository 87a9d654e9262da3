// The automation tool on a small screen (1600 x 1000 pixels at scale factor
// 2, and at 1.5): the main window, which asks for 1030 x 600 centred on the
// screen, and the Edit Command dialog open inside the screen's available
// area, each the way a person meets it, and pass the layout check as they
// stand there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QScreen>
#include <algorithm>
#include <set>
#include <string>

#include "platform/ui/screen_fit.h"
#include "tests/support/screenshot.h"
#include "tests/support/small_screen.h"
#include "tests/support/temp_env.h"
#include "tool/photos/window_photos.h"

namespace {

struct Factor {
    const char* value;
    const char* percent;
};

class ToolOnASmallScreen : public testing::TestWithParam<Factor> {};

TEST_P(ToolOnASmallScreen, EveryWindowOpensInsideTheAvailableAreaAtFullSize) {
    const Factor factor = GetParam();
    nvtest::SmallScreenApp app("tool_small_screen_tests", factor.value);
    const QRect area = app.Area();
    const double scale = std::stod(factor.value);
    EXPECT_NEAR(area.width(), nvtest::kSmallScreenPixels.width() / scale, 1);
    EXPECT_NEAR(area.height(), nvtest::kSmallScreenPixels.height() / scale, 1);

    std::set<std::string> inspected;
    {
        nv::photos::ToolStudio studio;
        for (const auto& scene : nv::photos::ToolStudio::Scenes()) {
            SCOPED_TRACE(scene.name);
            nv::photos::ToolStudio::SetInspector([&](QWidget& shown) {
                QWidget& w = *shown.window();
                inspected.insert(w.metaObject()->className());
                EXPECT_TRUE(w.isVisible());
                // The watch places a window again once its frame is known.
                if (!area.contains(w.frameGeometry())) nv::photos::SpinFor(400);
                EXPECT_TRUE(area.contains(w.frameGeometry()))
                    << w.metaObject()->className() << " at " << w.frameGeometry().x() << ","
                    << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
                    << w.frameGeometry().height();
                if (QLayout* l = w.layout()) {
                    // A dialog as large as its layout asks (as tall as its
                    // wrapped texts need at its width), another window no
                    // smaller than its layout's minimum.
                    const QSize content = nv::ContentSize(w);
                    const bool wraps = l->hasHeightForWidth();
                    QSize least = qobject_cast<QDialog*>(&w) && !wraps ? l->totalSizeHint() : l->totalMinimumSize();
                    if (wraps) least.setHeight(std::max(least.height(), l->totalHeightForWidth(content.width())));
                    EXPECT_TRUE(content.width() >= least.width() && content.height() >= least.height())
                        << content.width() << "x" << content.height() << " below " << least.width() << "x"
                        << least.height();
                }
                const std::string picture = scene.name == "Tool-MainFrame" && scale == 2
                                                ? std::string("CMainFrame-small-screen")
                                                : scene.windowClass + "-scale" + factor.percent + "-" + scene.name;
                const std::vector<nvtest::LayoutFinding> findings = nvtest::PictureFindings(w);
                std::string lines;
                for (const auto& f : findings)
                    lines += nvtest::FormatFinding(QString::fromStdString(picture), f).toStdString() + "\n";
                EXPECT_TRUE(findings.empty()) << lines;
                EXPECT_TRUE(nvtest::SaveScreenshot(w, picture));
            });
            EXPECT_FALSE(studio.Shoot(scene.name).isNull());
            nv::photos::ToolStudio::SetInspector({});
        }
    }
    EXPECT_TRUE(inspected.count("CMainFrame"));
    EXPECT_TRUE(inspected.count("CEditCommand"));
}

INSTANTIATE_TEST_SUITE_P(Factors, ToolOnASmallScreen, testing::Values(Factor{"2", "200"}, Factor{"1.5", "150"}),
                         [](const testing::TestParamInfo<Factor>& f) { return std::string("Scale") + f.param.percent; });

}  // namespace
