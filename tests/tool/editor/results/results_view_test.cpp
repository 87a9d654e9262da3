// The results view of a part window: lines from a part's thread, their
// colours and times, the context menu, the "&Trace" commands and the saves.
#include <QAccessible>
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <thread>

#include "tests/tool/editor/editor_fixture.h"
#include "platform/ui/colorref.h"
#include "tests/support/screenshot.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/results/results_list.h"
#include "tool/editor/results/results_saving.h"
#include "tool/editor/results/results_view.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/execution/part_thread.h"
#include "tool/resources/resource_ids.h"
#include "tests/tool/scenario/scenario_test_support.h"

namespace {

namespace fs = std::filesystem;
using nvtest::EditorTest;

// 2013-03-07 14:05:09.007 UTC.
constexpr int64_t kT = 1362665109007;

// A time zone for one test, the process's own again afterwards.
class ScopedTimeZone {
public:
    // TZ is set through a ScopedEnv, and tzset makes the C library's local-time conversions use it
    // at once.
    explicit ScopedTimeZone(const char* tz) : env_(std::make_unique<nvtest::ScopedEnv>("TZ", tz)) { tzset(); }
    // The environment is restored before tzset is called again. Calling tzset first would re-read
    // the test's zone and leave it in force.
    ~ScopedTimeZone() {
        env_.reset();
        tzset();
    }

private:
    // Held through a pointer so the destructor can drop it, restoring TZ, before tzset runs.
    std::unique_ptr<nvtest::ScopedEnv> env_;
};

using edtest::Line;

// A part thread's windows as a run hands them over: its lines and the busy
// bar go straight to the results view, from the thread.
class ThreadViews : public nv::PartViews {
public:
    // Only result lines and the progress stop reach the view. Every other part-window call is
    // ignored.
    explicit ThreadViews(CResultsView& results) : results_(results) {}
    void SetCurrentLine(int) override {}
    void SetFailedLine(int) override {}
    // This is called on the part thread itself, so the view must accept lines from outside the GUI
    // thread.
    void AddResultLine(const nv::ResultLine& line) override { results_.AddResultLine(line); }
    void SetWaitCountdown(bool, uint64_t, uint64_t) override {}
    void PostPartFinished() override {}
    void PostPartBreak() override {}
    void PostWaitStep() override {}
    void StopProgress() override { results_.StopProgress(); }
    // Always granting the step permit lets the run go through without waiting.
    bool StepPermit() override { return true; }
    void ClearStepPermit() override {}
    void SetPartFinished() override {}

private:
    CResultsView& results_;
};

class ResultsViewTest : public EditorTest {
protected:
    ResultsViewTest() {
        InstallResultsHooks();
        // The runner stands in for showing a menu. It counts each menu, records the ids of its
        // enabled non-separator actions, and triggers the action whose id equals pick_. A pick_ of
        // 0 triggers nothing.
        CResultsView::SetMenuRunner([this](QMenu& menu, QPoint) {
            ++menus_;
            enabled_.clear();
            for (QAction* a : menu.actions())
                if (!a->isSeparator() && a->isEnabled()) enabled_.push_back(a->data().toInt());
            if (pick_ != 0)
                for (QAction* a : menu.actions())
                    if (a->data().toInt() == pick_) a->trigger();
        });
        frame_->resize(1000, 700);
        sender_ = NewScenario();
        receiver_ = sender_->OtherPart;
        Settle();
        frame_->MdiArea()->setActiveSubWindow(sender_);
    }
    // The run state is returned to idle, since several tests leave it at other values.
    ~ResultsViewTest() override {
        CResultsView::SetMenuRunner({});
        app_.RunStateValue = RUN_IDLE;
    }
    CResultsView* View(CSplitterFrame* f) { return ResultsViewOf(f); }
    void Add(CSplitterFrame* f, int64_t t, const char* text, bool error = false, bool warning = false) {
        View(f)->AddResultLine({t, text, error, warning});
    }
    // Runs a sender part's lines on a part thread of its own, to its end.
    void RunSenderPart(std::vector<ScenarioCommand> lines) {
        nv::RunControl run(app_.RunStateValue, app_.Closing);
        nv::PartRunContext context;
        context.SenderPart = true;
        context.Lines = std::move(lines);
        ThreadViews views(*View(sender_));
        context.Views = &views;
        context.Run = &run;
        app_.RunStateValue = RUN_RUNNING;
        std::thread thread([&] { nv::RunPartThread(context, nv::PartMode::Run); });
        thread.join();
    }
    // The click point (10, 5) is in the top-left of the list's viewport, within its first row.
    void RightClick(CSplitterFrame* f) {
        QWidget* viewport = View(f)->List()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(10, 5));
    }

