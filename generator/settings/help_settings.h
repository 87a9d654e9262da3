#pragma once
// The user guide's values in the machine settings (written by the
// installation): the reader's time-out, the guide's certifying date and the
// page of each help topic.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// "AcroReadTimer" x 1000: how long to keep trying to reach the reader and
// the time-out of each command. 5,000 until a value has been read; a
// missing value leaves the last one.
extern std::atomic<int32_t> g_AcroReadTimerMs;

struct HelpSettings {
    bool keyFound = false;                  // the machine product key exists
    std::optional<std::string> acroReadInfo;  // "AcroReadInfo", "%4.4d%2.2d%2.2d..."
    std::optional<uint32_t> page;             // the topic's page, from 1; absent when not a DWORD
};

// Reads the machine product key for topic (for example "HELP-MENU") and
// updates g_AcroReadTimerMs when "AcroReadTimer" is a DWORD.
HelpSettings ReadHelpSettings(const char* topic);
