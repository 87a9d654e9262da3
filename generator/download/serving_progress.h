#pragma once
// What the download listener shows while it serves a connection: the
// progress window (DownLoadRemote) implements this, and registers itself
// while it exists. Every call may come from the listener's thread and
// returns at once (the window takes the texts on the GUI thread).
#include <cstdint>
#include <functional>
#include <string>

namespace nv::ft {

class ServingProgress {
public:
    virtual ~ServingProgress() = default;
    // Clears the five texts, sets the port and the downloader's address,
    // shows the window, gives it the focus and raises it.
    virtual void BeginServing(const std::string& peerAddress, unsigned port) = 0;
    // The requested path (Windows-1252 bytes).
    virtual void SetRequestedPath(const std::string& path) = 0;
    // The volume to send; the remaining volume shows "0" until the first block.
    virtual void SetVolume(uint64_t size) = 0;
    virtual void SetRemaining(uint64_t remaining) = 0;
    // Hides the window.
    virtual void EndServing() = 0;
};

// The window registers itself while it exists (null: none).
void RegisterServingProgress(ServingProgress* progress);
void UnregisterServingProgress(ServingProgress* progress);
bool ServingProgressExists();
// Runs fn with the registered window, when there is one; the window cannot go
// away meanwhile.
void WithServingProgress(const std::function<void(ServingProgress&)>& fn);

}  // namespace nv::ft