    CSplitterFrame* sender_ = nullptr;
    CSplitterFrame* receiver_ = nullptr;
    int menus_ = 0;
    int pick_ = 0;
    std::vector<int> enabled_;
};

// This is a full scan looking for an exact colour match, returning at the first hit.
bool HasPixel(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// A repeat of 2 closed by two END REPEAT lines: the second END REPEAT finds no open repeat and
// gives the warning line. Start, REPEAT, two END REPEAT passes, the stray END REPEAT, the launch
// and the stop message make 7 lines.
TEST_F(ResultsViewTest, LinesOfAPartThreadInTheirColours) {
    ScenarioCommand app = Line(S_LAUNCH_APPLICATION);
    std::strcpy(app.Message.Parameters.LaunchApplication.CommandLine, "false");
    ScenarioCommand repeat = Line(S_REPEAT);
    repeat.Message.Parameters.Repeat.Count = 2;
    RunSenderPart({repeat, Line(S_END_REPEAT), Line(S_END_REPEAT), app});

    // Every line is there once the thread has ended, before the GUI showed any.
    CResultsView* view = View(sender_);
    // The count is checked before Settle: the view already holds all 7 lines, and the list
    // receives them afterwards.
    EXPECT_EQ(view->ResultLineCount(), 7);
    Settle();
    CMyListCtrl* list = view->List();
    ASSERT_EQ(list->GetCount(), 7);
    // The caret sits on the newest line, index 6 of 7.
    EXPECT_EQ(list->CaretLine(), 6);
    struct Expect {
        const char* start;
        uint32_t colour;
    } expected[] = {
        {"-- Starting scenario execution", nv::Rgb(0, 0, 0)},
        {"(Repeat - 01/02) REPEAT", nv::Rgb(0, 0, 0)},
        {"(Repeat - 01/02) END REPEAT", nv::Rgb(0, 0, 0)},
        {"END REPEAT: Instruction executed", nv::Rgb(0, 0, 0)},  // the last pass: no prefix
        {"END REPEAT: No ", nv::Rgb(255, 128, 64)},
        {"LAUNCH EXTERNAL APPLICATION", nv::Rgb(255, 0, 0)},
        {"-- The scenario for the Sender Part is stopped", nv::Rgb(255, 128, 64)},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const nv::ResultLine& line = list->Lines()[static_cast<std::size_t>(i)];
        EXPECT_EQ(line.Text.rfind(expected[i].start, 0), 0u) << line.Text;
        EXPECT_EQ(CMyListCtrl::LineColor(line), expected[i].colour);
    }

    // The extent reaches the widest line; the drawn list shows the colours.
    int widest = 0;
    for (int i = 0; i < 7; ++i) widest = std::max(widest, list->LineRightEnd(i));
    // The horizontal extent is the widest line's right end plus a 3 px margin.
    EXPECT_EQ(list->HorizontalExtent(), widest + 3);
    sender_->SetRows(120, 400);
    Settle();
    // The image is grabbed from the viewport, so the pixels tested are the drawn rows, not the
    // stored colours.
    const QImage image = list->viewport()->grab().toImage();
    EXPECT_TRUE(HasPixel(image, QColor(255, 0, 0)));
    EXPECT_TRUE(HasPixel(image, QColor(255, 128, 64)));
    EXPECT_TRUE(nvtest::SaveScreenshot(*view, "CResultsView-success-warning-error"));

    // A text longer than a results line holds is cut to its 254 bytes.
    view->AddResultLine({kT, std::string(300, 'x'), false, false});
    EXPECT_EQ(list->Lines().back().Text, std::string(254, 'x'));

    // Clearing empties the list, the stored lines and the horizontal extent.
    view->ClearResults();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->HorizontalExtent(), 0);
    EXPECT_EQ(view->ResultLineCount(), 0);
}

