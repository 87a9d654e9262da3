// The command list: drawn lines, markers, countdown, right button, keys,
// lines from other threads and long parts.
#include "tool/editor/list/my_list_box.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "generator/controls/syscolor.h"
#include "platform/settings/settings_store.h"
#include "tests/support/temp_env.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/list/command_line_delegate.h"

using edtest::Cmd;
using edtest::CountColor;

namespace {

// Colours the pixel counts look for: navy for names and keywords, black for values, green for
// comments and the executing triangle, red for the failed line, white for the empty background and
// for text on a highlighted line.
constexpr nv::COLORREF kNavy = nv::Rgb(0, 0, 128);
constexpr nv::COLORREF kBlack = nv::Rgb(0, 0, 0);
constexpr nv::COLORREF kGreen = nv::Rgb(0, 192, 0);
constexpr nv::COLORREF kRed = nv::Rgb(255, 0, 0);
constexpr nv::COLORREF kWhite = nv::Rgb(255, 255, 255);

// A start-connection line whose drawn segments are its name, "#02", "GOING TO" and the address,
// with its comment text "go" drawn last as "-- go". The memcpy copies the terminating null with
// "UDP".
ScenarioCommand StartLine() {
    ScenarioCommand c = Cmd(S_SET_AND_START_CNX, kSenderPart, "go");
    StartCnxParameters& p = c.Message.Parameters.StartCnx;
    p.ConnectionFlags[1] = 1;
    nv::CopyToField(p.Address, "10.0.0.2");
    p.Port = 2009;
    std::memcpy(p.Protocol, "UDP", 4);
    p.DataSize = 1000;
    p.InterPacketDelay = 10;
    p.Dscp = -1;
    return c;
}

// WaitParameters is laid out as mode, month, year, day, hour, minute, second. Hour 0, minute 10
// and second 0 read "00:10:00" both as a duration and as a time of day.
ScenarioCommand WaitLine(int32_t mode) {
    ScenarioCommand c = Cmd(S_WAIT, kSenderPart);
    c.Message.Parameters.Wait = WaitParameters{mode, 1, 2027, 2, 0, 10, 0};
    return c;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_UsedUnit = 0;
        g_UseLocalTime = 0;
        list = std::make_unique<CMyListBox>();
        list->resize(1200, 220);
        Add(StartLine());
        Add(Cmd(S_COMMENT, kSenderPart, "a comment line"));
        Add(WaitLine(WAIT_DURATION));
        Add(WaitLine(WAIT_TIME_OF_DAY));
        Add(nv::MakePlaceholderLine(kSenderPart, kPlaceholderTextLines));
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    // Appending at GetCount() keeps the lines in the order added, and the list takes ownership of
    // each record.
    void Add(const ScenarioCommand& c) { list->InsertLine(list->GetCount(), std::make_unique<ScenarioCommand>(c)); }
    QImage Picture() {
        // repaint() paints at once, so the grab shows the state set just before rather than a
        // stale frame. RGB32 makes the pixel comparisons independent of the grab's format.
        list->viewport()->repaint();
        return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The rectangle of segment i of a line.
    QRect Segment(int line, std::size_t i) {
        // Segment starts are offsets from the line's left edge, and widths come from the font, so
        // the rectangle covers only the drawn text of segment i.
        const QRect r = list->LineRect(line);
        const std::vector<int> x = list->SegmentStartsOf(line);
        const std::vector<DrawnSegment> s = list->DrawnLine(line);
        const int w = list->fontMetrics().horizontalAdvance(QString::fromStdString(s[i].text));
        return QRect(r.left() + x[i], r.top(), w, r.height());
    }

    nvtest::PrivateHome home;
    std::unique_ptr<CMyListBox> list;
};

}  // namespace

// More than 5 pixels of a colour inside a segment is taken as that segment being drawn in it.
TEST_F(ListTest, SegmentsInTheirColours) {
    const QImage img = Picture();
    EXPECT_GT(CountColor(img, Segment(0, 0), kNavy), 5) << "name";
    EXPECT_GT(CountColor(img, Segment(0, 1), kBlack), 5) << "#02";
    EXPECT_GT(CountColor(img, Segment(0, 2), kNavy), 5) << "GOING TO";
    EXPECT_GT(CountColor(img, Segment(0, 3), kBlack), 5) << "address";
    EXPECT_EQ(list->DrawnLine(0).back().text, "-- go");
    EXPECT_GT(CountColor(img, Segment(0, list->DrawnLine(0).size() - 1), kGreen), 5) << "comment";
    EXPECT_GT(CountColor(img, Segment(1, 0), kGreen), 5) << "comment line";
    EXPECT_EQ(CountColor(img, Segment(1, 0), kNavy), 0);
    // Nothing is drawn left of x = 50 on a line without marker.
    const QRect r = list->LineRect(0);
    // With tolerance 0 every one of the 50 × height pixels must be exactly white, which leaves the
    // left margin for markers only.
    EXPECT_EQ(CountColor(img, QRect(0, r.top(), 50, r.height()), kWhite, 0), 50 * r.height());
    edtest::SaveScreenshot(list.get(), "CMyListBox-lines");
}

// A screen reader reads each line as it is drawn: the list's items are its
// lines, each named by its drawn segments.
TEST_F(ListTest, ScreenReaderReadsTheDrawnLines) {
    // The accessible table has one row per line, the placeholder included. Each name is the drawn
    // segment texts with whitespace simplified and joined by single spaces.
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->tableInterface(), nullptr);
    ASSERT_EQ(l->tableInterface()->rowCount(), list->GetCount());
    for (int line : {0, 1, 2}) {
        QAccessibleInterface* item = l->tableInterface()->cellAt(line, 0);
        ASSERT_NE(item, nullptr);
        QStringList drawn;
        for (const DrawnSegment& s : list->DrawnLine(line)) drawn << QString::fromStdString(s.text).simplified();
        SCOPED_TRACE(drawn.join('|').toStdString());
        EXPECT_EQ(item->text(QAccessible::Name), drawn.join(' '));
    }
    EXPECT_EQ(l->tableInterface()->cellAt(1, 0)->text(QAccessible::Name), "-- a comment line");
}

