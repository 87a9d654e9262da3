/*
 * Turns a WAIT line's date and time fields into the real instants they name, and turns an instant
 * back into fields, in UTC or in local time. InstantsOf reads the fields as UTC, then tries the
 * local offsets in force a day before and a day after. It keeps each candidate that localtime_r
 * shows with exactly the same fields, so zero, one or two survive. LocalTimeNote uses that count
 * to warn about skipped or repeated local times.
 */
#include "tool/scenario/wait_clock.h"

#include <algorithm>
#include <cstdio>

namespace nv {

namespace {

// Fields are stored the way std::tm counts them: 2024 and month 3 become tm_year 124 and tm_mon 2.
std::tm Fields(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

// tm_gmtoff is in seconds east of UTC, for example +3600 one hour ahead, so naive minus it is the
// instant.
long OffsetAt(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

// A skipped local time normalizes to another hour, so no candidate shows the same fields and Count
// stays 0.
bool ShowsAs(std::time_t t, const std::tm& wall) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_year == wall.tm_year && tm.tm_mon == wall.tm_mon && tm.tm_mday == wall.tm_mday &&
           tm.tm_hour == wall.tm_hour && tm.tm_min == wall.tm_min && tm.tm_sec == wall.tm_sec;
}

}  // namespace

WallInstants InstantsOf(int year, int month, int day, int hour, int minute, int second, bool local) {
    std::tm wall = Fields(year, month, day, hour, minute, second);
    std::tm copy = wall;
    // The wall clock read as if it were UTC; the real instant lies one UTC
    // offset away from it, and the offsets in force a day either side of it
    // are the only candidates (zones change at most once in two days).
    const std::time_t naive = timegm(&copy);
    WallInstants r;
    if (!local) {
        r.Count = 1;
        r.First = r.Second = naive;
        return r;
    }
    // With the same offset on both days the two candidates are equal, and the t != r.First test
    // keeps Count at 1.
    for (const long offset : {OffsetAt(naive - 86400), OffsetAt(naive + 86400)}) {
        const std::time_t t = naive - offset;
        if (!ShowsAs(t, wall)) continue;
        if (r.Count == 0) {
            r.First = r.Second = t;
            r.Count = 1;
        } else if (t != r.First) {
            r.First = std::min(r.First, t);
            r.Second = std::max(r.Second, t);
            r.Count = 2;
        }
    }
    return r;
}

WallInstants InstantsOf(const WaitParameters& w, bool local) {
    return InstantsOf(w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second, local);
}

void SetWaitFields(WaitParameters& w, std::time_t t, bool local) {
    std::tm tm{};
    if (local)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    w.Year = tm.tm_year + 1900;
    w.Month = tm.tm_mon + 1;
    w.Day = tm.tm_mday;
    w.Hour = tm.tm_hour;
    w.Minute = tm.tm_min;
    w.Second = tm.tm_sec;
}

std::string WaitDateTimeText(const WaitParameters& w) {
    char buf[64];
    // %2.2d pads only to at least two digits, so the year prints in full, as in 2024.
    std::snprintf(buf, sizeof buf, "%2.2d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", w.Month, w.Day, w.Year, w.Hour,
                  w.Minute, w.Second);
    return buf;
}

std::string LocalTimeNote(const WaitParameters& w, bool local) {
    if (!local) return {};
    const WallInstants in = InstantsOf(w, true);
    if (in.Count == 0)
        return WaitDateTimeText(w) + " does not exist in local time: the clocks skip it that night.";
    if (in.Count == 2)
        return WaitDateTimeText(w) +
               " occurs twice in local time (the clocks go back that night): the WAIT ends at the first one "
               "still "
               "ahead.";
    return {};
}

}  // namespace nv
