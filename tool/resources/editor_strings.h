#pragma once
// Texts of the command editing windows (string numbers of the tool's table).

constexpr int IDS_SELECT_ONE_CONNECTION = 61248;
constexpr int IDS_CONTEXT_EXTENSION = 61251;
constexpr int IDS_CONTEXT_FILENAME_MISSING = 61252;
constexpr int IDS_COUNTER_NOT_POSITIVE = 61253;
constexpr int IDS_REFRESH_TIME_RANGE = 61257;
constexpr int IDS_SAMPLING_PERIOD_RANGE = 61258;
constexpr int IDS_COMMAND_LINE_MISSING = 61272;
// A path or command line that a scenario line cannot hold as it is.
constexpr int IDS_TEXT_NOT_STORABLE = 61295;
constexpr int IDS_PATH_TOO_LONG = 61296;

// The text of one of the numbers above; "" for another number.
inline const char* EditorString(int id) {
    switch (id) {
        case IDS_SELECT_ONE_CONNECTION: return "You must select at least one connection";
        case IDS_CONTEXT_EXTENSION:
            return "Note: the context files of the Netvolley V2 application have the \".ctx\" extension.";
        case IDS_CONTEXT_FILENAME_MISSING: return "Please specify a filename as context file.";
        case IDS_COUNTER_NOT_POSITIVE: return "Counter must be an integer bigger than 0.";
        case IDS_REFRESH_TIME_RANGE: return "Use an integer between 1 and 60 to specify the refresh time.";
        case IDS_SAMPLING_PERIOD_RANGE:
            return "Use an integer between 1 and 60 to specify the throughput sampling period.";
        case IDS_COMMAND_LINE_MISSING: return "You must specify a command line";
        case IDS_TEXT_NOT_STORABLE:
            return "This text holds characters that a scenario file can't store. Please use another name or path.";
        case IDS_PATH_TOO_LONG: return "This path is longer than the 255 characters that a scenario line can hold.";
        default: return "";
    }
}