TEST_F(ListTest, SelectionAndMarkers) {
    const nv::COLORREF highlight = nv::GetSysColor(nv::SysColor::Highlight);
    // A selection fills the line from x = 0, so the first 40 columns already show the highlight
    // colour, and the text turns white instead of navy.
    list->SetSel(0, true);
    QImage img = Picture();
    QRect r = list->LineRect(0);
    EXPECT_GT(CountColor(img, QRect(0, r.top(), 40, r.height()), highlight, 0), 30) << "whole line filled";
    EXPECT_GT(CountColor(img, Segment(0, 0), kWhite, 10), 5) << "white text";
    EXPECT_EQ(CountColor(img, Segment(0, 0), kNavy), 0);

    // A failed line: red from x = 50, red triangle; the selection is no longer shown.
    list->SetFailedLine(2);
    img = Picture();
    r = list->LineRect(2);
    const int right = list->viewport()->width() - 1;
    // Red starts exactly at column 50, the last 21 columns are fully red, and columns 12 to 49
    // have none. The red pixel at x = 4 belongs to the triangle in the margin.
    EXPECT_EQ(CountColor(img, QRect(50, r.top(), 1, 2), kRed, 0), 2) << "from x = 50";
    EXPECT_EQ(CountColor(img, QRect(right - 20, r.top(), 21, r.height()), kRed, 0), 21 * r.height()) << "to the end";
    EXPECT_EQ(CountColor(img, QRect(12, r.top(), 38, r.height()), kRed, 0), 0);
    EXPECT_GT(CountColor(img, Segment(2, 0), kWhite, 10), 5) << "white text";
    EXPECT_TRUE(edtest::Near(img.pixel(4, r.top() + 8), kRed, 0));
    const QRect r0 = list->LineRect(0);
    EXPECT_EQ(CountColor(img, QRect(0, r0.top(), 40, r0.height()), highlight, 0), 0) << "selection hidden";
    EXPECT_GT(CountColor(img, Segment(0, 0), kNavy), 5);
    edtest::SaveScreenshot(list.get(), "CMyListBox-failed");

    // The executing line: highlight from x = 50 and a green triangle.
    list->SetCurrentLine(3);
    img = Picture();
    r = list->LineRect(3);
    EXPECT_GT(CountColor(img, QRect(50, r.top(), 10, r.height()), highlight, 0), 0);
    EXPECT_TRUE(edtest::Near(img.pixel(4, r.top() + 8), kGreen, 0));
    EXPECT_EQ(CountColor(img, QRect(0, list->LineRect(2).top(), 1200, r.height()), kRed, 0), 0);
    EXPECT_EQ(list->CaretLine(), 3);
    edtest::SaveScreenshot(list.get(), "CMyListBox-executing");

    // ClearMarker both resets the marker line to -1 and empties the selection.
    list->ClearMarker();
    EXPECT_EQ(list->MarkerLine(), -1);
    EXPECT_TRUE(list->SelectedLines().empty());
}

