#pragma once
// The generator's string table: number -> text (Windows-1252 bytes).

// The text of a string number; "" for a number the table does not hold.
const char* LoadStringText(int id);
// Whether the table is sorted with unique numbers (a test checks it).
bool StringTableIsSorted();

// String numbers used by name.
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDS_RPC_INTERFACE_UNAVAILABLE = 124;
constexpr int IDS_RPC_PORT_UNAVAILABLE = 125;
constexpr int IDS_FT_ACTIVE_RECEIVING = 126;
constexpr int IDS_FT_RECEIVER_NOT_INTERRUPTED = 127;
constexpr int IDS_FT_INVALID_PORT = 128;
constexpr int IDS_FT_CONNECTION_CLOSED = 129;
constexpr int IDS_FT_CONNECTION_ERROR = 130;
constexpr int IDS_FT_CANT_CREATE_DESTINATION = 131;
constexpr int IDS_FT_REMOTE_UNREACHABLE = 132;
constexpr int IDS_FT_RESOURCE_ERROR = 133;
constexpr int IDS_FT_INTERNAL_ERROR = 134;
constexpr int IDS_FT_REMOTE_CLOSED = 135;
constexpr int IDS_FT_INACTIVITY_TIMEOUT = 136;
constexpr int IDS_FT_CANT_SEND = 137;
constexpr int IDS_FT_PROTOCOL_ERROR = 139;
constexpr int IDS_FT_ABORTED = 140;
constexpr int IDS_FT_REMOTE_FILE_UNKNOWN = 141;
constexpr int IDS_FT_WRITE_ERROR = 142;
constexpr int IDS_FT_SUCCESS = 143;
constexpr int IDS_FT_PORT_IN_USE = 144;
constexpr int IDS_FT_RECEIVER_FAILED = 145;
constexpr int IDS_ONLY_ONE_INSTANCE = 146;
constexpr int IDS_NO_INSTANCE_PROTECTION = 147;
constexpr int IDS_WINSOCK_REQUIRED = 148;
constexpr int IDS_NO_TIMER = 150;
constexpr int IDS_DOWNLOAD_IN_PROGRESS_EXIT = 151;
constexpr int IDS_RECEIVER_NOT_INTERRUPTED = 152;
constexpr int IDS_STOP_BEFORE_OPEN = 158;
constexpr int IDS_MULTIPLE_INSTANCE_NOTICE = 248;
constexpr int IDS_ASSISTANT_PC2_READY = 252;
constexpr int IDS_IPV6_PACKET_SIZE = 162;
constexpr int IDS_PARAMETERS_TIP = 195;
constexpr int IDS_INTERFACE_TIP = 213;
constexpr int IDS_COPY_ADDRESS_TIP = 221;
constexpr int IDS_CHANGE_PORT_TIP = 222;
constexpr int IDS_SELECT_PROTOCOL_TIP = 223;
