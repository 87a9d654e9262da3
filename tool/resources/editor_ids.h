#pragma once
// Dialog and control identifiers of the command editing windows. Each
// control's objectName is its identifier's name, so tests find controls.

// Dialogs.
constexpr int IDD_EDIT_COMMAND = 134;
constexpr int IDD_COM_NO_PARAMETERS = 136;
constexpr int IDD_COM_REPEAT = 137;
constexpr int IDD_COM_LOAD_CONTEXT = 138;
constexpr int IDD_COM_STOP_CNX = 141;
constexpr int IDD_COM_SET_DELAY = 153;
constexpr int IDD_COM_REG_STATS_SENDER = 139;
constexpr int IDD_COM_REG_STATS_RECEIVER = 140;
constexpr int IDD_COM_WAIT = 142;
constexpr int IDD_COM_SET_CNX = 143;
constexpr int IDD_COM_START_CNX = 145;
constexpr int IDD_COM_SELECT_INTERFACE = 147;
constexpr int IDD_COM_SELECT_COLUMNS = 172;
constexpr int IDD_SHIFT_DATE_TIME = 175;
constexpr int IDD_EDITION_OPTIONS = 174;
constexpr int IDD_COM_IP_EXTRA = 186;

// Edit Command dialog.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_PARAMETER_GROUP = 1013;
constexpr int IDC_COMMENT = 1019;
constexpr int IDC_COMMAND_GROUP = 1027;
constexpr int IDC_COMMENT_GROUP = 1028;
constexpr int IDC_LIST_OF_COMMANDS = 1071;

// Time reference options.
constexpr int IDC_UTC_RADIO = 1005;
constexpr int IDC_LOCAL_RADIO = 1006;
constexpr int IDC_TIME_GROUP = 1090;

// Parameter pages.
constexpr int IDC_ALL = 4;
constexpr int IDC_NONE = 5;
constexpr int IDC_REFRESH_TIME = 1004;
constexpr int IDC_REFRESH_RADIO = 1005;
constexpr int IDC_SAMPLING_RADIO = 1006;
constexpr int IDC_SAMPLING_PERIOD = 1007;
constexpr int IDC_NEW_CONTEXT_RADIO = 1037;
constexpr int IDC_CONTEXT_FILE_RADIO = 1038;
constexpr int IDC_PATH_LABEL = 1039;
constexpr int IDC_PATH_EDIT = 1040;
constexpr int IDC_REPEAT_COUNTER = 1041;
constexpr int IDC_BROWSE = 1086;
constexpr int IDC_CNX_CHECK_FIRST = 1895;  // connection #01; #16 is 1910
constexpr int IDC_STOP_GROUP = 1916;
constexpr int IDC_SUBSET_GROUP = 1918;

// Results view and Results Options.
constexpr int IDD_RESULTS_VIEW = 133;
constexpr int IDD_RESULTS_OPTIONS = 163;
constexpr int IDC_RESULTS_LIST = 1001;
constexpr int IDC_TITLE = 1082;
constexpr int IDC_PROGRESS = 1939;
constexpr int IDC_ENABLE_AUTOSAVE = 1083;
constexpr int IDC_ONE_FILE_RADIO = 1008;
constexpr int IDC_RESULTS_FILE_LABEL = 1078;
constexpr int IDC_RESULTS_FILE = 1007;
constexpr int IDC_BROWSE_RESULTS_FILE = 1077;
constexpr int IDC_TWO_FILES_RADIO = 1006;
constexpr int IDC_SENDER_FILE_LABEL = 1079;
constexpr int IDC_SENDER_RESULTS_FILE = 1004;
constexpr int IDC_BROWSE_SENDER_FILE = 1075;
constexpr int IDC_RECEIVER_FILE_LABEL = 1080;
constexpr int IDC_RECEIVER_RESULTS_FILE = 1005;
constexpr int IDC_BROWSE_RECEIVER_FILE = 1076;
constexpr int IDC_AUTOSAVE_PERIOD = 1014;
constexpr int IDC_NOTE = 1081;
