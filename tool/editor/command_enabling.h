#pragma once
// When each command of the menus, the toolbar and the time bar is enabled or
// checked, from the state of the tool and of the active part window; and the
// overrides that the File and Window menus get when they open. Plain C++.
#include <cstdint>
#include <vector>

struct CommandFacts {
    int openScenarios = 0;
    int runState = 0;       // RunState
    bool edit = true;       // Edit mode
    // The active part window.
    bool activeIsSender = true;
    bool commandPaneActive = true;  // its upper pane (the command list) is the active pane
    int selectedLines = 0;
    int lines = 1;                  // placeholder included
    bool copyBufferHasLines = false;  // the buffer of the active part's side
    int copyBufferState = 2;
    bool hasDateWait = false;         // a WAIT line until a date and time
    // Both parts of the active window's scenario.
    int senderResults = 0;
    int receiverResults = 0;
    bool senderPartFinished = false;
    bool receiverPartFinished = false;
    bool senderResultsFinished = false;
    bool receiverResultsFinished = false;
    // Bars.
    bool toolbarVisible = true;
    bool statusBarVisible = true;
    bool scenarioListVisible = true;
};

struct CommandState {
    bool handled = false;  // the rule is the application's (else a hook's)
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
};

// The ordinary update of one command.
CommandState CommandEnabling(int id, const CommandFacts& f);

// One item of an opened popup menu: its command id (0 for a separator or a
// submenu) and whether it is enabled.
struct MenuItemState {
    int id = 0;
    bool enabled = true;
};

// The File menu (first item New): in Edit mode every item is enabled; in
// Exec mode every item but Save and Save As is greyed; Close, Save, Save As
// and Export in a text file are greyed while no scenario is open; then a sixth item
// Close All is greyed while a run is active or fewer than two scenarios are
// open. Returns false when the menu is not the File menu.
bool ApplyFileMenuOverride(std::vector<MenuItemState>& items, bool edit, bool idle, int openScenarios);
// The Window menu (first item Cascade): Edit mode greys the items at
// positions 1 and 2 (the tilings) and enables the others; Exec mode the
// reverse. Returns false when the menu is not the Window menu.
bool ApplyWindowMenuOverride(std::vector<MenuItemState>& items, bool edit);