// During a run the list follows the newest line only while it shows the
// end: scrolled back with the bar or Ctrl+Home, it stays where the user put
// it as results come (in a pause too); Ctrl+End follows again.
TEST_F(ResultsViewTest, TheListFollowsNewLinesOnlyWhileItShowsTheEnd) {
    sender_->SetRows(120, 400);
    Settle();
    ResultsPane* pane = sender_->Results();
    CMyListCtrl* list = View(sender_)->List();
    // The lines go through the frame's results pane, the path a run uses.
    for (int i = 0; i < 60; ++i) pane->AddResultLine(kT + i, "line " + std::to_string(i), false, false);
    Settle();
    const int last = list->GetCount() - 1;
    QScrollBar* bar = list->verticalScrollBar();
    // 60 lines must overflow the list, otherwise no scrolling would be tested.
    ASSERT_GT(bar->maximum(), 10) << "the list shows every line: nothing to scroll";
    EXPECT_TRUE(list->ShowsEnd());
    // At the end the top index equals the scroll bar's maximum.
    EXPECT_EQ(list->TopIndex(), bar->maximum());

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(list->TopIndex(), 0);
    // One line is added while paused and one while running. Neither may pull the list back to the
    // end.
    app_.RunStateValue = RUN_PAUSED;
    pane->AddResultLine(kT + 100, "while paused", false, false);
    app_.RunStateValue = RUN_RUNNING;
    pane->AddResultLine(kT + 101, "next result", false, false);
    Settle();
    EXPECT_EQ(list->TopIndex(), 0) << "Ctrl+Home holds";

    // Moving the bar to 10 stands for a user drag. The next line must leave the top index at 10.
    bar->setValue(10);  // the bar dragged back a little
    pane->AddResultLine(kT + 102, "another result", false, false);
    Settle();
    EXPECT_EQ(list->TopIndex(), 10);

    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(list->ShowsEnd());
    pane->AddResultLine(kT + 103, "followed", false, false);
    Settle();
    // 60 lines plus the four added since gives 64, which is last (59) plus 5.
    EXPECT_EQ(list->GetCount(), last + 5);
    EXPECT_TRUE(list->ShowsEnd());
    EXPECT_EQ(list->TopIndex(), bar->maximum());
    app_.RunStateValue = RUN_IDLE;
}

