// Every window of the generator, kept open in turn for the bus walk.
#include "generator/shell/photos/window_photos.h"
#include "tests/e2e/windows_host.h"

int main(int argc, char** argv) {
    return nvtest::HostEveryWindow<nv::photos::GeneratorStudio>(argc, argv, 0);
}
