// When the commands are enabled, and what opening the File and Window menus
// changes.
#include <gtest/gtest.h>

#include <QMenu>

#include "editor_fixture.h"
#include "tool/editor/command_enabling.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/resources/resource_ids.h"

namespace {

// Edit mode, one scenario, idle, a command line selected in the active sender part.
CommandFacts Editing() {
    // Only the counts are set here; every other fact keeps the CommandFacts default, which the
    // rows below treat as Edit mode, idle, with the command pane and the sender part active. Three
    // lines means the list holds more than the placeholder line; rows that set lines = 1 leave the
    // placeholder alone.
    CommandFacts f;
    f.openScenarios = 1;
    f.selectedLines = 1;
    f.lines = 3;
    return f;
}

// One case of the table: name is streamed into any failure message, id is the command asked about,
// facts is the state it is asked in, and enabled is the answer expected.
struct Row {
    const char* name;
    int id;
    CommandFacts facts;
    bool enabled;
};

// f is taken by value, so each row's change works on its own copy of the base facts and no row
// leaks into another. The captureless lambdas in the table convert to this function pointer.
CommandFacts With(CommandFacts f, void (*change)(CommandFacts&)) {
    change(f);
    return f;
}

// Each row's facts go through CommandEnabling alone, with no window, so the rules are checked as a
// pure function of the facts.
TEST(CommandEnabling, TheApplicationRules) {
    // Most rows start from Editing() and change only the facts their name mentions; a few start
    // from a default CommandFacts, which means nothing open.
    const Row rows[] = {
        {"cut with a selection", ID_EDIT_CUT, Editing(), true},
        {"cut in Exec mode", ID_EDIT_CUT, With(Editing(), [](CommandFacts& f) { f.edit = false; }), false},
        {"cut while running", ID_EDIT_CUT, With(Editing(), [](CommandFacts& f) { f.runState = RUN_PAUSED; }), false},
        {"cut of the placeholder alone", ID_MODIFY_COMMAND, With(Editing(), [](CommandFacts& f) { f.lines = 1; }), false},
        {"copy without selection", ID_EDIT_COPY, With(Editing(), [](CommandFacts& f) { f.selectedLines = 0; }), false},
        // Insert Before selects the placeholder when nothing is selected.
        {"insert before without selection", ID_INSERT_BEFORE,
         With(Editing(), [](CommandFacts& f) { f.selectedLines = 0; }), true},
        {"insert before without selection in Exec mode", ID_INSERT_BEFORE, With(Editing(), [](CommandFacts& f) {
             f.selectedLines = 0;
             f.edit = false;
         }), false},
        {"insert before without selection, the results pane active", ID_INSERT_BEFORE,
         With(Editing(), [](CommandFacts& f) {
             // Same facts as the row above except that the results pane is active, and that alone
             // turns Insert Before off.
             f.selectedLines = 0;
             f.commandPaneActive = false;
         }), false},
        {"insert after without selection", ID_INSERT_AFTER,
         With(Editing(), [](CommandFacts& f) { f.selectedLines = 0; }), false},
        {"delete with the results pane active", ID_DELETE_LINES,
         With(Editing(), [](CommandFacts& f) { f.commandPaneActive = false; }), false},
        {"paste after, nothing copied yet", ID_PASTE_AFTER,
         With(Editing(), [](CommandFacts& f) { f.copyBufferHasLines = true; }), false},
        {"paste after, copied lines", ID_PASTE_AFTER, With(Editing(), [](CommandFacts& f) {
             // Compared with the row above, copyBufferState = 1 is the only difference, and it is
             // what turns Paste After on.
             f.copyBufferHasLines = true;
             f.copyBufferState = 1;
         }), true},
        {"paste after, this side's buffer empty", ID_PASTE_AFTER,
         With(Editing(), [](CommandFacts& f) { f.copyBufferState = 0; }), false},
        {"paste after on the placeholder alone", ID_PASTE_AFTER, With(Editing(), [](CommandFacts& f) {
             // The same facts as the next row: with only the placeholder left, Paste After is off
             // while Paste Before is on.
             f.copyBufferHasLines = true;
             f.copyBufferState = 0;
             f.lines = 1;
         }), false},
        {"paste before on the placeholder alone", ID_PASTE_BEFORE, With(Editing(), [](CommandFacts& f) {
             f.copyBufferHasLines = true;
             f.copyBufferState = 0;
             f.lines = 1;
         }), true},
        {"new in Edit mode", ID_FILE_NEW, CommandFacts{}, true},
        {"new in Exec mode", ID_FILE_NEW, With(Editing(), [](CommandFacts& f) { f.edit = false; }), false},
        {"open while a run waits", ID_FILE_OPEN,
         With(Editing(), [](CommandFacts& f) { f.runState = RUN_WAITING_TO_RUN; }), false},
        {"save with nothing open", ID_FILE_SAVE, CommandFacts{}, false},
        {"save in Exec mode while running", ID_FILE_SAVE_AS, With(Editing(), [](CommandFacts& f) {
             // Save As stays on in Exec mode even while running, unlike the other File commands in
             // these rows.
             f.edit = false;
             f.runState = RUN_RUNNING;
         }), true},
        {"close all with one scenario", ID_FILE_CLOSE_ALL, Editing(), false},
        {"close all with two", ID_FILE_CLOSE_ALL, With(Editing(), [](CommandFacts& f) { f.openScenarios = 2; }), true},
        {"close all while running", ID_FILE_CLOSE_ALL, With(Editing(), [](CommandFacts& f) {
             // Two scenarios enable Close All when idle (row above), but a run in progress turns
             // it off again.
             f.openScenarios = 2;
             f.runState = RUN_RUNNING;
         }), false},
        {"shift date without a dated wait", ID_SHIFT_DATE_TIME, Editing(), false},
        {"shift date with a dated wait", ID_SHIFT_DATE_TIME,
         With(Editing(), [](CommandFacts& f) { f.hasDateWait = true; }), true},
        {"results options while running", ID_RESULTS_OPTIONS,
         With(Editing(), [](CommandFacts& f) { f.runState = RUN_RUNNING; }), false},
        {"exec button in Edit mode", IDC_EXEC_MODE, Editing(), true},
        {"exec button without scenario", IDC_EXEC_MODE, CommandFacts{}, false},
        {"edit button in Edit mode", IDC_EDIT_MODE, Editing(), false},
        {"edit button in Exec mode", IDC_EDIT_MODE, With(Editing(), [](CommandFacts& f) { f.edit = false; }), true},
        {"edit button while running", IDC_EDIT_MODE, With(Editing(), [](CommandFacts& f) {
             f.edit = false;
             f.runState = RUN_RUNNING;
         }), false},
        {"pause while running", ID_PAUSE, With(Editing(), [](CommandFacts& f) {
             f.edit = false;
             f.runState = RUN_RUNNING;
         }), true},
        {"pause when both parts finished", ID_PAUSE, With(Editing(), [](CommandFacts& f) {
             f.edit = false;
             f.runState = RUN_RUNNING;
             // Both parts finished is what turns Pause off here; the row above, the same but
             // unfinished, keeps it on.
             f.senderPartFinished = f.receiverPartFinished = true;
         }), false},
        {"go step by step", ID_GO, With(Editing(), [](CommandFacts& f) {
             f.edit = false;
             f.runState = RUN_STEP_BY_STEP;
         }), true},
        {"go while running", ID_GO, With(Editing(), [](CommandFacts& f) {
             f.edit = false;
             f.runState = RUN_RUNNING;
         }), false},
        {"clear scenario results, none", ID_CLEAR_SCENARIO_RESULTS, Editing(), false},
        {"clear scenario results, idle", ID_CLEAR_SCENARIO_RESULTS,
         With(Editing(), [](CommandFacts& f) { f.receiverResults = 2; }), true},
        {"clear scenario results, running, parts finished", ID_CLEAR_SCENARIO_RESULTS,
         With(Editing(), [](CommandFacts& f) {
             // With both parts finished, clearing results is allowed again even though runState is
             // still RUN_RUNNING.
             f.receiverResults = 2;
             f.runState = RUN_RUNNING;
             f.senderPartFinished = f.receiverPartFinished = true;
         }), true},
        {"save scenario results, running, one part's results finished", ID_SAVE_SCENARIO_RESULTS,
         With(Editing(), [](CommandFacts& f) {
             // Only the sender's results are finished, so the scenario as a whole cannot be saved
             // yet; the same facts enable Save Sender Results below.
             f.senderResults = 2;
             f.runState = RUN_RUNNING;
             f.senderResultsFinished = true;
         }), false},
        {"clear sender results from the receiver part", ID_CLEAR_SENDER_RESULTS,
         With(Editing(), [](CommandFacts& f) {
             f.senderResults = 2;
             // The sender part's results are cleared only from the sender part; with the receiver
             // part active the command is off.
             f.activeIsSender = false;
         }), false},
        {"save sender results, running, own results finished", ID_SAVE_SENDER_RESULTS,
         With(Editing(), [](CommandFacts& f) {
             f.senderResults = 2;
             f.runState = RUN_RUNNING;
             f.senderResultsFinished = true;
         }), true},
        {"scenario list with nothing open in Exec mode", ID_VIEW_SCENARIO_LIST,
         With(CommandFacts{}, [](CommandFacts& f) { f.edit = false; }), true},
        {"scenario list with a scenario in Exec mode", ID_VIEW_SCENARIO_LIST,
         With(Editing(), [](CommandFacts& f) { f.edit = false; }), false},
        {"toolbar always", ID_VIEW_TOOLBAR, With(Editing(), [](CommandFacts& f) { f.runState = RUN_RUNNING; }), true},
    };
    // Every listed id must be handled, not just given the right enabled flag: handled false would
    // mean the rule falls to another updater.
    for (const Row& r : rows) {
        const CommandState st = CommandEnabling(r.id, r.facts);
        EXPECT_TRUE(st.handled) << r.name;
        EXPECT_EQ(st.enabled, r.enabled) << r.name;
    }
    // The run commands other than Pause and Go and the generator menu are not the application's.
    for (int id : {ID_RUN, ID_STEP, ID_STOP, ID_REWIND, ID_GENERATOR_OPEN}) EXPECT_FALSE(CommandEnabling(id, Editing()).handled);
    // The status bar item is checkable, and its check mark follows statusBarVisible while it stays
    // enabled.
    const CommandState bar = CommandEnabling(ID_VIEW_STATUS_BAR, With(Editing(), [](CommandFacts& f) {
        f.statusBarVisible = false;
    }));
    EXPECT_TRUE(bar.checkable && bar.enabled && !bar.checked);
}

// The File menu in its real order; the 0 entry stands for the separator. The enabled flags given
// here are deliberately mixed so that every expected vector below must come from the override, not
// from the input. The nine positions match the nine flags of each FileRow.
std::vector<MenuItemState> FileMenu() {
    return {{ID_FILE_NEW, false},       {ID_FILE_OPEN, false},      {ID_FILE_CLOSE, false},  {ID_FILE_SAVE, false},
            {ID_FILE_SAVE_AS, false},   {ID_FILE_CLOSE_ALL, true},  {ID_EXPORT_TEXT, false}, {0, false},
            {ID_APP_EXIT, true}};
}

// Reduces items to their enabled flags, in order, so a whole menu compares with one EXPECT_EQ.
std::vector<bool> Enabled(const std::vector<MenuItemState>& items) {
    std::vector<bool> out;
    for (const MenuItemState& i : items) out.push_back(i.enabled);
    return out;
}

// The overrides are applied when a menu is opened; they return whether they recognised the menu.
TEST(CommandEnabling, MenuOverrides) {
    // The arguments of ApplyFileMenuOverride (Edit mode, idle, open scenarios) and the nine flags
    // expected after it.
    struct FileRow {
        bool edit, idle;
        int open;
        std::vector<bool> enabled;
    };
    // Worked cases: in Edit mode, idle with one open, only Close All (position 5) goes off; in
    // Exec mode only Save and Save As (positions 3 and 4) stay on, whatever the idle flag or
    // count; with nothing open, Close, Save, Save As, Close All and Export Text go off.
    const FileRow fileRows[] = {
        {true, true, 2, {true, true, true, true, true, true, true, true, true}},
        {true, true, 1, {true, true, true, true, true, false, true, true, true}},
        {false, true, 2, {false, false, false, true, true, false, false, false, false}},
        {false, false, 3, {false, false, false, true, true, false, false, false, false}},
        {true, false, 3, {true, true, true, true, true, false, true, true, true}},
        // Nothing open: nothing to close, save or export.
        {true, true, 0, {true, true, false, false, false, false, false, true, true}},
    };
    for (const FileRow& r : fileRows) {
        std::vector<MenuItemState> items = FileMenu();
        ASSERT_TRUE(ApplyFileMenuOverride(items, r.edit, r.idle, r.open));
        EXPECT_EQ(Enabled(items), r.enabled) << r.edit << r.idle << r.open;
    }
    // Started opposite to the first expected result so that a no-op would fail.
    std::vector<MenuItemState> window = {{ID_WINDOW_CASCADE, true}, {ID_WINDOW_TILE_HORZ, true},
                                         {ID_WINDOW_TILE_VERT, true}, {ID_WINDOW_ARRANGE, false}};
    // true turns Cascade and Arrange on and the two tilings off; false below gives the exact
    // reverse.
    ASSERT_TRUE(ApplyWindowMenuOverride(window, true));
    EXPECT_EQ(Enabled(window), (std::vector<bool>{true, false, false, true}));
    ASSERT_TRUE(ApplyWindowMenuOverride(window, false));
    EXPECT_EQ(Enabled(window), (std::vector<bool>{false, true, true, false}));
    // Other menus are left to the ordinary update.
    std::vector<MenuItemState> edit = {{ID_EDIT_CUT, false}};
    // A menu with no File or Window items is not recognised, and its items keep their flags.
    EXPECT_FALSE(ApplyFileMenuOverride(edit, true, true, 0));
    EXPECT_FALSE(ApplyWindowMenuOverride(edit, true));
    EXPECT_FALSE(edit[0].enabled);
}

// Runs against the full editor frame of nvtest::EditorTest, with its menus and actions.
class MenuOpening : public nvtest::EditorTest {};

TEST_F(MenuOpening, TheFileMenuInExecModeKeepsOnlySave) {
    NewScenario();
    NewScenario();
    // Two scenarios in Exec mode: the override would enable Close All in Edit mode but not here.
    frame_->OnExecMode();
    // Menu 0 is File and menu 6 is Window in the frame's menu bar.
    QMenu* file = frame_->MenuAt(0);
    frame_->PrepareMenu(file);
    // Separators carry no command id and are skipped.
    for (QAction* a : file->actions()) {
        if (a->isSeparator()) continue;
        const int id = a->data().toInt();
        EXPECT_EQ(a->isEnabled(), id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS) << a->text().toStdString();
    }
    // Exec mode passed to the Window override gives Cascade off and the tilings on, as in
    // MenuOverrides with false.
    QMenu* window = frame_->MenuAt(6);
    frame_->PrepareMenu(window);
    EXPECT_FALSE(frame_->Action(ID_WINDOW_CASCADE)->isEnabled());
    EXPECT_TRUE(frame_->Action(ID_WINDOW_TILE_HORZ)->isEnabled());
    // Run commands follow their hook: off by default, on when it says so.
    frame_->UpdateCommandUi();
    // With no hook set, run commands the application does not handle stay off.
    EXPECT_FALSE(frame_->Action(ID_RUN)->isEnabled());
    // The hook decides per id, so only Run turns on and Stop stays off after the next update.
    Hooks().RunCommandEnabled = [](int id) { return id == ID_RUN; };
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->Action(ID_RUN)->isEnabled());
    EXPECT_FALSE(frame_->Action(ID_STOP)->isEnabled());
    // Back in Edit mode with two scenarios, reopening the File menu enables Close All and New
    // again.
    frame_->OnEditMode();
    frame_->PrepareMenu(file);
    EXPECT_TRUE(frame_->Action(ID_FILE_CLOSE_ALL)->isEnabled());
    EXPECT_TRUE(frame_->Action(ID_FILE_NEW)->isEnabled());
}

// File > Close of the last scenario: the File menu and the toolbar grey
// what has no scenario to act on.
TEST_F(MenuOpening, TheFileMenuWithNothingOpenGreysWhatActsOnAScenario) {
    NewScenario();
    frame_->UpdateCommandUi();
    // The frame's own Close action, triggered as a user would; Settle lets the close complete
    // before counting.
    frame_->Action(ID_FILE_CLOSE)->trigger();
    Settle();
    ASSERT_EQ(frame_->OpenScenarioCount(), 0);
    QMenu* file = frame_->MenuAt(0);
    frame_->PrepareMenu(file);
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EXPORT_TEXT})
        EXPECT_FALSE(frame_->Action(id)->isEnabled()) << id;
    for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_EXIT}) EXPECT_TRUE(frame_->Action(id)->isEnabled()) << id;
    // The keys too: Ctrl+S reaches a greyed action.
    frame_->UpdateCommandUi();
    // The general command update gives the same greying as opening the menu, so a shortcut meets a
    // disabled action either way.
    EXPECT_FALSE(frame_->Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_FALSE(frame_->Action(ID_FILE_CLOSE)->isEnabled());
    // No message box was recorded while closing the scenario.
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