TEST_F(ResultsViewTest, TimesInUtcOrLocalAndTheBusyBar) {
    // 7 March 2013 falls before the zone's second-Sunday-in-March switch, so standard time at
    // UTC−5 applies: 14:05:09 UTC shows as 09:05:09 local.
    ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // The run control reaches the view as the part window's results pane.
    ResultsPane* pane = sender_->Results();
    pane->AddResultLine(kT, "a", false, false);
    CMyListCtrl* list = View(sender_)->List();
    EXPECT_EQ(list->DateText(0), "03/07/2013 14:05:09.007 (UTC)");
    const int utcExtent = list->HorizontalExtent();
    g_UseLocalTime = 1;
    EXPECT_EQ(list->DateText(0), "03/07/2013 09:05:09.007 (LOC)");
    list->viewport()->repaint();
    Settle();
    // After the repaint the extent must cover the local text, so it may only grow.
    EXPECT_GE(list->HorizontalExtent(), utcExtent);
    g_UseLocalTime = 0;

    // A screen reader reads each line as drawn: its time and its text, as
    // its name and as its text.
    pane->AddResultLine(kT, "Connection #01 started", false, false);
    // A second line now makes two children. child(1) is that line and must name itself as drawn:
    // time, a space, then the text.
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->role(), QAccessible::List);
    ASSERT_EQ(reading->childCount(), 2);
    QAccessibleInterface* line = reading->child(1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::ListItem);
    EXPECT_EQ(line->text(QAccessible::Name), "03/07/2013 14:05:09.007 (UTC) Connection #01 started");
    ASSERT_NE(line->textInterface(), nullptr);
    EXPECT_EQ(line->textInterface()->text(0, -1), line->text(QAccessible::Name));
    EXPECT_EQ(reading->indexOfChild(line), 1);
    EXPECT_EQ(line->parent(), reading);

    // The bar sweeps one step per tick from 0 to 100 and starts again.
    CResultsView* view = View(sender_);
    // The busy bar's sweep: from 99 one tick gives 100, and the next tick wraps to 0.
    view->Progress()->setValue(99);
    view->OnProgressTimer();
    EXPECT_EQ(view->Progress()->value(), 100);
    view->OnProgressTimer();
    EXPECT_EQ(view->Progress()->value(), 0);
    // Starting the bar runs a 50 ms timer, and the value must then rise above 0 within the
    // timeout.
    pane->StartProgress();
    EXPECT_TRUE(view->ProgressTimer().isActive());
    EXPECT_EQ(view->ProgressTimer().interval(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(view->Progress()->value() > 0, 10000);
    // From a part thread the stop reaches the GUI thread.
    std::thread([view] { view->StopProgress(); }).join();
    QTRY_VERIFY_WITH_TIMEOUT(!view->ProgressTimer().isActive(), 10000);
    EXPECT_EQ(view->Progress()->value(), 0);
}

// No menu appears for an empty list, nor while a run is going on and the part has not finished.
// Idle views offer their own part's clear and save plus Results Options. A running but finished
// part loses Results Options.
TEST_F(ResultsViewTest, ContextMenuByViewAndRunState) {
    const std::vector<int> idleSender = {ID_CLEAR_SCENARIO_RESULTS, ID_CLEAR_SENDER_RESULTS, ID_SAVE_SCENARIO_RESULTS,
                                         ID_SAVE_SENDER_RESULTS, ID_RESULTS_OPTIONS};
    const std::vector<int> idleReceiver = {ID_CLEAR_SCENARIO_RESULTS, ID_CLEAR_RECEIVER_RESULTS,
                                           ID_SAVE_SCENARIO_RESULTS, ID_SAVE_RECEIVER_RESULTS, ID_RESULTS_OPTIONS};
    const std::vector<int> runningFinishedSender = {ID_CLEAR_SCENARIO_RESULTS, ID_CLEAR_SENDER_RESULTS,
                                                    ID_SAVE_SCENARIO_RESULTS, ID_SAVE_SENDER_RESULTS};
    struct Case {
        bool sender;
        bool lines;
        int32_t state;
        bool finished;
        bool shown;
        std::vector<int> enabled;
    } cases[] = {
        {true, false, RUN_IDLE, false, false, {}},
        {true, true, RUN_IDLE, false, true, idleSender},
        {false, true, RUN_IDLE, false, true, idleReceiver},
        {true, true, RUN_RUNNING, false, false, {}},
        {true, true, RUN_RUNNING, true, true, runningFinishedSender},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sender " << c.sender << " lines " << c.lines << " state " << c.state
                                        << " finished " << c.finished);
        CSplitterFrame* f = c.sender ? sender_ : receiver_;
        // Clearing first means only the lines flag decides whether the list holds anything.
        View(f)->ClearResults();
        if (c.lines) Add(f, kT, "line");
        Settle();
        // The finished flag is set on the view before the run state, and the click reads both.
        View(f)->SetResultsFinished(c.finished);
        app_.RunStateValue = c.state;
        const int before = menus_;
        RightClick(f);
        EXPECT_EQ(menus_ - before, c.shown ? 1 : 0);
        if (c.shown) {
            std::vector<int> got = enabled_;
            std::sort(got.begin(), got.end());
            std::vector<int> want = c.enabled;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
        }
    }
    // A command of the menu acts on the active part window's scenario.
    app_.RunStateValue = RUN_IDLE;
    Add(sender_, kT, "s");
    Add(receiver_, kT, "r");
    Settle();
    frame_->MdiArea()->setActiveSubWindow(sender_);
    pick_ = ID_CLEAR_SCENARIO_RESULTS;
    RightClick(sender_);
    EXPECT_EQ(View(sender_)->ResultLineCount(), 0);
    EXPECT_EQ(View(receiver_)->ResultLineCount(), 0);
    // A click in the other part window's list makes it the active one first.
    Add(sender_, kT, "s");
    Add(receiver_, kT, "r");
    Settle();
    // The right-click in the receiver's list makes the receiver active before the menu runs, so
    // only the receiver's lines are cleared.
    pick_ = ID_CLEAR_RECEIVER_RESULTS;
    RightClick(receiver_);
    EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), receiver_);
    EXPECT_EQ(View(receiver_)->ResultLineCount(), 0);
    EXPECT_EQ(View(sender_)->ResultLineCount(), 1);
}

