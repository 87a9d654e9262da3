/*
 * Gives each dialog, control, menu command, timer and dialog result of the generator a fixed
 * integer. Numbers repeat across dialogs (1501, 1900, 1939 and 2006, among others), so an
 * identifier only names one control inside the dialog its group belongs to. Pages with rows use
 * one of two forms. Some keep a first id with the other rows' ids following it one by one. Others
 * keep a sixteen-entry array, indexed by row minus one, where the ids do not run in step.
 */
#pragma once
// Control, dialog, menu and command identifiers of the generator. Each
// control's objectName is its identifier's name, so tests find controls.

// Dialogs and icons.
constexpr int IDD_NETVOLLEY_DIALOG = 102;
constexpr int IDR_MAINFRAME_ICON = 279;
constexpr int IDR_MAIN_MENU = 128;

// Main dialog controls.
constexpr int IDC_MAIN_TAB = 1000;
// These are fixed numbers, not a sequence: the sender and receiver statistics labels below jump
// between the 1500s and the 15000s, and no code derives one from another.
constexpr int IDC_RECEIVER_GROUP = 1001;
constexpr int IDC_SENDER_GROUP = 1002;
constexpr int IDC_SENDER_ACTIVE_LABEL = 1500;
constexpr int IDC_SENDER_ACTIVE_CNX = 1501;
constexpr int IDC_SENDER_TOTAL_TX_LABEL = 1506;
constexpr int IDC_SENDER_PROTOCOL_COUNTS = 1928;
constexpr int IDC_RECEIVER_PROTOCOL_COUNTS = 1929;
// Most label/value pairs step by 10 (15073, 15083, 15093), but the receiver side jumps from 15113
// to 15163, so each must be used by name.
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

// Sender statistics page (dialog 134).
constexpr int IDD_SENDER_STATISTICS = 134;
// 1472 is also IDC_AS_STATS_GROUP of dialog 229; the two belong to different pages.
constexpr int IDC_SENDER_STATS_FRAME = 1472;
constexpr int IDC_SENDER_STATS_LIST = 1975;
constexpr int IDC_SENDER_ADDRESS_LIST = 1974;
// Row 1 is 1490, row 2 is 15042, and rows 3 to 16 run consecutively from 1624. So row n (n ≥ 3) is
// 1624 + n - 3, and row 16 gives 1637, one below IDC_STOP_ALL_CNX.
constexpr int IDC_START_CNX_01 = 1490;
constexpr int IDC_START_CNX_02 = 15042;
constexpr int IDC_START_CNX_03 = 1624;  // to IDC_START_CNX_03 + 13 for #16
constexpr int IDC_START_ALL_CNX = 1495;
constexpr int IDC_STOP_ALL_CNX = 1638;
constexpr int IDC_SENDER_RESET_DISPLAY = 1499;
constexpr int IDC_CLEAR_ON_STOP = 1900;
constexpr int IDC_SENDER_CHOOSE_COLUMNS = 1503;
constexpr int IDC_SENDER_EXPORT_TITLE = 1913;
// 1500..1502 also name the main dialog's sender controls; inside dialog 134 they are the export
// buttons.
constexpr int IDC_SENDER_EXPORT_PARAMS = 1501;
constexpr int IDC_SENDER_EXPORT_START = 1500;
constexpr int IDC_SENDER_EXPORT_STOP = 1502;
constexpr int IDC_SENDER_EXPORT_STATUS = 2006;
constexpr int IDC_SENDER_EXPORT_BUSY = 1939;
constexpr int IDC_UNITARY_MODE_LABEL = 1932;
constexpr int IDC_AUTOMATIC_MODE_LABEL = 1492;
constexpr int IDC_SENDER_STATS_BRACE = 1493;
constexpr int IDC_SENDER_HEADING_FIRST = 1947;  // 1947..1953, the seven column headings

// System menu item and commands.
constexpr int IDM_ABOUTBOX = 16;
constexpr int ID_APP_EXIT = 32775;
// File commands sit in the 576xx block and application commands in the 327xx–328xx block; a new
// command number has to be checked against both lists.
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

// Menu 128: the Edit commands, the settings and help commands.
constexpr int ID_COPY_IP_ADDRESS_TO_ALL = 32807;
// Port and select-for-all commands mix 158..163 with 328xx numbers, and the pairs are not
// adjacent: SCTP increase is 32803, decrease 32805, with 32804 taken by SCTP select-for-all.
constexpr int ID_INCREASE_ALL_PORTS = 158;
constexpr int ID_DECREASE_ALL_PORTS = 159;
constexpr int ID_INCREASE_UDP_PORTS = 160;
constexpr int ID_DECREASE_UDP_PORTS = 161;
constexpr int ID_INCREASE_TCP_PORTS = 32801;
constexpr int ID_DECREASE_TCP_PORTS = 32802;
constexpr int ID_INCREASE_SCTP_PORTS = 32803;
constexpr int ID_DECREASE_SCTP_PORTS = 32805;
constexpr int ID_SELECT_SCTP_FOR_ALL = 32804;
constexpr int ID_SELECT_UDP_FOR_ALL = 163;
constexpr int ID_SELECT_TCP_FOR_ALL = 162;
constexpr int ID_STACK_PARAMETERS = 32776;
constexpr int ID_GENERAL_PARAMETERS = 32777;
constexpr int ID_AUTOCOMPLETE = 32786;
constexpr int ID_FILE_DOWNLOADING = 32779;
constexpr int ID_HELP = 57670;
constexpr int ID_APP_ABOUT = 65535;
constexpr int IDD_ABOUTBOX = 100;

