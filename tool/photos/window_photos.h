#pragma once
// The automation tool's windows in named states, opened the way a person
// meets them and photographed offscreen, for the user guide's build step and
// the guide's tests. Needs a QApplication (Fusion style) and a private HOME.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace nv::photos {

struct ToolSceneInfo {
    std::string name;         // file name of the picture, without ".png"
    std::string windowClass;  // the class of the window it shows
};

class ToolStudio {
public:
    ToolStudio();
    ~ToolStudio();
    ToolStudio(const ToolStudio&) = delete;
    ToolStudio& operator=(const ToolStudio&) = delete;

    static std::vector<ToolSceneInfo> Scenes();
    // The picture of one scene; a null image when the window did not open.
    QImage Shoot(const std::string& scene);

    // The tool's state the scenes open their windows in.
    struct World;

private:
    std::unique_ptr<World> world_;
};

}  // namespace nv::photos
