// A part window's command list edited as a person does it, in the real main
// window: double clicks, keys, the context menu, copy buffers, the line
// limit, the text export, and a whole scenario saved, reopened and exported.
#include <sys/stat.h>
#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <tuple>
#include <thread>

#include "tests/tool/editor/editor_fixture.h"
#include "generator/controls/my_edit.h"
#include "platform/text/fixed_text.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_pane.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/resources/resource_ids.h"
#include "tool/scenario/scenario_file.h"
#include "tests/support/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using nvtest::EditorTest;

// Builds a zero-filled command of the comment kind for the given part, S_COMMENT for the sender
// and R_COMMENT for any other part, and copies text into its Comment field. The comment text is
// what tells lines apart in Comments() and in the saved file.
std::unique_ptr<ScenarioCommand> Comment(uint8_t part, const std::string& text) {
    auto cmd = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
    cmd->Message.Code = part == kSenderPart ? S_COMMENT : R_COMMENT;
    cmd->Part = part;
    nv::CopyToField(cmd->Comment, text);
    return cmd;
}

// Each test starts from a new scenario with its sender part active, and receiver is that
// scenario's other part. The dialog and context-menu runners are static on CChildView, so the
// destructor resets them to empty. A lambda that captured a finished test's locals then cannot run
// in the next test.
class ViewEditing : public EditorTest {
protected:
    ViewEditing() {
        sender = NewScenario();
        receiver = sender->OtherPart;
        // Commands sent through frame_ act on the active part, so the sender is made active before
        // any test body runs.
        frame_->MdiArea()->setActiveSubWindow(sender);
    }
    ~ViewEditing() override {
        CChildView::SetCommandDialogRunner({});
        CChildView::SetContextMenuRunner({});
    }

    // With no frame given, both View and List work on the sender part.
    CChildView* View(CSplitterFrame* f = nullptr) const { return (f ? f : sender)->View(); }
    CMyListBox* List(CSplitterFrame* f = nullptr) const { return View(f)->CommandList(); }

    // The next dialogs: choose the command, let fill() set its page, press OK.
    void AnswerDialogs(int position, std::function<void(CEditCommand&)> fill = {}) {
        CChildView::SetCommandDialogRunner([this, position, fill](CEditCommand& d) {
            ++dialogs;
            lastMode = d.Mode;
            if (d.Mode != CEditCommand::EDIT_MODIFY) d.Commands()->setCurrentIndex(position);
            if (fill) fill(d);
            d.OnOK();
            return d.result() == QDialog::Accepted;
        });
    }
    // Press, release, double click, release, as the system delivers them.
    void DoubleClick(CSplitterFrame* f, int line) {
        // The point is the centre of the line's rectangle in viewport coordinates. The click and
        // the double click land on the same spot, as a real double click does.
        const QPoint at = List(f)->LineRect(line).center();
        QTest::mouseClick(List(f)->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List(f)->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(List(f)->viewport(), Qt::LeftButton, {}, at);
    }
    // Inserts a line through the dialog by a double click on the placeholder.
    void AddThroughDialog(CSplitterFrame* f, int position, std::function<void(CEditCommand&)> fill = {}) {
        frame_->MdiArea()->setActiveSubWindow(f);
        AnswerDialogs(position, std::move(fill));
        DoubleClick(f, View(f)->LineCount() - 1);
    }
    void Select(std::initializer_list<int> lines, CSplitterFrame* f = nullptr) {
        // Clearing first makes the selection exactly the listed lines and nothing left over from
        // earlier steps.
        View(f)->ClearSelection();
        for (int l : lines) View(f)->SetLineSelected(l, true);
    }
    std::string Comments(CSplitterFrame* f = nullptr) const {
        std::string s;
        // Only command lines are joined, because CommandLineCount() leaves out the placeholder.
        // Each comment is followed by a comma, so lines a, b, c give "a,b,c," and an empty part
        // gives "".
        for (int i = 0; i < View(f)->CommandLineCount(); ++i) s += std::string(nv::FieldText(View(f)->LineRecord(i)->Comment)) + ",";
        return s;
    }
    void Fill(CSplitterFrame* f, int count) {
        // Appends count lines with the comment "x", of the part's own kind, after the last command
        // line. The placeholder's text is reset once, after all the inserts.
        for (int i = 0; i < count; ++i) View(f)->InsertLine(View(f)->CommandLineCount(), Comment(View(f)->PartKind(), "x"));
        View(f)->ResetPlaceholderText();
    }
    // The path is queued as the answer to the next file chooser, then the export runs through the
    // main window. The file's raw bytes come back, so comparisons include the \r\n line ends.
    std::string Export(const std::string& name) {
        const fs::path p = home_.home() / name;
        QueueChoice(p.string());
        frame_->RunCommand(ID_EXPORT_TEXT);
        return nvtest::ReadFileBytes(p);
    }

    CSplitterFrame* sender = nullptr;
    CSplitterFrame* receiver = nullptr;
    // dialogs counts runner calls across every AnswerDialogs set-up in a test. lastMode stays -1
    // until a dialog has run.
    int dialogs = 0;
    int lastMode = -1;
};

}  // namespace