// The main dialog's one-second timer.
constexpr int TIMER_MAIN_TICK = 1;
// Timer number 1 is also TIMER_AUTO_SENDER_BUSY; each belongs to a different page.
constexpr int TIMER_MAIN_TICK_MS = 1000;

// Throughput graph page (dialog 137).
constexpr int IDD_THROUGHPUT = 137;
constexpr int IDC_GRAPH_AREA = 1502;
// Axis labels run from top (100) to bottom (0), but their ids are not in order of value: 0 is 1706
// and 100 is 1707.
constexpr int IDC_GRAPH_LABEL_100 = 1707;
constexpr int IDC_GRAPH_LABEL_80 = 1705;
constexpr int IDC_GRAPH_LABEL_60 = 1704;
constexpr int IDC_GRAPH_LABEL_40 = 1703;
constexpr int IDC_GRAPH_LABEL_20 = 1702;
constexpr int IDC_GRAPH_LABEL_0 = 1706;
constexpr int IDC_GRAPH_TIME_UNIT = 1837;
constexpr int IDC_GRAPH_DISPLAY_GROUP = 15082;
constexpr int IDC_GRAPH_REFRESH_TIME = 15102;
constexpr int IDC_GRAPH_LINK_GROUP = 15112;
// The scale ids are 1512, then 15132 to 15134 in a row, then 15142; none is derived from another.
constexpr int IDC_GRAPH_SCALE_10M = 1512;
constexpr int IDC_GRAPH_SCALE_100M = 15132;
constexpr int IDC_GRAPH_SCALE_1G = 15133;
constexpr int IDC_GRAPH_SCALE_10G = 15134;
constexpr int IDC_GRAPH_SCALE_USER = 15142;
constexpr int IDC_GRAPH_MIN_CAPTION = 2055;
constexpr int IDC_GRAPH_MIN = 16113;
constexpr int IDC_GRAPH_MAX_CAPTION = 2056;
constexpr int IDC_GRAPH_MAX = 16112;
constexpr int IDC_GRAPH_SIDE_GROUP = 1769;
constexpr int IDC_GRAPH_SIDE_BOTH = 1770;
constexpr int IDC_GRAPH_SIDE_SENDER = 15152;
constexpr int IDC_GRAPH_SIDE_RECEIVER = 15162;
constexpr int IDC_GRAPH_HELP = 1927;
constexpr int IDC_GRAPH_TOTAL_TX = 1775;
constexpr int IDC_GRAPH_TOTAL_TX_SWATCH = 1773;
constexpr int IDC_GRAPH_TOTAL_RX = 1776;
constexpr int IDC_GRAPH_TOTAL_RX_SWATCH = 1774;
constexpr int IDC_GRAPH_TX = 1779;
constexpr int IDC_GRAPH_RX = 1780;
constexpr int IDC_GRAPH_SUM_ALL = 1778;
constexpr int IDC_GRAPH_RESET_DISPLAY = 15043;
constexpr int IDC_GRAPH_SCENARIO_NOTICE = 1937;
constexpr int IDC_GRAPH_BUSY_BAR = 1940;
// Connections #01..#16: check box, its black background, its colour swatch
// (object names IDC_GRAPH_CNX_01, IDC_GRAPH_CNX_BACK_01, IDC_GRAPH_CNX_SWATCH_01...).
constexpr int IDC_GRAPH_CNX[16] = {1781, 1791, 1792, 1793, 1794, 1795, 1796, 1797,
                                   1806, 1809, 1812, 1815, 1818, 1821, 1824, 1827};
// Index i holds connection i+1. For rows 1 to 8 the box, background and swatch ids sit apart (row
// 2: 1791, 1784, 1798). From row 9 on, a row's three ids are adjacent: row 9 is box 1806,
// background 1805, swatch 1807.
constexpr int IDC_GRAPH_CNX_BACK[16] = {1782, 1784, 1785, 1786, 1787, 1788, 1789, 1790,
                                        1805, 1808, 1811, 1814, 1817, 1820, 1823, 1826};
constexpr int IDC_GRAPH_CNX_SWATCH[16] = {1783, 1798, 1799, 1800, 1801, 1802, 1803, 1804,
                                          1807, 1810, 1813, 1816, 1819, 1822, 1825, 1828};
