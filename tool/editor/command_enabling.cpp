/*
 * Pure functions that decide whether each menu, toolbar and time-bar command is enabled or
 * checked, from a snapshot of facts, plus the corrections applied to the File and Window popups.
 * CommandEnabling maps an id to a CommandState. Its handled flag tells the caller whether the rule
 * was decided here or must come from a hook. The two overrides take a popup's items in order and
 * rewrite their enabled flags in place.
 */
#include "tool/editor/command_enabling.h"

#include "tool/editor/automaton_app_data.h"
#include "tool/resources/resource_ids.h"

namespace {

// Both helpers set handled; only Checked makes a command checkable.
CommandState Enabled(bool on) { return CommandState{true, on, false, false}; }
CommandState Checked(bool on, bool checked) { return CommandState{true, on, true, checked}; }

}  // namespace

CommandState CommandEnabling(int id, const CommandFacts& f) {
    const bool open = f.openScenarios > 0;
    const bool idle = f.runState == RUN_IDLE;
    // Line commands need the command list pane focused, not the results pane, and at least one
    // selected line.
    const bool selected = open && f.commandPaneActive && f.selectedLines > 0;
    // lines counts the placeholder, so 1 means an empty part and one real line gives 2.
    const bool moreThanPlaceholder = f.lines > 1;
    const bool editable = selected && moreThanPlaceholder;
    // Paste needs a buffer filled by Copy or Cut that holds lines for this part's side, in Edit
    // mode while idle and with a selection.
    const bool pasteBase = (f.copyBufferState == kCopyBufferCopied || f.copyBufferState == kCopyBufferCut) && open &&
                           idle && selected && f.edit && f.copyBufferHasLines;
    // The per-part results commands look only at the active part's own side; the scenario-wide
    // ones use both sides.
    const int ownResults = f.activeIsSender ? f.senderResults : f.receiverResults;
    const bool ownResultsFinished = f.activeIsSender ? f.senderResultsFinished : f.receiverResultsFinished;
    const bool anyResults = f.senderResults > 0 || f.receiverResults > 0;

    switch (id) {
        case ID_INSERT_BEFORE:
            // With no line selected (after a Delete) it selects the
            // placeholder and inserts there.
            return Enabled(open && idle && f.edit && f.commandPaneActive && (editable || f.selectedLines == 0));
        case ID_EDIT_CUT:
        case ID_EDIT_COPY:
        case ID_DELETE_LINES:
        case ID_INSERT_AFTER:
        case ID_MODIFY_COMMAND:
        case ID_INCREASE_INDENT:
        case ID_DECREASE_INDENT:
            return Enabled(open && idle && editable && f.edit);
        case ID_PASTE_AFTER:
            // Paste After needs a real line to follow, so it is off when only the placeholder
            // exists; Paste Before may paste ahead of the placeholder.
            return Enabled(pasteBase && moreThanPlaceholder);
        case ID_PASTE_BEFORE:
            return Enabled(pasteBase);
        case ID_FILE_NEW:
        case ID_FILE_OPEN:
        case ID_WINDOW_ARRANGE:
        case ID_WINDOW_CASCADE:
        case ID_TIME_REFERENCE_OPTIONS:
            return Enabled(idle && f.edit);
        case ID_FILE_CLOSE:
        case ID_EXPORT_TEXT:
            return Enabled(idle && f.edit && open);
        case ID_VIEW_SCENARIO_LIST:
            // While no scenario is open the bar may always be shown or hidden.
            return Checked(open ? idle && f.edit : true, f.scenarioListVisible);
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS:
            return Enabled(open);
        case ID_FILE_CLOSE_ALL:
            // Unlike Close, this does not require Edit mode, only an idle run and at least two
            // scenarios.
            return Enabled(idle && f.openScenarios >= 2);
        case ID_SHIFT_DATE_TIME:
            return Enabled(idle && f.edit && open && f.hasDateWait);
        case ID_RESULTS_OPTIONS:
            return Enabled(idle);
        case IDC_EDIT_MODE:
            return Enabled(open && idle && !f.edit);
        case IDC_EXEC_MODE:
            return Enabled(open && idle && f.edit);
        case ID_PAUSE:
            // Pause stays off once both parts have finished, even while runState still says
            // running.
            return Enabled(f.runState == RUN_RUNNING && open && !f.edit &&
                           !(f.senderPartFinished && f.receiverPartFinished));
        case ID_GO:
            return Enabled(f.runState == RUN_STEP_BY_STEP && open && !f.edit);
        case ID_CLEAR_SCENARIO_RESULTS:
            // Clearing during a run waits for both parts to finish, while saving below waits for
            // both result lists to finish.
            return Enabled(anyResults && (idle || (f.senderPartFinished && f.receiverPartFinished)));
        case ID_SAVE_SCENARIO_RESULTS:
            return Enabled(anyResults && (idle || (f.senderResultsFinished && f.receiverResultsFinished)));
        case ID_CLEAR_SENDER_RESULTS:
        case ID_SAVE_SENDER_RESULTS:
            return Enabled(open && f.activeIsSender && ownResults > 0 && (idle || ownResultsFinished));
        case ID_CLEAR_RECEIVER_RESULTS:
        case ID_SAVE_RECEIVER_RESULTS:
            return Enabled(open && !f.activeIsSender && ownResults > 0 && (idle || ownResultsFinished));
        case ID_VIEW_TOOLBAR:
            return Checked(true, f.toolbarVisible);
        case ID_VIEW_STATUS_BAR:
            return Checked(true, f.statusBarVisible);
        case ID_WINDOW_TILE_HORZ:
        case ID_WINDOW_TILE_VERT:
            return Enabled(!f.edit);
        case ID_APP_EXIT:
        case ID_APP_ABOUT:
            return Enabled(true);
        default:
            // The six ids from ID_FILE_MRU_FILE1 are always enabled here; the entry's own handler
            // checks the mode before opening.
            if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 6) return Enabled(true);
            // Any other id comes back with handled false, leaving the decision to a hook.
            return CommandState{};
    }
}

bool ApplyFileMenuOverride(std::vector<MenuItemState>& items, bool edit, bool idle, int openScenarios) {
    // The menu is recognised by its first item only.
    if (items.empty() || items[0].id != ID_FILE_NEW) return false;
    for (MenuItemState& item : items) {
        // What acts on a scenario has nothing to act on while none is open.
        const bool onScenario = item.id == ID_FILE_CLOSE || item.id == ID_FILE_SAVE || item.id == ID_FILE_SAVE_AS ||
                                item.id == ID_EXPORT_TEXT;
        // In Edit mode every item is on except the scenario items while none is open. For example,
        // in Exec mode with one scenario open, Save is enabled and Close is not.
        item.enabled = (edit || item.id == ID_FILE_SAVE || item.id == ID_FILE_SAVE_AS) &&
                       (!onScenario || openScenarios > 0);
    }
    // Close All is looked for only at index 5 of the list the caller built without separators.
    if (items.size() > 5 && items[5].id == ID_FILE_CLOSE_ALL && (!idle || openScenarios < 2)) items[5].enabled = false;
    return true;
}

bool ApplyWindowMenuOverride(std::vector<MenuItemState>& items, bool edit) {
    if (items.empty() || items[0].id != ID_WINDOW_CASCADE) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Positions 1 and 2 are the two tilings: Edit mode enables everything but them, Exec mode
        // only them.
        const bool tiling = i == 1 || i == 2;
        items[i].enabled = edit ? !tiling : tiling;
    }
    return true;
}
