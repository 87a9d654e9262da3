// The generator's windows as the user guide shows them: every scene opens
// its window through the studio the build photographs with, and the picture
// is the window it names, drawn with its controls. The pictures land in
// <build>/screenshots/ as Guide-<scene>.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <set>

#include "generator/controls/group_box.h"
#include "generator/shell/photos/window_photos.h"
#include "platform/ui/window_look.h"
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

// The pixel sizes of the group titles of a window, as they are drawn.
std::set<int> GroupTitleSizes(QWidget& w) {
    std::set<int> sizes;
    for (QGroupBox* g : w.findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(&w)) continue;
        if (auto* sx = qobject_cast<CSxGroupBox*>(g)) {
            if (!sx->m_strCaption.isEmpty()) sizes.insert(QFontInfo(sx->m_CaptionFont).pixelSize());
        } else if (!g->title().isEmpty()) {
            sizes.insert(QFontInfo(g->font()).pixelSize());
        }
    }
    return sizes;
}

// What the guide's text says each picture shows, seen in the window as it is
// photographed.
void ExpectWhatTheTextSays(const std::string& scene, QWidget& w) {
    if (scene == "Gen-Assistant-Role") {
        auto* receiver = w.findChild<QAbstractButton*>(QStringLiteral("IDC_GS2_RECEIVER"));
        ASSERT_NE(receiver, nullptr);
        EXPECT_TRUE(receiver->isChecked()) << "the receiving computer's step 2 shows another role";
    }
    if (scene == "Gen-Assistant-OneOrTwo") {
        auto* two = w.findChild<QAbstractButton*>(QStringLiteral("IDC_GS1_TWO_PCS"));
        ASSERT_NE(two, nullptr);
        EXPECT_TRUE(two->isChecked());
    }
    if (scene == "Gen-ReceiverRows") {
        // The first test's step 1: File > New, then only the receiver rows.
        auto* start = w.findChild<QAbstractButton*>(QStringLiteral("IDC_START_ALL"));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->text().toStdString(), "Start Receiver");
        EXPECT_TRUE(start->isEnabled());
    }
    if (scene.rfind("Gen-LawEditor", 0) == 0) {
        EXPECT_EQ(GroupTitleSizes(w).size(), 1u) << "group titles in two sizes";
    }
}

TEST(GeneratorStudio, EveryScenePhotographsItsWindow) {
    nvtest::PrivateHome home;
    static int argc = 1;
    static char name[] = "gen_photos_tests";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    nv::UseWindowLook();
    const auto scenes = nv::photos::GeneratorStudio::Scenes();
    ASSERT_GE(scenes.size(), 20u);
    std::set<std::string> classes;
    {
        nv::photos::GeneratorStudio studio;
        for (const auto& scene : scenes) {
            SCOPED_TRACE(scene.name);
            // The checks measure each window as it is photographed.
            std::vector<nvtest::LayoutFinding> findings;
            nv::photos::GeneratorStudio::SetInspector([&findings, &scene](QWidget& w) {
                findings = nvtest::PictureFindings(w);
                ExpectWhatTheTextSays(scene.name, w);
            });
            const QImage img = studio.Shoot(scene.name);
            nv::photos::GeneratorStudio::SetInspector({});
            ASSERT_FALSE(img.isNull());
            EXPECT_GE(img.width(), 200);
            EXPECT_GE(img.height(), 60);
            EXPECT_GE(DistinctColours(img.convertToFormat(QImage::Format_RGB32)), 8);
            // The build step photographs with the programs' look too: its
            // picture is the same window (a window in another face is as
            // tall as its texts wrap otherwise).
            EXPECT_EQ(nvtest::SizeText(QImage(nvtest::GuidePicturePath(scene.name))), nvtest::SizeText(img));
            const QString path = nvtest::ScreenshotPath("Guide-" + scene.name);
            nvtest::WriteLayoutFindings(path, QString::fromStdString("Guide-" + scene.name), findings);
            EXPECT_TRUE(img.save(path));
            classes.insert(scene.windowClass);
        }
        EXPECT_TRUE(studio.Shoot("no such scene").isNull());
    }
    // The windows the guide describes, each photographed at least once.
    for (const char* c :
         {"CSenderParameters", "CConfigCnx", "CIPv6PacketSizeDlg", "CParameterUnitary", "CParameterAutomatic",
          "CSaisieLoiSecondEd", "CSenderStatistics", "CReceiver", "CThroughput", "CExportSenderStats",
          "CConfigDisplay", "CConfigTcpip", "CConfigAutoComplete", "CFileTransfer", "StartingModeSelection",
          "CMonoOrMulti", "RoleSelection", "StartConnection", "ReceiveConnection"})
        EXPECT_TRUE(classes.count(c)) << c;
}

}  // namespace
