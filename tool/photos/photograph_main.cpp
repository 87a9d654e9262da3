// Build step: photographs the automation tool's windows offscreen into a
// folder, one PNG per scene, for the user guide.
//   nv_photograph_tool <folder>
#include "platform/ui/photo_studio.h"
#include "tool/photos/window_photos.h"

int main(int argc, char** argv) {
    return nv::photos::PhotographEveryScene<nv::photos::ToolStudio>(argc, argv, "nv_photograph_tool");
}
