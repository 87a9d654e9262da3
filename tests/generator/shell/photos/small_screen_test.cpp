// The generator on a small screen (1600 x 1000 pixels at scale factor 2, and
// at 1.5): every window the studio opens, each the way a person meets it,
// lies inside the screen's available area and passes the layout check as it
// stands there; a window whose content is larger than the area (the main
// dialog's template, the settings dialogs' layouts) keeps it at full size
// and scrolls it into view, never squeezed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <set>
#include <string>

#include "generator/shell/photos/window_photos.h"
#include "platform/ui/screen_fit.h"
#include "tests/support/screenshot.h"
#include "tests/support/small_screen.h"
#include "tests/support/temp_env.h"

namespace {

// The scenes that run traffic for seconds show the main dialog again.
const std::set<std::string> kTrafficScenes = {"Gen-SenderStatistics", "Gen-Receiver", "Gen-Throughput"};

// The main dialog's content scrolled to its far end shows its last control.
void ExpectScrollsToItsEnd(QWidget& dlg, const std::string& picture) {
    auto* h = dlg.findChild<QScrollBar*>("nvContentScrollH");
    auto* v = dlg.findChild<QScrollBar*>("nvContentScrollV");
    ASSERT_TRUE(h && v);
    ASSERT_TRUE(v->isVisible() || h->isVisible());
    QWidget* stop = dlg.findChild<QWidget*>("IDC_STOP_ALL");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(dlg.rect().contains(stop->geometry())) << "the content is larger than the window";
    h->setValue(h->maximum());
    v->setValue(v->maximum());
    QRect view = dlg.rect();
    if (v->isVisible()) view.setRight(v->x() - 1);
    if (h->isVisible()) view.setBottom(h->y() - 1);
    EXPECT_TRUE(view.contains(stop->geometry()));
    EXPECT_TRUE(nvtest::SaveScreenshot(dlg, picture));
    h->setValue(0);
    v->setValue(0);
}

std::string Lines(const std::vector<nvtest::LayoutFinding>& findings, const std::string& state) {
    std::string all;
    for (const auto& f : findings) all += nvtest::FormatFinding(QString::fromStdString(state), f).toStdString() + "\n";
    return all;
}

// The scale factor as the environment gives it, and as pictures name it.
struct Factor {
    const char* value;
    const char* percent;
};

class GeneratorOnASmallScreen : public testing::TestWithParam<Factor> {};

TEST_P(GeneratorOnASmallScreen, EveryWindowOpensInsideTheAvailableAreaAtFullSize) {
    const Factor factor = GetParam();
    nvtest::SmallScreenApp app("gen_small_screen_tests", factor.value);
    const QRect area = app.Area();
    const double scale = std::stod(factor.value);
    EXPECT_NEAR(area.width(), nvtest::kSmallScreenPixels.width() / scale, 1);
    EXPECT_NEAR(area.height(), nvtest::kSmallScreenPixels.height() / scale, 1);

    std::set<std::string> classes;
    bool scrolled = false;
    {
        nv::photos::GeneratorStudio studio;
        for (const auto& scene : nv::photos::GeneratorStudio::Scenes()) {
            if (kTrafficScenes.count(scene.name)) continue;
            SCOPED_TRACE(scene.name);
            nv::photos::GeneratorStudio::SetInspector([&](QWidget& shown) {
                QWidget& w = *shown.window();
                EXPECT_TRUE(w.isVisible());
                // The watch places a window again once its frame is known.
                if (!area.contains(w.frameGeometry())) nv::photos::SpinFor(400);
                EXPECT_TRUE(area.contains(w.frameGeometry()))
                    << w.objectName().toStdString() << " at " << w.frameGeometry().x() << ","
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
                const std::string picture = scene.windowClass + "-scale" + factor.percent + "-" + scene.name;
                const std::vector<nvtest::LayoutFinding> findings = nvtest::PictureFindings(w);
                EXPECT_TRUE(findings.empty()) << Lines(findings, picture);
                EXPECT_TRUE(nvtest::SaveScreenshot(w, picture));
                if (w.objectName() == "IDD_NETVOLLEY_DIALOG" && !scrolled && nv::ContentSize(w) != w.size()) {
                    scrolled = true;
                    ExpectScrollsToItsEnd(w, std::string("CNetvolleyDlg-small-screen") +
                                                 (scale == 2 ? "" : std::string("-scale") + factor.percent) + "-scrolled");
                }
            });
            EXPECT_FALSE(studio.Shoot(scene.name).isNull());
            nv::photos::GeneratorStudio::SetInspector({});
            classes.insert(scene.windowClass);
        }
    }
    EXPECT_TRUE(scrolled) << "the main dialog is larger than the area";
    EXPECT_GE(classes.size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(Factors, GeneratorOnASmallScreen, testing::Values(Factor{"2", "200"}, Factor{"1.5", "150"}),
                         [](const testing::TestParamInfo<Factor>& f) { return std::string("Scale") + f.param.percent; });

}  // namespace
