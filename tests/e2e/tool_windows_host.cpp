// Every window of the automation tool, kept open in turn for the bus walk.
#include "tests/e2e/windows_host.h"
#include "tool/photos/window_photos.h"

int main(int argc, char** argv) {
    return nvtest::HostEveryWindow<nv::photos::ToolStudio>(argc, argv);
}
