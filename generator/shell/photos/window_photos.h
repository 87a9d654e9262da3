#pragma once
// The generator's windows in named states, opened the way a person meets
// them and photographed offscreen. The user guide's build step and the
// guide's tests take their pictures through this one studio, so the guide
// never shows a window that the program no longer has.
//
// Needs a QApplication with the programs' look (platform/ui/window_look.h)
// and a private HOME and XDG folders: the main dialog reads and writes the
// user's settings.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/photo_studio.h"

class QWidget;

namespace nv::photos {

// The port the guide's first test uses, shown in its pictures.
inline constexpr int kGuideFirstTestPort = 5001;

class GeneratorStudio {
public:
    // The traffic of the statistics scenes runs on port (the guide's first
    // test names it) when it is free; 0, or a port in use, takes a free one.
    explicit GeneratorStudio(int port = 0);
    ~GeneratorStudio();
    GeneratorStudio(const GeneratorStudio&) = delete;
    GeneratorStudio& operator=(const GeneratorStudio&) = delete;

    // Every scene, in the order a person meets them (the pages before the
    // traffic, the statistics while it runs).
    static std::vector<SceneInfo> Scenes();
    // The windows the guide shows no picture of (the tests open them too).
    static std::vector<SceneInfo> UnpicturedScenes();
    // The picture of one scene; a null image when the window did not open.
    QImage Shoot(const std::string& scene);
    // Called with each window just before it is photographed (tests measure
    // its layout there); none by default.
    static void SetInspector(std::function<void(QWidget&)> inspect);

    // The program's state the scenes open their windows in.
    struct World;

private:
    std::unique_ptr<World> world_;
};

}  // namespace nv::photos
