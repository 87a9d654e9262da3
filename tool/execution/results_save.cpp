/*
 * Works out the names and paths of results files and writes them, either as one chosen file or as
 * the automatic save. WriteResultsTo refuses an unsuitable name, then formats the selected parts
 * and replaces the file. AutoSaveFiles lists one or two files in a fixed order. CheckAutoSave and
 * WriteAutoSave both use that list: the first only tests whether each file can be written, the
 * second writes each one. Both go through every file and record one SaveFailure per failed file
 * instead of stopping at the first.
 */
#include "tool/execution/results_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/text/file_name.h"
#include "platform/text/user_file.h"

namespace nv {

std::string ProposedResultsName(const std::string& storedName, const std::string& scenarioFile,
                                ResultsSelection which) {
    if (!storedName.empty()) return storedName;
    // stem drops the folder and the last extension: "/tests/login.scn" gives "login", and then
    // "login_SenderResults".
    std::string name = scenarioFile.empty() ? std::string() : std::filesystem::path(scenarioFile).stem().string();
    switch (which) {
        case ResultsSelection::Both: return name + "_Results";
        case ResultsSelection::Sender: return name + "_SenderResults";
        case ResultsSelection::Receiver: return name + "_ReceiverResults";
    }
    return name;
}

std::string ResultsPathIn(const std::string& recordName, const std::string& folder) {
    const std::filesystem::path name(FileSystemName(recordName));
    // A full path or an empty folder leaves the name as it is. Otherwise lexically_normal folds
    // "." and ".." without touching the disk: folder "/s/a" with "../r.txt" gives "/s/r.txt".
    if (name.is_absolute() || folder.empty()) return name.string();
    return (std::filesystem::path(folder) / name).lexically_normal().string();
}

bool WriteResultsTo(const std::string& path, ResultsSelection which, const std::vector<ResultLine>& sender,
                    const std::vector<ResultLine>& receiver, bool useLocalTime, int* error) {
    // A blank name, a folder, a FIFO or a device is no results file.
    if (const int refused = UserFileNameError(path); refused != 0) {
        if (error) *error = refused;
        return false;
    }
    // A null pointer makes FormatResultsFile leave out that part's block, so Both writes the two
    // blocks and Sender or Receiver writes one.
    const bool withSender = which != ResultsSelection::Receiver;
    const bool withReceiver = which != ResultsSelection::Sender;
    return WriteFileReplacing(
        path, FormatResultsFile(withSender ? &sender : nullptr, withReceiver ? &receiver : nullptr, useLocalTime),
        error);
}

std::string SaveFailureLine(const SaveFailure& failure) {
    // A blank name has no file to name: its field says which one it is.
    if (failure.Path.empty() || failure.Error == kFileNameBlank) return failure.Field + ": " + FileReason(failure.Error);
    return FileAndReason(failure.Path, failure.Error);
}

namespace {

// One file of an automatic save: the field that names it, its path and the
// parts it holds.
struct AutoSaveFile {
    const char* field;
    std::string path;
    ResultsSelection which;
};

// The files of an automatic save, in the order it writes them.
std::vector<AutoSaveFile> AutoSaveFiles(const AutoSaveTarget& target) {
    auto path = [&](const std::string& name) {
        // An empty name stays empty rather than becoming the folder's path, so it is refused and
        // reported under its own field.
        return name.empty() ? std::string() : ResultsPathIn(name, target.Folder);
    };
    if (target.OneFile) return {{"Results file", path(target.ResultsFile), ResultsSelection::Both}};
    return {{"Sender results file", path(target.SenderResultsFile), ResultsSelection::Sender},
            {"Receiver results file", path(target.ReceiverResultsFile), ResultsSelection::Receiver}};
}

// 0 when the file could be written, else the system's reason.
int WritableError(const std::string& path) {
    if (const int refused = UserFileNameError(path); refused != 0) return refused;
    // O_EXCL creates the file only when it is absent, so the file removed just below is always the
    // one this probe made.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return 0;
    }
    if (errno != EEXIST) return errno;
    // An existing file is opened for writing without truncation, so its contents stay as they are;
    // O_NONBLOCK keeps the open from waiting.
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

}  // namespace

bool CheckAutoSave(const AutoSaveTarget& target, std::vector<SaveFailure>* failures) {
    bool ok = true;
    for (const AutoSaveFile& f : AutoSaveFiles(target)) {
        // A failure does not stop the loop, so every file is checked and reported.
        if (const int error = WritableError(f.path)) {
            if (failures) failures->push_back(SaveFailure{f.path, error, f.field});
            ok = false;
        }
    }
    return ok;
}

bool WriteAutoSave(const AutoSaveTarget& target, const std::vector<ResultLine>& sender,
                   const std::vector<ResultLine>& receiver, bool useLocalTime, std::vector<SaveFailure>* failures) {
    bool ok = true;
    for (const AutoSaveFile& f : AutoSaveFiles(target)) {
        int error = 0;
        // WriteResultsTo sets error, so each SaveFailure carries the reason for its own file.
        if (WriteResultsTo(f.path, f.which, sender, receiver, useLocalTime, &error)) continue;
        if (failures) failures->push_back(SaveFailure{f.path, error, f.field});
        ok = false;
    }
    return ok;
}

}  // namespace nv
