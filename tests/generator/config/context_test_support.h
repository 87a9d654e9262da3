#pragma once
// Helpers of the context record tests: byte images of files and a host that
// records what a load asked of the rest of the program.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "generator/config/context_file.h"

namespace nvtest {

using Bytes = std::vector<uint8_t>;

template <class T>
void Put(Bytes& b, std::size_t off, T v) {
    std::memcpy(b.data() + off, &v, sizeof v);
}

inline void PutText(Bytes& b, std::size_t off, const std::string& s) {
    // Writes s.size() + 1 bytes, the terminating zero included, so that many bytes must fit from
    // off.
    std::memcpy(b.data() + off, s.c_str(), s.size() + 1);
}

template <class T>
T Get(const Bytes& b, std::size_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

inline Bytes RecordBytes(const ContextRecord& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    // Copies all sizeof r bytes of the object in memory order, padding included.
    return Bytes(p, p + sizeof r);
}

class RecordingHost : public nv::ContextHost {
public:
    bool scenario = false;
    int busyDepth = 0;
    bool busyEverSet = false;
    int senderResets = 0, receiverResets = 0, exportCloses = 0, titleUpdates = 0, restarts = 0, defaults = 0;
    int reloadSender = 0, reloadReceiver = 0, buttonUpdates = 0;
    std::vector<std::string> errors, warnings, recent;
    std::string pendingSender, pendingReceiver;
    bool autoComplete = false;

    void SetBusy(bool busy) override {
        // A depth, not a flag: each true adds one and each false takes one away, so paired calls
        // end at 0. busyEverSet stays true once any true call has come.
        busyDepth += busy ? 1 : -1;
        busyEverSet = busyEverSet || busy;
    }
    void UpdateMainButtons() override { ++buttonUpdates; }
    bool ScenarioRunning() const override { return scenario; }
    void OnContextDefaults() override { ++defaults; }
    void CloseExportFiles() override { ++exportCloses; }
    void ResetSenderRuntime() override { ++senderResets; }
    void ResetReceiverRuntime() override { ++receiverResets; }
    void SetAutoCompleteEnabled(bool e) override { autoComplete = e; }
    void ReloadPages(bool s, bool r) override {
        // A bool adds 0 or 1, so these count how many calls asked for each side.
        reloadSender += s;
        reloadReceiver += r;
    }
    void UpdateWindowTitle() override { ++titleUpdates; }
    void AddToRecentFileList(const std::string& p) override { recent.push_back(p); }
    void RestartFileReceiver() override { ++restarts; }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowWarning(const std::string& t) override { warnings.push_back(t); }
    // Keeps only the latest text for each side; a later call replaces it, even with an empty text.
    void SetPendingLoadError(bool sender, const std::string& t) override {
        (sender ? pendingSender : pendingReceiver) = t;
    }
};

// Installs a recording host for the life of the object.
struct ScopedHost {
    RecordingHost host;
    ScopedHost() { nv::SetContextHost(&host); }
    ~ScopedHost() { nv::SetContextHost(nullptr); }
};

}  // namespace nvtest
