// The generator's windows as the user guide shows them: every scene opens
// its window through the studio the build photographs with, and the picture
// is the window it names, drawn with its controls. The pictures land in
// <build>/screenshots/ as Guide-<scene>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <set>

#include "platform/ui/house_style.h"
#include "generator/shell/photos/window_photos.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"

namespace {

// A picture shows a window when it has the size of one and is not one flat
// colour (an unpainted or empty widget).
int DistinctColours(const QImage& img) {
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) seen.insert(img.pixel(x, y));
    return int(seen.size());
}

TEST(GeneratorStudio, EveryScenePhotographsItsWindow) {
    nvtest::PrivateHome home;
    static int argc = 1;
    static char name[] = "gen_photos_tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    nv::UseHouseStyle();
    const auto scenes = nv::photos::GeneratorStudio::Scenes();
    ASSERT_GE(scenes.size(), 20u);
    std::set<std::string> classes;
    {
        nv::photos::GeneratorStudio studio;
        for (const auto& scene : scenes) {
            SCOPED_TRACE(scene.name);
            // The layout check measures each window as it is photographed.
            std::vector<nvtest::LayoutFinding> findings;
            nv::photos::GeneratorStudio::SetInspector([&findings](QWidget& w) { findings = nvtest::CheckLayout(w); });
            const QImage img = studio.Shoot(scene.name);
            nv::photos::GeneratorStudio::SetInspector({});
            ASSERT_FALSE(img.isNull());
            EXPECT_GE(img.width(), 200);
            EXPECT_GE(img.height(), 60);
            EXPECT_GE(DistinctColours(img.convertToFormat(QImage::Format_RGB32)), 8);
            const QString path = nvtest::ScreenshotPath("Guide-" + scene.name);
            nvtest::WriteLayoutFindings(path, QString::fromStdString("Guide-" + scene.name), findings);
            EXPECT_TRUE(img.save(path));
            classes.insert(scene.windowClass);
        }
        EXPECT_TRUE(studio.Shoot("no such scene").isNull());
    }
    // The windows the guide describes, each photographed at least once.
    for (const char* c : {"CSenderParameters", "CConfigCnx", "CIPv6PacketSizeDlg", "CParameterUnitary",
                          "CParameterAutomatic", "CSaisieLoiSecondEd", "CSenderStatistics", "CReceiver", "CThroughput",
                          "CExportSenderStats", "CConfigDisplay", "CConfigTcpip", "CConfigAutoComplete", "CFileTransfer",
                          "StartingModeSelection", "CMonoOrMulti", "RoleSelection", "StartConnection",
                          "ReceiveConnection"})
        EXPECT_TRUE(classes.count(c)) << c;
}

}  // namespace
