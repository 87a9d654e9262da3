// WAIT times under a German locale and the Berlin time zone: Shift Date/Time
// and the WAIT page offer and write times in the scenario's own reference
// (UTC or local), name it, shift in real time across daylight-saving changes
// and say so where a local time is skipped or repeated.
#include <gtest/gtest.h>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <cstdlib>
#include <cstring>

#include "generator/controls/my_edit.h"
#include "platform/ui/message_sink.h"
#include "tests/support/german_locale.h"
#include "tests/tool/editor/command/page_host.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/execution/wait_time.h"

namespace {

const nvtest::GermanLocaleAndBerlin kGerman;
constexpr int kWait = 14;

WaitParameters At(int y, int mo, int d, int h, int mi, int s) {
    return WaitParameters{WAIT_DATE_TIME, mo, y, d, h, mi, s};
}

bool Same(const WaitParameters& a, const WaitParameters& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Text(const WaitParameters& w) {
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", w.Month, w.Day, w.Year, w.Hour, w.Minute,
                             w.Second)
        .toStdString();
}

struct Part {
    CMyListBox list;
    explicit Part(std::initializer_list<WaitParameters> waits) {
        for (const WaitParameters& w : waits) {
            ScenarioCommand cmd = edtest::Cmd(S_WAIT, kSenderPart);
            cmd.Message.Parameters.Wait = w;
            list.InsertLine(list.GetCount(), std::make_unique<ScenarioCommand>(cmd));
        }
    }
    const WaitParameters& Wait(int line) { return list.Record(line)->Message.Parameters.Wait; }
};

// The real instant a date and time of the dialog's pickers stands for.
QDateTime Offered(const QDateEdit* d, const QTimeEdit* t, bool local) {
    return QDateTime(d->date(), t->time(), local ? Qt::LocalTime : Qt::UTC);
}

class WaitZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kGerman.Error(), "");
        nv::SetMessageSink(&boxes_);
        CMyEdit::SetBeep([] {});
        CMyListBox::SetSettingsReader([] { return CommandTextOptions{false, g_UseLocalTime.load() != 0}; });
    }
    void TearDown() override {
        g_UseLocalTime = 0;
        CMyListBox::SetSettingsReader({});
        CMyEdit::SetBeep({});
        nv::SetMessageSink(nullptr);
    }
    static void ShiftTo(CShiftDateTime& d, const WaitParameters& w) {
        d.m_Date->setDate(QDate(w.Year, w.Month, w.Day));
        d.m_Time->setTime(QTime(w.Hour, w.Minute, w.Second));
        QTest::mouseClick(d.m_Shift, Qt::LeftButton);
    }

    CAutomatonAppData app_;
    nv::RecordingMessageSink boxes_;
};

TEST_F(WaitZoneTest, ShiftOffersAndWritesTheScenariosOwnReference) {
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "UTC");
        g_UseLocalTime = local ? 1 : 0;
        Part part({At(2026, 12, 15, 9, 45, 54), At(2026, 12, 15, 10, 45, 54)});
        CShiftDateTime d(&part.list);
        d.OnInitDialog();
        const char* reference = local ? "(Local Time)" : "(UTC Time)";
        EXPECT_EQ(d.m_First->text().toStdString(), std::string("12/15/2026 09:45:54 ") + reference);
        EXPECT_TRUE(d.m_Group->title().endsWith(QString::fromLatin1(reference)));
        // "Now" offered as the lines read it (an hour off without the zone).
        EXPECT_LE(std::abs(Offered(d.m_Date, d.m_Time, local).secsTo(QDateTime::currentDateTimeUtc())), 120);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_TRUE(edtest::SaveScreenshot(&d, local ? "CShiftDateTime-local" : "CShiftDateTime-utc"));
        const QDate date = d.m_Date->date();
        const QTime time = d.m_Time->time();
        QTest::mouseClick(d.m_Shift, Qt::LeftButton);
        ASSERT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(Same(part.Wait(0), At(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                          time.second())));
        // Written as offered: the line waits for the moment the dialog showed.
        const nv::WaitLength wait = nv::ComputeWait(part.Wait(0), local, std::time(nullptr));
        EXPECT_LE(wait.Ms, 120000);
        EXPECT_EQ(part.list.GetCommandText(0).find(reference) != std::string::npos, true);
    }
}

