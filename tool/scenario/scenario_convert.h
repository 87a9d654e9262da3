#pragma once
// Conversion of command lines stored by the two older scenario file versions.
#include <cstddef>
#include <cstdint>

#include "tool/scenario/scenario_command.h"

// A command line of version 0x10000001 files (624 bytes).
struct ScenarioCommandV11 {
    int32_t Code;              // old code: sender 0..13, receiver 14..27
    uint8_t Parameters[356];   // old parameter area
    uint8_t Part;              // 1 sender, 0 receiver
    uint8_t PartPad[3];        // not read
    int32_t Indentation;
    char Comment[256];
};
static_assert(sizeof(ScenarioCommandV11) == 624 && alignof(ScenarioCommandV11) == 4);
static_assert(offsetof(ScenarioCommandV11, Code) == 0);
static_assert(offsetof(ScenarioCommandV11, Parameters) == 4);
static_assert(offsetof(ScenarioCommandV11, Part) == 360);
static_assert(offsetof(ScenarioCommandV11, PartPad) == 361);
static_assert(offsetof(ScenarioCommandV11, Indentation) == 364);
static_assert(offsetof(ScenarioCommandV11, Comment) == 368);

// Fill the zeroed record cmd from a version 0x10000001 line (codes renumbered,
// parameters moved to the current arms).
void ConvertCommandV11(const ScenarioCommandV11& old, ScenarioCommand& cmd);

// Fill the zeroed record cmd from a version 0x10000002 line, which has the
// current layout but older codes and the older statistics columns.
void ConvertCommandV12(const ScenarioCommand& old, ScenarioCommand& cmd);

namespace nv {

// New code of an old code of either version.
int32_t ConvertCodeV11(int32_t oldCode);
int32_t ConvertCodeV12(int32_t oldCode);

}  // namespace nv
