/*
 * Checks nv::ComputeWait against one fixed instant per case for every wait mode, in the UTC and
 * the local frame. Each case fixes the expected TimePast, TimeSkipped and wait in milliseconds.
 * The fixture sets TZ before each test and restores it after, so local results depend only on the
 * rule string. The expected waits show that a target date or time is waited for one second past
 * its exact distance. For example, "time later today" at 00:31 with now at 00:30 gives 60 + 1 = 61
 * s.
 */
#include "tool/execution/wait_time.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// timegm reads the fields as UTC and ignores TZ, so the instants built here do not move with the
// zone the fixture sets.
std::time_t Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

// Value-initialised first, so any field of WaitParameters not set here starts at zero.
WaitParameters Wait(int32_t mode, int y, int mo, int d, int h, int mi, int s) {
    WaitParameters w{};
    w.Mode = mode;
    w.Year = y;
    w.Month = mo;
    w.Day = d;
    w.Hour = h;
    w.Minute = mi;
    w.Second = s;
    return w;
}

// Central European rules without relying on a zone database: summer time
// starts on the last Sunday of March at 02:00 local time.
class WaitTime : public ::testing::Test {
protected:
    // TZ is read by the C library only on tzset, so without that call the new rule would not apply
    // to local conversions.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        m_HadTz = old != nullptr;
        if (m_HadTz) m_OldTz = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    // TZ is process-wide; restoring it, or unsetting it when it was absent, keeps later tests out
    // of this zone.
    void TearDown() override {
        if (m_HadTz)
            setenv("TZ", m_OldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_HadTz = false;
    std::string m_OldTz;
};

// Local example: 03:30 on 29 March is after the 02:00 switch, so it is 01:30 UTC; from 00:30 UTC
// that is 3600 + 1 s, against 3 h + 1 s in the UTC frame. A past local time moves to the next day:
// 01:00 summer time there is 23:00 UTC, 22.5 h ahead, so day - 3600 - 1800 + 1.
TEST_F(WaitTime, EveryModeInBothFrames) {
    // 2026-03-29 00:30:00 UTC is 01:30 CET, half an hour before summer time.
    const std::time_t now = Utc(2026, 3, 29, 0, 30, 0);
    const int64_t day = 86400;
    const struct {
        const char* what;
        WaitParameters w;
        bool local;
        bool past;
        int64_t seconds;
    } cases[] = {
        {"duration", Wait(WAIT_DURATION, 0, 0, 0, 1, 2, 3), false, false, 3723},
        {"duration negative", Wait(WAIT_DURATION, 0, 0, 0, -1, 0, 0), false, false, 0},
        {"period of 60 days passes 32-bit ms", Wait(WAIT_PERIOD, 0, 0, 60, 0, 0, 0), false, false, 60 * day},
        {"period negative day", Wait(WAIT_PERIOD, 0, 0, -2, 0, 0, 5), true, false, 5},
        {"date past", Wait(WAIT_DATE_TIME, 2026, 3, 29, 0, 29, 59), false, true, 0},
        {"date now", Wait(WAIT_DATE_TIME, 2026, 3, 29, 0, 30, 0), false, false, 1},
        {"date tomorrow", Wait(WAIT_DATE_TIME, 2026, 3, 30, 0, 30, 0), false, false, day + 1},
        {"date 60 days ahead", Wait(WAIT_DATE_TIME, 2026, 5, 28, 0, 30, 0), false, false, 60 * day + 1},
        {"date across summer time, UTC", Wait(WAIT_DATE_TIME, 2026, 3, 29, 3, 30, 0), false, false, 3 * 3600 + 1},
        {"date across summer time, local", Wait(WAIT_DATE_TIME, 2026, 3, 29, 3, 30, 0), true, false, 3600 + 1},
        {"date local past", Wait(WAIT_DATE_TIME, 2026, 3, 29, 1, 29, 0), true, true, 0},
        {"date month 13", Wait(WAIT_DATE_TIME, 2026, 13, 1, 0, 0, 0), false, true, 0},
        {"date 31 April", Wait(WAIT_DATE_TIME, 2026, 4, 31, 0, 0, 0), false, true, 0},
        {"date hour 24", Wait(WAIT_DATE_TIME, 2026, 4, 1, 24, 0, 0), false, true, 0},
        {"date before 1900", Wait(WAIT_DATE_TIME, 1899, 4, 1, 0, 0, 0), false, true, 0},
        {"time later today", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 0, 31, 0), false, false, 61},
        {"time already past: tomorrow", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 0, 29, 0), false, false, day - 60 + 1},
        {"time across summer time, local", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 3, 30, 0), true, false, 3600 + 1},
        {"time past locally: tomorrow", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 1, 0, 0), true, false, day - 3600 - 1800 + 1},
        {"time second 60", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 1, 0, 60), false, true, 0},
        {"unknown mode", Wait(3, 2026, 3, 29, 3, 30, 0), false, false, 0},
    };
    // Ms is compared in milliseconds; 60 days is 5,184,000,000 ms, beyond 32 bits, which the
    // int64_t seconds keep.
    for (const auto& c : cases) {
        const nv::WaitLength r = nv::ComputeWait(c.w, c.local, now);
        EXPECT_EQ(r.TimePast, c.past) << c.what;
        EXPECT_EQ(r.Ms, c.seconds * 1000) << c.what;
    }
}

