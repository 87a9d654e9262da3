#pragma once
// The automation tool's string table: number -> text (Windows-1252 bytes).

// The text of a string number; "" for a number the table does not hold.
const char* ToolString(int id);
// Whether the table is sorted with unique numbers (a test checks it).
bool ToolStringTableIsSorted();

// String numbers used by name.
constexpr int IDS_SOCKETS_INIT_FAILED = 104;
constexpr int IDS_APP_PROFILE_NAME = 57344;
constexpr int IDS_INDICATOR_MODE = 59145;
constexpr int IDS_ONLY_ONE_TOOL = 61218;
constexpr int IDS_NO_TOOL_PROTECTION = 61219;
constexpr int IDS_TOO_MANY_SCENARIOS = 61220;
constexpr int IDS_CANT_CREATE_SCENARIO = 61229;
constexpr int IDS_CANT_OPEN_SCENARIO = 61230;
constexpr int IDS_SAVE_CHANGES = 61231;
constexpr int IDS_NOT_A_SCENARIO = 61232;
constexpr int IDS_ALREADY_OPENED = 61233;
constexpr int IDS_CLOSE_TOOL = 61235;
constexpr int IDS_CLOSE_TOOL_RUNNING = 61236;
constexpr int IDS_CANT_CREATE_TEXT = 61238;
constexpr int IDS_LINE_LIMIT = 61239;
constexpr int IDS_SELECT_ONE_CONNECTION = 61248;
// The generator link.
constexpr int IDS_GENERATOR_NOT_STARTED = 61223;
constexpr int IDS_RPC_DATA_LINK_FAILED = 61246;
constexpr int IDS_RPC_CANT_CONNECT = 61247;
constexpr int IDS_CONTEXT_EXTENSION = 61251;
constexpr int IDS_CONTEXT_FILENAME_MISSING = 61252;
constexpr int IDS_COUNTER_NOT_POSITIVE = 61253;
constexpr int IDS_REFRESH_TIME_RANGE = 61257;
constexpr int IDS_SAMPLING_PERIOD_RANGE = 61258;
constexpr int IDS_COMMAND_LINE_MISSING = 61272;
// Parameter pages of the connection and statistics commands.
constexpr int IDS_NOTE_SENDER_COLUMNS = 229;
constexpr int IDS_NOTE_RECEIVER_COLUMNS = 230;
constexpr int IDS_MAX_5_ITEMS = 61216;
constexpr int IDS_MAX_7_ITEMS = 61217;
constexpr int IDS_MAX_SIZE_POSITIVE = 61249;
constexpr int IDS_EXPORT_INCOMPLETE = 61250;
constexpr int IDS_SET_CNX_NOTHING = 61255;
constexpr int IDS_PORT_RANGE = 61256;
constexpr int IDS_VOLUME_MISSING = 61259;
constexpr int IDS_VOLUME_NOT_POSITIVE = 61260;
constexpr int IDS_DURATION_NOT_POSITIVE = 61261;
constexpr int IDS_THROUGHPUT_MISSING = 61262;
constexpr int IDS_THROUGHPUT_NOT_POSITIVE = 61263;
constexpr int IDS_PACKET_SIZE_RANGE = 61264;
constexpr int IDS_DELAY_NEGATIVE = 61265;
constexpr int IDS_DSCP_RANGE = 61297;
constexpr int IDS_ABSORBER_FILE = 61266;
constexpr int IDS_ECHOER_FILE = 61267;
constexpr int IDS_SELECT_ONE_COLUMN = 61271;
// A path or command line that a scenario line cannot hold as it is.
constexpr int IDS_TEXT_NOT_STORABLE = 61295;
constexpr int IDS_PATH_TOO_LONG = 61296;
// Results saving and the Results Options dialog.
constexpr int IDS_CANT_CREATE_RESULTS = 61234;
constexpr int IDS_TWO_RESULTS_FILES_MISSING = 61240;
constexpr int IDS_ONE_RESULTS_FILE_MISSING = 61241;
constexpr int IDS_PERIOD_NOT_POSITIVE = 61242;
