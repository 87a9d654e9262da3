#pragma once
// The automation tool's windows in named states, opened the way a person
// meets them and photographed offscreen, for the user guide's build step and
// the guide's tests. Needs a QApplication with the programs' look
// (platform/ui/window_look.h) and a private HOME.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/photo_studio.h"

class CEditCommand;
class QWidget;

namespace nv::photos {

class ToolStudio {
public:
    ToolStudio();
    ~ToolStudio();
    ToolStudio(const ToolStudio&) = delete;
    ToolStudio& operator=(const ToolStudio&) = delete;

    static std::vector<SceneInfo> Scenes();
    // The windows the guide shows no picture of (the tests open them too).
    static std::vector<SceneInfo> UnpicturedScenes();
    // The picture of one scene; a null image when the window did not open.
    QImage Shoot(const std::string& scene);
    // Called with each window just before it is photographed (tests measure
    // its layout there); none by default.
    static void SetInspector(std::function<void(QWidget&)> inspect);
    // Called with each Edit Command dialog of the scenario's steps after its
    // page is filled and just before its OK (tests plant a refused step
    // there); none by default.
    static void SetStepSpoiler(std::function<void(CEditCommand&)> spoil);
    // The steps whose line was not entered: their dialog refused it. The
    // main window's scene then gives no picture.
    std::vector<std::string> RefusedSteps() const;

    // The tool's state the scenes open their windows in.
    struct World;

private:
    std::unique_ptr<World> world_;
};

}  // namespace nv::photos
