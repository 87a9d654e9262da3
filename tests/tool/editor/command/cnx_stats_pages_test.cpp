// The pages of the connection, statistics and WAIT commands inside a real
// Edit Command dialog: the arms they write, the lines they reload, their
// refusals and their enabling rules.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <tuple>

#include <sys/mman.h>
#include <unistd.h>

#include "generator/controls/control_id.h"
#include "generator/controls/my_edit.h"
#include "common/shared/column_names.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "tests/support/temp_env.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tests/tool/editor/command/page_host.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/string_table.h"
#include "tool/scenario/scenario_file.h"

using edtest::PageHost;

namespace {

// Positions passed with a part to the page host to open a command page. The same position can open
// different pages in the two parts: 7 is SET CONNECTION(S) for the receiver but
// S_SET_SPECIFIC_PARAMETERS for the sender, as the table in HostileRecordsLoadAndSave shows.
constexpr int kStart = 8, kSetCnx = 7, kInterface = 6, kRegStats = 3, kColumns = 5, kWait = 14;

// The fixture turns every message box into a record in a sink, silences the edit beep and lets
// each list box read its unit option from binaryUnits. Boxes can then be compared as data, and a
// test decides the units before it opens a page.
class ToolPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        nv::SetMessageSink(&boxes);
        CMyEdit::SetBeep([] {});
        // The reader runs when a page asks for it, not here, so a change to binaryUnits before a
        // page opens changes the units that page shows. The second option always stays false.
        CMyListBox::SetSettingsReader([this] { return CommandTextOptions{binaryUnits, false}; });
    }
    void TearDown() override {
        // TearDown undoes each hook, including the file chooser that only some tests set, so no
        // later test inherits a stub or a sink that no longer exists.
        nv::SetMessageSink(nullptr);
        CMyListBox::SetSettingsReader({});
        CMyEdit::SetBeep({});
        SetFileChooser({});
    }
    // Maps each recorded box to the number, from a fixed list of string-table entries, whose text
    // it matches exactly, or to -1 when none matches. A refusal sequence can then be compared as a
    // list of numbers, and an unlisted text shows up as -1 rather than being dropped.
    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (const auto& r : boxes.shown()) {
            int id = -1;
            // The loop does not stop at a match, so if two listed entries had the same text, the
            // later one in the list would be the one kept.
            for (int n : {61216, 61217, 61248, 61249, 61250, 61255, 61256, 61259, 61260, 61261, 61262, 61263, 61264,
                          61265, 61271, 61295, 61296, 61297})
                if (r.text == QString::fromLatin1(ToolString(n))) id = n;
            ids.push_back(id);
        }
        return ids;
    }
    CAutomatonAppData app;
    nv::RecordingMessageSink boxes;
    // Read by the settings reader each time a page opens. The loop of ArmsWrittenAndReloaded makes
    // it true only for the KiB case.
    bool binaryUnits = false;
};

// The bytes of a record through a scenario file and back.
ScenarioCommand ThroughFile(const ScenarioCommand& record) {
    // Puts the record as the only line of the sender part when record.Part is non-zero, otherwise
    // of the receiver part. It then builds a file image, reads the image back and returns the one
    // line read. If the read gives no line, the record itself is returned so the caller can go on
    // after the failed expectations.
    ScenarioModel model;
    ScenarioPartModel& part = record.Part ? model.Sender : model.Receiver;
    part.Lines.push_back(std::make_unique<ScenarioCommand>(record));
    const std::vector<uint8_t> image = BuildScenarioImage(model);
    ScenarioModel back;
    EXPECT_EQ(ReadScenarioFile(image, back), ScenarioReadStatus::Ok);
    ScenarioPartModel& read = record.Part ? back.Sender : back.Receiver;
    EXPECT_EQ(read.Lines.size(), 1u);
    return read.Lines.empty() ? record : *read.Lines[0];
}

// A record placed so that its last byte is the last one before a page that
// may not be touched.
struct GuardedRecord {
    // Maps two pages, makes the second inaccessible and builds the record so that it ends exactly
    // where the second page begins. With a 4096-byte page and a record of N bytes, the record
    // starts at base+4096-N and its last byte is base+4095, so any access one byte past it faults.
    GuardedRecord() {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Two pages: the first holds the record, and the second becomes the guard.
        size = 2 * page;
        base = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(base, MAP_FAILED);
        EXPECT_EQ(mprotect(base + page, page, PROT_NONE), 0);
        // The mapping starts on a page boundary and sizeof is a multiple of the alignment, so page
        // minus sizeof keeps the record at an address aligned to 4.
        static_assert(alignof(ScenarioCommand) == 4);
        // Placement new builds the record inside the mapping. The destructor releases the memory
        // with munmap.
        record = new (base + page - sizeof(ScenarioCommand)) ScenarioCommand(nv::ZeroCommand());
    }
    ~GuardedRecord() { munmap(base, size); }
    // Copying is deleted, so two objects can never unmap the same memory.
    GuardedRecord(const GuardedRecord&) = delete;
    GuardedRecord& operator=(const GuardedRecord&) = delete;
    char* base = nullptr;
    std::size_t size = 0;
    ScenarioCommand* record = nullptr;
};

// A click on the button's indicator end, where check boxes take clicks
// whatever the length of their text.
void Check(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Clears the field and then sends real key clicks, so the field's key filter sees each character.
// setText and insert, used elsewhere in these tests, put text in without that filter.
void Type(QLineEdit* field, const char* text) {
    field->clear();
    QTest::keyClicks(field, QString::fromLatin1(text));
}

// Renders n bytes as lowercase two-digit hex with no separators, so two parameter blocks compare
// as strings and a failure shows where they differ: bytes 0x2e and 0x07 give "2e07".
std::string Hex(const void* data, std::size_t n) {
    std::string out;
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) out += QString::asprintf("%02x", b[i]).toStdString();
    return out;
}

}  // namespace

