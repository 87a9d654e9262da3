// Any bytes as the tool's command line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tool/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CommandLineOptions o = ParseCommandLine(text, "/home/user");
    // A path is named exactly when one of the opening options is set.
    if (!o.ScenarioToOpen.empty() && !o.OpenScenario) __builtin_trap();
    if (o.StopRequested && (o.OpenScenario || o.StartRun)) __builtin_trap();
    if (!o.InvalidText.empty() && (o.OpenScenario || o.StopRequested)) __builtin_trap();
    return 0;
}
