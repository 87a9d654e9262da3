#pragma once
// Generators started during one test (with its private HOME and runtime
// folder): found through their own instance markers in that folder, settings
// that name the built generator and a free automation port, and their end
// through the same markers.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nvtest {

// The process ids of the generators that answer on a marker of this runtime folder.
std::vector<uint32_t> RunningGenerators();

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool ProcessGone(uint32_t pid);

// Writes "NVV2Path" (the built generator) and "RPCPort" into the user's
// settings; returns the port.
int WriteGeneratorSettings();

// Waits (bounded) until pred holds; false at the limit. With events, the Qt
// events are processed meanwhile.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit, bool events = false);

// Asks the generator to close and waits for it to go: out of scenario mode
// it closes without its "A scenario is running" box, which the boxes it
// showed (home/generator-boxes.log) must not hold.
void ExpectClosesOutOfScenarioMode(uint32_t pid, const std::filesystem::path& home);

// Asks every generator of this folder to close, waits for them to go, and
// kills (by pid, found through its marker) one that stays.
void EndGenerators();

}  // namespace nvtest
