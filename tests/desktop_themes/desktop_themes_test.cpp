// Both programs' windows under each desktop theme Debian offers Qt 6: GTK's
// (the one GNOME, XFCE, Cinnamon and MATE get) light and dark, and Qt's own
// KDE theme light and dark (a kdeglobals with other faces and colours). The
// programs' photographing steps run as real processes (offscreen as the
// build runs them, and on the test's own X display) under the theme and
// without one, and their pictures are the same:
// same sizes, and no pixel apart from the clocks and dates the windows show.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_processes.h"
#include "tests/support/temp_env.h"
#include "tests/support/window_manager.h"

namespace {

namespace fs = std::filesystem;

// The generator's windows shown without traffic: the main window's pages,
// its dialogs and the assistant's steps (the tool's are all taken).
const std::vector<std::string> kGeneratorScenes = {
    "Gen-SenderParameters", "Gen-ReceiverRows",      "Gen-ConfigCnx",          "Gen-ParameterUnitary",
    "Gen-LawEditor",        "Gen-ExportStatistics",  "Gen-GeneralParameters",  "Gen-AutoComplete",
    "Gen-FileDownloading",  "Gen-Assistant-OneOrTwo", "Gen-Assistant-Role",    "Gen-Forewarnings",
};

// Windows that show where the focus is (a framed choice, a field's cursor):
// on a display with a window manager, whether they were active when taken
// changes their pictures from one run to the next, so they are compared
// offscreen only.
const std::vector<std::string> kFocusShown = {"Gen-Assistant-Role", "Gen-FileDownloading"};

// The share of a picture's pixels that a clock or a date may change between
// two pictures taken a moment apart (a dark theme changed 72 % of the main
// window).
constexpr double kClockShare = 0.005;

const char* const kKdeFaces =
    "[General]\nfont=DejaVu Serif,14,-1,5,50,0,0,0,0,0\nfixed=DejaVu Sans Mono,13,-1,5,50,0,0,0,0,0\n"
    "menuFont=DejaVu Serif,15,-1,5,50,0,0,0,0,0\ntoolBarFont=DejaVu Serif,11,-1,5,50,0,0,0,0,0\n"
    "[KDE]\nSingleClick=true\n[Toolbar style]\nToolButtonStyle=TextBesideIcon\n";
const char* const kKdeDarkColours =
    "[Colors:Window]\nBackgroundNormal=35,38,41\nForegroundNormal=239,240,241\n"
    "[Colors:View]\nBackgroundNormal=27,30,32\nForegroundNormal=239,240,241\n"
    "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
    "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n"
    "[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n";

struct Desktop {
    const char* name;
    // Where the programs draw: offscreen, as the build's photographs are
    // taken (GTK's theme loads there too), or on the display (Qt's KDE theme
    // loads only there).
    const char* platform;
    const char* qtTheme;  // QT_QPA_PLATFORMTHEME
    const char* desktop;  // XDG_CURRENT_DESKTOP
    const char* gtkTheme;
    std::string kdeglobals;  // empty: none
};

std::ostream& operator<<(std::ostream& out, const Desktop& d) { return out << d.name; }


class DesktopThemes : public ::testing::TestWithParam<Desktop> {
protected:
    static void SetUpTestSuite() { display_ = std::make_unique<nvtest::XvfbOpenbox>("nv-desktop-themes"); }
    static void TearDownTestSuite() { display_.reset(); }

    // Both programs' pictures under the desktop d, in folder.
    void Photograph(const Desktop& d, const fs::path& folder) {
        const fs::path config = dir_ / (std::string("xdg-") + d.name);
        fs::create_directories(config);
        if (!d.kdeglobals.empty()) nvtest::WriteFileBytes(config / "kdeglobals", d.kdeglobals);
        // The photographing programs make a HOME of their own: the theme's
        // settings come from the machine's configuration folders.
        nvtest::ScopedEnv dirs("XDG_CONFIG_DIRS", config.string());
        nvtest::ScopedEnv theme("QT_QPA_PLATFORMTHEME", d.qtTheme);
        nvtest::ScopedEnv desktop("XDG_CURRENT_DESKTOP", d.desktop);
        nvtest::ScopedEnv gtk("GTK_THEME", d.gtkTheme);
        nvtest::ScopedEnv session("KDE_SESSION_VERSION", d.kdeglobals.empty() ? "" : "5");
        std::vector<std::string> args{"-platform", d.platform, folder.string()};
        for (const std::string& scene : Scenes(d))
            args.push_back(scene);
        Run(NV_EXE_nv_photograph_generator, args, d.name);
        Run(NV_EXE_nv_photograph_tool, {"-platform", d.platform, folder.string()}, d.name);
    }

    static std::vector<std::string> Scenes(const Desktop& d) {
        std::vector<std::string> scenes;
        for (const std::string& scene : kGeneratorScenes)
            if (std::string(d.platform) == "offscreen" ||
                std::find(kFocusShown.begin(), kFocusShown.end(), scene) == kFocusShown.end())
                scenes.push_back(scene);
        return scenes;
    }

    void Run(const std::string& exe, const std::vector<std::string>& args, const std::string& desktop) {
        nvtest::ChildProcesses programs(dir_.path());
        const fs::path errors = dir_ / ("stderr-" + desktop + "-" + fs::path(exe).filename().string());
        const int code = programs.Run(exe, args, std::chrono::minutes(4), errors);
        EXPECT_EQ(code, 0) << exe << " under " << desktop << ": " << nvtest::ReadFileBytes(errors);
    }

    static std::unique_ptr<nvtest::XvfbOpenbox> display_;
    nvtest::TempDir dir_;
};

std::unique_ptr<nvtest::XvfbOpenbox> DesktopThemes::display_;

// The share of pixels that differ; 1 when the sizes differ.
double DifferentShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differ = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) differ += x.pixel(col, row) != y.pixel(col, row);
    return double(differ) / (double(x.width()) * x.height());
}

TEST_P(DesktopThemes, EveryWindowLooksAsWithoutATheme) {
    if (!display_->SkipReason().empty()) GTEST_SKIP() << display_->SkipReason();
    const Desktop& d = GetParam();
    Photograph(Desktop{"none", d.platform, "", "", "", ""}, dir_ / "none");
    Photograph(d, dir_ / d.name);
    if (HasFailure()) return;
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(dir_ / "none")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const QImage plain(QString::fromStdString(entry.path().string()));
        const QImage themed(QString::fromStdString((dir_ / d.name / name).string()));
        ASSERT_FALSE(themed.isNull()) << "no picture under the theme";
        EXPECT_EQ(themed.size(), plain.size());
        EXPECT_LE(DifferentShare(themed, plain), kClockShare);
        ++compared;
    }
    EXPECT_EQ(compared, int(Scenes(d).size()) + 3);
}

INSTANTIATE_TEST_SUITE_P(
    UnderEachTheme, DesktopThemes,
    ::testing::Values(Desktop{"gtk3-light", "offscreen", "gtk3", "GNOME", "Adwaita", ""},
                      Desktop{"gtk3-dark", "offscreen", "gtk3", "GNOME", "Adwaita:dark", ""},
                      Desktop{"kde-light", "xcb", "", "KDE", "", kKdeFaces},
                      Desktop{"kde-dark", "xcb", "", "KDE", "", std::string(kKdeFaces) + kKdeDarkColours}),
    [](const ::testing::TestParamInfo<Desktop>& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

}  // namespace
