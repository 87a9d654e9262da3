/*
 * Turns a WAIT line's fields into a wait in milliseconds and two flags. Period and duration modes
 * add up their fields as seconds and never read the clock. The date-and-time and time-of-day modes
 * first check their fields' ranges. They then ask InstantsOf which real instants the wall-clock
 * reading names: none when the clocks skip it, a first and a second when they repeat it. The first
 * instant not yet behind now is measured by UntilTarget.
 */
#include "tool/execution/wait_time.h"

#include "tool/scenario/wait_clock.h"

namespace nv {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m runs 1 to 12 and indexes from 0. February gets 29 in a leap year, so 2000 (divisible by
    // 400) gives 29 and 1900 (divisible by 100 only) gives 28.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool TimeOfDayInRange(const WaitParameters& w) {
    return w.Hour >= 0 && w.Hour <= 23 && w.Minute >= 0 && w.Minute <= 59 && w.Second >= 0 && w.Second <= 59;
}

bool DateInRange(const WaitParameters& w) {
    // Month is tested before Day, and && stops at the first false test, so DaysInMonth only ever
    // sees a month from 1 to 12.
    return w.Year >= 1900 && w.Year <= 9999 && w.Month >= 1 && w.Month <= 12 && w.Day >= 1 &&
           w.Day <= DaysInMonth(w.Year, w.Month);
}

std::tm Broken(std::time_t t, bool local) {
    std::tm tm{};
    if (local)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    return tm;
}

int64_t NonNegative(int32_t v) { return v < 0 ? 0 : v; }

WaitLength Skipped() {
    WaitLength r;
    r.TimeSkipped = true;
    return r;
}

WaitLength UntilTarget(std::time_t target, std::time_t now) {
    if (now > target) return {true, 0};
    // The wait runs to one second past target's start: now 98 and target 100 give (100 - 98 + 1) *
    // 1000 = 3000 ms, and now equal to target still waits 1000 ms.
    return {false, (static_cast<int64_t>(target) - now + 1) * 1000};
}

}  // namespace

WaitLength ComputeWait(const WaitParameters& w, bool useLocalTime, std::time_t now) {
    switch (w.Mode) {
        case WAIT_PERIOD: {
            // Day 1, Hour 2, Minute 0, Second 5 give ((24 + 2) * 60 + 0) * 60 + 5 = 93605 s, so
            // 93605000 ms; the 64-bit products keep large day counts from overflowing.
            const int64_t s = ((NonNegative(w.Day) * 24 + NonNegative(w.Hour)) * 60 + NonNegative(w.Minute)) * 60 +
                              NonNegative(w.Second);
            return {false, s * 1000};
        }
        case WAIT_DURATION: {
            const int64_t s = (NonNegative(w.Hour) * 60 + NonNegative(w.Minute)) * 60 + NonNegative(w.Second);
            return {false, s * 1000};
        }
        case WAIT_DATE_TIME: {
            if (!DateInRange(w) || !TimeOfDayInRange(w)) return {true, 0};
            const WallInstants at = InstantsOf(w, useLocalTime);
            if (at.Count == 0) return Skipped();
            // A repeated local time: the first of its two instants still ahead.
            return UntilTarget(now <= at.First ? at.First : at.Second, now);
        }
        case WAIT_TIME_OF_DAY: {
            if (!TimeOfDayInRange(w)) return {true, 0};
            // The next instant at which the clock shows that time: today's
            // (either of a repeated hour's) when still ahead, else tomorrow's.
            const std::tm today = Broken(now, useLocalTime);
            const int nowOfDay = (today.tm_hour * 60 + today.tm_min) * 60 + today.tm_sec;
            const int targetOfDay = (w.Hour * 60 + w.Minute) * 60 + w.Second;
            for (int ahead = 0; ahead < 2; ++ahead) {
                std::tm day = today;
                day.tm_mday += ahead;
                // timegm folds a day past the month's end into the next month, and gmtime_r reads
                // the date back, so 31 January plus one day becomes 1 February.
                day.tm_hour = 12;
                day.tm_isdst = -1;
                const std::time_t noon = timegm(&day);  // normalises the date only
                const std::tm date = Broken(noon, false);
                const WallInstants at = InstantsOf(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, w.Hour,
                                                   w.Minute, w.Second, useLocalTime);
                if (at.Count == 0) {
                    // If today's time is skipped and not yet behind the current time of day, the
                    // line names a skipped time, so it gets Skipped. If it is already behind,
                    // tomorrow is tried, and a skipped time tomorrow is Skipped too.
                    if (ahead == 1 || targetOfDay >= nowOfDay) return Skipped();
                    continue;
                }
                if (now <= at.First) return UntilTarget(at.First, now);
                if (now <= at.Second) return UntilTarget(at.Second, now);
            }
            return {true, 0};
        }
        default:
            return {false, 0};
    }
}

}  // namespace nv
