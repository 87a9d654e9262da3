#pragma once
// Menu, command, control and window identifiers of the automation tool. Each
// action's and control's objectName is its identifier's name, so tests find
// them.

// Resources.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_SCENARIO_MENU = 129;
constexpr int IDD_COMMAND_FORM = 131;
constexpr int IDD_TIME_BAR = 150;

// File menu.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_CLOSE_ALL = 32817;
constexpr int ID_EXPORT_TEXT = 32831;
constexpr int ID_FILE_MRU_FILE1 = 57616;  // up to ID_FILE_MRU_FILE1 + 5
constexpr int ID_APP_EXIT = 57665;

// View menu.
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
constexpr int ID_VIEW_SCENARIO_LIST = 32771;
constexpr int ID_TIME_REFERENCE_OPTIONS = 32833;

// Edit menu.
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_PASTE_BEFORE = 32788;
constexpr int ID_PASTE_AFTER = 32800;
constexpr int ID_DELETE_LINES = 32814;
constexpr int ID_INSERT_BEFORE = 32792;
constexpr int ID_INSERT_AFTER = 32793;
constexpr int ID_MODIFY_COMMAND = 32791;
constexpr int ID_INCREASE_INDENT = 32789;
constexpr int ID_DECREASE_INDENT = 32790;
constexpr int ID_SHIFT_DATE_TIME = 32832;

// Command menu (run control).
constexpr int ID_STOP = 32777;
constexpr int ID_RUN = 32778;
constexpr int ID_PAUSE = 32779;
constexpr int ID_REWIND = 32780;
constexpr int ID_STEP = 32784;
constexpr int ID_GO = 32794;

// Trace menu (results).
constexpr int ID_CLEAR_SCENARIO_RESULTS = 32818;
constexpr int ID_SAVE_SCENARIO_RESULTS = 32819;
constexpr int ID_RESULTS_OPTIONS = 32820;
constexpr int ID_CLEAR_SENDER_RESULTS = 32821;
constexpr int ID_CLEAR_RECEIVER_RESULTS = 32822;
constexpr int ID_SAVE_RECEIVER_RESULTS = 32823;
constexpr int ID_SAVE_SENDER_RESULTS = 32824;

// Netvolley V2 menu (generator link).
constexpr int ID_GENERATOR_OPEN = 32795;
constexpr int ID_GENERATOR_CLOSE = 32796;
constexpr int ID_GENERATOR_BRING_TO_TOP = 32797;

// Window menu.
constexpr int ID_WINDOW_ARRANGE = 57649;
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_WINDOW_TILE_VERT = 57652;

// Help menu.
constexpr int ID_APP_ABOUT = 57664;

// Main frame parts.
constexpr int IDC_SCENARIO_TREE = 100;
constexpr int IDW_SCENARIO_LIST = 127;
constexpr int ID_INDICATOR_MODE = 59145;

// Time bar (dialog 150).
constexpr int IDC_LOCAL_CLOCK = 1029;
constexpr int IDC_UTC_CLOCK = 1030;
constexpr int IDC_EDIT_MODE = 1084;
constexpr int IDC_EXEC_MODE = 1085;

// Command list of a part window's upper pane (form 131).
constexpr int IDC_COMMAND_LIST = 1002;

// Timers.
constexpr int IDT_CLOCK = 1;
constexpr int IDT_RESULTS_AUTOSAVE = 1;
