#pragma once
// Control, dialog, menu and command identifiers of the generator. Each
// control's objectName is its identifier's name, so tests find controls.

// Dialogs and icons.
constexpr int IDD_NETVOLLEY_DIALOG = 102;
constexpr int IDR_MAINFRAME_ICON = 279;
constexpr int IDR_MAIN_MENU = 128;

// Main dialog controls.
constexpr int IDC_MAIN_TAB = 1000;
constexpr int IDC_RECEIVER_GROUP = 1001;
constexpr int IDC_SENDER_GROUP = 1002;
constexpr int IDC_SENDER_ACTIVE_LABEL = 1500;
constexpr int IDC_SENDER_ACTIVE_CNX = 1501;
constexpr int IDC_SENDER_TOTAL_TX_LABEL = 1506;
constexpr int IDC_SENDER_PROTOCOL_COUNTS = 1928;
constexpr int IDC_RECEIVER_PROTOCOL_COUNTS = 1929;
constexpr int IDC_SENDER_TOTAL_TX = 15073;
constexpr int IDC_SENDER_TOTAL_RX_LABEL = 15083;
constexpr int IDC_SENDER_TOTAL_RX = 15093;
constexpr int IDC_RECEIVER_ACTIVE_LABEL = 15103;
constexpr int IDC_RECEIVER_ACTIVE_CNX = 15113;
constexpr int IDC_RECEIVER_TOTAL_TX_LABEL = 15163;
constexpr int IDC_RECEIVER_TOTAL_TX = 15173;
constexpr int IDC_RECEIVER_TOTAL_RX_LABEL = 15183;
constexpr int IDC_RECEIVER_TOTAL_RX = 15193;
constexpr int IDC_START_ALL = 1849;
constexpr int IDC_STOP_ALL = 1996;
constexpr int IDC_HTML_TEXT = 2068;

// System menu item and commands.
constexpr int IDM_ABOUTBOX = 16;
constexpr int ID_APP_EXIT = 32775;
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 32774;
constexpr int ID_FILE_MRU_FIRST = 57616;
constexpr int ID_FOREWARNINGS = 32781;
constexpr int ID_OPEN_AUTOMATION_TOOL = 32795;
constexpr int ID_CLOSE_AUTOMATION_TOOL = 32796;
constexpr int ID_BRING_AUTOMATION_TOOL_TO_TOP = 32797;
constexpr int ID_GETTING_STARTED = 32800;
constexpr int ID_AUTOMATION_TOOL_INFO = 32806;

// The main dialog's one-second timer.
constexpr int TIMER_MAIN_TICK = 1;
constexpr int TIMER_MAIN_TICK_MS = 1000;
