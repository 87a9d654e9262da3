// Build step: photographs the generator's windows offscreen into a folder,
// one PNG per scene, for the user guide.
//   nv_photograph_generator <folder>
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "common/shared/photo_home.h"
#include "generator/shell/photos/window_photos.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nv_photograph_generator <folder>\n");
        return 2;
    }
    nv::photos::PrivateHomeForPhotos home;  // before anything reads the settings
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int failed = 0;
    {
        nv::photos::GeneratorStudio studio;
        for (const auto& scene : nv::photos::GeneratorStudio::Scenes()) {
            const QImage img = studio.Shoot(scene.name);
            if (img.isNull() || !img.save(folder + "/" + QString::fromStdString(scene.name) + ".png")) {
                std::fprintf(stderr, "nv_photograph_generator: no picture of %s\n", scene.name.c_str());
                ++failed;
            }
        }
    }
    return failed == 0 ? 0 : 1;
}
