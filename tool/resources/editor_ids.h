/*
 * Holds only constants: dialog numbers named IDD_ and control numbers named IDC_, grouped by the
 * window that uses them. The few names whose number differs between dialogs sit in per-dialog
 * namespaces at the end.
 */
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
// The REGISTER STATISTICS command has one page per part, 139 for the sender and 140 for the
// receiver; reg_stats_ids below covers both.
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
// 1006 is also IDC_SAMPLING_RADIO, IDC_TWO_FILES_RADIO, IDC_DURATION_CHECK and IDC_WORKING_MODE
// below. These stay global constants, since only one name with two numbers needs a namespace.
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
// Connection #n's box is 1895 + n - 1, so #16 is 1895 + 15 = 1910, and IDC_STOP_GROUP at 1916 lies
// past that range.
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

// Pages of the connection, statistics and WAIT commands and the date/time
// shift. A name that stands for different numbers in two dialogs has one
// constant per dialog, in the dialog's namespace below.
constexpr int IDC_ADDRESS = 1068;
constexpr int IDC_PORT = 1069;
constexpr int IDC_PROTOCOL = 1070;
constexpr int IDC_PORT_LABEL = 1096;
// IDC_DSCP shares 1004 with IDC_REFRESH_TIME and IDC_SENDER_RESULTS_FILE, each under its own name.
constexpr int IDC_DSCP = 1004;
constexpr int IDC_SIZE_GROUP = 1098;
constexpr int IDC_DATA_SIZE = 1074;
constexpr int IDC_DELAY = 1076;
constexpr int IDC_MEAN_THROUGHPUT_CHECK = 1007;
constexpr int IDC_MEAN_THROUGHPUT = 1766;
constexpr int IDC_SIZE_ADJUSTABLE = 1764;
constexpr int IDC_DELAY_ADJUSTABLE = 1765;
constexpr int IDC_VOLUME_CHECK = 1005;
constexpr int IDC_VOLUME = 1008;
constexpr int IDC_VOLUME_UNIT = 1015;
constexpr int IDC_DURATION_CHECK = 1006;
constexpr int IDC_WORKING_MODE = 1006;
constexpr int IDC_GENERATOR_GROUP = 1027;
constexpr int IDC_DATA_SIZE_LABEL = 1087;
constexpr int IDC_GENERATOR_FRAME = 15843;
constexpr int IDC_FILE_GROUP = 1090;
constexpr int IDC_IPV4 = 1042;
constexpr int IDC_IPV6 = 1043;
constexpr int IDC_LOCAL_ADDRESS = 1044;
// Receiver connection #n is 1046 + n - 1, so #16 is 1061, between IDC_LOCAL_ADDRESS at 1044 and
// reg_stats_ids::IDC_FILE_NAME at 1067.
constexpr int IDC_RX_CNX_CHECK_FIRST = 1046;  // receiver REGISTER STATISTICS: #01; #16 is 1061
constexpr int IDC_FILENAME_LABEL = 1915;
constexpr int IDC_MAX_SIZE_LABEL = 1927;
constexpr int IDC_MAX_SIZE = 1919;
constexpr int IDC_AVAILABLE_GROUP = 1986;
constexpr int IDC_AVAILABLE_LIST = 1001;
constexpr int IDC_ADD = 1086;
constexpr int IDC_CHOSEN_GROUP = 1987;
constexpr int IDC_CHOSEN_LIST = 1947;
constexpr int IDC_REMOVE = 1944;
constexpr int IDC_MOVE_DOWN = 1945;
constexpr int IDC_MOVE_UP = 1946;
// IDC_NOTE_GROUP reuses 1081, the number of the Results Options IDC_NOTE.
constexpr int IDC_NOTE_GROUP = 1081;
constexpr int IDC_DATE_TIME_RADIO = 1020;
constexpr int IDC_TIME_ONLY = 1094;
constexpr int IDC_DATE_LABEL = 1022;
constexpr int IDC_DATE = 1014;
constexpr int IDC_TIME_LABEL = 1023;
constexpr int IDC_TIME = 1013;
constexpr int IDC_PERIOD_RADIO = 1007;
constexpr int IDC_DAYS_LABEL = 1024;
constexpr int IDC_DAYS = 1021;
constexpr int IDC_PERIOD_TIME_LABEL = 1025;
constexpr int IDC_PERIOD_TIME = 1011;
constexpr int IDC_DURATION_RADIO = 1009;
constexpr int IDC_FIRST_LABEL = 1092;
constexpr int IDC_FIRST_DATE_TIME = 1091;
constexpr int IDC_CHANGE_GROUP = 1095;

namespace start_cnx_ids {  // dialog 145
// IDC_DELAY_LABEL and IDC_THROUGHPUT_LABEL are 1099 and 1097 here but 1088 and 1085 in
// set_cnx_ids, so each page's code must use its own namespace's constant.
constexpr int IDC_DELAY_LABEL = 1099;
constexpr int IDC_THROUGHPUT_LABEL = 1097;
// IDC_DURATION is 1017 on this page but 1012 on the WAIT page (wait_ids).
constexpr int IDC_DURATION = 1017;
}  // namespace start_cnx_ids
namespace set_cnx_ids {  // dialog 143
constexpr int IDC_DELAY_LABEL = 1088;
constexpr int IDC_THROUGHPUT_LABEL = 1085;
constexpr int IDC_FILE_NAME = 1041;
// The set-connection page's Browse is 1089, while the global IDC_BROWSE is 1086.
constexpr int IDC_BROWSE = 1089;
}  // namespace set_cnx_ids
namespace reg_stats_ids {  // dialogs 139 and 140
// File name is 1067 on both statistics pages and 1041 in set_cnx_ids.
constexpr int IDC_FILE_NAME = 1067;
}  // namespace reg_stats_ids
namespace select_columns_ids {  // dialog 172
// IDC_NOTE is 2009 in the column chooser and 1081 globally, the Results Options value.
constexpr int IDC_NOTE = 2009;
}  // namespace select_columns_ids
namespace wait_ids {  // dialog 142
constexpr int IDC_DURATION = 1012;
}  // namespace wait_ids