TEST_F(ViewEditing, DoubleClickOnThePlaceholderInsertsBeforeIt) {
    ASSERT_EQ(View()->LineCount(), 1);
    AnswerDialogs(13);
    DoubleClick(sender, 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(lastMode, CEditCommand::EDIT_INSERT_BEFORE);
    ASSERT_EQ(View()->LineCount(), 2);
    EXPECT_EQ(View()->LineRecord(0)->Message.Code, S_STOP_SCENARIO);
    EXPECT_TRUE(View()->IsPlaceholderLine(1));
    EXPECT_STREQ(View()->LineRecord(1)->Comment, kPlaceholderTextLines.data());
    EXPECT_TRUE(View()->SelectedLines().empty());
    EXPECT_EQ(sender->Modified, 1);
    EXPECT_TRUE(sender->windowTitle().endsWith(" *"));

    // A double click on a command line modifies it.
    AnswerDialogs(0, [](CEditCommand& d) { d.findChild<QLineEdit*>("IDC_COMMENT")->setText("end"); });
    DoubleClick(sender, 0);
    EXPECT_EQ(lastMode, CEditCommand::EDIT_MODIFY);
    EXPECT_EQ(View()->LineRecord(0)->Message.Code, S_STOP_SCENARIO);
    EXPECT_STREQ(View()->LineRecord(0)->Comment, "end");

    // In Exec mode a double click does nothing.
    app_.EditMode = 0;
    DoubleClick(sender, 1);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(View()->LineCount(), 2);
}

// Lines b and c are copied, then deleted, leaving only a. Pasting with no selection puts them back
// before the placeholder, so a, b, c come back in their order.
TEST_F(ViewEditing, CopyDeletePasteRestoresAndBuffersKeepToTheirPartKind) {
    for (const char* t : {"a", "b", "c"}) View()->InsertLine(View()->CommandLineCount(), Comment(kSenderPart, t));
    Select({1, 2});
    frame_->RunCommand(ID_EDIT_COPY);
    frame_->RunCommand(ID_DELETE_LINES);
    EXPECT_EQ(Comments(), "a,");
    View()->LineRecord(0)->Indentation = 1;  // the buffer holds copies, not the lines
    View()->ClearSelection();
    frame_->RunCommand(ID_PASTE_BEFORE);  // no selection: before the placeholder
    EXPECT_EQ(Comments(), "a,b,c,");
    EXPECT_EQ(View()->LineRecord(1)->Indentation, 0);
    EXPECT_FALSE(View()->LineRecord(3)->Comment[0] == 'b');
    EXPECT_TRUE(View()->IsPlaceholderLine(3));
    EXPECT_TRUE(View()->SelectedLines().empty()) << "everything pasted: the placeholder is deselected";

    // The receiver part has its own (empty) buffer.
    frame_->MdiArea()->setActiveSubWindow(receiver);
    View(receiver)->InsertLine(0, Comment(kReceiverPart, "r"));
    Select({0}, receiver);
    View(receiver)->OnPasteAfter();
    View(receiver)->OnPasteBefore();
    EXPECT_EQ(Comments(receiver), "r,");
    EXPECT_EQ(receiver->Modified, 0);

    // Cut empties the lines into the buffer; Ctrl+A pastes after.
    frame_->MdiArea()->setActiveSubWindow(sender);
    Select({0});
    // Cutting a replaces the sender's buffer with just a and marks the buffer state as cut.
    frame_->RunCommand(ID_EDIT_CUT);
    EXPECT_EQ(Comments(), "b,c,");
    EXPECT_EQ(app_.CopyBufferState, kCopyBufferCut);
    Select({1});
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Comments(), "b,c,a,");
    EXPECT_EQ(View()->SelectedLines(), std::vector<int>{1}) << "Ctrl+A did not select all";
}

