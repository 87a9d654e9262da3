#pragma once
// How long a WAIT line waits, from its fields and the current time.
#include <cstdint>
#include <ctime>

#include "common/automation/command_message.h"

namespace nv {

struct WaitLength {
    bool TimePast = false;  // a date or time of day that is already over (or out of range)
    int64_t Ms = 0;         // the wait in milliseconds, whole seconds
    // A local date and time that the clocks skip (summer time starts): it
    // names no instant, so the line cannot wait for it.
    bool TimeSkipped = false;
};

// The wait of a WAIT line at the real time `now`. With useLocalTime the
// fields of the date modes are read as local time (by the rules of TZ,
// daylight saving included) and compared with the real clock; else as UTC.
// A local time that the clocks repeat ends at the first of its two instants
// still ahead.
// Period and duration waits do not depend on now; negative fields count as 0.
WaitLength ComputeWait(const WaitParameters& w, bool useLocalTime, std::time_t now);

}  // namespace nv
