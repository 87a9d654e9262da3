#pragma once
// The automation tool's windows in named states, opened the way a person
// meets them and photographed offscreen, for the user guide's build step and
// the guide's tests. Needs a QApplication (Fusion style) and a private HOME.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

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
    // Called with each window just before it is photographed (tests measure
    // its layout there); none by default.
    static void SetInspector(std::function<void(QWidget&)> inspect);

    // The tool's state the scenes open their windows in.
    struct World;

private:
    std::unique_ptr<World> world_;
};

}  // namespace nv::photos