// The page's busy-bar timer.
constexpr int TIMER_THROUGHPUT_BUSY = 3;
// A 50 ms period gives 20 busy-bar timer events per second.
constexpr int TIMER_THROUGHPUT_BUSY_MS = 50;

// Dialog results and the standard buttons.
constexpr int IDOK = 1;
// OpenUnitaryParameters and OpenAutomaticParameters compare a dialog's result with IDOK. IDHELP
// shares the value 9 with IDNO_ALL of dialog 268.
constexpr int IDCANCEL = 2;
constexpr int IDHELP = 9;

// Law table editor (dialog 198).
constexpr int IDD_LAW_EDITOR = 198;
// Most law-editor ids are in the 31xx–32xx range, except its OK button at 2856.
// IDC_LAWP_RESTORE_DEFAULTS (3168) repeats IDC_LAW_DELETE's number, and IDC_LAWT_FORMULA (3250)
// repeats IDC_LAWP_L3_START. A lookup by number is only unambiguous inside one pane.
constexpr int IDC_LAW_LIST_GROUP = 3198;
constexpr int IDC_LAW_LIST = 3169;
constexpr int IDC_LAW_NEW = 3164;
constexpr int IDC_LAW_RENAME = 3165;
constexpr int IDC_LAW_COPY = 3167;
constexpr int IDC_LAW_DELETE = 3168;
constexpr int IDC_LAW_SAVE = 3170;
constexpr int IDC_LAW_DEFINE_GROUP = 3199;
constexpr int IDC_LAW_TYPE_LABEL = 3201;
constexpr int IDC_LAW_TYPE = 3011;
constexpr int IDC_LAW_TAB = 3200;
constexpr int IDC_LAW_OK = 2856;
// Law parameters pane (dialog 226).
constexpr int IDD_LAW_PARAMETERS = 226;
constexpr int IDC_LAWP_GROUP = 3232;
constexpr int IDC_LAWP_LABEL1 = 3225;
constexpr int IDC_LAWP_PARAM1 = 3162;
constexpr int IDC_LAWP_COND1 = 3234;
constexpr int IDC_LAWP_LABEL2 = 3226;
constexpr int IDC_LAWP_PARAM2 = 3163;
constexpr int IDC_LAWP_COND2 = 3235;
constexpr int IDC_LAWP_RANGE_LABEL = 3237;
constexpr int IDC_LAWP_RANGE = 3238;
constexpr int IDC_LAWP_MESSAGE = 3254;
constexpr int IDC_LAWP_INFO_GROUP = 3236;
constexpr int IDC_LAWP_INFO = 3229;
constexpr int IDC_LAWP_L1_PERCENT = 3251;
constexpr int IDC_LAWP_L1_RESULT = 3253;
constexpr int IDC_LAWP_L2_LABEL = 3241;
constexpr int IDC_LAWP_L2_VALUE = 3239;
constexpr int IDC_LAWP_L2_RESULT = 3230;
constexpr int IDC_LAWP_CUMUL_HEADING = 3248;
constexpr int IDC_LAWP_L3_START = 3250;
constexpr int IDC_LAWP_L3_BOUND = 3240;
constexpr int IDC_LAWP_L3_MIDDLE = 3231;
constexpr int IDC_LAWP_L3_PERCENT = 3242;
// The two end texts, 2051 and 2052, lie outside the pane's 32xx block.
constexpr int IDC_LAWP_L3_END = 2051;
constexpr int IDC_LAWP_L3_RESULT = 3243;
constexpr int IDC_LAWP_L4_START = 3249;
constexpr int IDC_LAWP_L4_BOUND = 3245;
constexpr int IDC_LAWP_L4_MIDDLE = 3244;
constexpr int IDC_LAWP_L4_PERCENT = 3246;
constexpr int IDC_LAWP_L4_END = 2052;
constexpr int IDC_LAWP_L4_RESULT = 3247;
constexpr int IDC_LAWP_RESTORE_DEFAULTS = 3168;
// Law theory pane (dialog 227) and the law pictures.
constexpr int IDD_LAW_THEORY = 227;
constexpr int IDC_LAWT_FORMULA = 3250;
// These IDB_ numbers name bitmaps, not controls, and they share the small-number range with dialog
// ids (228 equals IDD_LAW_THEORY + 1).
constexpr int IDB_LAW_DRAG = 228;
constexpr int IDB_GAUSS_FORMULA = 229;
constexpr int IDB_UNIFORM_FORMULA = 233;
constexpr int IDB_EXPONENTIAL_FORMULA = 234;
constexpr int IDB_PARETO_FORMULA = 271;