TEST_F(WaitZoneTest, ShiftKeepsRealPeriodsAcrossDaylightSavingChanges) {
    g_UseLocalTime = 1;
    // Berlin: summer time starts on 2027-03-28 at 02:00 (02:00-02:59 is
    // skipped) and ends on 2027-10-31 at 03:00 (02:00-02:59 comes twice).
    // An hour apart in real time each: 00:30, 01:30 and 03:30 (after the gap).
    Part spring({At(2027, 3, 28, 0, 30, 0), At(2027, 3, 28, 1, 30, 0), At(2027, 3, 28, 3, 30, 0)});
    CShiftDateTime d(&spring.list);
    d.OnInitDialog();
    ShiftTo(d, At(2027, 3, 28, 1, 10, 0));  // 40 minutes later
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Text(spring.Wait(1)), "03/28/2027 03:10:00") << "not the skipped 02:10";
    EXPECT_EQ(Text(spring.Wait(2)), "03/28/2027 04:10:00");
    const std::time_t start = std::time(nullptr);
    const int64_t w0 = nv::ComputeWait(spring.Wait(0), true, start).Ms;
    EXPECT_EQ(nv::ComputeWait(spring.Wait(1), true, start).Ms - w0, 3600000);
    EXPECT_EQ(nv::ComputeWait(spring.Wait(2), true, start).Ms - w0, 7200000);

    // A new value the clocks skip is refused, with the reason in the dialog.
    CShiftDateTime gap(&spring.list);
    gap.OnInitDialog();
    ShiftTo(gap, At(2027, 3, 28, 2, 10, 0));
    EXPECT_NE(gap.result(), QDialog::Accepted);
    EXPECT_FALSE(gap.m_Shift->isEnabled());
    EXPECT_TRUE(gap.m_Note->text().contains("does not exist in local time"))
        << gap.m_Note->text().toStdString();
    EXPECT_EQ(Text(spring.Wait(0)), "03/28/2027 01:10:00");
    gap.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gap));
    EXPECT_TRUE(edtest::SaveScreenshot(&gap, "CShiftDateTime-skipped-time"));

    // Autumn: 01:30 and an hour later 02:30 (the first, summer-time one).
    Part autumn({At(2027, 10, 31, 1, 30, 0), At(2027, 10, 31, 2, 30, 0)});
    CShiftDateTime first(&autumn.list);
    first.OnInitDialog();
    ShiftTo(first, At(2027, 10, 31, 1, 40, 0));
    ASSERT_EQ(first.result(), QDialog::Accepted);
    EXPECT_EQ(Text(autumn.Wait(1)), "10/31/2027 02:40:00");
    // Moved 40 minutes on, the second line would fall on the repeated
    // 02:10, which a line cannot name: refused, said in the dialog.
    CShiftDateTime second(&autumn.list);
    second.OnInitDialog();
    ShiftTo(second, At(2027, 10, 31, 2, 20, 0));
    EXPECT_NE(second.result(), QDialog::Accepted);
    EXPECT_TRUE(second.m_Note->text().contains("second 10/31/2027 02:20:00"))
        << second.m_Note->text().toStdString();
    // A line on the first of the two is told, and kept.
    second.m_Time->setTime(QTime(1, 45, 0));
    EXPECT_TRUE(second.m_Shift->isEnabled());
    EXPECT_TRUE(second.m_Note->text().contains("line 2 (10/31/2027 02:45:00)"))
        << second.m_Note->text().toStdString();
}

TEST_F(WaitZoneTest, WaitPageNamesTheReferenceOffersItsNowAndRefusesASkippedTime) {
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "UTC");
        g_UseLocalTime = local ? 1 : 0;
        edtest::PageHost h(kSenderPart, kWait);
        auto* p = h.page<CComWait>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_DateTimeRadio->text(),
                  local ? "Date and Time (Local Time)" : "Date and Time (UTC Time)");
        EXPECT_LE(std::abs(Offered(p->m_Date, p->m_Time, local).secsTo(QDateTime::currentDateTimeUtc())),
                  120);
        if (!local) continue;
        p->m_Date->setDate(QDate(2027, 3, 28));
        p->m_Time->setTime(QTime(2, 10, 0));
        EXPECT_FALSE(p->m_Note->text().isEmpty());
        EXPECT_TRUE(edtest::SaveScreenshot(h.dlg.get(), "CComWait-skipped-local-time"));
        EXPECT_EQ(h.Ok(), nullptr) << "a time that does not exist is not written";
        p->m_Date->setDate(QDate(2027, 10, 31));
        p->m_Time->setTime(QTime(2, 10, 0));
        EXPECT_TRUE(p->m_Note->text().contains("twice"));
        const ScenarioCommand* saved = h.Ok();
        ASSERT_NE(saved, nullptr);
        EXPECT_TRUE(Same(saved->Message.Parameters.Wait, At(2027, 10, 31, 2, 10, 0)));
    }
}

}  // namespace