// Each case fills a page, presses OK and compares the whole arm with the
// expected bytes; the saved line then goes through a scenario file, is
// loaded into a fresh page and saved again unchanged.
TEST_F(ToolPagesTest, ArmsWrittenAndReloaded) {
    // fill works the page as a user would. expect writes only the fields a case sets into a zeroed
    // parameter block. reloaded, when a case gives it, checks the controls of a fresh page opened
    // on the line read back from a file.
    struct Case {
        const char* name;
        uint8_t part;
        int position;
        std::function<void(PageHost&)> fill;
        std::function<void(CommandParameters&)> expect;
        std::function<void(PageHost&)> reloaded = {};
    };
    auto start = [](PageHost& h) { return h.page<CComStartCnx>(); };
    auto setCnx = [](PageHost& h) { return h.page<CComSetCnx>(); };
    // The fields every START case built on it shares: connection #01 chosen, and -1 in the
    // inter-packet delay and the DSCP when the case gives neither. The duration case does not use
    // it, since it chooses connection 16 and writes its own delay.
    auto startBase = [](CommandParameters& p) {
        p.StartCnx.ConnectionFlags[0] = 1;
        p.StartCnx.InterPacketDelay = -1;
        p.StartCnx.Dscp = -1;
    };
    // Read once before the cases, so the fill and the expected bytes of the time-of-day case use
    // the same date.
    const QDate utcToday = QDateTime::currentDateTimeUtc().date();
    const Case cases[] = {
        {"only connection #01", kSenderPart, kStart, [&](PageHost& h) { Check(start(h)->m_Boxes[0]); }, startBase},
        {"ICMP after a volume, a port and a throughput", kSenderPart, kStart,
         [&](PageHost& h) {
             auto* p = start(h);
             Check(p->m_Boxes[0]);
             Type(p->m_Port, "80");
             Check(p->m_VolumeBox);
             Type(p->m_Volume, "10");
             Type(p->m_DataSize, "500");
             Type(p->m_Delay, "200");
             Check(p->m_MeanThroughputBox);
             Type(p->m_MeanThroughput, "100");
             // The protocol is chosen last. The expected bytes hold no port, volume or throughput
             // even though they were typed, because ICMP greys those fields and the page writes
             // none of them; the data size and delay are still written.
             p->m_Protocol->setCurrentText("ICMP");
         },
         [&](CommandParameters& p) {
             startBase(p);
             // The protocol is a four-byte field. "ICMP" and "SCTP" fill it with no terminator,
             // while "UDP" copies three bytes and leaves the memset's zero as its fourth.
             std::memcpy(p.StartCnx.Protocol, "ICMP", 4);
             p.StartCnx.DataSize = 500;
             p.StartCnx.InterPacketDelay = 200;
         },
         [&](PageHost& h) {
             EXPECT_EQ(start(h)->m_Protocol->currentText(), "ICMP");
             EXPECT_FALSE(start(h)->m_VolumeBox->isEnabled());
         }},
        {"SCTP as four bytes", kSenderPart, kStart,
         [&](PageHost& h) {
             Check(start(h)->m_Boxes[0]);
             start(h)->m_Protocol->setCurrentText("SCTP");
         },
         [&](CommandParameters& p) {
             startBase(p);
             std::memcpy(p.StartCnx.Protocol, "SCTP", 4);
         },
         [&](PageHost& h) { EXPECT_EQ(start(h)->m_Protocol->currentText(), "SCTP"); }},
        {"KiB stored as KB", kSenderPart, kStart,
         [&](PageHost& h) {
             auto* p = start(h);
             Check(p->m_Boxes[0]);
             Check(p->m_VolumeBox);
             Type(p->m_Volume, "5");
             EXPECT_EQ(p->m_VolumeUnit->itemText(1), "KiB");
             p->m_VolumeUnit->setCurrentIndex(1);
         },
         [&](CommandParameters& p) {
             startBase(p);
             p.StartCnx.Volume = 5;
             // "KiB", picked from the binary-unit list, is stored as the text "KB" with its
             // terminator (three bytes copied). The reloaded page shows "KiB" again because
             // binaryUnits is still true while this case runs.
             std::memcpy(p.StartCnx.VolumeUnit, "KB", 3);
         },
         [&](PageHost& h) {
             EXPECT_EQ(start(h)->m_VolumeUnit->currentText(), "KiB");
             EXPECT_TRUE(start(h)->m_VolumeBox->isChecked());
         }},
        {"Pkt", kSenderPart, kStart,
         [&](PageHost& h) {
             auto* p = start(h);
             Check(p->m_Boxes[0]);
             Check(p->m_VolumeBox);
             Type(p->m_Volume, "9999");
             // Index 4 of the unit list is Pkt; four bytes copied store it with its terminating
             // zero.
             p->m_VolumeUnit->setCurrentIndex(4);
         },
         [&](CommandParameters& p) {
             startBase(p);
             p.StartCnx.Volume = 9999;
             std::memcpy(p.StartCnx.VolumeUnit, "Pkt", 4);
         },
         [&](PageHost& h) { EXPECT_EQ(start(h)->m_VolumeUnit->currentText(), "Pkt"); }},
        {"DSCP 2e", kSenderPart, kStart,
         [&](PageHost& h) {
             Check(start(h)->m_Boxes[0]);
             // The DSCP is typed in hex: "2e" is stored as 0x2E, which is 46, and the reloaded
             // field shows it in upper case as "2E".
             Type(start(h)->m_Dscp, "2e");
         },
         [&](CommandParameters& p) {
             startBase(p);
             p.StartCnx.Dscp = 46;
         },
         [&](PageHost& h) { EXPECT_EQ(start(h)->m_Dscp->text(), "2E"); }},
        {"DSCP 7", kSenderPart, kStart,
         [&](PageHost& h) {
             Check(start(h)->m_Boxes[0]);
             // A single digit is stored as 7 and comes back padded to two digits, "07".
             Type(start(h)->m_Dscp, "7");
         },
         [&](CommandParameters& p) {
             startBase(p);
             p.StartCnx.Dscp = 7;
         },
         [&](PageHost& h) { EXPECT_EQ(start(h)->m_Dscp->text(), "07"); }},
        {"DSCP left empty", kSenderPart, kStart,
         [&](PageHost& h) {
             Check(start(h)->m_Boxes[0]);
             // Leaving the empty DSCP field fills it with "00", so the line stores 0 instead of
             // the -1 of a DSCP field never touched.
             start(h)->m_Dscp->OnKillFocus(nullptr);
             EXPECT_EQ(start(h)->m_Dscp->text(), "00");
         },
         [&](CommandParameters& p) {
             startBase(p);
             p.StartCnx.Dscp = 0;
         }},
        {"duration 01:30:15 with a throughput adjusting the size", kSenderPart, kStart,
         [&](PageHost& h) {
             auto* p = start(h);
             Check(p->m_Boxes[15]);
             Type(p->m_Address, "host.example");
             p->m_Protocol->setCurrentText("UDP");
             Type(p->m_Port, "5001");
             Check(p->m_DurationBox);
             // 01:30:15 is stored as seconds: 1×3600 + 30×60 + 15 = 5415.
             p->m_Duration->setTime(QTime(1, 30, 15));
             Check(p->m_MeanThroughputBox);
             Type(p->m_MeanThroughput, "64");
             // Choosing the adjustable delay greys the data size, so DataSize stays 0 in the
             // expected bytes. This choice is stored as AdjustDelay 0, while the Generator case,
             // which keeps the default choice, stores 1.
             Check(p->m_DelayAdjustable);
             EXPECT_FALSE(p->m_DataSize->isEnabled());
             Type(p->m_Delay, "0");
         },
         [&](CommandParameters& p) {
             auto& s = p.StartCnx;
             s.ConnectionFlags[15] = 1;
             std::memcpy(s.Address, "host.example", 12);
             std::memcpy(s.Protocol, "UDP", 3);
             s.Port = 5001;
             s.Duration = 5415;
             s.MeanThroughput = 64;
             s.AdjustDelay = 0;
             s.InterPacketDelay = 0;
             // Set here because this case does not use startBase.
             s.Dscp = -1;
         },
         [&](PageHost& h) {
             EXPECT_EQ(start(h)->m_Duration->time(), QTime(1, 30, 15));
             EXPECT_TRUE(start(h)->m_DelayAdjustable->isChecked());
         }},
        {"SET CONNECTION(S): SCTP, Disable", kReceiverPart, kSetCnx,
         [&](PageHost& h) {
             auto* p = setCnx(h);
             Check(p->m_All);
             p->m_Protocol->setCurrentText("SCTP");
             // "All" checks every connection, so every flag in the expected block is 1; the mode
             // Disable is stored as 5.
             p->m_WorkingMode->setCurrentText("Disable");
         },
         [&](CommandParameters& p) {
             for (int32_t& f : p.SetCnx.ConnectionFlags) f = 1;
             std::memcpy(p.SetCnx.Protocol, "SCTP", 4);
             p.SetCnx.WorkingMode = 5;
         },
         [&](PageHost& h) { EXPECT_EQ(setCnx(h)->m_WorkingMode->currentText(), "Disable"); }},
        {"SET CONNECTION(S): UDP, mode unchanged", kReceiverPart, kSetCnx,
         [&](PageHost& h) {
             Check(setCnx(h)->m_Boxes[0]);
             setCnx(h)->m_Protocol->setCurrentText("UDP");
         },
         [&](CommandParameters& p) {
             p.SetCnx.ConnectionFlags[0] = 1;
             std::memcpy(p.SetCnx.Protocol, "UDP", 3);
             // A mode left on "Current" is stored as -1 and shown as "Current" again on reload.
             p.SetCnx.WorkingMode = -1;
         },
         [&](PageHost& h) { EXPECT_EQ(setCnx(h)->m_WorkingMode->currentText(), "Current"); }},
        {"SET CONNECTION(S): Generator", kReceiverPart, kSetCnx,
         [&](PageHost& h) {
             auto* p = setCnx(h);
             Check(p->m_Boxes[1]);
             p->m_WorkingMode->setCurrentText("Generator");
             // Choosing Generator shows the data size field, which is hidden in the default mode
             // (see SetCnxModesFollowTheProtocol).
             EXPECT_TRUE(p->m_DataSize->isVisible());
             Check(p->m_MeanThroughputBox);
             Type(p->m_MeanThroughput, "8");
             Type(p->m_DataSize, "1400");
         },
         [&](CommandParameters& p) {
             p.SetCnx.ConnectionFlags[1] = 1;
             p.SetCnx.WorkingMode = 4;
             p.SetCnx.MeanThroughput = 8;
             p.SetCnx.AdjustDelay = 1;
             p.SetCnx.DataSize = 1400;
             // Generator mode is stored as 4. No delay was typed, so -1 is stored, and the default
             // size-adjustable choice gives AdjustDelay 1.
             p.SetCnx.InterPacketDelay = -1;
         }},
        {"SET CONNECTION(S): Echoer File", kReceiverPart, kSetCnx,
         [&](PageHost& h) {
             auto* p = setCnx(h);
             Check(p->m_Boxes[0]);
             Type(p->m_Port, "7");
             p->m_WorkingMode->setCurrentText("Echoer File");
             // The file group's title names the file mode chosen; Echoer File is stored as mode 3.
             EXPECT_EQ(p->m_FileGroup->title(), "Specify the Echoer File");
             Type(p->m_FileName, "/data/echo.txt");
         },
         [&](CommandParameters& p) {
             p.SetCnx.ConnectionFlags[0] = 1;
             p.SetCnx.Port = 7;
             p.SetCnx.WorkingMode = 3;
             std::memcpy(p.SetCnx.FileName, "/data/echo.txt", 14);
         }},
        {"SELECT INTERFACE: IPv6, no address", kSenderPart, kInterface,
         [&](PageHost& h) {
             Check(h.page<CComSelectInterface>()->m_Boxes[3]);
             Check(h.page<CComSelectInterface>()->m_IPv6);
         },
         [&](CommandParameters& p) {
             p.SelectInterface.ConnectionFlags[3] = 1;
             // "IPv6" is copied with its terminator, five bytes, and no local address is written.
             std::memcpy(p.SelectInterface.IpVersion, "IPv6", 5);
         }},
        {"REGISTER STATISTICS receiver: Jitter and Seq. Num. Errors", kReceiverPart, kRegStats,
         [&](PageHost& h) {
             auto* p = h.page<CComRegStatsReceiver>();
             ASSERT_NE(p, nullptr);
             // Each checked column box sets the flag of its own index, so checking boxes 11 and 12
             // sets ColumnFlags[11] and ColumnFlags[12].
             EXPECT_EQ(p->m_Columns[11]->text(), "Jitter");
             Check(p->m_Columns[11]);
             Check(p->m_Columns[12]);
             Check(p->m_Boxes[0]);
             Type(p->m_FileName, "/data/rx.Log");
             Type(p->m_MaxSize, "999");
         },
         [&](CommandParameters& p) {
             p.RegisterStatistics.ColumnFlags[11] = p.RegisterStatistics.ColumnFlags[12] = 1;
             p.RegisterStatistics.ConnectionFlags[0] = 1;
             std::memcpy(p.RegisterStatistics.FileName, "/data/rx.Log", 12);
             p.RegisterStatistics.MaxFileSize = 999;
         },
         [&](PageHost& h) { EXPECT_TRUE(h.page<CComRegStatsReceiver>()->m_Columns[12]->isChecked()); }},
        {"SELECT COLUMNS: RTT then Tx Throughput", kSenderPart, kColumns,
         [&](PageHost& h) {
             auto* p = h.page<CComSelectColumns>();
             for (const char* name : {"RTT", "Tx Throughput"}) {
                 p->m_Available->findItems(name, Qt::MatchExactly).first()->setSelected(true);
                 Check(p->m_Add);
             }
         },
         [&](CommandParameters& p) {
             // Chosen columns are stored by number in the order they were added, and the unused
             // slots hold -1: RTT then Tx Throughput give 10 then 0.
             const int32_t cols[7] = {10, 0, -1, -1, -1, -1, -1};
             std::memcpy(p.SelectColumns.Columns, cols, sizeof cols);
         },
         [&](PageHost& h) {
             EXPECT_EQ(h.page<CComSelectColumns>()->m_Chosen->item(0)->text(), "RTT");
             // Two names chosen leave 11 of the list's names available, as 7 chosen leave 6 in
             // StoredColumnsLoadInOrderAndOddEntriesAreSkipped.
             EXPECT_EQ(h.page<CComSelectColumns>()->m_Available->count(), 11);
         }},
        {"WAIT period", kSenderPart, kWait,
         [&](PageHost& h) {
             auto* p = h.page<CComWait>();
             Check(p->m_PeriodRadio);
             Type(p->m_Days, "2");
             p->m_PeriodTime->setTime(QTime(1, 0, 0));
         },
         [&](CommandParameters& p) {
             // The period mode is stored as 29, with the typed days and the picker's hour; the
             // duration mode is stored as 16, and date-and-time as 28.
             p.Wait.Mode = 29;
             p.Wait.Day = 2;
             p.Wait.Hour = 1;
         }},
        {"WAIT duration", kReceiverPart, kWait,
         [&](PageHost& h) {
             Check(h.page<CComWait>()->m_DurationRadio);
             h.page<CComWait>()->m_Duration->setTime(QTime(0, 0, 0));
         },
         [&](CommandParameters& p) { p.Wait.Mode = 16; }},
        {"WAIT date and time", kSenderPart, kWait,
         [&](PageHost& h) {
             h.page<CComWait>()->m_Date->setDate(QDate(2025, 3, 30));
             h.page<CComWait>()->m_Time->setTime(QTime(2, 30, 0));
         },
         [&](CommandParameters& p) {
             // WaitParameters takes mode, month, year, day, hour, minute and second in that order,
             // copied from the pickers with no zone applied.
             p.Wait = WaitParameters{28, 3, 2025, 30, 2, 30, 0};
         }},
        {"WAIT time of day", kSenderPart, kWait,
         [&](PageHost& h) {
             auto* p = h.page<CComWait>();
             Check(p->m_TimeOnly);
             EXPECT_FALSE(p->m_Date->isEnabled());
             // Loading shows today's UTC date in the disabled picker: a line
             // written with that date comes back byte for byte.
             p->m_Date->setDate(utcToday);
             p->m_Time->setTime(QTime(23, 59, 59));
         },
         [&](CommandParameters& p) {
             // Mode 30 still stores a full date: today's UTC date, the one shown in the disabled
             // picker.
             p.Wait = WaitParameters{30, utcToday.month(), utcToday.year(), utcToday.day(), 23, 59, 59};
         },
         [&](PageHost& h) {
             auto* p = h.page<CComWait>();
             EXPECT_TRUE(p->m_TimeOnly->isChecked());
             EXPECT_FALSE(p->m_Date->isEnabled());
             EXPECT_EQ(p->m_Time->time(), QTime(23, 59, 59));
             EXPECT_EQ(p->m_Date->date(), QDateTime::currentDateTimeUtc().date());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the page host is built, since the settings reader is called when the page
        // opens.
        binaryUnits = std::string_view(c.name) == "KiB stored as KB";
        boxes.clear();
        PageHost h(c.part, c.position);
        c.fill(h);
        // A refusal makes Ok return null; the assertion then prints the first box's text.
        const ScenarioCommand* saved = h.Ok();
        ASSERT_NE(saved, nullptr) << (boxes.shown().empty() ? "" : boxes.shown()[0].text.toStdString());
        CommandParameters expected;
        // The whole expected block is zeroed, padding included, so the byte comparison catches any
        // byte the page writes that the case does not name.
        std::memset(&expected, 0, sizeof expected);
        c.expect(expected);
        // The comparison covers the size of the whole parameter block, not just the part the
        // command uses, so stale bytes anywhere in it fail the case.
        EXPECT_EQ(Hex(&saved->Message.Parameters, sizeof expected), Hex(&expected, sizeof expected));

        // The saved line goes through a file image and into a new page, and its second save must
        // give the same bytes. Anything that the file or the page loses on the way shows up as a
        // difference.
        const ScenarioCommand stored = ThroughFile(*saved);
        PageHost again(c.part, c.position, &stored);
        if (c.reloaded) c.reloaded(again);
        const ScenarioCommand* resaved = again.Ok();
        ASSERT_NE(resaved, nullptr);
        EXPECT_EQ(Hex(&resaved->Message.Parameters, sizeof expected), Hex(&expected, sizeof expected));
        // The sink is cleared once per case, so a box raised by either OK fails the case.
        EXPECT_TRUE(boxes.shown().empty());
    }
}

// The sequences of refusals: each text in order, every box owned by the page
// with the exclamation icon and the tool's title.
TEST_F(ToolPagesTest, RefusalSequences) {
    struct Case {
        const char* name;
        uint8_t part;
        int position;
        std::function<void(PageHost&)> fill;
        // Numbers of the box texts (see Shown), in the order the boxes appear.
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"SET CONNECTION(S) with nothing", kReceiverPart, kSetCnx, [](PageHost&) {}, {61248, 61255}},
        {"SET CONNECTION(S) with boxes only", kReceiverPart, kSetCnx,
         [](PageHost& h) { Check(h.page<CComSetCnx>()->m_All); }, {61255}},
        {"SET CONNECTION(S) stops at the throughput after the first three", kReceiverPart, kSetCnx,
         [](PageHost& h) {
             // Port 0 and Generator with an empty checked throughput give three boxes in page
             // order, and none for checks after the throughput one.
             Type(h.page<CComSetCnx>()->m_Port, "0");
             h.page<CComSetCnx>()->m_WorkingMode->setCurrentText("Generator");
             Check(h.page<CComSetCnx>()->m_MeanThroughputBox);
         },
         {61248, 61256, 61262}},
        {"REGISTER STATISTICS with nothing", kSenderPart, kRegStats, [](PageHost&) {}, {61250, 61249}},
        {"REGISTER STATISTICS without columns", kSenderPart, kRegStats,
         [](PageHost& h) {
             auto* p = h.page<CComRegStatsSender>();
             Type(p->m_FileName, "/data/a.Log");
             Type(p->m_MaxSize, "5");
             Check(p->m_Boxes[0]);
         },
         {61250}},
        {"REGISTER STATISTICS size 0", kSenderPart, kRegStats,
         [](PageHost& h) {
             auto* p = h.page<CComRegStatsSender>();
             Type(p->m_FileName, "/data/a.Log");
             // setText puts "0" in without the key filter, so the size check itself is what
             // refuses it.
             p->m_MaxSize->setText("0");
             Check(p->m_Boxes[0]);
             Check(p->m_Columns[0]);
         },
         {61249}},
        {"START: no connection", kSenderPart, kStart, [](PageHost&) {}, {61248}},
        {"START: duration 00:00:00", kSenderPart, kStart,
         [](PageHost& h) {
             Check(h.page<CComStartCnx>()->m_Boxes[0]);
             Check(h.page<CComStartCnx>()->m_DurationBox);
         },
         {61261}},
        {"START: volume box, no volume", kSenderPart, kStart,
         [](PageHost& h) {
             Check(h.page<CComStartCnx>()->m_Boxes[0]);
             Check(h.page<CComStartCnx>()->m_VolumeBox);
         },
         {61259}},
        {"START: throughput 0", kSenderPart, kStart,
         [](PageHost& h) {
             Check(h.page<CComStartCnx>()->m_Boxes[0]);
             Check(h.page<CComStartCnx>()->m_MeanThroughputBox);
             h.page<CComStartCnx>()->m_MeanThroughput->setText("0");
         },
         {61263}},
        // Keys are filtered, a paste is not: a signed delay reaches the check.
        {"START: a pasted negative delay", kSenderPart, kStart,
         [](PageHost& h) {
             Check(h.page<CComStartCnx>()->m_Boxes[0]);
             h.page<CComStartCnx>()->m_Delay->insert("-5");
         },
         {61265}},
        {"SET CONNECTION(S): a pasted negative delay", kReceiverPart, kSetCnx,
         [](PageHost& h) {
             Check(h.page<CComSetCnx>()->m_Boxes[0]);
             h.page<CComSetCnx>()->m_WorkingMode->setCurrentText("Generator");
             h.page<CComSetCnx>()->m_Delay->insert("-5");
         },
         {61265}},
        {"SELECT INTERFACE: no connection", kReceiverPart, kInterface, [](PageHost&) {}, {61248}},
        {"SELECT COLUMNS: none", kReceiverPart, kColumns, [](PageHost&) {}, {61271}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        PageHost h(c.part, c.position);
        c.fill(h);
        // Every case is refused: OK gives no line.
        EXPECT_EQ(h.Ok(), nullptr);
        EXPECT_EQ(Shown(), c.expected);
        for (const auto& r : boxes.shown()) {
            EXPECT_EQ(r.title, "Automation Tool for Netvolley V2 Zentrel");
            EXPECT_EQ(r.icon, nv::MessageIcon::Warning);
            // Each box belongs to the dialog's parameter zone, the page itself, and not to the
            // dialog.
            EXPECT_EQ(r.owner, h.dlg->ParameterZone());
        }
    }
    // A typed file name that its 254-byte field cannot hold is refused with its limit.
    {
        boxes.clear();
        PageHost h(kReceiverPart, kSetCnx);
        auto* p = h.page<CComSetCnx>();
        Check(p->m_Boxes[0]);
        p->m_WorkingMode->setCurrentText("Absorber File");
        // 255 characters are refused with one box naming the 254 limit. 254 are taken whole, and
        // the stored name reads back as exactly 254 characters, so a terminating zero follows
        // them.
        p->m_FileName->setText(QString(255, QLatin1Char('f')));
        EXPECT_EQ(h.Ok(), nullptr);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "This path is longer than the 254 characters that a scenario line can hold.");
        p->m_FileName->setText(QString(254, QLatin1Char('f')));
        const ScenarioCommand* saved = h.Ok();
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(std::string(saved->Message.Parameters.SetCnx.FileName), std::string(254, 'f'));
    }
    // In command-line mode the checks fail without a box.
    boxes.clear();
    // In command-line mode the empty SET CONNECTION(S) page is still refused but records no box.
    // The flag is reset so later tests see boxes again.
    app.CommandLineMode = 1;
    PageHost h(kReceiverPart, kSetCnx);
    EXPECT_EQ(h.Ok(), nullptr);
    EXPECT_TRUE(boxes.shown().empty());
    app.CommandLineMode = 0;
}

// A value beyond its field's range, typed and left with Tab: the field turns
// red, OK greys, and OK pressed all the same is refused with the field's
// message; the largest value is taken. A DSCP stops at 3F, as in the
// generator's own dialog.
TEST_F(ToolPagesTest, OutOfRangeFieldsGreyOkAndAreRefused) {
    struct Case {
        const char* name;
        uint8_t part;
        int position;
        // Returns the edit under test after choosing connection #01, so the out-of-range value is
        // the only thing that fails.
        std::function<CMyEdit*(PageHost&)> field;  // after choosing connection #01
        const char* refused;
        int message;
        const char* accepted;
        std::function<void(const ScenarioCommand&)> saved;
    };
    const Case cases[] = {
        {"port", kReceiverPart, kSetCnx,
         [](PageHost& h) {
             Check(h.page<CComSetCnx>()->m_Boxes[0]);
             return h.page<CComSetCnx>()->m_Port;
         },
         "99999", 61256, "65535",
         [](const ScenarioCommand& r) { EXPECT_EQ(r.Message.Parameters.SetCnx.Port, 65535); }},
        {"DSCP AB", kSenderPart, kStart,
         [](PageHost& h) {
             Check(h.page<CComStartCnx>()->m_Boxes[0]);
             return h.page<CComStartCnx>()->m_Dscp;
         },
         "AB", 61297, "3F",
         [](const ScenarioCommand& r) { EXPECT_EQ(r.Message.Parameters.StartCnx.Dscp, 0x3F); }},
        {"DSCP 40", kSenderPart, kStart,
         [](PageHost& h) {
             Check(h.page<CComStartCnx>()->m_Boxes[0]);
             return h.page<CComStartCnx>()->m_Dscp;
         },
         "40", 61297, "3f",
         [](const ScenarioCommand& r) { EXPECT_EQ(r.Message.Parameters.StartCnx.Dscp, 0x3F); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        PageHost h(c.part, c.position);
        // The dialog must be active so that Tab really moves the focus out of the field; the red
        // colour and the greyed OK follow that loss of focus.
        h.dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(h.dlg.get()));
        CMyEdit* field = c.field(h);
        auto* ok = h.dlg->findChild<QPushButton*>("IDOK");
        // Types the value, presses Tab and checks that the focus has left the field.
        auto typeAndLeave = [&](const char* text) {
            field->setFocus();
            Type(field, text);
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_FALSE(field->hasFocus());
        };
        typeAndLeave(c.refused);
        EXPECT_EQ(field->TextColor(), nv::Rgb(255, 0, 0));
        EXPECT_FALSE(ok->isEnabled());
        // The screenshot is taken only in the DSCP cases, the ones refused with 61297.
        if (c.message == 61297) {
            EXPECT_TRUE(edtest::SaveScreenshot(h.dlg.get(), "CComStartCnx-dscp-refused"));
        }
        // OK is pressed even though it is greyed, so that the page's own check is what refuses:
        // one box with the field's message. Then the largest value is accepted, 65535 for the port
        // and 3F (63) for the DSCP, lowercase "3f" included.
        EXPECT_EQ(h.Ok(), nullptr);
        EXPECT_EQ(Shown(), std::vector<int>{c.message});
        typeAndLeave(c.accepted);
        EXPECT_NE(field->TextColor(), nv::Rgb(255, 0, 0));
        EXPECT_TRUE(ok->isEnabled());
        const ScenarioCommand* saved = h.Ok();
        ASSERT_NE(saved, nullptr);
        c.saved(*saved);
    }
}

TEST_F(ToolPagesTest, StartPageEnablingRules) {
    // A fresh START page greys the volume, the throughput and the size-adjustable choice, and that
    // choice starts checked.
    PageHost h(kSenderPart, kStart);
    auto* p = h.page<CComStartCnx>();
    EXPECT_FALSE(p->m_Volume->isEnabled());
    EXPECT_FALSE(p->m_MeanThroughput->isEnabled());
    EXPECT_FALSE(p->m_SizeAdjustable->isEnabled());
    EXPECT_TRUE(p->m_SizeAdjustable->isChecked());
    EXPECT_EQ(p->m_MeanThroughputBox->text(), "Mean throughput per connection (in kb/s, min. is 8 kb/s)");
    // Volume and duration exclude each other; both may be clear.
    Check(p->m_VolumeBox);
    EXPECT_TRUE(p->m_Volume->isEnabled());
    Check(p->m_DurationBox);
    EXPECT_FALSE(p->m_VolumeBox->isChecked());
    EXPECT_FALSE(p->m_Volume->isEnabled());
    EXPECT_TRUE(p->m_Duration->isEnabled());
    Check(p->m_DurationBox);
    EXPECT_FALSE(p->m_DurationBox->isChecked());
    EXPECT_FALSE(p->m_Duration->isEnabled());
    // The throughput decides which of size and delay is given.
    Check(p->m_MeanThroughputBox);
    EXPECT_TRUE(p->m_DataSize->isEnabled());
    EXPECT_FALSE(p->m_Delay->isEnabled());
    Check(p->m_DelayAdjustable);
    EXPECT_FALSE(p->m_SizeAdjustable->isChecked());
    EXPECT_FALSE(p->m_DataSize->isEnabled());
    Check(p->m_DelayAdjustable);  // a click on the selected one changes nothing
    EXPECT_TRUE(p->m_DelayAdjustable->isChecked());
    // ICMP greys the port, the volume and the throughput and names the time-out.
    Check(p->m_VolumeBox);
    p->m_Port->setText("2009");
    p->m_MeanThroughput->setText("100");
    p->m_Volume->setText("10");
    // The port, throughput and volume are filled before switching to ICMP, to show that greyed
    // fields keep their values and that the volume box stays checked.
    p->m_Protocol->setCurrentText("ICMP");
    for (QWidget* w : std::initializer_list<QWidget*>{p->m_Port, p->m_PortLabel, p->m_MeanThroughputBox,
                                                      p->m_MeanThroughput, p->m_VolumeBox, p->m_Volume,
                                                      p->m_VolumeUnit, p->m_SizeAdjustable})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(p->m_VolumeBox->isChecked());
    EXPECT_EQ(p->m_DelayLabel->text(), "RT (in ms):");
    EXPECT_EQ(p->m_SizeGroup->title(), "Data Size and Reply Timeout(RT)");
    edtest::SaveScreenshot(h.dlg.get(), "CComStartCnx-icmp");  // the greyed fields keep their values, grey
    // Going back to None makes the port and volume editable again. The data size stays grey
    // because the adjustable delay is still the selected choice.
    p->m_Protocol->setCurrentText("None");
    EXPECT_TRUE(p->m_Port->isEnabled());
    EXPECT_TRUE(p->m_Volume->isEnabled());
    EXPECT_FALSE(p->m_DataSize->isEnabled());
    EXPECT_EQ(p->m_DelayLabel->text(), "IPD (in ms):");
    edtest::SaveScreenshot(h.dlg.get(), "CComStartCnx-throughput");
}

// Opening the page reads the unit setting afresh, and only that one.
TEST_F(ToolPagesTest, StartPageReadsOnlyTheUnitSettingAgain) {
    // Removes the fixture's reader, so the page reads the stored settings of a private home
    // instead.
    CMyListBox::SetSettingsReader({});
    nvtest::PrivateHome home;
    auto key = nv::RegKey::Create("SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings");
    ASSERT_TRUE(key);
    key->SetDword("UsedUnit", 1);
    key->SetDword("UseLocalTime", 1);
    // Both globals are zeroed first. After the page opens, g_UsedUnit is 1 while g_UseLocalTime
    // stays 0, even though both settings are 1.
    g_UsedUnit = 0;
    g_UseLocalTime = 0;
    // The dialog is built directly, without the page host, so OnInitDialog itself opens the sender
    // part's first page.
    CEditCommand dlg;  // the sender part opens on SET AND START CONNECTION(S)
    dlg.IsSenderPart = kSenderPart;
    dlg.OnInitDialog();
    auto* p = dynamic_cast<CComStartCnx*>(dlg.ParameterZone());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_MeanThroughputBox->text(), "Mean throughput per connection (in Kib/s, min. is 8 Kib/s)");
    EXPECT_EQ(p->m_VolumeUnit->itemText(3), "GiB");
    EXPECT_EQ(g_UsedUnit.load(), 1);
    EXPECT_EQ(g_UseLocalTime.load(), 0) << "the time reference is not read here";
    // Reset so that later tests see the default unit.
    g_UsedUnit = 0;
}

TEST_F(ToolPagesTest, SetCnxModesFollowTheProtocol) {
    PageHost h(kReceiverPart, kSetCnx);
    auto* p = h.page<CComSetCnx>();
    // The default protocol offers 7 modes. SCTP narrows the list to 4 and, since Echoer is not
    // among them, falls back to "Current". TCP brings back 7 and keeps "Absorber File", which both
    // lists hold.
    EXPECT_EQ(p->m_WorkingMode->count(), 7);
    EXPECT_FALSE(p->m_DataSize->isVisible());
    EXPECT_FALSE(p->m_FileGroup->isVisible());
    p->m_Protocol->setCurrentText("UDP");
    p->m_WorkingMode->setCurrentText("Echoer");
    p->m_Protocol->setCurrentText("SCTP");
    EXPECT_EQ(p->m_WorkingMode->count(), 4);
    EXPECT_EQ(p->m_WorkingMode->currentText(), "Current");
    p->m_WorkingMode->setCurrentText("Absorber File");
    EXPECT_TRUE(p->m_FileGroup->isVisible());
    EXPECT_EQ(p->m_FileGroup->title(), "Specify the Absorber File");
    p->m_Protocol->setCurrentText("TCP");  // the mode is kept when the list holds it
    EXPECT_EQ(p->m_WorkingMode->currentText(), "Absorber File");
    EXPECT_EQ(p->m_WorkingMode->count(), 7);
    edtest::SaveScreenshot(h.dlg.get(), "CComSetCnx-file");
    p->m_WorkingMode->setCurrentText("Generator");
    EXPECT_FALSE(p->m_FileGroup->isVisible());
    EXPECT_TRUE(p->m_MeanThroughputBox->isVisible());
    // The file group and the size group share one area, so only one is visible at a time.
    EXPECT_EQ(p->m_FileGroup->geometry().topLeft(), p->m_SizeGroup->geometry().topLeft()) << "one area for both groups";
    edtest::SaveScreenshot(h.dlg.get(), "CComSetCnx-generator");

    // Browse proposes the field's text and refuses a path a line cannot hold.
    FileChoice asked;
    // "/data/" plus 250 characters makes 256, more than the 254 a line can hold: the choice is
    // refused with one box and the field keeps its text.
    std::string answer = "/data/" + std::string(250, 'a');
    SetFileChooser([&](const FileChoice& c, QWidget*) {
        asked = c;
        return std::optional<std::string>(answer);
    });
    p->m_WorkingMode->setCurrentText("Absorber File");
    Type(p->m_FileName, "/data/old.txt");
    Check(p->m_Browse);
    // The chooser receives the page's caption and the field's current text as the proposed name.
    EXPECT_EQ(asked.caption, "Data file");
    EXPECT_EQ(asked.proposedName, "/data/old.txt");
    EXPECT_EQ(p->m_FileName->text(), "/data/old.txt");
    EXPECT_EQ(boxes.shown().size(), 1u);
    // A path that fits replaces the field's text.
    answer = "/data/new.txt";
    Check(p->m_Browse);
    EXPECT_EQ(p->m_FileName->text(), "/data/new.txt");
}

TEST_F(ToolPagesTest, ColumnLimitsGreyOkAndDrawTheListRed) {
    PageHost h(kSenderPart, kColumns);
    auto* p = h.page<CComSelectColumns>();
    auto* ok = h.dlg->findChild<QPushButton*>("IDOK");
    EXPECT_EQ(p->m_Note->text(), "You can select up to 7 columns in the \"Sender Traffic + Statistics\" tab.");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.dlg.get()));
    // Each group and the note are drawn in the colour 128,64,64; more than 10 pixels of it must be
    // found in each.
    for (const char* name : {"IDC_NOTE_GROUP", "IDC_AVAILABLE_GROUP", "IDC_CHOSEN_GROUP", "IDC_NOTE"})
        EXPECT_GT(edtest::TextColorCount(p->findChild<QWidget*>(name), nv::Rgb(128, 64, 64)), 10) << name;
    for (QPushButton* b : {p->m_Add, p->m_Remove, p->m_MoveUp, p->m_MoveDown}) EXPECT_FALSE(b->isEnabled());
    // item(0) is added eight times. OK stays enabled for the first seven adds (i from 0 to 6) and
    // greys at the eighth, when the chosen list turns red.
    for (int i = 0; i < 8; ++i) {
        p->m_Available->item(0)->setSelected(true);
        EXPECT_TRUE(p->m_Add->isEnabled());
        Check(p->m_Add);
        EXPECT_EQ(ok->isEnabled(), i < 7) << i;
    }
    EXPECT_EQ(p->m_Chosen->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_GT(edtest::TextColorCount(p->m_Chosen, nv::Rgb(255, 0, 0)), 20) << "the chosen names drawn red";
    edtest::SaveScreenshot(h.dlg.get(), "CComSelectColumns-too-many");
    // Moving keeps the name selected; the first cannot move up.
    p->m_Chosen->item(1)->setSelected(true);
    EXPECT_TRUE(p->m_MoveUp->isEnabled());
    const QString second = p->m_Chosen->item(1)->text();
    // The second name moves to the top and stays selected, so MoveUp greys and MoveDown stays
    // enabled.
    Check(p->m_MoveUp);
    EXPECT_EQ(p->m_Chosen->item(0)->text(), second);
    EXPECT_FALSE(p->m_MoveUp->isEnabled());
    EXPECT_TRUE(p->m_MoveDown->isEnabled());
    // Removing the selected name brings the list back to 7, within the limit: OK comes back and
    // the list is drawn black again.
    Check(p->m_Remove);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(p->m_Chosen->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(edtest::TextColorCount(p->m_Chosen, nv::Rgb(255, 0, 0), 60), 0);
    EXPECT_EQ(p->m_Chosen->count(), 7);

    // The receiver part offers "Data Not Echoed" and no "RTT", five at most.
    PageHost r(kReceiverPart, kColumns);
    auto* rp = r.page<CComSelectColumns>();
    EXPECT_FALSE(rp->m_Available->findItems("Data Not Echoed", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(rp->m_Available->findItems("RTT", Qt::MatchExactly).isEmpty());
    auto* rok = r.dlg->findChild<QPushButton*>("IDOK");
    // Six adds exceed the receiver's limit of five, so OK greys.
    for (int i = 0; i < 6; ++i) {
        rp->m_Available->item(0)->setSelected(true);
        Check(rp->m_Add);
    }
    EXPECT_FALSE(rok->isEnabled());
}

// The user clicks names and buttons only: whatever name a list highlights,
// after a click, an Add or a Remove, the buttons act on that name.
TEST_F(ToolPagesTest, ColumnButtonsFollowTheHighlightedNameAfterAddAndRemove) {
    PageHost h(kSenderPart, kColumns);
    auto* p = h.page<CComSelectColumns>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.dlg.get()));
    // Clicks the item's centre in the viewport, as a user would, instead of selecting it through
    // the model.
    auto click = [](QListWidget* list, QListWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    };
    auto highlighted = [](QListWidget* list) -> QListWidgetItem* {
        const QList<QListWidgetItem*> s = list->selectedItems();
        return s.isEmpty() ? nullptr : s.first();
    };
    // The rule checked after every step: Add follows a highlight in the available list, Remove
    // follows one in the chosen list, MoveUp needs a row above 0, and MoveDown needs a row before
    // the last.
    auto buttonsFollow = [&](const char* when) {
        QListWidgetItem* chosen = highlighted(p->m_Chosen);
        const int row = chosen ? p->m_Chosen->row(chosen) : -1;
        EXPECT_EQ(p->m_Add->isEnabled(), highlighted(p->m_Available) != nullptr) << when;
        EXPECT_EQ(p->m_Remove->isEnabled(), chosen != nullptr) << when;
        EXPECT_EQ(p->m_MoveUp->isEnabled(), chosen && row > 0) << when;
        EXPECT_EQ(p->m_MoveDown->isEnabled(), chosen && row < p->m_Chosen->count() - 1) << when;
    };
    click(p->m_Available, p->m_Available->findItems("RTT", Qt::MatchExactly).value(0));
    buttonsFollow("RTT clicked");
    QTest::mouseClick(p->m_Add, Qt::LeftButton);
    buttonsFollow("after the first Add");
    // Add after Add: the name left highlighted, clicked again, is added.
    QListWidgetItem* next = highlighted(p->m_Available);
    if (!next) next = p->m_Available->item(0);
    const QString second = next->text();
    click(p->m_Available, next);
    buttonsFollow("the highlighted name clicked");
    ASSERT_TRUE(p->m_Add->isEnabled());
    QTest::mouseClick(p->m_Add, Qt::LeftButton);
    ASSERT_EQ(p->m_Chosen->count(), 2);
    EXPECT_EQ(p->m_Chosen->item(0)->text(), "RTT");
    EXPECT_EQ(p->m_Chosen->item(1)->text(), second);
    buttonsFollow("after the second Add");
    // Remove after Remove, the same way.
    click(p->m_Chosen, p->m_Chosen->item(0));
    buttonsFollow("RTT clicked in the chosen list");
    QTest::mouseClick(p->m_Remove, Qt::LeftButton);
    buttonsFollow("after the first Remove");
    QListWidgetItem* left = highlighted(p->m_Chosen);
    if (!left) left = p->m_Chosen->item(0);
    click(p->m_Chosen, left);
    ASSERT_TRUE(p->m_Remove->isEnabled());
    QTest::mouseClick(p->m_Remove, Qt::LeftButton);
    EXPECT_EQ(p->m_Chosen->count(), 0);
    // Removing both names puts the whole list back in the available list.
    EXPECT_EQ(p->m_Available->count(), kStatisticsColumns);
    buttonsFollow("after the second Remove");
}

TEST_F(ToolPagesTest, StoredColumnsLoadInOrderAndOddEntriesAreSkipped) {
    ScenarioCommand line = edtest::Cmd(S_SELECT_COLUMNS, kSenderPart);
    // Seven valid numbers load in their stored order, each shown under the name ShownColumnName
    // gives for the sender part, and 6 names stay available.
    const int32_t cols[7] = {0, 2, 3, 4, 6, 7, 11};
    std::memcpy(line.Message.Parameters.SelectColumns.Columns, cols, sizeof cols);
    PageHost h(kSenderPart, kColumns, &line);
    auto* p = h.page<CComSelectColumns>();
    ASSERT_EQ(p->m_Chosen->count(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(p->m_Chosen->item(k)->text().toStdString(), nv::ShownColumnName(kSenderPart, cols[k]));
    EXPECT_EQ(p->m_Available->count(), 6);

    // This page keeps Enter for itself: the host stays open.
    p->m_Chosen->setFocus();
    // Enter in the chosen list is kept by the page, so the dialog is neither closed nor accepted.
    QTest::keyClick(p->m_Chosen, Qt::Key_Return);
    EXPECT_TRUE(h.dlg->isVisible());
    EXPECT_NE(h.dlg->result(), QDialog::Accepted);

    // Of these entries only 5 and 1 are kept, in that order: 13, -7, 100000 and the second 5 are
    // skipped, and every free slot is saved as -1.
    const int32_t odd[7] = {13, 5, -7, 5, 100000, 1, -1};
    std::memcpy(line.Message.Parameters.SelectColumns.Columns, odd, sizeof odd);
    PageHost o(kSenderPart, kColumns, &line);
    const ScenarioCommand* saved = o.Ok();
    ASSERT_NE(saved, nullptr);
    const int32_t expected[7] = {5, 1, -1, -1, -1, -1, -1};
    EXPECT_EQ(0, std::memcmp(saved->Message.Parameters.SelectColumns.Columns, expected, sizeof expected));
}

TEST_F(ToolPagesTest, WaitPageSetUpAndRadios) {
    // Taken before the page opens. The default line must hold the local time of opening to within
    // a second, seconds included, in mode 28.
    const QDateTime before = QDateTime::currentDateTime();
    PageHost h(kSenderPart, kWait);
    auto* p = h.page<CComWait>();
    EXPECT_EQ(p->m_DateTimeRadio->text(), "Date and Time (UTC Time)");
    EXPECT_TRUE(p->m_DateTimeRadio->isChecked());
    EXPECT_FALSE(p->m_Days->isEnabled());
    EXPECT_EQ(p->m_Days->text(), "1");
    EXPECT_FALSE(p->m_Duration->isEnabled());
    // Long date format, "HH:mm:ss" times, spin buttons rather than a calendar.
    EXPECT_EQ(p->m_Date->displayFormat(), QLocale().dateFormat(QLocale::LongFormat));
    for (QDateTimeEdit* t : std::initializer_list<QDateTimeEdit*>{p->m_Time, p->m_PeriodTime, p->m_Duration})
        EXPECT_EQ(t->displayFormat(), "HH:mm:ss");
    for (QDateTimeEdit* t : std::initializer_list<QDateTimeEdit*>{p->m_Date, p->m_Time, p->m_PeriodTime, p->m_Duration}) {
        EXPECT_EQ(t->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
        EXPECT_FALSE(t->calendarPopup());
    }
    edtest::SaveScreenshot(h.dlg.get(), "CComWait-new");
    const ScenarioCommand* saved = h.Ok();
    ASSERT_NE(saved, nullptr);
    const WaitParameters& w = saved->Message.Parameters.Wait;
    EXPECT_EQ(w.Mode, 28);
    const QDateTime written(QDate(w.Year, w.Month, w.Day), QTime(w.Hour, w.Minute, w.Second));
    EXPECT_GE(written.secsTo(QDateTime::currentDateTime()), 0);
    EXPECT_LE(before.secsTo(written), 1);  // seconds included, no zone applied

    PageHost r(kSenderPart, kWait);
    auto* q = r.page<CComWait>();
    // The period radio greys the time picker and enables the days. The duration radio greys the
    // days again and enables the duration.
    Check(q->m_TimeOnly);
    Check(q->m_PeriodRadio);
    EXPECT_FALSE(q->m_Time->isEnabled());
    EXPECT_TRUE(q->m_Days->isEnabled());
    Check(q->m_DurationRadio);
    EXPECT_FALSE(q->m_Days->isEnabled());
    EXPECT_TRUE(q->m_Duration->isEnabled());
    Check(q->m_DateTimeRadio);
    EXPECT_TRUE(q->m_Date->isEnabled());  // whatever the time-only box shows
    EXPECT_TRUE(q->m_TimeOnly->isChecked());
}

// Records of any bytes: every page loads and saves them without reading or
// writing past the record. Each record ends where an inaccessible page
// begins, so a stray access faults in every build, sanitizer or not.
// The pickers' values are written as shown, also at a local time that does
// not exist (the spring gap in Paris): no time zone enters the line.
TEST_F(ToolPagesTest, WaitWritesTheShownWallClockWhateverTheZone) {
    // Sets TZ for the test's lifetime and, when destroyed, restores the previous value or removes
    // the variable. tzset is called each time so the C library reads the change.
    struct Zone {
        std::optional<std::string> old;
        Zone() {
            if (const char* z = std::getenv("TZ")) old = z;
            setenv("TZ", "Europe/Paris", 1);
            tzset();
        }
        ~Zone() {
            if (old) setenv("TZ", old->c_str(), 1);
            else unsetenv("TZ");
            tzset();
        }
    } paris;
    {
        PageHost h(kSenderPart, kWait);
        h.page<CComWait>()->m_Date->setDate(QDate(2025, 3, 30));
        h.page<CComWait>()->m_Time->setTime(QTime(2, 30, 0));
        const ScenarioCommand* line = h.Ok();
        ASSERT_NE(line, nullptr);
        const WaitParameters& w = line->Message.Parameters.Wait;
        // The line holds the pickers' values as shown, even at a local time the zone skips;
        // nothing is shifted.
        EXPECT_EQ(std::make_tuple(w.Mode, w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second),
                  std::make_tuple(28, 2025, 3, 30, 2, 30, 0));
    }
}

// A line's protocol is its four bytes, whatever its volume holds (a line of
// a file may carry a volume on an ICMP line, where the page writes none).
TEST_F(ToolPagesTest, StartPageShowsTheProtocolOfTheFourBytesWhateverTheVolume) {
    for (const char* name : {"TCP", "UDP", "ICMP", "SCTP"}) {
        // 0x100 and 0x105 with a Pkt unit give each protocol volumes the page itself never writes
        // on an ICMP line; the protocol shown must still come from its four bytes alone.
        for (int32_t volume : {0x100, 0x105}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(volume));
            ScenarioCommand line = edtest::Cmd(S_SET_AND_START_CNX, kSenderPart);
            StartCnxParameters& p = line.Message.Parameters.StartCnx;
            p.ConnectionFlags[0] = 1;
            std::memcpy(p.Protocol, name, std::strlen(name));
            p.Volume = volume;
            std::memcpy(p.VolumeUnit, "Pkt", 3);
            PageHost h(kSenderPart, kStart, &line);
            EXPECT_EQ(h.page<CComStartCnx>()->m_Protocol->currentText(), name);
        }
    }
}

TEST_F(ToolPagesTest, HostileRecordsLoadAndSave) {
    // in receives each hostile line to load, and out receives what SaveCommand writes; both end at
    // a guard page.
    GuardedRecord in, out;
    // Command-line mode, so the refusals that hostile values cause record no box.
    app.CommandLineMode = 1;
    // A fixed seed, so the random bytes are the same on each run.
    std::mt19937 random(29);
    struct Page {
        uint8_t part;
        int position;
        int32_t code;
    };
    const Page pages[] = {{kSenderPart, kStart, S_SET_AND_START_CNX},    {kReceiverPart, kSetCnx, R_SET_CNX},
                          {kSenderPart, kInterface, S_SELECT_INTERFACE}, {kReceiverPart, kInterface, R_SELECT_INTERFACE},
                          {kSenderPart, kRegStats, S_REGISTER_STATISTICS}, {kReceiverPart, kRegStats, R_REGISTER_STATISTICS},
                          {kSenderPart, kColumns, S_SELECT_COLUMNS},     {kReceiverPart, kColumns, R_SELECT_COLUMNS},
                          {kSenderPart, kWait, S_WAIT},                  {kReceiverPart, kWait, R_WAIT},
                          // The pages of the simple commands.
                          {kSenderPart, 2, S_LOAD_CONTEXT},              {kSenderPart, 4, S_REPEAT},
                          {kSenderPart, 7, S_SET_SPECIFIC_PARAMETERS},   {kSenderPart, 11, S_STOP_CNX},
                          {kSenderPart, 15, S_LAUNCH_APPLICATION}};
    for (const Page& page : pages) {
        for (int fill = 0; fill < 4; ++fill) {
            // The trace number code×10+fill names both the page and the fill.
            SCOPED_TRACE(page.code * 10 + fill);
            ScenarioCommand line = edtest::Cmd(page.code, page.part);
            for (uint8_t& b : line.Message.Parameters.Bytes)
                b = fill == 0 ? 0xFF : fill == 1 ? 'A' : static_cast<uint8_t>(random());
            if (fill == 3) {
                // Dates and modes just outside their ranges.
                line.Message.Parameters.Wait = WaitParameters{28, 13, 2025, 32, 24, 60, 60};
                line.Message.Parameters.SetCnx.WorkingMode = 6;
            }
            *in.record = line;
            PageHost h(page.part, page.position, in.record, true);
            *out.record = nv::ZeroCommand();
            (void)h.dlg->ParameterZone()->SaveCommand(*out.record);
            (void)h.Ok();
        }
    }
    ScenarioCommand month13 = edtest::Cmd(S_WAIT, kSenderPart);
    month13.Message.Parameters.Wait = WaitParameters{28, 13, 2025, 1, 0, 0, 0};
    PageHost h(kSenderPart, kWait, &month13);
    // Month 13 is not loaded, so the date picker keeps the date it was given when the page opened.
    EXPECT_EQ(h.page<CComWait>()->m_Date->date(), QDate::currentDate());  // as set up
    ScenarioCommand mode7 = edtest::Cmd(R_SET_CNX, kReceiverPart);
    mode7.Message.Parameters.SetCnx.WorkingMode = 7;
    PageHost m(kReceiverPart, kSetCnx, &mode7);
    // An unknown working mode, 7, is shown as "Current".
    EXPECT_EQ(m.page<CComSetCnx>()->m_WorkingMode->currentText(), "Current");
    app.CommandLineMode = 0;
}

// Controls carry their identifiers; where one name means another number in
// another dialog, each page has its own.
TEST_F(ToolPagesTest, ControlsCarryTheirIdentifiers) {
    struct Case {
        uint8_t part;
        int position;
        const char* name;
        int id;
    };
    const Case cases[] = {
        {kSenderPart, kStart, "IDC_DELAY_LABEL", 1099},       {kReceiverPart, kSetCnx, "IDC_DELAY_LABEL", 1088},
        {kSenderPart, kStart, "IDC_DURATION", 1017},          {kSenderPart, kWait, "IDC_DURATION", 1012},
        {kReceiverPart, kSetCnx, "IDC_BROWSE", 1089},         {kSenderPart, kRegStats, "IDC_BROWSE", 1086},
        {kReceiverPart, kSetCnx, "IDC_FILE_NAME", 1041},      {kReceiverPart, kRegStats, "IDC_FILE_NAME", 1067},
        {kReceiverPart, kRegStats, "IDC_CNX_CHECK16", 1061},  {kSenderPart, kRegStats, "IDC_CNX_CHECK16", 1910},
        {kSenderPart, kRegStats, "IDC_COLUMN_2001", 2001},    {kSenderPart, kColumns, "IDC_NOTE", 2009},
        {kSenderPart, kInterface, "IDC_LOCAL_ADDRESS", 1044}, {kReceiverPart, kSetCnx, "IDC_GENERATOR_FRAME", 15843},
    };
    for (const Case& c : cases) {
        PageHost h(c.part, c.position);
        // The same object name gives different identifiers on different pages: IDC_DURATION is
        // 1017 on START and 1012 on WAIT.
        EXPECT_EQ(nv::CtrlId(h.dlg->ParameterZone()->findChild<QWidget*>(c.name)), c.id) << c.name;
    }
}

TEST_F(ToolPagesTest, Screenshots) {
    struct Shot {
        uint8_t part;
        int position;
        const char* name;
    };
    for (const Shot& s : {Shot{kSenderPart, kStart, "CComStartCnx-new"}, Shot{kReceiverPart, kSetCnx, "CComSetCnx-new"},
                          Shot{kSenderPart, kInterface, "CComSelectInterface-new"},
                          Shot{kSenderPart, kRegStats, "CComRegStatsSender-new"},
                          Shot{kReceiverPart, kRegStats, "CComRegStatsReceiver-new"},
                          Shot{kReceiverPart, kColumns, "CComSelectColumns-receiver"}}) {
        PageHost h(s.part, s.position);
        ASSERT_NE(h.dlg->ParameterZone(), nullptr);
        // One screenshot is saved for each page as it opens, with nothing filled.
        EXPECT_TRUE(edtest::SaveScreenshot(h.dlg.get(), s.name));
    }
}
