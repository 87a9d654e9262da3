// The column chooser through its real lists and buttons.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/choose_columns.h"
#include "generator/resources/string_table.h"
#include "platform/ui/qtext.h"
#include "tests/generator/controls/pixels.h"
#include "tests/support/screenshot.h"
#include "tests/support/trace_capture.h"

namespace {

// Item texts in display order, for comparing whole lists.
QStringList Texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Buttons are found by object name, which carries the resource name, such as IDOK.
QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }

// Selects an item by its text in a list, as a click on it would.
void Pick(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // Clicks the centre of the item on the viewport, so the selection and the dialog's response
    // follow as they would for a user.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

class ChooseColumnsTest : public ::testing::Test {
protected:
    // Each test starts from the default context, since accepting the dialog writes the column
    // arrays of g_Context.
    void SetUp() override { SetContextDefaults(); }
};

TEST_F(ChooseColumnsTest, TheDefaultsOfTheSenderSide) {
    CChooseColumns d(true);
    d.show();
    // Seven columns are shown by default, with one available in each of groups 0 and 1 and four in
    // group 2: 7 + 1 + 1 + 4 gives the 13 columns counted in
    // DamagedArraysLoadCleanAndOkStoresACleanArray.
    EXPECT_EQ(Texts(d.Shown()), (QStringList{"Tx Throughput", "Tx Volume", "Tx Packets", "Rx Throughput", "Rx Volume",
                                             "Rx Packets", "Jitter"}));
    EXPECT_EQ(Texts(d.Available(0)), QStringList{"Tx Pkts Throughput"});
    EXPECT_EQ(Texts(d.Available(1)), QStringList{"Rx Pkts Throughput"});
    // Sorted as English sorts, whatever the desktop's language (RTT after Remaining).
    EXPECT_EQ(Texts(d.Available(2)), (QStringList{"Remaining Volume", "RTT", "Seq. Num. Errors", "Volume To Send"}));
    EXPECT_EQ(d.windowTitle(), "Netvolley V2 Zentrel - Sender Statistics (Application Data Statistics) - Show Columns");
    EXPECT_TRUE(Button(d, "IDOK")->isEnabled());
    // Nothing is selected yet, so every button that acts on a selection is grey.
    for (const char* b : {"IDC_ADD", "IDC_REMOVE", "IDC_MOVE_UP", "IDC_MOVE_DOWN"}) EXPECT_FALSE(Button(d, b)->isEnabled());
    nvtest::SaveScreenshot(d, "CChooseColumns-sender");
    // A screen reader reads each list by the label over it, or by a name
    // of its own where none stands (not by its group's title).
    const std::pair<QListWidget*, const char*> lists[] = {{d.Available(0), "Transmitting Statistics"},
                                                          {d.Available(1), "Receiving Statistics"},
                                                          {d.Available(2), "Other Statistics"},
                                                          {d.Shown(), "Shown columns"}};
    for (const auto& [list, name] : lists)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name).toStdString(), name);
}

