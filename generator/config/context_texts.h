#pragma once
// Texts of the context commands that the string table does not hold.
namespace nv::texts {
inline constexpr const char* kNewRefusedConnections =
    "Load a new context failed! You should stop all incoming and outgoing connections before resetting the "
    "current context.";
inline constexpr const char* kNewRefusedDownload =
    "Load a new context failed! File downloading is in progress.";
inline constexpr const char* kProgramTitle = "Netvolley V2 Zentrel";
inline constexpr const char* kScenarioTitleSuffix = " - The Automation Tool is executing a scenario";
}  // namespace nv::texts

// String numbers of the context commands.
constexpr int IDS_STOP_BEFORE_NEW = 153;
constexpr int IDS_DOWNLOAD_IN_PROGRESS = 154;
constexpr int IDS_INVALID_CONTEXT_SIZE = 155;
constexpr int IDS_NOT_A_CONTEXT = 156;  // %s = path
constexpr int IDS_CANNOT_CREATE_CONTEXT = 159;
constexpr int IDS_SAVE_CHANGES = 160;
constexpr int IDS_CANNOT_READ_FILE = 163;  // %s = path, %s = system error text
