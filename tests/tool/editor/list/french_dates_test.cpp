// The tool under a French desktop (LANG=fr_FR.UTF-8, set before the
// application starts, as a session of that language starts it): the dates
// and times of the WAIT page, of Shift Date/Time and of every other command
// page read in English, as the labels around them and the lines they write
// ("WAIT 12/16/2026 ...") do.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QTest>
#include <QTimeEdit>

#include <cstdlib>

#include "platform/ui/message_sink.h"
#include "tests/tool/editor/command/page_host.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"

namespace {

// Before main, so before the application and any locale is made.
struct FrenchDesktop {
    FrenchDesktop() {
        for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) setenv(name, "fr_FR.UTF-8", 1);
        setenv("LANGUAGE", "fr_FR", 1);
    }
};
const FrenchDesktop kFrench;

constexpr int kWait = 14;

class FrenchDates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "the desktop's language is French";
        nv::SetMessageSink(&boxes_);
        CMyListBox::SetSettingsReader([] { return CommandTextOptions{false, false}; });
    }
    void TearDown() override {
        CMyListBox::SetSettingsReader({});
        nv::SetMessageSink(nullptr);
    }
    CAutomatonAppData app_;
    nv::RecordingMessageSink boxes_;
};

}  // namespace

TEST_F(FrenchDates, TheWaitPageShowsItsDateInEnglishAndWritesIt) {
    edtest::PageHost h(kSenderPart, kWait);
    auto* p = h.page<CComWait>();
    ASSERT_NE(p, nullptr);
    p->m_Date->setDate(QDate(2026, 12, 16));
    p->m_Time->setTime(QTime(8, 30, 5));
    EXPECT_EQ(p->m_Date->text().toStdString(), "Wednesday, December 16, 2026");
    EXPECT_EQ(p->m_Time->text().toStdString(), "08:30:05");
    edtest::SaveScreenshot(h.dlg.get(), "CComWait-french-desktop");
    ASSERT_NE(h.Ok(), nullptr);
    EXPECT_EQ(h.list.GetCommandText(0), "WAIT 12/16/2026  08:30:05 (UTC Time)");
}

TEST_F(FrenchDates, ShiftDateTimeShowsItsDateInEnglish) {
    CMyListBox list;
    ScenarioCommand wait = edtest::Cmd(S_WAIT, kSenderPart);
    wait.Message.Parameters.Wait = WaitParameters{WAIT_DATE_TIME, 12, 2026, 16, 8, 0, 0};
    list.InsertLine(0, std::make_unique<ScenarioCommand>(wait));
    CShiftDateTime d(&list);
    d.OnInitDialog();
    d.m_Date->setDate(QDate(2026, 12, 16));
    EXPECT_EQ(d.m_Date->text().toStdString(), "Wednesday, December 16, 2026");
    EXPECT_EQ(d.m_First->text().toStdString().rfind("12/16/2026 08:00:00", 0), 0u);
}

// Every date and time field of every command page of both parts, in every
// position of the list: drawn as English draws it.
TEST_F(FrenchDates, EveryDateAndTimeFieldOfEveryPageReadsInEnglish) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    int fields = 0;
    for (const uint8_t part : {kSenderPart, kReceiverPart}) {
        edtest::PageHost h(part, 0);
        for (int i = 0; i < h.dlg->Commands()->count(); ++i) {
            h.dlg->Commands()->setCurrentIndex(i);
            ASSERT_NE(h.dlg->ParameterZone(), nullptr);
            for (QDateTimeEdit* e : h.dlg->ParameterZone()->findChildren<QDateTimeEdit*>()) {
                SCOPED_TRACE(h.dlg->Commands()->itemText(i).toStdString() + "/" + e->objectName().toStdString());
                e->setDateTime(QDateTime(QDate(2026, 12, 16), QTime(8, 30, 5)));
                EXPECT_EQ(e->text(), english.toString(e->dateTime(), e->displayFormat()));
                ++fields;
            }
        }
    }
    EXPECT_GE(fields, 2 * 4 + 1) << "the WAIT pages' four fields and the start's duration";
}