// Ctrl+A pastes after only where the command list has the focus: inside a
// command dialog over the list it selects the field's text.
TEST_F(ViewEditing, CtrlAInACommandDialogSelectsTheFieldAndPastesNothing) {
    for (const char* t : {"a", "b"}) View()->InsertLine(View()->CommandLineCount(), Comment(kSenderPart, t));
    Select({0});
    frame_->RunCommand(ID_EDIT_COPY);
    Select({1});
    bool ran = false;
    // The runner shows the dialog and waits until it is active, so the key events go through the
    // dialog's own focus handling.
    CChildView::SetCommandDialogRunner([&](CEditCommand& d) {
        ran = true;
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // Index 4 is expected to be the repeat page. If the cast fails, the runner returns false,
        // so a wrong page fails the test without a null dereference.
        d.Commands()->setCurrentIndex(4);
        auto* page = dynamic_cast<CComRepeat*>(d.ParameterZone());
        EXPECT_NE(page, nullptr);
        if (!page) return false;
        page->m_Counter->setFocus();
        page->m_Counter->setText("15");
        // If Ctrl+A selects all of "15", typing 7 replaces it, which is why the field must read
        // exactly "7".
        QTest::keyClick(page->m_Counter, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(page->m_Counter, "7");
        EXPECT_EQ(page->m_Counter->text(), "7");
        EXPECT_EQ(Comments(), "a,b,") << "nothing pasted into the list";
        d.reject();
        return false;
    });
    frame_->RunCommand(ID_INSERT_AFTER);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Comments(), "a,b,");
}

TEST_F(ViewEditing, LineLimitStopsPastes) {
    // The buffer is filled directly with p, q, r and marked as copied, skipping the copy command.
    app_.CopyBufferOf(kSenderPart).clear();
    for (const char* t : {"p", "q", "r"}) app_.CopyBufferOf(kSenderPart).push_back(Comment(kSenderPart, t));
    app_.CopyBufferState = kCopyBufferCopied;
    const std::string limit = "You can't write more than 5000 lines for each part";

    // 4,999 command lines plus the placeholder make 5,000 lines, the limit, so a paste of three
    // lines fits none of them.
    Fill(sender, 4999);
    sender->Modified = 0;
    Select({10});
    View()->OnPasteBefore();
    EXPECT_EQ(View()->LineCount(), 5000);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].toStdString(), limit);
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);
    EXPECT_EQ(sender->Modified, 0);

    // 4,997 lines: two of three fit; the part is modified.
    View()->DeleteLine(0);
    View()->DeleteLine(0);
    Select({0});
    View()->OnPasteAfter();
    EXPECT_EQ(View()->LineCount(), 5000);
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(sender->Modified, 1);
    EXPECT_STREQ(View()->LineRecord(1)->Comment, "p");
    EXPECT_STREQ(View()->LineRecord(2)->Comment, "q");
}

TEST_F(ViewEditing, AStoppedPasteFromThePlaceholderMenuThenDelKeepsEveryLine) {
    app_.CopyBufferOf(kSenderPart).push_back(Comment(kSenderPart, "p"));
    app_.CopyBufferOf(kSenderPart).push_back(Comment(kSenderPart, "q"));
    app_.CopyBufferState = kCopyBufferCopied;
    Fill(sender, 4998);
    // The filler comment is the single letter "x", so overwriting its first character makes the
    // last command line read "L".
    View()->LineRecord(4997)->Comment[0] = 'L';  // the last command line
    std::vector<std::pair<std::string, bool>> items;
    // The runner stands in for showing the menu. It records the name and enabled state of each
    // action that is not a separator, then triggers Paste Before as the user would choose it.
    CChildView::SetContextMenuRunner([&](QMenu& menu, QPoint) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) items.push_back({a->objectName().toStdString(), a->isEnabled()});
        for (QAction* a : menu.actions())
            if (a->objectName() == "ID_PASTE_BEFORE") a->trigger();
    });
    const int placeholder = View()->LineCount() - 1;
    QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, List()->LineRect(placeholder).center());
    // 4,998 command lines plus the placeholder are 4,999 lines, so only p fits and q is refused.
    EXPECT_EQ(View()->LineCount(), 5000) << "one of two pasted";
    EXPECT_TRUE(View()->IsPlaceholderLine(4999));
    // On the placeholder with a filled buffer, only Insert Before and Paste Before are enabled.
    for (const auto& [name, enabled] : items)
        EXPECT_EQ(enabled, name == "ID_INSERT_BEFORE" || name == "ID_PASTE_BEFORE") << name;

    // Whatever is selected now, Del leaves the placeholder and the saved file
    // holds every command line.
    View()->SetLineSelected(4999, true);
    List()->setFocus();
    // The selection now includes the placeholder. Del must leave it as the last line and must not
    // remove more command lines than were selected.
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_TRUE(View()->IsPlaceholderLine(View()->LineCount() - 1));
    const int commands = View()->CommandLineCount();
    const fs::path file = home_.home() / "limit.scn";
    QueueChoice(file.string());
    frame_->RunCommand(ID_FILE_SAVE_AS);
    ScenarioModel read;
    ASSERT_EQ(ReadScenarioFile(file, read), ScenarioReadStatus::Ok);
    // 4,998 filled lines plus the pasted p make 4,999. The saved file must hold all of them,
    // ending with L and then p.
    ASSERT_EQ(commands, 4999);
    ASSERT_EQ(static_cast<int>(read.Sender.Lines.size()), commands);
    EXPECT_STREQ(read.Sender.Lines[4997]->Comment, "L");
    EXPECT_STREQ(read.Sender.Lines[4998]->Comment, "p");
}

