/*
 * Fuzz entry point that feeds arbitrary argument vectors to both ParseCommandLine and
 * CommandLineFault; the only requirement is that neither call crashes or misbehaves on any input.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/settings/command_line.h"

// Arguments separated by NUL bytes, as a process receives them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Starts with one empty argument so that empty input still yields one argument. Each NUL byte
    // opens a new argument, so adjacent NULs produce empty arguments.
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    CNetvolleyAppData app;
    ParseCommandLine(app, args);
    (void)CommandLineFault(args);
    return 0;
}
