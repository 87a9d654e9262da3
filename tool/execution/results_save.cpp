#include "tool/execution/results_save.h"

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

bool WriteResultsTo(const std::string& path, ResultsSelection which, const std::vector<ResultLine>& sender,
                    const std::vector<ResultLine>& receiver, bool useLocalTime) {
    if (path.empty()) return false;
    const bool withSender = which != ResultsSelection::Receiver;
    const bool withReceiver = which != ResultsSelection::Sender;
    return WriteFileReplacing(path, FormatResultsFile(withSender ? &sender : nullptr,
                                                      withReceiver ? &receiver : nullptr, useLocalTime));
}

bool WriteAutoSave(const AutoSaveTarget& target, const std::vector<ResultLine>& sender,
                   const std::vector<ResultLine>& receiver, bool useLocalTime) {
    auto write = [&](const std::string& recordName, ResultsSelection which) {
        return !recordName.empty() &&
               WriteResultsTo(FileSystemName(recordName), which, sender, receiver, useLocalTime);
    };
    if (target.OneFile) return write(target.ResultsFile, ResultsSelection::Both);
    return write(target.SenderResultsFile, ResultsSelection::Sender) &&
           write(target.ReceiverResultsFile, ResultsSelection::Receiver);
}

}  // namespace nv