TEST_F(ViewEditing, ContextMenuOnThePlaceholderWithAnEmptyBuffer) {
    View()->InsertLine(0, Comment(kSenderPart, "a"));
    std::vector<std::pair<std::string, bool>> items;
    // line stays -2 if the runner never runs. It becomes -1 if the menu opened with nothing
    // selected.
    int line = -2;
    CChildView::SetContextMenuRunner([&](QMenu& menu, QPoint) {
        line = View()->SelectedLines().empty() ? -1 : View()->SelectedLines().front();
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) items.push_back({a->objectName().toStdString(), a->isEnabled()});
    });
    // A right-click on the placeholder selects it only while the menu is open. After the menu
    // closes, nothing is selected.
    QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, List()->LineRect(1).center());
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(line, 1) << "selected while the menu is open";
    for (const auto& [name, enabled] : items) EXPECT_EQ(enabled, name == "ID_INSERT_BEFORE") << name;
    EXPECT_TRUE(View()->SelectedLines().empty());

    // On a command line everything but the pastes, and the shift without a dated WAIT.
    items.clear();
    // On a command line, the pastes are disabled because the buffer is empty. Shift Date/Time is
    // disabled because no WAIT in this part is dated.
    QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, List()->LineRect(0).center());
    for (const auto& [name, enabled] : items)
        EXPECT_EQ(enabled, name != "ID_PASTE_BEFORE" && name != "ID_PASTE_AFTER" && name != "ID_SHIFT_DATE_TIME")
            << name;
}

// Shift Date/Time is offered, in the Edit menu and in the right-click menu
// alike, only while the active part holds a WAIT until a date and time and
// no scenario runs; without one the command opens no dialog.
TEST_F(ViewEditing, ShiftDateTimeIsOfferedOnlyForADatedWaitInBothMenus) {
    // The WaitParameters fields here read mode, month, year, day, hour, minute, second, so this
    // builds a WAIT at 10:00 on May 1, 2026 in the given mode.
    auto wait = [](uint8_t part, int32_t mode) {
        auto cmd = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
        cmd->Message.Code = part == kSenderPart ? S_WAIT : R_WAIT;
        cmd->Part = part;
        cmd->Message.Parameters.Wait = WaitParameters{mode, 5, 2026, 1, 10, 0, 0};
        return cmd;
    };
    int dialogs = 0;
    // The hook replaces the Shift Date/Time dialog. It counts each time the dialog would open and
    // reports it as cancelled, so no line changes.
    Hooks().ShiftDateTime = [&](CChildView&) {
        ++dialogs;
        return false;
    };
    // What the two menus offer, opened as a person opens them on line 0.
    auto offered = [&] {
        QMenu* edit = frame_->MenuAt(2);
        edit->popup(frame_->mapToGlobal(QPoint(20, 20)));
        const bool inEditMenu = frame_->Action(ID_SHIFT_DATE_TIME)->isEnabled();
        edit->hide();
        bool inContextMenu = false;
        int seen = 0;
        CChildView::SetContextMenuRunner([&](QMenu& menu, QPoint) {
            for (QAction* a : menu.actions())
                if (a->objectName() == "ID_SHIFT_DATE_TIME") {
                    inContextMenu = a->isEnabled();
                    ++seen;
                }
        });
        QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, List()->LineRect(0).center());
        EXPECT_EQ(seen, 1);
        return std::make_pair(inEditMenu, inContextMenu);
    };
    using Offer = std::pair<bool, bool>;
    // A duration WAIT in the active part and a dated WAIT only in the other part: neither menu
    // offers the shift, and running the command opens no dialog.
    View()->InsertLine(0, wait(kSenderPart, WAIT_DURATION));
    View(receiver)->InsertLine(0, wait(kReceiverPart, WAIT_DATE_TIME));
    EXPECT_EQ(offered(), Offer(false, false)) << "a WAIT of a duration here, a dated one in the other part";
    frame_->RunCommand(ID_SHIFT_DATE_TIME);
    EXPECT_EQ(dialogs, 0);

    View()->InsertLine(1, wait(kSenderPart, WAIT_DATE_TIME));
    EXPECT_EQ(offered(), Offer(true, true)) << "a dated WAIT";
    frame_->RunCommand(ID_SHIFT_DATE_TIME);
    EXPECT_EQ(dialogs, 1);

    // A running scenario withdraws the offer in both menus. The run state is put back to idle
    // afterwards so later steps and tests see an idle tool.
    app_.RunStateValue.store(RUN_RUNNING);
    EXPECT_EQ(offered(), Offer(false, false)) << "while a scenario runs";
    app_.RunStateValue.store(RUN_IDLE);
}

