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
    const bool withSender = which != ResultsSelection::Receiver;
    const bool withReceiver = which != ResultsSelection::Sender;
    return WriteFileReplacing(
        path, FormatResultsFile(withSender ? &sender : nullptr, withReceiver ? &receiver : nullptr, useLocalTime),
        error);
}

namespace {

// The files of an automatic save, in the order it writes them.
std::vector<std::string> AutoSavePaths(const AutoSaveTarget& target) {
    auto path = [&](const std::string& name) {
        return name.empty() ? std::string() : ResultsPathIn(name, target.Folder);
    };
    if (target.OneFile) return {path(target.ResultsFile)};
    return {path(target.SenderResultsFile), path(target.ReceiverResultsFile)};
}

// 0 when the file could be written, else the system's reason.
int WritableError(const std::string& path) {
    if (const int refused = UserFileNameError(path); refused != 0) return refused;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return 0;
    }
    if (errno != EEXIST) return errno;
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

}  // namespace

bool CheckAutoSave(const AutoSaveTarget& target, SaveFailure* failure) {
    for (const std::string& path : AutoSavePaths(target)) {
        if (const int error = WritableError(path)) {
            if (failure) *failure = SaveFailure{path, error};
            return false;
        }
    }
    return true;
}

bool WriteAutoSave(const AutoSaveTarget& target, const std::vector<ResultLine>& sender,
                   const std::vector<ResultLine>& receiver, bool useLocalTime, SaveFailure* failure) {
    auto write = [&](const std::string& recordName, ResultsSelection which) {
        const std::string path = recordName.empty() ? std::string() : ResultsPathIn(recordName, target.Folder);
        int error = 0;
        if (WriteResultsTo(path, which, sender, receiver, useLocalTime, &error)) return true;
        if (failure) *failure = SaveFailure{path, error};
        return false;
    };
    if (target.OneFile) return write(target.ResultsFile, ResultsSelection::Both);
    return write(target.SenderResultsFile, ResultsSelection::Sender) &&
           write(target.ReceiverResultsFile, ResultsSelection::Receiver);
}

}  // namespace nv