TEST_F(ListTest, CountdownOnlyOnTheExecutingDurationWait) {
    list->WaitInProgress = true;
    list->WaitElapsedMs = 1000;
    // 5,000,000,000 ms is about 58 days, so the remaining time is shown capped as ">24 h". Elapsed
    // 1000 ms reads "1 s".
    list->WaitRemainingMs = 5000000000ull;  // beyond 32 bits: longer than 49 days
    auto countdownOf = [this](int line) {
        const auto s = list->DrawnLine(line);
        for (const auto& seg : s)
            if (seg.text.find("(Elapsed: ") != std::string::npos) return seg.text;
        return std::string();
    };
    // The countdown text appears only when all three hold: a wait is in progress, the line is the
    // current one, and the line is a duration wait.
    EXPECT_EQ(countdownOf(2), "") << "not the executing line";
    list->SetCurrentLine(2);
    EXPECT_EQ(countdownOf(2), "00:10:00 (Elapsed: 1 s / Remaining: >24 h)");
    list->SetCurrentLine(3);
    EXPECT_EQ(countdownOf(3), "") << "a wait until a time never counts down";
    list->WaitInProgress = false;
    list->SetCurrentLine(2);
    EXPECT_EQ(countdownOf(2), "");

    // The picture agrees: text right of the duration only while the line executes.
    list->WaitInProgress = true;
    list->SetCurrentLine(2);
    QImage img = Picture();
    const QRect value = Segment(2, 1);
    // The countdown is drawn in segment 1 after the "00:10:00 " duration. tail is the rest of that
    // segment, and it must be over 100 pixels wide so the colour check measures real text.
    const int timeWidth = list->fontMetrics().horizontalAdvance(QStringLiteral("00:10:00 "));
    const QRect tail(value.left() + timeWidth + 2, value.top(), value.width() - timeWidth - 2, value.height());
    ASSERT_GT(tail.width(), 100);
    EXPECT_GT(CountColor(img, tail, kWhite, 10), 20) << "the countdown in white on the executing line";
    edtest::SaveScreenshot(list.get(), "CMyListBox-countdown");
    list->SetCurrentLine(3);
    img = Picture();
    const QRect line2 = list->LineRect(2);
    EXPECT_EQ(CountColor(img, QRect(tail.left(), line2.top(), tail.width(), line2.height()), kBlack, 100), 0)
        << "nothing after the duration once another line executes";
    const QRect line3 = list->LineRect(3);
    const int timeOfDayEnd = Segment(3, 1).right();
    EXPECT_EQ(CountColor(img, QRect(timeOfDayEnd + 4, line3.top(), 300, line3.height()), kWhite, 10), 0)
        << "a wait until a time shows no countdown";
}

TEST_F(ListTest, RightButtonSelectsOpensTheMenuAndGetsNoDefault) {
    struct Seen {
        QPoint point;
        int line;
        std::vector<int> selected;
    };
    std::vector<Seen> seen;
    // The handler receives the click point in viewport coordinates and the line under it, or -1
    // below the last line. The selection it records is the one current while the menu would be
    // open.
    list->SetContextMenuHandler([&](QPoint p, int line) { seen.push_back({p, line, list->SelectedLines()}); });
    list->SetSel(0, true);
    list->SetSel(1, true);
    const QPoint onLine1 = list->LineRect(1).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, onLine1);
    const QPoint onPlaceholder = list->LineRect(4).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, onPlaceholder);
    const QPoint below(20, list->LineRect(4).bottom() + 30);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, below);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].line, 1);
    // Clicking a line that is already selected keeps the multiple selection. The placeholder click
    // replaces it with the placeholder alone, and a click below all lines clears it.
    EXPECT_EQ(seen[0].selected, (std::vector<int>{0, 1})) << "a selected line keeps the selection";
    EXPECT_EQ(seen[0].point, onLine1);
    EXPECT_EQ(seen[1].line, 4);
    EXPECT_EQ(seen[1].selected, (std::vector<int>{4})) << "the placeholder is selected while the menu is open";
    EXPECT_EQ(seen[2].line, -1);
    EXPECT_TRUE(seen[2].selected.empty()) << "deselected after its menu";
    EXPECT_TRUE(list->SelectedLines().empty());
}