TEST_F(ViewEditing, IndentsAndTheExportOfAnUnsavedReceiverPart) {
    frame_->MdiArea()->setActiveSubWindow(receiver);
    View(receiver)->InsertLine(0, Comment(kReceiverPart, "deep"));
    auto start = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
    start->Message.Code = R_START_RECEIVER;
    start->Part = kReceiverPart;
    View(receiver)->InsertLine(1, std::move(start));
    Select({0}, receiver);
    List(receiver)->setFocus();
    // Three Tabs and one Backtab leave the line at level 2, and the focus stays on the list.
    QTest::keyClick(List(receiver), Qt::Key_Tab);
    QTest::keyClick(List(receiver), Qt::Key_Tab);
    QTest::keyClick(List(receiver), Qt::Key_Tab);
    QTest::keyClick(List(receiver), Qt::Key_Backtab);
    EXPECT_EQ(View(receiver)->LineRecord(0)->Indentation, 2);
    EXPECT_EQ(List(receiver)->window()->focusWidget(), List(receiver)) << "Tab is a command, not a focus move";
    Select({1}, receiver);
    // Backtab on a line already at level 0 leaves it at 0.
    QTest::keyClick(List(receiver), Qt::Key_Backtab);
    EXPECT_EQ(View(receiver)->LineRecord(1)->Indentation, 0);
    // The receiver part was never saved, so its header names the default Scenario1.scn. Each
    // indentation level is one tab before the line's text.
    EXPECT_EQ(Export("receiver.txt"),
              "Scenario File: Scenario1.scn - Receiver Part\r\n\r\n\t\t-- deep\r\nSTART RECEIVER\r\n");
    // A damaged level counts as 0 below and at most 100 tabs above.
    View(receiver)->LineRecord(0)->Indentation = 2000000000;
    View(receiver)->LineRecord(1)->Indentation = -4;
    EXPECT_EQ(Export("damaged.txt"), "Scenario File: Scenario1.scn - Receiver Part\r\n\r\n" + std::string(100, '\t') +
                                         "-- deep\r\nSTART RECEIVER\r\n");
    // A file that cannot be created, or is no plain file: the file and why.
    const fs::path fifo = home_.home() / "x.fifo";
    // mkfifo makes a named pipe that the export must refuse. A path inside a folder that does not
    // exist must fail with the system's "No such file or directory".
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {(home_.home() / "missing" / "x.txt").string(), "No such file or directory"},
        {fifo.string(), "It is a named pipe (FIFO), not a plain file"},
    };
    for (const auto& [name, reason] : refused) {
        QueueChoice(name);
        frame_->RunCommand(ID_EXPORT_TEXT);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().toStdString(), "Error: can't create the text file.\n" + name + ": " + reason);
    }
    // A folder the user may not write, as an ordinary user (root writes anywhere).
    std::string why;
    // TestUser gives an ordinary account, or null together with the reason. The rest is skipped
    // without one, because root can write into the locked folder.
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    const fs::path locked = home_.home() / "locked";
    fs::create_directory(locked);
    // The home folder is handed to the user. locked then keeps only read and search rights for its
    // owner, so creating a file in it is denied.
    nvtest::HandOver(home_.home(), *user);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // ActingAs runs the export as the ordinary user only inside this block. The error box is
        // checked after the block ends.
        nvtest::ActingAs as(*user);
        ASSERT_TRUE(as.ok());
        QueueChoice((locked / "x.txt").string());
        frame_->RunCommand(ID_EXPORT_TEXT);
    }
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().toStdString(),
              "Error: can't create the text file.\n" + (locked / "x.txt").string() + ": Permission denied");
}

