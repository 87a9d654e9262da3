#include "tool/execution/wait_time.h"

namespace nv {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool TimeOfDayInRange(const WaitParameters& w) {
    return w.Hour >= 0 && w.Hour <= 23 && w.Minute >= 0 && w.Minute <= 59 && w.Second >= 0 && w.Second <= 59;
}

bool DateInRange(const WaitParameters& w) {
    return w.Year >= 1900 && w.Year <= 9999 && w.Month >= 1 && w.Month <= 12 && w.Day >= 1 &&
           w.Day <= DaysInMonth(w.Year, w.Month);
}

// Broken-down time to real seconds, by the frame's rules.
std::time_t ToSeconds(std::tm tm, bool local) {
    if (local) {
        tm.tm_isdst = -1;  // let the zone's rules decide
        return std::mktime(&tm);
    }
    return timegm(&tm);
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

WaitLength UntilTarget(std::time_t target, std::time_t now) {
    if (now > target) return {true, 0};
    return {false, (static_cast<int64_t>(target) - now + 1) * 1000};
}

}  // namespace

WaitLength ComputeWait(const WaitParameters& w, bool useLocalTime, std::time_t now) {
    switch (w.Mode) {
        case WAIT_PERIOD: {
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
            std::tm tm{};
            tm.tm_year = w.Year - 1900;
            tm.tm_mon = w.Month - 1;
            tm.tm_mday = w.Day;
            tm.tm_hour = w.Hour;
            tm.tm_min = w.Minute;
            tm.tm_sec = w.Second;
            return UntilTarget(ToSeconds(tm, useLocalTime), now);
        }
        case WAIT_TIME_OF_DAY: {
            if (!TimeOfDayInRange(w)) return {true, 0};
            std::tm tm = Broken(now, useLocalTime);
            const int nowOfDay = (tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec;
            const int targetOfDay = (w.Hour * 60 + w.Minute) * 60 + w.Second;
            if (targetOfDay < nowOfDay) ++tm.tm_mday;  // tomorrow; normalised by the conversion
            tm.tm_hour = w.Hour;
            tm.tm_min = w.Minute;
            tm.tm_sec = w.Second;
            return UntilTarget(ToSeconds(tm, useLocalTime), now);
        }
        default:
            return {false, 0};
    }
}

}  // namespace nv