// File downloading: the dialog and the progress window of the listener.
constexpr int IDD_FILE_TRANSFER = 138;
constexpr int IDD_DOWNLOAD_REMOTE = 153;
// Most file-transfer controls step by 10, from 15221 to 15301 and from 16121 to 16201 with gaps.
// The remote progress fields step by 10 from 17032 to 17072.
constexpr int IDC_FT_REMOTE_FILE = 15221;
constexpr int IDC_FT_LOCAL_FILE = 15241;
constexpr int IDC_FT_BROWSE = 15251;
constexpr int IDC_FT_HOST = 15261;
constexpr int IDC_FT_PROGRESS = 15271;
constexpr int IDC_FT_START = 15281;
constexpr int IDC_FT_STOP = 15291;
constexpr int IDC_FT_PORT = 15301;
constexpr int IDC_FT_REMOTE_GROUP = 16121;
constexpr int IDC_FT_INTRO = 16131;
constexpr int IDC_FT_REMOTE_FILE_LABEL = 16141;
constexpr int IDC_FT_HOST_LABEL = 16151;
constexpr int IDC_FT_LOCAL_FILE_LABEL = 16161;
constexpr int IDC_FT_PORT_GROUP = 16191;
constexpr int IDC_FT_PORT_LABEL = 16201;
constexpr int IDC_FT_REMOTE_ADDRESS = 17032;
constexpr int IDC_FT_REMOTE_PORT = 17042;
constexpr int IDC_FT_REMOTE_PATH = 17052;
constexpr int IDC_FT_REMOTE_VOLUME = 17062;
constexpr int IDC_FT_REMOTE_REMAINING = 17072;

// Sender parameters page (dialog 132). Row controls #01..#16: the first id of
// each consecutive column, object names end in the row number ("_01".."_16").
constexpr int IDD_SENDER_PARAMETERS = 132;
// Row n's control in a column is the first id plus n - 1. Row 16's destination is 1237 + 15 =
// 1252, one below IDC_SP_PORT_FIRST, so each 16-wide column ends right before the next.
constexpr int IDC_SP_ROW_LABEL_FIRST = 1214;   // "Connection #01".. (IDC_SP_ROW_LABEL_01)
constexpr int IDC_SP_DESTINATION_FIRST = 1237; // IDC_SP_DESTINATION_01..
constexpr int IDC_SP_PORT_FIRST = 1253;        // IDC_SP_PORT_01..
constexpr int IDC_SP_PROTOCOL_FIRST = 1269;    // IDC_SP_PROTOCOL_01..
constexpr int IDC_SP_FILE_FIRST = 1285;        // IDC_SP_FILE_01..
constexpr int IDC_SP_BROWSE_FIRST = 1301;      // IDC_SP_BROWSE_01..
constexpr int IDC_SP_PARAMETERS_FIRST = 1355;  // IDC_SP_PARAMETERS_01..
constexpr int IDC_SP_ON_OFF_FIRST = 1372;      // IDC_SP_ON_OFF_01..
constexpr int IDC_SP_INTERFACE_FIRST = 1950;   // IDC_SP_INTERFACE_01..
// Generator-type ids skip 1320 and 1326 to 1329, where 1327 to 1329 are the port and protocol
// headers and the file-name title. So rows use this table, indexed by row minus one. It holds the
// same values that AutoSenderModeId computes for dialog 229.
constexpr int IDC_SP_GENERATOR_TYPE[16] = {1319, 1321, 1322, 1323, 1324, 1325, 1330, 1331,
                                           1332, 1333, 1334, 1335, 1336, 1337, 1338, 1339};
constexpr int IDC_SP_UNITARY_MODE = 1700;
constexpr int IDC_SP_AUTOMATIC_MODE = 1701;
constexpr int IDC_SP_AUTO_PARAMETERS = 1388;
constexpr int IDC_SP_ADDRESS_HEADER = 1933;
constexpr int IDC_SP_PORT_HEADER = 1327;
constexpr int IDC_SP_PROTOCOL_HEADER = 1328;
constexpr int IDC_SP_ADDRESS_ARROW = 1860;
constexpr int IDC_SP_PORT_ARROW = 1861;
constexpr int IDC_SP_PROTOCOL_ARROW = 1862;
constexpr int IDC_SP_BRACE = 1389;
constexpr int IDC_SP_STRIPES_LEFT = 1976;
constexpr int IDC_SP_STRIPES_RIGHT = 1942;
constexpr int IDC_SP_DESTINATION_TITLE = 1234;
constexpr int IDC_SP_SAVE_TITLE = 1235;
constexpr int IDC_SP_GENERATOR_TITLE = 1317;
constexpr int IDC_SP_FILENAME_TITLE = 1329;
// The page's message that re-validates every row.
constexpr int WM_REVALIDATE_ROWS = 0x784;

