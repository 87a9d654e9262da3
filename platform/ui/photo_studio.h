#pragma once
// What both programs' photo studios share: a table of named scenes that
// each open a window the way a person meets it, the picture of a window
// (shown first to an inspector, where tests measure its layout), the event
// loop turns between steps, and the body of a build step that photographs
// every scene into a folder inside a private HOME.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_look.h"

class QWidget;

namespace nv::photos {

struct SceneInfo {
    std::string name;         // file name of the picture, without ".png"
    std::string windowClass;  // the class of the window it shows
};

// One scene of a studio whose windows live in World.
template <class World>
struct Scene {
    SceneInfo info;
    std::function<QImage(World&)> shoot;
};

template <class World>
std::vector<SceneInfo> SceneInfos(const std::vector<Scene<World>>& scenes) {
    std::vector<SceneInfo> out;
    for (const Scene<World>& s : scenes) out.push_back(s.info);
    return out;
}

// The picture of the named scene; a null image for a name no scene has.
template <class World>
QImage ShootScene(const std::vector<Scene<World>>& scenes, const std::string& name, World& world) {
    for (const Scene<World>& s : scenes)
        if (s.info.name == name) return s.shoot(world);
    return {};
}

// Called with each window just before it is photographed; none by default.
void SetInspector(std::function<void(QWidget&)> inspect);
// The picture of a window, shown to the inspector first.
QImage Photograph(QWidget& w);
// A few turns of the event loop (posted events and deferred deletes).
void Spin(int turns = 10);
// Keeps the event loop turning for ms milliseconds (timers, threads' posts).
void SpinFor(int ms);

// A private HOME and XDG folders for a photographing program, so that a
// build never reads or writes the programs' settings and files of the
// person who runs it; only the desktop's KDE settings (kdeglobals) are
// taken in, so that the pictures show what the programs make of them.
// Removed at the end.
class PrivateHomeForPhotos {
public:
    PrivateHomeForPhotos();

private:
    QTemporaryDir dir_;
};

// The body of a photographing build step, `program <folder> [scene ...]`:
// one PNG per scene of the studio (a class with static Scenes() and
// Shoot(name)) in the folder, or of the scenes named only, taken offscreen
// (or on the platform a "-platform name" before the folder names) with the
// programs' own look inside a private HOME; 0 when every picture was
// written. The studio is made with args.
template <class Studio, class... Args>
int PhotographEveryScene(int argc, char** argv, const char* program, Args... args) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [-platform name] <folder> [scene ...]\n", program);
        return 2;
    }
    PrivateHomeForPhotos home;  // before anything reads the settings
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // takes "-platform name" out of the arguments
    if (argc < 2) return 2;
    const std::vector<std::string> only(argv + 2, argv + argc);
    UseWindowLook();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int failed = 0;
    {
        Studio studio(args...);  // gone before the application
        for (const SceneInfo& scene : Studio::Scenes()) {
            if (!only.empty() && std::find(only.begin(), only.end(), scene.name) == only.end()) continue;
            const QImage img = studio.Shoot(scene.name);
            if (img.isNull() || !img.save(folder + "/" + QString::fromStdString(scene.name) + ".png")) {
                std::fprintf(stderr, "%s: no picture of %s\n", program, scene.name.c_str());
                ++failed;
            }
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace nv::photos
