// The pictures of the windows and the user guide under the machine's font
// settings: a fontconfig file that lists the Liberation and DejaVu folders
// only and sets no, slight or full hinting, or turns antialiasing off. The photographing programs and the
// guide's build run as real processes under each; the pictures are the same,
// and the guide's text is the same page for page.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_processes.h"
#include "tests/support/temp_env.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMakeHelp = fs::path(NV_BINARY_DIR) / "tools" / "nv_make_help";
const fs::path kGuideText = fs::path(NV_SOURCE_DIR) / "generator/shell/help/UserGuide.md";
const fs::path kGuidePictures = fs::path(NV_BINARY_DIR) / "guide-pictures";

// Scenes whose sizes the hinting changed (the list of the auto-complete
// settings, the address dialog, pages full of texts).
const std::vector<std::string> kGeneratorScenes = {"Gen-AutoComplete", "Gen-SenderParameters", "Gen-ConfigCnx",
                                                   "Gen-GeneralParameters", "Gen-Assistant-OneOrTwo",
                                                   "Gen-ParameterUnitary"};
constexpr double kClockShare = 0.005;  // the tool's windows show the time

// A fontconfig file with the setting: a hint style ("hintslight", ...), or
// "noantialias".
std::string FontConfig(const std::string& setting, const fs::path& cache) {
    auto assign = [](const std::string& name, const std::string& value) {
        return "  <match target=\"pattern\">\n    <edit name=\"" + name + "\" mode=\"assign\">" + value +
               "</edit>\n  </match>\n";
    };
    std::string rules;
    if (setting == "noantialias")
        rules = assign("antialias", "<bool>false</bool>");
    else if (!setting.empty())
        rules = assign("hinting", setting == "hintnone" ? "<bool>false</bool>" : "<bool>true</bool>") +
                assign("hintstyle", "<const>" + setting + "</const>");
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           "  <dir>/usr/share/fonts/truetype/liberation</dir>\n"
           "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
           "  <cachedir>" + cache.string() + "</cachedir>\n" + rules + "</fontconfig>\n";
}

class FontSettings : public ::testing::Test {
protected:
    // The pictures and the guide's text, page by page, under the setting.
    struct Made {
        fs::path pictures;
        QStringList pages;
    };
    Made Make(const std::string& setting) {
        const fs::path here = dir_ / (setting.empty() ? "default" : setting);
        fs::create_directories(here / "cache");
        nvtest::WriteFileBytes(here / "fonts.conf", FontConfig(setting, here / "cache"));
        nvtest::ScopedEnv fonts("FONTCONFIG_FILE", (here / "fonts.conf").string());
        Made made{here / "pictures", {}};
        std::vector<std::string> args{made.pictures.string()};
        args.insert(args.end(), kGeneratorScenes.begin(), kGeneratorScenes.end());
        Run(NV_EXE_nv_photograph_generator, args, here / "generator.err");
        Run(NV_EXE_nv_photograph_tool, {made.pictures.string()}, here / "tool.err");
        const fs::path pdf = here / "guide.pdf";
        Run(kMakeHelp.string(),
            {pdf.string(), (here / "machine.conf").string(), kGuideText.string(), kGuidePictures.string()},
            here / "guide.err");
        nvtest::ChildProcesses reader(here);
        reader.Run("/usr/bin/pdftotext", {"-enc", "UTF-8", "-layout", pdf.string(), (here / "guide.txt").string()},
                   std::chrono::minutes(2));
        made.pages = QString::fromStdString(nvtest::ReadFileBytes(here / "guide.txt")).split(QLatin1Char('\f'));
        return made;
    }

    void Run(const std::string& exe, const std::vector<std::string>& args, const fs::path& errors) {
        nvtest::ChildProcesses programs(dir_.path());
        EXPECT_EQ(programs.Run(exe, args, std::chrono::minutes(8), errors), 0)
            << exe << ": " << nvtest::ReadFileBytes(errors);
    }

    nvtest::TempDir dir_;
};

double DifferentShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differ = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) differ += x.pixel(col, row) != y.pixel(col, row);
    return double(differ) / (double(x.width()) * x.height());
}

TEST_F(FontSettings, HintingAndAntialiasingSettingsGiveTheSamePicturesAndGuide) {
    ASSERT_TRUE(fs::exists(kGuidePictures / "generator.stamp")) << "the build took no pictures";
    const Made slight = Make("hintslight");
    if (HasFailure()) return;
    ASSERT_GT(slight.pages.size(), 10) << "the guide was not read back";
    for (const std::string setting : {"hintnone", "hintfull", "noantialias"}) {
        SCOPED_TRACE(setting);
        const Made other = Make(setting);
        if (HasFailure()) return;
        int compared = 0;
        for (const auto& entry : fs::directory_iterator(slight.pictures)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            const QImage a(QString::fromStdString(entry.path().string()));
            const QImage b(QString::fromStdString((other.pictures / name).string()));
            ASSERT_FALSE(b.isNull());
            EXPECT_EQ(b.width(), a.width());
            EXPECT_EQ(b.height(), a.height());
            EXPECT_LE(DifferentShare(a, b), kClockShare);
            ++compared;
        }
        EXPECT_EQ(compared, int(kGeneratorScenes.size()) + 3);
        ASSERT_EQ(other.pages.size(), slight.pages.size()) << "another number of pages";
        for (qsizetype p = 0; p < slight.pages.size(); ++p)
            EXPECT_EQ(other.pages[p].toStdString(), slight.pages[p].toStdString()) << "page " << p + 1;
    }
}

}  // namespace
