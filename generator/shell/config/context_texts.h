/*
 * Message and title texts for resetting, opening, reading and saving context files. The trailing
 * numbers are their string table entries, and two of the texts take printf-style %s arguments.
 */
#pragma once
// Message texts of the context files (string table entries 153 to 163).
namespace nv::texts {
inline constexpr const char* kStopBeforeNew =  // 153
    "You should stop all incoming and outgoing connections before resetting the current context.";
inline constexpr const char* kDownloadInProgress =  // 154
    "File downloading is in progress. Please retry later.";
inline constexpr const char* kInvalidContextSize = "Invalid context file size.";  // 155
inline constexpr const char* kNotAContext =  // 156, %s = path
    "The file [%s] is not a Netvolley V2 context. The file is unknown.";
inline constexpr const char* kStopBeforeOpen =  // 158
    "You should stop all incoming and outgoing connections before openning a context.";
inline constexpr const char* kCannotCreateContext = "Can't create the context file.";  // 159
inline constexpr const char* kSaveChanges = "Would you like to save the parameters changes?";  // 160
// The two %s come in order: the path first, then the system's error text. Swapped arguments would
// put the error text in the brackets meant for the file.
inline constexpr const char* kCannotRead =  // 163, %s = path, %s = system error text
    "Netvolley V2 can't read the file [%s]. Returned error: [%s]";
// These failure variants repeat the 153 and 154 texts behind a failure prefix and have no entry
// number of their own.
inline constexpr const char* kNewRefusedConnections =
    "Load a new context failed! You should stop all incoming and outgoing connections before resetting the "
    "current context.";
inline constexpr const char* kNewRefusedDownload = "Load a new context failed! File downloading is in progress.";
inline constexpr const char* kProgramTitle = "Netvolley V2 Zentrel";
// Starts with a separator so that it reads as a continuation of a title.
inline constexpr const char* kScenarioTitleSuffix = " - The Automation Tool is executing a scenario";
}  // namespace nv::texts
