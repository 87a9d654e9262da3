#pragma once
// Saving the results of a scenario: the names the file dialog proposes, the
// automatic save into the part windows' files, and a save into a chosen file.
#include <string>
#include <vector>

#include "tool/execution/results_file.h"

namespace nv {

// The lines a save writes.
enum class ResultsSelection { Sender, Receiver, Both };

// The name the file dialog proposes: the stored name for that choice when it
// is not empty, else the scenario file's name without folder and extension
// (empty for a scenario that has no file yet) followed by "_Results",
// "_SenderResults" or "_ReceiverResults".
std::string ProposedResultsName(const std::string& storedName, const std::string& scenarioFile,
                                ResultsSelection which);

// Where the automatic save writes; the names are record (Windows-1252) texts.
// A name that is not a full path is taken in Folder (the scenario's folder,
// in the file system's form).
struct AutoSaveTarget {
    bool OneFile = true;
    std::string ResultsFile;
    std::string SenderResultsFile;
    std::string ReceiverResultsFile;
    std::string Folder;
};

// A file that could not be written: its full path (file system's form), the
// system's reason (errno, or a refusal of platform/text/user_file.h) and the
// Results Options field that names it ("Results file", "Sender results
// file", "Receiver results file").
struct SaveFailure {
    std::string Path;
    int Error = 0;
    std::string Field;
};

// One line of a message per failure: "path: reason", or for a blank name
// (which has no file to name) "field: reason".
std::string SaveFailureLine(const SaveFailure& failure);

// The file a results name of a scenario stands for: the name itself when it
// is a full path, else the name in folder.
std::string ResultsPathIn(const std::string& recordName, const std::string& folder);

// The automatic save: both parts into ResultsFile, or the sender part into
// SenderResultsFile and the receiver part into ReceiverResultsFile. False
// when a file cannot be written (every other one is written all the same;
// *failures gets each one that failed, in that order); an empty name cannot
// be written.
bool WriteAutoSave(const AutoSaveTarget& target, const std::vector<ResultLine>& sender,
                   const std::vector<ResultLine>& receiver, bool useLocalTime,
                   std::vector<SaveFailure>* failures = nullptr);

// Whether the automatic save could write its files, found without writing
// or leaving any: a file that exists is opened for writing and kept as it
// is, one that does not is made and removed at once. False when a file
// could not be written (*failures gets each one, in the save's order).
bool CheckAutoSave(const AutoSaveTarget& target, std::vector<SaveFailure>* failures = nullptr);

// Writes the selected parts into a file named in the file system's form;
// on failure *error gets the system's reason.
bool WriteResultsTo(const std::string& path, ResultsSelection which, const std::vector<ResultLine>& sender,
                    const std::vector<ResultLine>& receiver, bool useLocalTime, int* error = nullptr);

}  // namespace nv