// Connection address and interface dialog (196) and its address choice (202).
constexpr int IDD_CONFIG_CNX = 196;
constexpr int IDC_CC_LIST_GROUP = 1877;
constexpr int IDC_CC_INTERFACES = 1875;
constexpr int IDC_CC_NOTE = 1930;
constexpr int IDC_CC_VERSION_GROUP = 1876;
constexpr int IDC_CC_VERSION_TEXT1 = 2053;
constexpr int IDC_CC_VERSION_TEXT2 = 2054;
// The three IP-version choices take the consecutive ids 1872..1874, and 1872/1873 repeat the
// assistant's sender/receiver radios.
constexpr int IDC_CC_IPV4_ONLY = 1872;
constexpr int IDC_CC_IPV6_ONLY = 1873;
constexpr int IDC_CC_AUTO_VERSION = 1874;
constexpr int IDC_CC_MULTIHOMED_GROUP = 1907;
// The address button has the number 3, like IDC_UNI_EDIT_LAWS and the assistant's Back button.
constexpr int IDC_CC_SELECT_ADDRESS = 3;
constexpr int IDC_CC_ADDRESS_LABEL = 1909;
constexpr int IDC_CC_ADDRESS_VALUE = 1910;
constexpr int IDC_CC_PORT_GROUP = 1912;
constexpr int IDC_CC_PORT_CHECK = 3281;
constexpr int IDC_CC_PORT_EDIT = 3283;
constexpr int IDC_CC_CURRENT_GROUP = 1901;
constexpr int IDC_CC_PORT_LABEL = 1904;
constexpr int IDC_CC_PORT_VALUE = 1911;
constexpr int IDC_CC_HOST_LABEL = 1898;
constexpr int IDC_CC_HOST_VALUE = 1903;
constexpr int IDC_CC_RESOLVED_LABEL = 1900;
constexpr int IDC_CC_RESOLVED_VALUE = 1905;
constexpr int IDC_CC_IPVERSION_LABEL = 1899;
constexpr int IDC_CC_IPVERSION_VALUE = 1908;
constexpr int IDC_CC_INTERFACE_LABEL = 1902;
constexpr int IDC_CC_INTERFACE_VALUE = 1906;
constexpr int IDD_SELECT_IPADDR = 202;
// Dialog 202 reuses 1876, 1910 and 1911, which in dialog 196 are the version group, the address
// value and the port value.
constexpr int IDC_SA_LIST = 1876;
constexpr int IDC_SA_TEXT = 1911;
constexpr int IDC_SA_GROUP = 1910;

// IPv6 packet-size offer (dialog 268): its two texts and the answers.
constexpr int IDD_IPV6_PACKET_SIZE = 268;
constexpr int IDC_IPV6_SIZE_TEXT1 = 2081;
constexpr int IDC_IPV6_SIZE_TEXT2 = 2082;
// These two results extend the IDOK/IDCANCEL set. IDNO_ALL has the same value as IDHELP, so the
// two cannot be told apart by value alone.
constexpr int IDYES_ALL = 8;
constexpr int IDNO_ALL = 9;

