// Any bytes as the command line of an external program.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tool/execution/command_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    for (const std::string& arg : nv::SplitCommandLine(text)) total += arg.size();
    // Splitting only drops blanks, quotes and escaping backslashes.
    if (total > size) __builtin_trap();
    return 0;
}
