// Build step: photographs the generator's windows offscreen into a folder,
// one PNG per scene, for the user guide.
//   nv_photograph_generator <folder>
#include "generator/shell/photos/window_photos.h"
#include "platform/ui/photo_studio.h"

int main(int argc, char** argv) {
    return nv::photos::PhotographEveryScene<nv::photos::GeneratorStudio>(argc, argv, "nv_photograph_generator",
                                                                          nv::photos::kGuideFirstTestPort);
}