TEST_F(ViewEditing, EverySimpleCommandThroughTheDialogSavedReopenedAndExported) {
    using Fill = std::function<void(CEditCommand&)>;
    auto page = [](CEditCommand& d) { return d.ParameterZone(); };
    // Each pair is a position in the command list and a fill for its page. Eleven sender lines and
    // three receiver lines are appended through the dialog, each one before the placeholder.
    const std::vector<std::pair<int, Fill>> senderLines = {
        {0, [](CEditCommand& d) { d.findChild<QLineEdit*>("IDC_COMMENT")->setText("first a comment"); }},
        {2, [&](CEditCommand& d) {
             auto* p = static_cast<CComLoadContext*>(page(d));
             p->m_ContextFile->click();
             p->m_Path->setText("/data/ctx/base.ctx");
         }},
        {4, [&](CEditCommand& d) { static_cast<CComRepeat*>(page(d))->m_Counter->setText("3"); }},
        {7, [&](CEditCommand& d) { static_cast<CComSetDelay*>(page(d))->m_RefreshTime->setText("5"); }},
        {9, {}},
        {11, [&](CEditCommand& d) {
             auto* p = static_cast<CComStopCnx*>(page(d));
             p->m_Boxes[0]->click();
             p->m_Boxes[2]->click();
             d.findChild<QLineEdit*>("IDC_COMMENT")->setText("stop");
         }},
        {1, {}},
        {10, {}},
        {12, {}},
        {15, [&](CEditCommand& d) { static_cast<CComIPExtra*>(page(d))->m_CommandLine->setText("notepad.exe file.txt"); }},
        {13, {}},
    };
    for (const auto& [position, fill] : senderLines) AddThroughDialog(sender, position, fill);
    const std::vector<std::pair<int, Fill>> receiverLines = {
        {9, {}},
        {8, [&](CEditCommand& d) {
             auto* p = static_cast<CComSetDelay*>(page(d));
             p->m_SamplingRadio->click();
             p->m_SamplingPeriod->setText("7");
         }},
        {11, {}},
    };
    for (const auto& [position, fill] : receiverLines) AddThroughDialog(receiver, position, fill);
    ASSERT_EQ(View()->CommandLineCount(), 11);
    ASSERT_EQ(View(receiver)->CommandLineCount(), 3);
    frame_->MdiArea()->setActiveSubWindow(sender);
    Select({2});
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Tab);

    // Setting the current line shows the marker in the screenshot. ClearMarker removes it before
    // the part is saved.
    View()->SetCurrentLine(3);
    EXPECT_TRUE(nvtest::SaveScreenshot(*sender, "CSplitterFrame-every-simple-command"));
    View()->ClearMarker();

    const fs::path file = home_.home() / "simple.scn";
    QueueChoice(file.string());
    frame_->RunCommand(ID_FILE_SAVE_AS);
    ScenarioModel read;
    ASSERT_EQ(ReadScenarioFile(file, read), ScenarioReadStatus::Ok);
    const CommandTextOptions options{};
    // For both parts, each line read back from the file must equal the view's record byte for byte
    // over the whole ScenarioCommand. Its text from the free GetCommandText function, with default
    // options, must also match the list's own text.
    for (auto [f, part] : {std::pair{sender, &read.Sender}, std::pair{receiver, &read.Receiver}}) {
        ASSERT_EQ(static_cast<int>(part->Lines.size()), View(f)->CommandLineCount());
        for (int i = 0; i < View(f)->CommandLineCount(); ++i) {
            EXPECT_EQ(GetCommandText(part->Lines[static_cast<std::size_t>(i)].get(), options), List(f)->GetCommandText(i));
            EXPECT_EQ(std::memcmp(part->Lines[static_cast<std::size_t>(i)].get(), View(f)->LineRecord(i), sizeof(ScenarioCommand)), 0);
        }
    }
    EXPECT_EQ(List()->GetCommandText(5), "STOP CONNECTION(S)#01 #03 -- stop");
    const std::string before = Export("before.txt");
    EXPECT_NE(before.find("\tREPEAT 3 TIME(S)\r\n"), std::string::npos) << before;
    EXPECT_NE(before.find("LAUNCH EXTERNAL APPLICATION USING COMMANDLINEnotepad.exe file.txt\r\n"), std::string::npos);

    ASSERT_TRUE(CloseScenario(sender));
    Settle();
    ASSERT_TRUE(OpenScenarioPath(file.string()));
    // The part that is active after opening may be either one, so the sender is taken from it or
    // from its other part.
    sender = frame_->ActivePart()->IsSenderPart ? frame_->ActivePart() : frame_->ActivePart()->OtherPart;
    frame_->MdiArea()->setActiveSubWindow(sender);
    // The export after reopening must match the export taken before closing, byte for byte.
    EXPECT_EQ(Export("after.txt"), before);
}