TEST_F(ChooseColumnsTest, TheSelectedColumnIsDescribedByItsSidesString) {
    struct Case {
        bool sender;
        int group;  // -1: the shown list
        const char* name;
        // The id of the text in the string table; as Jitter shows, the same column can have a
        // different text on each side.
        int string;
    } cases[] = {
        {true, -1, "Jitter", 247},           {false, -1, "Jitter", 243},
        {true, 2, "Remaining Volume", 240},  {false, 2, "Remaining Volume", 240},
        {true, 2, "Volume To Send", 241},    {false, 2, "Data Not Echoed", 245},
        {true, -1, "Rx Packets", 246},       {true, 2, "RTT", 242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChooseColumns d(c.sender);
        d.show();
        auto* description = d.findChild<QLabel*>("IDC_COLUMN_DESCRIPTION");
        EXPECT_EQ(description->text(), "No column has been selected.");
        Pick(c.group < 0 ? d.Shown() : d.Available(c.group), c.name);
        EXPECT_EQ(description->text(), nv::FromCp1252(LoadStringText(c.string)));
        if (c.group >= 0) {
            // The defaults fill the tab: one more column is one too many.
            QTest::mouseClick(Button(d, "IDC_ADD"), Qt::LeftButton);
            // Seven defaults on the sender side and five on the receiver side fill the tab, so one
            // add makes limit + 1, for example 7 and 8.
            const int limit = c.sender ? 7 : 5;
            EXPECT_EQ(description->text(), QStringLiteral("Up to %1 columns can be shown: %2 are chosen. Remove 1 column to enable OK.")
                                               .arg(limit)
                                               .arg(limit + 1));
        }
    }
}

TEST_F(ChooseColumnsTest, AnEighthColumnGreysOkAndTurnsTheListRed) {
    CChooseColumns d(true);
    d.show();
    Pick(d.Available(2), "RTT");
    EXPECT_TRUE(Button(d, "IDC_ADD")->isEnabled());
    QTest::mouseClick(Button(d, "IDC_ADD"), Qt::LeftButton);
    // The seven defaults plus RTT.
    EXPECT_EQ(d.Shown()->count(), 8);
    EXPECT_FALSE(Button(d, "IDOK")->isEnabled());
    EXPECT_TRUE(nvtest::AnyPixel(nvtest::Grab(d.Shown()), d.Shown()->rect(), 0x0000FF));
    // Why OK is grey is said in words, in red, not "No column has been selected.".
    auto* description = d.findChild<QLabel*>("IDC_COLUMN_DESCRIPTION");
    auto* note = d.findChild<QLabel*>("IDC_LIMIT_NOTE");
    EXPECT_EQ(description->text(), "Up to 7 columns can be shown: 8 are chosen. Remove 1 column to enable OK.");
    EXPECT_TRUE(nvtest::AnyPixel(nvtest::Grab(description), description->rect(), 0x0000FF));
    EXPECT_TRUE(nvtest::AnyPixel(nvtest::Grab(note), note->rect(), 0x0000FF));
    nvtest::SaveScreenshot(d, "CChooseColumns-sender-too-many");
    // A column picked meanwhile is described; the note stays red.
    Pick(d.Available(2), "Volume To Send");
    EXPECT_EQ(description->text(), nv::FromCp1252(LoadStringText(241)));
    QTest::mouseClick(Button(d, "IDC_ADD"), Qt::LeftButton);
    // Nine chosen against a limit of seven means two must go, and the text says columns in the
    // plural.
    EXPECT_EQ(description->text(), "Up to 7 columns can be shown: 9 are chosen. Remove 2 columns to enable OK.");
    Pick(d.Shown(), "Volume To Send");
    QTest::mouseClick(Button(d, "IDC_REMOVE"), Qt::LeftButton);

    // Removing Volume To Send and Tx Volume leaves seven, so OK comes back and the red marks go.
    Pick(d.Shown(), "Tx Volume");
    QTest::mouseClick(Button(d, "IDC_REMOVE"), Qt::LeftButton);
    EXPECT_TRUE(Button(d, "IDOK")->isEnabled());
    EXPECT_FALSE(nvtest::AnyPixel(nvtest::Grab(d.Shown()), d.Shown()->rect(), 0x0000FF));
    EXPECT_EQ(description->text(), "No column has been selected.");
    EXPECT_FALSE(nvtest::AnyPixel(nvtest::Grab(description), description->rect(), 0x0000FF));
    EXPECT_FALSE(nvtest::AnyPixel(nvtest::Grab(note), note->rect(), 0x0000FF));
    // A removed column returns to its own group, after the entries already there.
    EXPECT_EQ(Texts(d.Available(0)), (QStringList{"Tx Pkts Throughput", "Tx Volume"}));
    QTest::mouseClick(Button(d, "IDOK"), Qt::LeftButton);
    // Column codes in shown order; the damaged-array cases below show that 0 is Tx Throughput and
    // 4 is Rx Throughput.
    const int32_t expected[7] = {0, 3, 4, 6, 7, 11, 10};
    EXPECT_TRUE(std::equal(expected, expected + 7, g_Context.SenderColumns));
}

TEST_F(ChooseColumnsTest, ReceiverRemovalsGoBackToTheirGroupsAndShortListsEndInEmptySlots) {
    CChooseColumns d(false);
    d.show();
    nvtest::SaveScreenshot(d, "CChooseColumns-receiver");
    for (const char* name : {"Jitter", "Tx Volume"}) {
        Pick(d.Shown(), name);
        QTest::mouseClick(Button(d, "IDC_REMOVE"), Qt::LeftButton);
    }
    // The five receiver defaults, less Jitter and Tx Volume, leave three.
    EXPECT_EQ(Texts(d.Shown()), (QStringList{"Rx Throughput", "Rx Volume", "Tx Throughput"}));
    Pick(d.Available(2), "Data Not Echoed");
    QTest::mouseClick(Button(d, "IDC_ADD"), Qt::LeftButton);
    Pick(d.Shown(), "Data Not Echoed");
    QTest::mouseClick(Button(d, "IDC_REMOVE"), Qt::LeftButton);
    // Once removed again, Data Not Echoed returns to group 2, and below Rx Volume returns to group
    // 1.
    EXPECT_TRUE(Texts(d.Available(2)).contains("Data Not Echoed"));
    Pick(d.Shown(), "Rx Volume");
    QTest::mouseClick(Button(d, "IDC_REMOVE"), Qt::LeftButton);
    EXPECT_TRUE(Texts(d.Available(1)).contains("Rx Volume"));
    Pick(d.Available(1), "Rx Packets");
    QTest::mouseClick(Button(d, "IDC_ADD"), Qt::LeftButton);

    // Move Up is grey on the first item, Move Down on the last.
    Pick(d.Shown(), "Rx Throughput");
    EXPECT_FALSE(Button(d, "IDC_MOVE_UP")->isEnabled());
    EXPECT_TRUE(Button(d, "IDC_MOVE_DOWN")->isEnabled());
    // Two moves take Rx Throughput from first to last, after which Move Down is grey.
    QTest::mouseClick(Button(d, "IDC_MOVE_DOWN"), Qt::LeftButton);
    QTest::mouseClick(Button(d, "IDC_MOVE_DOWN"), Qt::LeftButton);
    EXPECT_FALSE(Button(d, "IDC_MOVE_DOWN")->isEnabled());
    EXPECT_EQ(Texts(d.Shown()), (QStringList{"Tx Throughput", "Rx Packets", "Rx Throughput"}));
    QTest::mouseClick(Button(d, "IDOK"), Qt::LeftButton);
    // Three chosen columns in order, Tx Throughput 0, Rx Packets 7 and Rx Throughput 4, then -1
    // fills the two unused slots of the five.
    const int32_t expected[5] = {0, 7, 4, -1, -1};
    EXPECT_TRUE(std::equal(expected, expected + 5, g_Context.ReceiverColumns));
}

TEST_F(ChooseColumnsTest, RemovingEverythingGreysOkAndCancelKeepsTheChoice) {
    int32_t before[7];
    std::copy(g_Context.SenderColumns, g_Context.SenderColumns + 7, before);
    CChooseColumns d(true);
    d.show();
    // Removes from the top until nothing is shown.
    while (d.Shown()->count() > 0) {
        Pick(d.Shown(), d.Shown()->item(0)->text());
        QTest::mouseClick(Button(d, "IDC_REMOVE"), Qt::LeftButton);
    }
    EXPECT_FALSE(Button(d, "IDOK")->isEnabled());
    // Called directly, accept is refused while OK is grey, so the dialog stays open and g_Context
    // still holds the earlier columns when Cancel is clicked.
    d.accept();  // refused: OK is grey
    QTest::mouseClick(Button(d, "IDCANCEL"), Qt::LeftButton);
    EXPECT_TRUE(std::equal(before, before + 7, g_Context.SenderColumns));
}

TEST_F(ChooseColumnsTest, DamagedArraysLoadCleanAndOkStoresACleanArray) {
    struct Case {
        int32_t columns[7];
        QStringList shown;
        int32_t stored[7];
        bool traced;  // an entry was skipped (out of range or repeated); -1 is an empty slot
    } cases[] = {
        {{13, -1, 0, -7, 2, 99, -1}, {"Tx Throughput", "Tx Volume"}, {0, 2, -1, -1, -1, -1, -1}, true},
        {{4, 4, 4, 0, 4, 1, 1}, {"Rx Throughput", "Tx Throughput", "Tx Pkts Throughput"}, {4, 0, 1, -1, -1, -1, -1},
         true},
        {{-1, -1, -1, 12, -1, -1, 5}, {"Seq. Num. Errors", "Rx Pkts Throughput"}, {12, 5, -1, -1, -1, -1, -1},
         false},
    };
    // First case: 13, -7 and 99 lie outside 0 to 12 and are skipped with a trace, -1 is only an
    // empty slot, and 0 and 2 are stored packed at the front with -1 after them. Second case: the
    // repeats of 4 and 1 are skipped. Third case: only gaps, so nothing is traced.
    for (const Case& c : cases) {
        std::copy(c.columns, c.columns + 7, g_Context.SenderColumns);
        nvtest::TraceCapture trace(TRACE_ERROR);
        CChooseColumns d(true);
        d.show();
        EXPECT_EQ(Texts(d.Shown()), c.shown);
        EXPECT_EQ(trace.Lines().find("skipped") != std::string::npos, c.traced);
        const int available = d.Available(0)->count() + d.Available(1)->count() + d.Available(2)->count();
        // After loading, all 13 columns sit in exactly one list, whether or not the array was
        // damaged.
        EXPECT_EQ(available + d.Shown()->count(), 13);
        QTest::mouseClick(Button(d, "IDOK"), Qt::LeftButton);
        EXPECT_TRUE(std::equal(c.stored, c.stored + 7, g_Context.SenderColumns));
    }
}

}  // namespace