TEST_F(ResultsViewTest, TraceCommandsClearAndSaveThroughTheFileDialog) {
    // The menu offers a save once the scenario holds results.
    frame_->UpdateCommandUi();
    // With no results yet the save command is greyed, and it is enabled once lines exist.
    EXPECT_FALSE(frame_->Action(ID_SAVE_SCENARIO_RESULTS)->isEnabled());
    Add(sender_, kT, "REPEAT: Instruction executed");
    Add(receiver_, kT + 5, "START RECEIVER: Command successful", false, true);
    Settle();
    // The lines are copied so the expected file bytes can be formed with the same formatter the
    // save uses.
    const std::vector<nv::ResultLine> s = View(sender_)->Lines();
    const std::vector<nv::ResultLine> r = View(receiver_)->Lines();
    // A part's own save is offered in its own part window.
    struct Case {
        int id;
        CSplitterFrame* active;
        const char* proposed;
        std::string bytes;
    } cases[] = {
        {ID_SAVE_SCENARIO_RESULTS, receiver_, "_Results", nv::FormatResultsFile(&s, &r, false)},
        {ID_SAVE_SENDER_RESULTS, sender_, "_SenderResults", nv::FormatResultsFile(&s, nullptr, false)},
        {ID_SAVE_RECEIVER_RESULTS, receiver_, "_ReceiverResults", nv::FormatResultsFile(nullptr, &r, false)},
    };
    // The scenario save is run from the receiver's window, and each part's own save from its own
    // window. Each proposes its base name with suffix "txt" in the home folder, and the file must
    // match the formatter's bytes exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        frame_->MdiArea()->setActiveSubWindow(c.active);
        const fs::path out = home_.home() / (std::string(c.proposed) + ".txt");
        QueueChoice(out.string());
        frame_->UpdateCommandUi();
        QAction* action = frame_->Action(c.id);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        ASSERT_FALSE(asked_.empty());
        EXPECT_TRUE(asked_.back().save);
        EXPECT_EQ(asked_.back().proposedName, QString::fromLatin1(c.proposed));
        EXPECT_EQ(asked_.back().defaultSuffix, "txt");
        EXPECT_EQ(asked_.back().folder, QString::fromStdString(home_.home().string()));
        EXPECT_EQ(nvtest::ReadFileBytes(out), c.bytes);
    }
    // Cancel writes nothing and says nothing; a name stored for the choice is proposed.
    sender_->SenderResultsFile = receiver_->SenderResultsFile = "/somewhere/kept.txt";
    asked_.clear();
    frame_->RunCommand(ID_SAVE_SENDER_RESULTS);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_.back().proposedName, "/somewhere/kept.txt");
    EXPECT_TRUE(Boxes().empty());
    // A file that cannot be made is said.
    QueueChoice((home_.home() / "missing" / "r.txt").string());
    frame_->RunCommand(ID_SAVE_SCENARIO_RESULTS);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].toStdString(), "Error: impossible to create the results file.\n" +
                                            (home_.home() / "missing" / "r.txt").string() +
                                            ": No such file or directory");
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);

    // Clearing the receiver leaves the sender's one line.
    frame_->RunCommand(ID_CLEAR_RECEIVER_RESULTS);
    EXPECT_EQ(View(receiver_)->ResultLineCount(), 0);
    EXPECT_EQ(View(sender_)->ResultLineCount(), 1);
    // An empty receiver list saves an empty file.
    const fs::path empty = home_.home() / "empty.txt";
    QueueChoice(empty.string());
    frame_->RunCommand(ID_SAVE_RECEIVER_RESULTS);
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);
    frame_->RunCommand(ID_CLEAR_SENDER_RESULTS);
    EXPECT_EQ(View(sender_)->ResultLineCount(), 0);
}