TEST_F(ListTest, CommandKeysGoToTheViewNotToTheList) {
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    // Each of the four keys reaches the handler, and the list keeps focus. Shift+Tab arrives as
    // Key_Backtab.
    list->SetCommandKeyHandler([&](int key, Qt::KeyboardModifiers m) { keys.push_back({key, m}); });
    auto* other = new QWidget;  // a focus target the Tab must not reach
    std::unique_ptr<QWidget> guard(other);
    list->setFocus();
    list->SetSel(1, true);
    QTest::keyClick(list.get(), Qt::Key_Tab);
    QTest::keyClick(list.get(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(list.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list.get(), Qt::Key_Delete);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].first, Qt::Key_Tab);
    EXPECT_EQ(keys[1].first, Qt::Key_Backtab);
    EXPECT_EQ(keys[2].first, Qt::Key_A);
    EXPECT_EQ(keys[3].first, Qt::Key_Delete);
    EXPECT_EQ(list->SelectedLines(), (std::vector<int>{1})) << "Ctrl+A did not select all";
    EXPECT_TRUE(list->hasFocus());
}

TEST_F(ListTest, MarkersFromAPartThreadAndDeleteLine) {
    // SetCurrentLine and RequestRepaint are called from a second thread, the way a part would call
    // them.
    std::thread part([this] {
        list->SetCurrentLine(1);
        list->WaitElapsedMs = 3;
        list->RequestRepaint();
    });
    // The blocking hand-off needs the GUI thread's events.
    for (int i = 0; i < 500 && list->MarkerLine() != 1; ++i) QTest::qWait(10);
    part.join();
    EXPECT_EQ(list->MarkerLine(), 1);
    // Kind 1 is what SetCurrentLine leaves as the marker kind.
    EXPECT_EQ(list->MarkerKind(), 1);
    std::thread fail([this] { list->SetFailedLine(-1); });
    for (int i = 0; i < 500 && list->MarkerLine() != -1; ++i) QTest::qWait(10);
    fail.join();
    EXPECT_EQ(list->MarkerLine(), -1);

    EXPECT_EQ(list->DeleteLine(7), -1);
    EXPECT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->DeleteLine(0), 4);
    EXPECT_EQ(list->Record(0)->Message.Code, S_COMMENT);
}

TEST_F(ListTest, SettingsAreReadAgainAtThePaint) {
    ScenarioCommand regulated = StartLine();
    regulated.Message.Parameters.StartCnx.MeanThroughput = 100;
    list->ReplaceRecord(0, std::make_unique<ScenarioCommand>(regulated));
    // This first paint uses the unit and time settings from SetUp, giving "kb/s" and UTC.
    Picture();
    EXPECT_EQ(list->GetCommandText(3), "WAIT 00:10:00 (UTC Time)");
    EXPECT_NE(list->GetCommandText(0).find("100 kb/s"), std::string::npos);
    auto key = nv::RegKey::Create("SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings");
    ASSERT_TRUE(key);
    // The changed values take effect at the next paint without any call on the list, giving
    // "Kib/s" and "Local Time".
    key->SetDword("UsedUnit", 1);
    key->SetDword("uselocaltime", 1);
    Picture();
    EXPECT_EQ(list->GetCommandText(3), "WAIT 00:10:00 (Local Time)");
    EXPECT_NE(list->GetCommandText(0).find("100 Kib/s"), std::string::npos);
}

TEST(ListLong, TenThousandLinesAndHugeIndentationAreShownWhole) {
    nvtest::PrivateHome home;
    CMyListBox list;
    list.resize(500, 300);
    for (int i = 0; i < 10000; ++i) {
        ScenarioCommand c = Cmd(S_COMMENT, kSenderPart, "line " + std::to_string(i));
        list.InsertLine(i, std::make_unique<ScenarioCommand>(c));
    }
    ScenarioCommand deep = Cmd(S_REPEAT, kSenderPart);
    // 40 × 2,000,000,000 does not fit in an int. The drawn indentation is clamped to
    // kMaxShownIndentation levels of 40 px after the 50 px margin, and a negative level draws at
    // the margin.
    deep.Indentation = 2000000000;
    list.InsertLine(10000, std::make_unique<ScenarioCommand>(deep));
    ScenarioCommand negative = Cmd(S_END_REPEAT, kSenderPart);
    negative.Indentation = -3;
    list.InsertLine(10001, std::make_unique<ScenarioCommand>(negative));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(list.GetCount(), 10002);
    EXPECT_EQ(list.SegmentStartsOf(10000)[0], 50 + 40 * nv::kMaxShownIndentation);
    EXPECT_EQ(list.SegmentStartsOf(10001)[0], 50);
    EXPECT_EQ(list.Record(10000)->Indentation, 2000000000) << "the stored level is kept";
    // The horizontal range covers the widest line.
    EXPECT_GE(list.HorizontalExtent(), 50 + 40 * nv::kMaxShownIndentation);
    // After scrolling to the bottom, the last of the 10,002 lines is on screen and can be hit.
    EXPECT_TRUE(list.indexAt(list.LineRect(10001).center()).isValid());
}