// Traffic generator parameters of one connection (dialog 139).
constexpr int IDD_PARAMETER_UNITARY = 139;
// The unitary dialog's plain buttons take the small numbers 3 to 5, below any of its other
// controls.
constexpr int IDC_UNI_EDIT_LAWS = 3;
constexpr int IDC_UNI_BROWSE = 4;
constexpr int IDC_UNI_HELP = 5;
constexpr int IDC_UNI_STEP1 = 15812;
constexpr int IDC_UNI_STEP1_TEXT = -1;  // plain labels without a number of their own
constexpr int IDC_UNI_STEP2 = 15813;
constexpr int IDC_UNI_STEP2_TEXT = -1;
constexpr int IDC_UNI_STEP3 = 2013;
constexpr int IDC_UNI_STEP3_TEXT = 2021;
// The law, packets and file type radios step by 10: 15322, 15332, 15342.
constexpr int IDC_UNI_TYPE_LAW = 15322;
constexpr int IDC_UNI_TYPE_PACKETS = 15332;
constexpr int IDC_UNI_TYPE_FILE = 15342;
constexpr int IDC_UNI_PACKETS_GROUP = 15792;
constexpr int IDC_UNI_PACKETS_LABEL = 15862;
constexpr int IDC_UNI_PACKETS_NUMBER = 15392;
constexpr int IDC_UNI_PACKETS_INFINITE = 15852;
constexpr int IDC_UNI_FILL_GROUP = 15872;
// Each fill mode has one radio and its own value fields. Fixed has one field, random a minimum and
// a maximum, alternate two values, and ramp a from, a to and a step.
constexpr int IDC_UNI_FILL_FIXED_RADIO = 15352;
constexpr int IDC_UNI_FILL_RANDOM_RADIO = 15362;
constexpr int IDC_UNI_FILL_ALTERNATE_RADIO = 15372;
constexpr int IDC_UNI_FILL_RAMP_RADIO = 15382;
constexpr int IDC_UNI_FILL_FIXED = 15402;
constexpr int IDC_UNI_FILL_RANDOM_MIN = 15412;
constexpr int IDC_UNI_FILL_RANDOM_MAX = 15452;
constexpr int IDC_UNI_FILL_ALTERNATE_1 = 15422;
constexpr int IDC_UNI_FILL_ALTERNATE_2 = 15462;
constexpr int IDC_UNI_FILL_RAMP_FROM = 15432;
constexpr int IDC_UNI_FILL_RAMP_TO = 15442;
constexpr int IDC_UNI_FILL_RAMP_STEP = 15472;
constexpr int IDC_UNI_LAW_GROUP = 15782;
constexpr int IDC_UNI_VOLUME_LAW = 15482;
constexpr int IDC_UNI_VOLUME_LAW_TEXT = 15752;
constexpr int IDC_UNI_FILE_GROUP = 15802;
constexpr int IDC_UNI_FILE_NAME = 15772;
constexpr int IDC_UNI_LOOP_LABEL = 1838;
constexpr int IDC_UNI_LOOP_COUNT = 1839;
constexpr int IDC_UNI_IDLE_LABEL = 1840;
constexpr int IDC_UNI_IDLE_TIME = 1841;
constexpr int IDC_UNI_SIZE_GROUP = 15822;
// The size group repeats the fill group's four modes with its own ids; here the ramp bounds are
// MIN/MAX rather than FROM/TO.
constexpr int IDC_UNI_SIZE_FIXED_RADIO = 15492;
constexpr int IDC_UNI_SIZE_RANDOM_RADIO = 15502;
constexpr int IDC_UNI_SIZE_ALTERNATE_RADIO = 15512;
constexpr int IDC_UNI_SIZE_RAMP_RADIO = 15522;
constexpr int IDC_UNI_SIZE_FIXED = 15532;
constexpr int IDC_UNI_SIZE_RANDOM_MIN = 15542;
constexpr int IDC_UNI_SIZE_RANDOM_MAX = 15582;
constexpr int IDC_UNI_SIZE_ALTERNATE_1 = 15552;
constexpr int IDC_UNI_SIZE_ALTERNATE_2 = 15592;
constexpr int IDC_UNI_SIZE_RAMP_MIN = 15562;
constexpr int IDC_UNI_SIZE_RAMP_MAX = 15572;
constexpr int IDC_UNI_SIZE_RAMP_STEP = 15602;
constexpr int IDC_UNI_DELAY_GROUP = 15832;
// The delay group adds a fifth mode, the law radio 1842 with its list 1844 and edit button 1845.
// These sit outside the 156xx–157xx range of the other four modes.
constexpr int IDC_UNI_DELAY_FIXED_RADIO = 15632;
constexpr int IDC_UNI_DELAY_RANDOM_RADIO = 15642;
constexpr int IDC_UNI_DELAY_ALTERNATE_RADIO = 15652;
constexpr int IDC_UNI_DELAY_RAMP_RADIO = 15662;
constexpr int IDC_UNI_DELAY_LAW_RADIO = 1842;
constexpr int IDC_UNI_DELAY_FIXED = 15672;
constexpr int IDC_UNI_DELAY_RANDOM_MIN = 15682;
constexpr int IDC_UNI_DELAY_RANDOM_MAX = 15722;
constexpr int IDC_UNI_DELAY_ALTERNATE_1 = 15692;
constexpr int IDC_UNI_DELAY_ALTERNATE_2 = 15732;
constexpr int IDC_UNI_DELAY_RAMP_MIN = 15702;
constexpr int IDC_UNI_DELAY_RAMP_MAX = 15712;
constexpr int IDC_UNI_DELAY_RAMP_STEP = 15742;
constexpr int IDC_UNI_DELAY_LAW = 1844;
constexpr int IDC_UNI_EDIT_DELAY_LAWS = 1845;
constexpr int IDC_UNI_RTT_GROUP = 15842;
constexpr int IDC_UNI_RTT_YES = 15612;
constexpr int IDC_UNI_RTT_NO = 15622;
constexpr int IDC_UNI_DSCP_GROUP = 1762;
constexpr int IDC_UNI_DSCP_LABEL = 1907;
constexpr int IDC_UNI_DSCP = 1761;
constexpr int IDC_UNI_TTL_GROUP = 1846;
constexpr int IDC_UNI_TTL_LABEL = 2066;
constexpr int IDC_UNI_TTL = 1847;
// The mean and rate groups (15843, 15844) follow the RTT group's 15842, but their controls are in
// the 176x range.
constexpr int IDC_UNI_MEAN_GROUP = 15843;
// The use-mean check is 1763 and its field is 1766, with the adjust-delay and adjust-size options
// at 1764 and 1765 in between. The use-rate check is 1767 and its field 1770, which is also
// IDC_GRAPH_SIDE_BOTH.
constexpr int IDC_UNI_USE_MEAN = 1763;
constexpr int IDC_UNI_MEAN_KBPS = 1766;
constexpr int IDC_UNI_ADJUST_DELAY = 1764;
constexpr int IDC_UNI_ADJUST_SIZE = 1765;
constexpr int IDC_UNI_RATE_GROUP = 15844;
constexpr int IDC_UNI_USE_RATE = 1767;
constexpr int IDC_UNI_PACKETS_PER_SECOND = 1770;

