/*
 * Registers a global test environment that builds the QApplication on Qt's offscreen platform with
 * three screens before any test runs, and deletes it after all tests. SetUp writes the screen list
 * to a JSON file in a temporary folder and sets the environment variables that point the platform
 * at it and give each screen its scale factor. Scales() reads those screens back from the running
 * application, and ShowOn() places a window on one, so both work only inside tests, after SetUp.
 */
#include "tests/layout/three_scales.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/ui/window_look.h"
#include "tests/support/temp_env.h"

namespace nvtest {
namespace {

// Three offscreen screens named after their scale, which
// QT_SCREEN_SCALE_FACTORS gives them: each 800 x 600 of the windows' own
// pixels.
constexpr const char* kScreens = R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
  "screens": [{"name": "Scale100", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
              {"name": "Scale150", "x": 800, "y": 0, "width": 1200, "height": 900, "logicalDpi": 96},
              {"name": "Scale200", "x": 2000, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96}]})";

class ThreeScales : public ::testing::Environment {
public:
    void SetUp() override {
        const QString config = QString::fromStdString((folder_ / "three-scales.json").string());
        QFile out(config);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(kScreens);
        out.close();
        // The platform plugin reads these variables when QApplication is constructed, so they must
        // be set before the next step.
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        qputenv("QT_SCREEN_SCALE_FACTORS", "Scale100=1;Scale150=1.5;Scale200=2");
        // Qt multiplies a global factor with each per-screen one, so a leftover value of 2 would
        // turn 150 % into 300 %.
        qunsetenv("QT_SCALE_FACTOR");
        app_ = new QApplication(argc_, argv_);
        nv::UseWindowLook();
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    TempDir folder_;
    // QApplication keeps references to argc and argv, so they are members that outlive app_.
    int argc_ = 1;
    char name_[16] = "layout_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new ThreeScales);

}  // namespace

std::vector<Scale> Scales() {
    std::vector<Scale> scales;
    for (QScreen* s : QGuiApplication::screens())
        scales.push_back({int(std::lround(s->devicePixelRatio() * 100)), s});
    std::sort(scales.begin(), scales.end(),
              [](const Scale& a, const Scale& b) { return a.percent < b.percent; });
    return scales;
}

void ShowOn(QWidget& window, const Scale& scale) {
    window.setScreen(scale.screen);
    window.move(scale.screen->geometry().topLeft() + QPoint(20, 20));
    window.show();
    (void)QTest::qWaitForWindowExposed(&window, 1000);
    QApplication::processEvents();
}

}  // namespace nvtest