TEST_F(ViewEditing, PartThreadReportsAndMarkersArriveOnTheGuiThread) {
    View()->InsertLine(0, Comment(kSenderPart, "a"));
    bool brokeSender = false;
    Hooks().ShowPartBreak = [&](bool senderPart) { brokeSender = senderPart; };
    app_.RunStateValue = RUN_RUNNING;
    // The thread plays the part's run thread. Its reports are posted and must take effect on the
    // GUI thread.
    std::thread part([this] {
        View()->SetCurrentLine(0);  // waits for the GUI thread
        View()->PostWaitStep();
        View()->PostPartBreak();
        View()->PartFinished = 1;
        View()->PostPartFinished();
    });
    // SetCurrentLine blocks the thread until the GUI thread handles it, so events are processed in
    // 10 ms steps, up to 500 of them (about 5 s), before the join.
    for (int i = 0; i < 500 && View()->CurrentLine() != 0; ++i) QTest::qWait(10);
    part.join();
    // Settle delivers the step, break and finished events that the thread posted after the marker.
    Settle();
    EXPECT_EQ(View()->CurrentLine(), 0);
    EXPECT_TRUE(brokeSender);
    EXPECT_TRUE(sender->windowTitle().contains("[Finished]")) << sender->windowTitle().toStdString();
    EXPECT_TRUE(sender->Results()->ResultsFinished());
    app_.RunStateValue = RUN_IDLE;
}

TEST_F(ViewEditing, ThePlaceholderIsSelectedOnlyWhileItIsTheOnlyLine) {
    // While the placeholder is the only line, a click selects it.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->LineRect(0).center());
    EXPECT_EQ(View()->SelectedLines(), std::vector<int>{0});
    View()->InsertLine(0, Comment(kSenderPart, "a"));
    View()->ClearSelection();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->LineRect(1).center());
    EXPECT_TRUE(View()->SelectedLines().empty());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->LineRect(0).center());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ShiftModifier, List()->LineRect(1).center());
    EXPECT_EQ(View()->SelectedLines(), std::vector<int>{0});
}

// Shift Date/Time from the menu, with the real dialog over the active part:
// Cancel changes nothing and clears the mark; Shift moves the dated lines,
// marks the part modified and clears the mark too.
TEST_F(ViewEditing, ShiftDateTimeFromTheMenu) {
    auto dated = [](int day, int hour) {
        auto cmd = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
        cmd->Message.Code = S_WAIT;
        cmd->Part = kSenderPart;
        cmd->Message.Parameters.Wait = WaitParameters{WAIT_DATE_TIME, 5, 2026, day, hour, 0, 0};
        return cmd;
    };
    View()->InsertLine(0, dated(1, 10));
    View()->InsertLine(1, dated(2, 12));
    View()->ResetPlaceholderText();
    sender->Modified = 0;
    bool press = false;
    int markedWhileOpen = -2;
    Hooks().ShiftDateTime = [&](CChildView& view) {
        CShiftDateTime dialog(view.CommandList(), &view);
        dialog.OnInitDialog();
        // While the dialog is open, the first dated line, 0, is marked as the failed line. Both
        // Cancel and Shift leave the mark at -1 afterwards.
        markedWhileOpen = view.FailedLine();
        dialog.show();
        dialog.m_Date->setDate(QDate(2026, 6, 1));
        dialog.m_Time->setTime(QTime(8, 0, 0));
        // press chooses the button, so the same hook covers the Cancel run and then the Shift run.
        QTest::mouseClick(press ? dialog.m_Shift : dialog.m_Cancel, Qt::LeftButton);
        return dialog.result() == QDialog::Accepted;
    };
    auto wait = [this](int line) { return View()->LineRecord(line)->Message.Parameters.Wait; };

    frame_->RunCommand(ID_SHIFT_DATE_TIME);
    EXPECT_EQ(markedWhileOpen, 0);
    EXPECT_EQ(View()->FailedLine(), -1);
    EXPECT_EQ(wait(0).Day, 1);
    EXPECT_EQ(wait(1).Day, 2);
    EXPECT_EQ(sender->Modified, 0);

    press = true;
    frame_->RunCommand(ID_SHIFT_DATE_TIME);
    EXPECT_EQ(View()->FailedLine(), -1);
    EXPECT_EQ(sender->Modified, 1);
    // Moving the first WAIT from May 1 10:00 to June 1 8:00 shifts every dated line by the same
    // amount. May 2 12:00 therefore becomes June 2 10:00.
    EXPECT_EQ(std::make_tuple(wait(0).Month, wait(0).Day, wait(0).Hour), std::make_tuple(6, 1, 8));
    EXPECT_EQ(std::make_tuple(wait(1).Month, wait(1).Day, wait(1).Hour), std::make_tuple(6, 2, 10));
}

