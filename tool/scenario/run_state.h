#pragma once
// The automation tool's run state: written by the GUI thread, read by the
// threads of a run.
#include <cstdint>

enum RunState : int32_t {
    RUN_IDLE = 0,
    RUN_WAITING_TO_RUN = 1,
    RUN_RUNNING = 2,
    RUN_PAUSED = 3,
    RUN_STEP_BY_STEP = 4,
    RUN_WAITING_TO_STEP = 5,
};
