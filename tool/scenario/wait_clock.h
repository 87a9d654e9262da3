#pragma once
// The real instants that the date and time of a WAIT line stand for, in UTC
// or in local time by the rules of TZ. A local date and time may stand for
// no instant (the clocks skip it when summer time starts) or for two (the
// clocks repeat it when summer time ends).
#include <ctime>
#include <string>

#include "common/automation/command_message.h"

namespace nv {

struct WallInstants {
    int Count = 0;           // 0 skipped, 1, or 2 repeated
    std::time_t First = 0;   // the earlier instant (when Count >= 1)
    std::time_t Second = 0;  // the later instant (Count 2), else First
};

// The instants of a wall-clock date and time (fields as a WAIT holds them).
// UTC has exactly one. The fields must be in range (a real date, 0-23, 0-59).
WallInstants InstantsOf(int year, int month, int day, int hour, int minute, int second, bool local);
WallInstants InstantsOf(const WaitParameters& w, bool local);

// Writes the date and time fields of the instant t as the frame's clock shows it.
void SetWaitFields(WaitParameters& w, std::time_t t, bool local);

// "MM/DD/YYYY HH:MM:SS" of the date and time fields.
std::string WaitDateTimeText(const WaitParameters& w);

// What a person must know about a local date and time: that it does not
// exist, or that it occurs twice; "" for any other (and for UTC).
std::string LocalTimeNote(const WaitParameters& w, bool local);

}  // namespace nv
