// The generator on a small screen (1600 x 1000 pixels at scale factor 2):
// every window the studio opens, each the way a person meets it, lies inside
// the screen's available area; the main dialog, whose fixed content is larger
// than the area, keeps it at full size and scrolls it into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <set>
#include <string>

#include "generator/shell/photos/window_photos.h"
#include "tests/support/screenshot.h"
#include "tests/support/small_screen.h"
#include "tests/support/temp_env.h"

namespace {

// The scenes that run traffic for seconds show the main dialog again.
const std::set<std::string> kTrafficScenes = {"Gen-SenderStatistics", "Gen-Receiver", "Gen-Throughput"};

// The main dialog's content scrolled to its far end shows its last control.
void ExpectScrollsToItsEnd(QWidget& dlg) {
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
    nvtest::SavePicture(dlg.grab().toImage(), "CNetvolleyDlg-small-screen-scrolled",
                        "the main dialog scrolled to its end on a small screen");
    h->setValue(0);
    v->setValue(0);
}

TEST(GeneratorOnASmallScreen, EveryWindowOpensInsideTheAvailableArea) {
    nvtest::SmallScreenApp app("gen_small_screen_tests");
    const QRect area = app.Area();
    ASSERT_EQ(area.size(), nvtest::kSmallScreenArea);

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
                EXPECT_TRUE(area.contains(w.frameGeometry()))
                    << w.objectName().toStdString() << " at " << w.frameGeometry().x() << ","
                    << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
                    << w.frameGeometry().height();
                if (w.objectName() == "IDD_NETVOLLEY_DIALOG" && !scrolled) {
                    scrolled = true;
                    ExpectScrollsToItsEnd(w);
                }
            });
            EXPECT_FALSE(studio.Shoot(scene.name).isNull());
            nv::photos::GeneratorStudio::SetInspector({});
            classes.insert(scene.windowClass);
        }
    }
    EXPECT_TRUE(scrolled);
    EXPECT_GE(classes.size(), 15u);
}

}  // namespace