TEST_F(ResultsViewTest, AutomaticSaveBytesInBothTimeModes) {
    ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // With EditMode 0, the automatic save writes straight to the stored names without a file
    // dialog.
    app_.EditMode = 0;
    Add(sender_, kT, "REPEAT: Instruction executed");
    // This line is 1990 ms later than kT: 14:05:09.007 plus 1.990 s gives 14:05:10.997 in the
    // file.
    Add(sender_, kT + 1990, "-- The scenario for the Sender Part is stopped", false, true);
    Add(receiver_, kT + 120, "START RECEIVER: Command successful");
    sender_->AutoSave = 1;
    sender_->AutoSaveOneFile = 1;
    sender_->ResultsFile = (home_.home() / "all.txt").string();
    sender_->SenderResultsFile = (home_.home() / "s.txt").string();
    sender_->ReceiverResultsFile = (home_.home() / "r.txt").string();

    // With the third argument true, both parts go into the one results file, each under its own
    // heading.
    ASSERT_TRUE(SaveResults(*sender_, true, true, true));
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "all.txt"),
              "-- Sender Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "03/07/2013 14:05:09.07\tREPEAT: Instruction executed\r\n"
              "03/07/2013 14:05:10.997\t-- The scenario for the Sender Part is stopped\r\n"
              "\r\n\r\n"
              "-- Receiver Part Execution Results\r\n\r\n"
              "UTC Date\\Time\tResults\r\n"
              "03/07/2013 14:05:09.127\tSTART RECEIVER: Command successful\r\n");
    g_UseLocalTime = 1;
    // With the third argument false, each part goes to its own file. Local time writes 09:05 for
    // 14:05 UTC under this zone.
    ASSERT_TRUE(Hooks().SaveResults(*sender_, true, false, true));
    g_UseLocalTime = 0;
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "s.txt"),
              "-- Sender Part Execution Results\r\n\r\n"
              "Local Date\\Time\tResults\r\n"
              "03/07/2013 09:05:09.07\tREPEAT: Instruction executed\r\n"
              "03/07/2013 09:05:10.997\t-- The scenario for the Sender Part is stopped\r\n"
              "\r\n\r\n");
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "r.txt"),
              "-- Receiver Part Execution Results\r\n\r\n"
              "Local Date\\Time\tResults\r\n"
              "03/07/2013 09:05:09.127\tSTART RECEIVER: Command successful\r\n");
    // The automatic saves show no message and ask for no file.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(asked_.empty());
}