// A skipped local time reports TimeSkipped with no wait. A repeated one takes the first occurrence
// while it is ahead, else the second. From 00:40 UTC, 02:30 winter time (01:30 UTC) is 50 min off,
// so 3000 + 1.
TEST_F(WaitTime, LocalTimesTheClocksSkipOrRepeat) {
    // Summer time starts on 2027-03-28 (02:00-02:59 skipped) and ends on
    // 2027-10-31 (02:00-02:59 twice: 00:00-00:59 and 01:00-01:59 UTC).
    const struct {
        const char* what;
        WaitParameters w;
        std::time_t now;
        bool skipped, past;
        int64_t seconds;
    } cases[] = {
        {"skipped date", Wait(WAIT_DATE_TIME, 2027, 3, 28, 2, 10, 0), Utc(2027, 3, 28, 0, 0, 0), true, false, 0},
        {"skipped time of day, still ahead", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 2, 10, 0), Utc(2027, 3, 28, 0, 0, 0),
         true, false, 0},
        {"after the gap", Wait(WAIT_DATE_TIME, 2027, 3, 28, 3, 10, 0), Utc(2027, 3, 28, 0, 0, 0), false, false,
         3600 + 600 + 1},
        {"repeated, before both: the first", Wait(WAIT_DATE_TIME, 2027, 10, 31, 2, 30, 0),
         Utc(2027, 10, 30, 23, 30, 0), false, false, 3600 + 1},
        {"repeated, between: the second", Wait(WAIT_DATE_TIME, 2027, 10, 31, 2, 30, 0), Utc(2027, 10, 31, 0, 40, 0),
         false, false, 3000 + 1},
        {"repeated, after both", Wait(WAIT_DATE_TIME, 2027, 10, 31, 2, 30, 0), Utc(2027, 10, 31, 1, 40, 0), false,
         true, 0},
        {"repeated time of day, between: the second", Wait(WAIT_TIME_OF_DAY, 0, 0, 0, 2, 30, 0),
         Utc(2027, 10, 31, 0, 40, 0), false, false, 3000 + 1},
    };
    // Always the local frame here, since only local clocks skip or repeat.
    for (const auto& c : cases) {
        const nv::WaitLength r = nv::ComputeWait(c.w, true, c.now);
        EXPECT_EQ(r.TimeSkipped, c.skipped) << c.what;
        EXPECT_EQ(r.TimePast, c.past) << c.what;
        EXPECT_EQ(r.Ms, c.seconds * 1000) << c.what;
    }
}

}  // namespace
