// Shift Date/Time over a real command list: the first date-and-time WAIT
// line moves to the chosen value and every later one by the same amount.
// With UTC as the time reference, the local zone's changes touch nothing.
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/scenario/wait_clock.h"

namespace {

// Builds WaitParameters in their field order (mode, month, year, day, hour, minute, second) from
// arguments given year first. The mode is date-and-time unless stated.
WaitParameters At(int y, int mo, int d, int h, int mi, int s, int32_t mode = WAIT_DATE_TIME) {
    return WaitParameters{mode, mo, y, d, h, mi, s};
}

struct Part {
    CMyListBox list;
    // Codes below 16 go on the sender part, the others on the receiver part. A placeholder always
    // ends the list.
    explicit Part(std::initializer_list<std::pair<int32_t, WaitParameters>> lines) {
        for (const auto& [code, wait] : lines) {
            ScenarioCommand cmd = edtest::Cmd(code, code < 16 ? kSenderPart : kReceiverPart);
            cmd.Message.Parameters.Wait = wait;
            list.InsertLine(list.GetCount(), std::make_unique<ScenarioCommand>(cmd));
        }
        list.InsertLine(list.GetCount(), std::make_unique<ScenarioCommand>(
                                             nv::MakePlaceholderLine(kSenderPart, kPlaceholderTextLines)));
    }
    const WaitParameters& Wait(int line) { return list.Record(line)->Message.Parameters.Wait; }
};

// The dialog reads the pickers only when Shift is clicked. With a line found it accepts; with none
// it rejects.
void ShiftTo(CShiftDateTime& d, int y, int mo, int day, int h, int mi, int s) {
    d.m_Date->setDate(QDate(y, mo, day));
    d.m_Time->setTime(QTime(h, mi, s));
    QTest::mouseClick(d.m_Shift, Qt::LeftButton);
}

// Compares raw bytes, so the mode and every date field must match.
bool Same(const WaitParameters& a, const WaitParameters& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs the body with TZ set, then puts the zone back.
class ZoneScope {
public:
    // The old TZ is kept in an optional, so an unset TZ is unset again rather than set empty.
    // tzset makes the C library reread the zone.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

class ShiftTest : public ::testing::Test {
protected:
    CAutomatonAppData app;
};

}  // namespace

TEST_F(ShiftTest, FirstLineMovesAndLaterLinesKeepTheirIntervals) {
    Part part({{S_WAIT, At(2025, 3, 10, 12, 0, 0, WAIT_DURATION)},
               {S_WAIT, At(2025, 3, 10, 23, 30, 0)},
               {S_WAIT, At(2025, 3, 10, 23, 45, 0, WAIT_TIME_OF_DAY)},
               {S_WAIT, At(2025, 3, 11, 0, 15, 0)}});
    CShiftDateTime d(&part.list);
    d.OnInitDialog();
    EXPECT_EQ(d.m_First->text(), "03/10/2025 23:30:00 (UTC Time)");
    EXPECT_EQ(d.m_FirstLine, 1);
    EXPECT_EQ(part.list.MarkerLine(), 1);
    EXPECT_EQ(d.m_Group->title(), "Change this Date/Time value (UTC Time)");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_GT(edtest::TextColorCount(d.m_Group, nv::Rgb(0, 0, 128)), 10) << "the group in navy";
    for (QLabel* l : {d.m_FirstLabel, d.m_First})
        EXPECT_GT(edtest::TextColorCount(l, nv::Rgb(128, 64, 64)), 10) << l->objectName().toStdString();
    EXPECT_EQ(edtest::TextColorCount(d.m_First, nv::Rgb(0, 0, 128), 20), 0);
    EXPECT_TRUE(edtest::SaveScreenshot(&d, "CShiftDateTime-found"));
    ShiftTo(d, 2025, 3, 12, 8, 0, 0);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(Same(part.Wait(1), At(2025, 3, 12, 8, 0, 0)));
    EXPECT_TRUE(Same(part.Wait(2), At(2025, 3, 10, 23, 45, 0, WAIT_TIME_OF_DAY)));
    EXPECT_TRUE(Same(part.Wait(3), At(2025, 3, 12, 8, 45, 0)));
    EXPECT_TRUE(Same(part.Wait(0), At(2025, 3, 10, 12, 0, 0, WAIT_DURATION)));
    EXPECT_EQ(part.list.MarkerLine(), 3);
}

TEST_F(ShiftTest, BackwardAcrossMonthAndYearEnds) {
    Part part({{R_WAIT, At(2025, 1, 1, 0, 10, 0)},
               {R_WAIT, At(2025, 3, 1, 0, 5, 0)},
               {R_WAIT, At(2028, 3, 1, 1, 0, 0)}});
    CShiftDateTime d(&part.list);
    d.OnInitDialog();
    ShiftTo(d, 2024, 12, 31, 23, 0, 0);  // 1 h 10 min earlier
    EXPECT_TRUE(Same(part.Wait(0), At(2024, 12, 31, 23, 0, 0)));
    // The 1 h 10 min step back crosses from March into February, and into 29 February for 2028.
    EXPECT_TRUE(Same(part.Wait(1), At(2025, 2, 28, 22, 55, 0)));
    EXPECT_TRUE(Same(part.Wait(2), At(2028, 2, 29, 23, 50, 0)));  // a leap year
}

TEST_F(ShiftTest, UtcLinesIgnoreTheLocalDaylightSavingChanges) {
    ZoneScope paris("Europe/Paris");
    // Clocks go forward on 2025-03-30 at 02:00 and back on 2025-10-26 at 03:00.
    Part part({{S_WAIT, At(2025, 3, 29, 12, 0, 0)},
               {S_WAIT, At(2025, 3, 30, 12, 0, 0)},
               {S_WAIT, At(2025, 10, 26, 2, 30, 0)}});
    CShiftDateTime d(&part.list);
    d.OnInitDialog();
    ShiftTo(d, 2025, 3, 29, 14, 30, 0);  // into no gap, but later lines cross both changes
    EXPECT_TRUE(Same(part.Wait(1), At(2025, 3, 30, 14, 30, 0)));
    EXPECT_TRUE(Same(part.Wait(2), At(2025, 10, 26, 5, 0, 0)));

    // A value inside the local spring gap is a real UTC time: kept as given.
    CShiftDateTime g(&part.list);
    g.OnInitDialog();
    ShiftTo(g, 2025, 3, 30, 2, 30, 0);
    EXPECT_TRUE(Same(part.Wait(0), At(2025, 3, 30, 2, 30, 0)));
    EXPECT_TRUE(Same(part.Wait(1), At(2025, 3, 31, 2, 30, 0)));
}

TEST_F(ShiftTest, CancelOutOfRangeAndNoLine) {
    Part part({{S_WAIT, At(2025, 13, 1, 0, 0, 0)},  // a month the pickers cannot show: left alone
               {S_WAIT, At(2025, 5, 1, 10, 0, 0)},
               {S_WAIT, At(2025, 5, 1, 10, 0, 60)}});
    const WaitParameters before[3] = {part.Wait(0), part.Wait(1), part.Wait(2)};
    {
        CShiftDateTime d(&part.list);
        d.OnInitDialog();
        EXPECT_EQ(d.m_FirstLine, 1);
        d.m_Date->setDate(QDate(2030, 1, 1));
        QTest::mouseClick(d.m_Cancel, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(part.Wait(i), before[i]));
        // The caller clears the mark on either answer.
        part.list.SetFailedLine(-1);
        EXPECT_EQ(part.list.MarkerLine(), -1);
    }
    {
        CShiftDateTime d(&part.list);
        d.OnInitDialog();
        ShiftTo(d, 2025, 5, 2, 10, 0, 0);
        EXPECT_TRUE(Same(part.Wait(0), before[0]));
        EXPECT_TRUE(Same(part.Wait(1), At(2025, 5, 2, 10, 0, 0)));
        EXPECT_TRUE(Same(part.Wait(2), before[2]));
    }
    // A part with no date-and-time line leaves the value label empty, and Shift changes nothing.
    Part none({{S_WAIT, At(2025, 5, 1, 10, 0, 0, WAIT_TIME_OF_DAY)}});
    CShiftDateTime d(&none.list);
    d.OnInitDialog();
    EXPECT_EQ(d.m_First->text(), "");
    ShiftTo(d, 2025, 5, 2, 10, 0, 0);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(Same(none.Wait(0), At(2025, 5, 1, 10, 0, 0, WAIT_TIME_OF_DAY)));
}

TEST(WallClock, UtcFieldsRoundTrip) {
    const WaitParameters cases[] = {At(1900, 1, 1, 0, 0, 0), At(1969, 12, 31, 23, 59, 59), At(1970, 1, 1, 0, 0, 0),
                                    At(2000, 2, 29, 12, 34, 56), At(9999, 12, 31, 23, 59, 59)};
    for (const WaitParameters& w : cases) {
        // With false (UTC), each wall time maps to exactly one instant.
        const nv::WallInstants at = nv::InstantsOf(w, false);
        ASSERT_EQ(at.Count, 1);
        // The date fields start at zero, so the byte comparison proves SetWaitFields writes every
        // one of them.
        WaitParameters back{WAIT_DATE_TIME, 0, 0, 0, 0, 0, 0};
        nv::SetWaitFields(back, at.First, false);
        EXPECT_TRUE(Same(back, w)) << w.Year;
    }
    // First counts seconds from 1970-01-01 00:00:00 UTC: one day (86400) plus 1 second.
    EXPECT_EQ(nv::InstantsOf(At(1970, 1, 2, 0, 0, 1), false).First, 86401);
}
