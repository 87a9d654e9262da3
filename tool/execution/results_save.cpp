#include "tool/execution/results_save.h"

#include <cerrno>
#include <filesystem>

#include "platform/text/file_name.h"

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
    if (path.empty()) {
        if (error) *error = ENOENT;
        return false;
    }
    const bool withSender = which != ResultsSelection::Receiver;
    const bool withReceiver = which != ResultsSelection::Sender;
    return WriteFileReplacing(
        path, FormatResultsFile(withSender ? &sender : nullptr, withReceiver ? &receiver : nullptr, useLocalTime),
        error);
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