TEST_F(ResultsViewTest, AutomaticSaveThatCannotWriteSaysSoAndEditModeAsks) {
    app_.EditMode = 0;
    Add(sender_, kT, "a");
    sender_->AutoSave = 1;
    // The sender's file can be written but the receiver's folder does not exist.
    sender_->SenderResultsFile = (home_.home() / "s.txt").string();
    sender_->ReceiverResultsFile = (home_.home() / "missing" / "r.txt").string();
    // The sender file is still written, the call returns false, and one box names the receiver
    // path.
    EXPECT_FALSE(SaveResults(*sender_, true, false, true));
    EXPECT_TRUE(fs::exists(home_.home() / "s.txt"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].toStdString(), "Error: impossible to create the results file.\n" +
                                            (home_.home() / "missing" / "r.txt").string() +
                                            ": No such file or directory");
    // A one-file save without a name fails the same way; its field says which.
    EXPECT_FALSE(SaveResults(*sender_, true, true, true));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1],
              "Error: impossible to create the results file.\nResults file: The file name is blank");
    // In Edit mode an automatic request goes through the file dialog.
    app_.EditMode = 1;
    // In Edit mode the same request opens one file dialog and adds no box.
    EXPECT_TRUE(SaveResults(*sender_, true, true, true));
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(ResultsViewTest, PeriodicSaveWhileRunningAndLastSaveAfterTheThreads) {
    app_.EditMode = 0;
    const fs::path file = home_.home() / "auto.txt";
    sender_->AutoSave = 1;
    sender_->AutoSaveOneFile = 1;
    sender_->AutoSavePeriod = 1;
    sender_->ResultsFile = file.string();
    Add(sender_, kT, "a");
    Settle();
    // Idle, paused and waiting-to-run all skip the timed save, so no file appears.
    for (int32_t state : {RUN_IDLE, RUN_PAUSED, RUN_WAITING_TO_RUN}) {
        app_.RunStateValue = state;
        OnAutoSaveTimer(*sender_);
        EXPECT_FALSE(fs::exists(file)) << state;
    }
    // The frame's own timer saves while the run goes on.
    app_.RunStateValue = RUN_RUNNING;
    sender_->StartAutoSaveTimer();
    // With a 1 s period the frame's own timer must write the file while running. The 20 s limit
    // only bounds the wait.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(file), 20000);
    sender_->StopAutoSaveTimer();
    fs::remove(file);
    // Step-by-step counts as running for the timed save.
    app_.RunStateValue = RUN_STEP_BY_STEP;
    OnAutoSaveTimer(*sender_);
    EXPECT_TRUE(fs::exists(file));

    // The last save after a part's thread ended holds its every line, also
    // those the GUI has not shown yet.
    View(sender_)->ClearResults();
    ScenarioCommand stop = Line(S_STOP_SCENARIO);
    // The stop line ends the part's run. No Settle follows, so the GUI has not shown these lines
    // when the save reads them.
    RunSenderPart({stop});
    app_.RunStateValue = RUN_IDLE;
    // The run-end save must contain the start message, the STOP SCENARIO line and the stop
    // message, all taken from the view's stored lines.
    ASSERT_TRUE(SaveResultsAtRunEnd(*sender_));
    const std::string bytes = nvtest::ReadFileBytes(file);
    EXPECT_NE(bytes.find("\t-- Starting scenario execution\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\tSTOP SCENARIO"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\t-- The scenario for the Sender Part is stopped\r\n"), std::string::npos) << bytes;
    // Automatic save off: the run's end saves nothing.
    fs::remove(file);
    sender_->AutoSave = 0;
    // With automatic save off, the run-end save still returns true but writes nothing.
    EXPECT_TRUE(SaveResultsAtRunEnd(*sender_));
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