// Automatic-mode parameters (dialog 140).
constexpr int IDD_PARAMETER_AUTOMATIC = 140;
constexpr int IDC_AUTO_HELP = 1926;
constexpr int IDC_AUTO_NOTICE = 16262;
constexpr int IDC_AUTO_LAWS_GROUP = 16272;
constexpr int IDC_AUTO_START_GROUP = 16282;
constexpr int IDC_AUTO_START_LAW = 1650;
constexpr int IDC_AUTO_START_LAW_TEXT = 16302;
constexpr int IDC_AUTO_EDIT_START_LAWS = 16232;
constexpr int IDC_AUTO_VOLUME_GROUP = 16292;
// 15493 is one above IDC_UNI_SIZE_FIXED_RADIO and 15773 one above IDC_UNI_FILE_NAME. Despite being
// close, the numbers are unrelated.
constexpr int IDC_AUTO_VOLUME_LAW = 15493;
constexpr int IDC_AUTO_VOLUME_LAW_TEXT = 15773;
constexpr int IDC_AUTO_EDIT_VOLUME_LAWS = 16242;
constexpr int IDC_AUTO_SIZE_LABEL = 16322;
constexpr int IDC_AUTO_DATA_SIZE = 16252;

// Read-only sender page of scenario mode (dialog 229).
constexpr int IDD_AUTO_SENDER_STATS = 229;
// Row n is the first id plus n - 1: labels 1404..1419, destinations 1424..1439, ports 1440..1455.
// The protocols start at 1269, the same block as the sender parameters page's protocol column.
constexpr int IDC_AS_LABEL_FIRST = 1404;        // IDC_AS_LABEL_01..16, "Connection #01".."#16"
constexpr int IDC_AS_DESTINATION_FIRST = 1424;  // IDC_AS_DESTINATION_01..16
constexpr int IDC_AS_PORT_FIRST = 1440;         // IDC_AS_PORT_01..16
constexpr int IDC_AS_PROTOCOL_FIRST = 1269;     // IDC_AS_PROTOCOL_01..16
// IDC_AS_MODE_01..16: 1319, 1321 to 1325, 1330 to 1339 (AutoSenderModeId).
constexpr int IDC_AS_DESTINATION_GROUP = 1420;
// The headers 1421..1423 fill the gap between the destination group (1420) and the first
// destination (1424).
constexpr int IDC_AS_ADDRESS_HEADER = 1421;
constexpr int IDC_AS_PORT_HEADER = 1422;
constexpr int IDC_AS_PROTOCOL_HEADER = 1423;
constexpr int IDC_AS_STATS_GROUP = 1472;
constexpr int IDC_AS_NOTICE = 1936;
constexpr int IDC_AS_MODE_GROUP = 1938;
constexpr int IDC_AS_BUSY_BAR = 1939;
constexpr int IDC_AS_HEADING_FIRST = 1947;  // 1947..1953, the seven column headings
constexpr int IDC_AS_SEPARATOR_LIST = 1980;
constexpr int IDC_AS_MODE_STRIPES = 1981;
constexpr int IDC_AS_STATS_LIST = 1982;
// Both scenario pages' busy bars tick every 50 ms, the same period as the throughput page's bar.
constexpr int TIMER_AUTO_SENDER_BUSY = 1;
constexpr int TIMER_AUTO_RECEIVER_BUSY = 2;
constexpr int TIMER_AUTO_BUSY_MS = 50;

// Read-only receiver page of scenario mode (dialog 230). The four edits of
// row n (1..16) have the receiver page's row ids: address, port, protocol,
// working mode from AutoReceiverRowBase(n) on.
constexpr int IDD_AUTO_RECEIVER_STATS = 230;
constexpr int IDC_AR_ADDRESS_HEADER = 1230;
constexpr int IDC_AR_PORT_HEADER = 1231;
constexpr int IDC_AR_PROTOCOL_HEADER = 1232;
constexpr int IDC_AR_MODE_GROUP = 1396;
constexpr int IDC_AR_STATS_GROUP = 1397;
constexpr int IDC_AR_MODE_HEADER = 1398;
constexpr int IDC_AR_LABEL_FIRST = 1740;  // IDC_AR_LABEL_01..16
constexpr int IDC_AR_NOTICE = 1947;
constexpr int IDC_AR_BUSY_BAR = 1948;
constexpr int IDC_AR_HEADING_FIRST = 1954;  // 1954..1958, the five column headings
constexpr int IDC_AR_MODE_STRIPES = 1974;
constexpr int IDC_AR_STATS_LIST = 1978;
constexpr int IDC_AR_SEPARATOR_LIST = 1979;
constexpr int IDC_AR_LABEL_STRIPES = 1981;
constexpr int IDC_AR_LISTEN_GROUP = 1994;
constexpr int IDC_AR_FROM_GROUP = 1995;
// Add an offset to AutoReceiverRowBase(n) to get row n's edit. For example, row 3's port is 1030 +
// 1 = 1031, matching IDC_RX_PORT[2].
constexpr int IDC_AR_ADDRESS_OFFSET = 0;
constexpr int IDC_AR_PORT_OFFSET = 1;
constexpr int IDC_AR_PROTOCOL_OFFSET = 2;
constexpr int IDC_AR_MODE_OFFSET = 3;
// Row 1 starts at 1003 and row 2 at 1017, and after that rows are 13 ids apart. Row 16 gives 1017
// + 14 × 13 = 1199, which is IDC_RX_ADDRESS[15].
constexpr int AutoReceiverRowBase(int n) { return n == 1 ? 1003 : 1017 + (n - 2) * 13; }
// Row 1 is 1319, rows 2 to 6 are 1319 + n (1321..1325), and rows 7 to 16 are 1323 + n
// (1330..1339). This skips 1320 and 1326 to 1329.
constexpr int AutoSenderModeId(int n) { return n == 1 ? 1319 : (n <= 6 ? 1319 + n : 1323 + n); }
// Checks both formulas at their boundaries at compile time, so a changed constant that breaks the
// pattern stops the build.
static_assert(AutoReceiverRowBase(16) == 1199 && AutoSenderModeId(6) == 1325 && AutoSenderModeId(7) == 1330 &&
              AutoSenderModeId(16) == 1339);