// While the placeholder is selected with command lines (as after a paste the
// line limit stopped), no command cuts, copies, indents, modifies or deletes
// it or inserts after it: it stays the last line, and a save keeps every
// command line.
TEST_F(ViewEditing, ThePlaceholderIsNeverEdited) {
    for (const char* t : {"a", "b"}) View()->InsertLine(View()->CommandLineCount(), Comment(kSenderPart, t));
    View()->ResetPlaceholderText();
    // Selects one command line together with the placeholder, as a paste stopped by the line limit
    // can leave them.
    auto selectWithPlaceholder = [this](int line) {
        Select({line});
        View()->SetLineSelected(View()->LineCount() - 1, true);
    };
    auto placeholderLast = [this] {
        const ScenarioCommand* last = View()->LineRecord(View()->LineCount() - 1);
        // The last line must still be the placeholder, and still at indentation 0.
        return last && nv::IsPlaceholder(*last) && last->Indentation == 0;
    };

    selectWithPlaceholder(1);
    View()->OnCopyLines();
    ASSERT_EQ(app_.CopyBufferOf(kSenderPart).size(), 1u);
    EXPECT_STREQ(app_.CopyBufferOf(kSenderPart)[0]->Comment, "b");
    View()->OnIncreaseIndent();
    EXPECT_TRUE(placeholderLast());
    EXPECT_EQ(View()->LineRecord(1)->Indentation, 1);

    AnswerDialogs(0, [](CEditCommand& d) { d.findChild<QLineEdit*>("IDC_COMMENT")->setText("after"); });
    // With b and the placeholder selected, the new line goes after b. The placeholder stays last.
    View()->OnInsertAfter();
    EXPECT_EQ(Comments(), "a,b,after,");
    EXPECT_TRUE(placeholderLast());
    // Insert After on the last command line: between it and the placeholder.
    AnswerDialogs(0, [](CEditCommand& d) { d.findChild<QLineEdit*>("IDC_COMMENT")->setText("end"); });
    Select({2});
    View()->OnInsertAfter();
    EXPECT_EQ(Comments(), "a,b,after,end,");
    EXPECT_TRUE(placeholderLast());

    dialogs = 0;
    selectWithPlaceholder(0);
    // The last selected line is the placeholder, so no dialog opens.
    View()->OnModifyCommand();  // the last selected line is the placeholder
    EXPECT_EQ(dialogs, 0);
    // Cut removes only a, the command line, and the buffer holds just that one line.
    View()->OnCutLines();
    EXPECT_EQ(Comments(), "b,after,end,");
    EXPECT_EQ(app_.CopyBufferOf(kSenderPart).size(), 1u);
    EXPECT_TRUE(placeholderLast());
    selectWithPlaceholder(1);
    // Delete removes after and keeps the placeholder, leaving b and end.
    View()->OnDeleteLines();
    EXPECT_EQ(Comments(), "b,end,");
    EXPECT_TRUE(placeholderLast());

    const fs::path file = home_.home() / "placeholder.scn";
    QueueChoice(file.string());
    frame_->RunCommand(ID_FILE_SAVE_AS);
    ScenarioModel read;
    ASSERT_EQ(ReadScenarioFile(file, read), ScenarioReadStatus::Ok);
    // The saved file holds only the two command lines, b and end, and no placeholder.
    ASSERT_EQ(read.Sender.Lines.size(), 2u);
    EXPECT_STREQ(read.Sender.Lines[0]->Comment, "b");
    EXPECT_STREQ(read.Sender.Lines[1]->Comment, "end");
}