// Receiver page (dialog 130). Row controls #01..#16 by row; object names end
// in the row number ("_01".."_16").
constexpr int IDD_RECEIVER = 130;
// Row n's address is at index n - 1, with port, protocol and mode at +1, +2 and +3. The row button
// is at +5 on every row. The row number is at +6, except row 1 where it is +12 (1015).
constexpr int IDC_RX_ADDRESS[16] = {1003, 1017, 1030, 1043, 1056, 1069, 1082, 1095,
                                    1108, 1121, 1134, 1147, 1160, 1173, 1186, 1199};
constexpr int IDC_RX_PORT[16] = {1004, 1018, 1031, 1044, 1057, 1070, 1083, 1096,
                                 1109, 1122, 1135, 1148, 1161, 1174, 1187, 1200};
constexpr int IDC_RX_PROTOCOL[16] = {1005, 1019, 1032, 1045, 1058, 1071, 1084, 1097,
                                     1110, 1123, 1136, 1149, 1162, 1175, 1188, 1201};
constexpr int IDC_RX_MODE[16] = {1006, 1020, 1033, 1046, 1059, 1072, 1085, 1098,
                                 1111, 1124, 1137, 1150, 1163, 1176, 1189, 1202};
constexpr int IDC_RX_ROW_BUTTON[16] = {1008, 1022, 1035, 1048, 1061, 1074, 1087, 1100,
                                       1113, 1126, 1139, 1152, 1165, 1178, 1191, 1204};
constexpr int IDC_RX_ROW_NUMBER[16] = {1015, 1023, 1036, 1049, 1062, 1075, 1088, 1101,
                                       1114, 1127, 1140, 1153, 1166, 1179, 1192, 1205};
// 1740 is also IDC_AR_LABEL_FIRST, so both receiver pages use 1740..1755 for their row labels.
constexpr int IDC_RX_ROW_LABEL_FIRST = 1740;  // "Connection #01".. (IDC_RX_ROW_LABEL_01)
constexpr int IDC_RX_INTERFACE_FIRST = 1878;  // IDC_RX_INTERFACE_01..
constexpr int IDC_RX_STATS_LIST = 1972;
constexpr int IDC_RX_HEADING_FIRST = 1954;  // 1954..1958, the five column headings
// These headers repeat the numbers 1230..1232 of dialog 230's headers.
constexpr int IDC_RX_ADDRESS_HEADER = 1230;
constexpr int IDC_RX_PORT_HEADER = 1231;
constexpr int IDC_RX_PROTOCOL_HEADER = 1232;
constexpr int IDC_RX_ADDRESS_ARROW = 1868;
constexpr int IDC_RX_PORT_ARROW = 1869;
constexpr int IDC_RX_PROTOCOL_ARROW = 1870;
// Start, stop and reset take the consecutive ids 1211..1213, just past row 16's last control
// (1205).
constexpr int IDC_RX_START = 1211;
constexpr int IDC_RX_STOP = 1212;
constexpr int IDC_RX_RESET_DISPLAY = 1213;
constexpr int IDC_RX_CHOOSE_COLUMNS = 1967;
// 1913, 2006 and 1939 repeat the sender statistics page's export title, status and busy ids.
constexpr int IDC_RX_EXPORT_GROUP = 1913;
constexpr int IDC_RX_EXPORT_PARAMS = 1921;
constexpr int IDC_RX_EXPORT_START = 1922;
constexpr int IDC_RX_EXPORT_STOP = 1923;
constexpr int IDC_RX_EXPORT_STATUS = 2006;
constexpr int IDC_RX_EXPORT_BUSY = 1939;
// 1994, 1995, 1396 and 1397 repeat dialog 230's listen, from, mode and statistics group ids.
constexpr int IDC_RX_LISTENING_TITLE = 1994;
constexpr int IDC_RX_COMING_FROM_TITLE = 1995;
constexpr int IDC_RX_MODE_TITLE = 1396;
constexpr int IDC_RX_STATS_TITLE = 1397;
