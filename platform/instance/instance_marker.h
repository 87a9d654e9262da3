#pragma once
// Per-user instance markers: Unix stream sockets in the user's runtime
// folder. A marker is claimed atomically by bind; a socket file left by a
// process that died is found by a connect probe and replaced. The same
// socket carries the local messages between instances (stop request,
// close, bring to top), accepted only from processes of the same user.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace nv {

enum class InstanceMessage : uint8_t { Stop = 1, Close = 2, BringToTop = 3 };

// The message's bytes on the socket, and their reading (nullopt: not a message).
std::string EncodeInstanceMessage(InstanceMessage m);
std::optional<InstanceMessage> DecodeInstanceMessage(std::string_view bytes);

// The runtime folder of the login session of a process whose
// XDG_RUNTIME_DIR is run (null or empty: it has none, as the lines of cron):
// run itself, or else the folder the system makes for every session of the
// user, /run/user/<uid>, when it is a folder of ours with mode 0700 (tests
// stand a folder of theirs for /run/user in NV_LOGIN_RUNTIME_ROOT); empty
// when neither. So a program started by cron finds the instances of the
// desktop session.
std::string SessionRuntimeFolder(const char* run);

// That folder of this process when it is a folder of ours with mode 0700,
// else a 0700 folder of ours under /tmp ("nv-<uid>"); empty when neither
// can be had. A
// runtime folder whose path leaves a socket's address no room for the
// markers' names is stood in for by a 0700 folder of ours in that one,
// named after a hash of its path ("nv-<uid>/run-<16 hex digits>").
std::filesystem::path InstanceFolder();

// Why InstanceFolder() is empty: the folder it could not use, what is wrong
// with it and what to do; empty when the folder can be had.
std::string InstanceFolderFault();

// The marker on which one process of a program takes its messages
// ("<program>.<pid>", for example "NetvolleyV2Zentrel.1234").
std::string ProcessMarkerName(const std::string& program, uint32_t pid);

// Whether a live process holds the marker (connect probe). The probe never
// waits: a holder that takes no connection (stopped, its queue full) counts
// as running.
bool IsInstanceRunning(const std::string& name);

// The process that holds the marker (its socket's peer credentials);
// nullopt when nobody holds it or it takes no connection now.
std::optional<uint32_t> MarkerHolder(const std::string& name);

// Sends one message to the holder of the marker; false when nobody holds it
// or it takes no connection now (never waits for it).
bool SendInstanceMessage(const std::string& name, InstanceMessage m);

enum class Delivery {
    Delivered,  // the holder has read the message
    Nobody,     // no live process holds the marker
    NoAnswer,   // the holder took no connection, or did not read, in time
    Failed,     // the marker could not be used (why says how)
};

// Sends one message and waits, at most waitMs, until the holder has read
// it. why (when given) is set to the reason of every result but Delivered.
Delivery DeliverInstanceMessage(const std::string& name, InstanceMessage m, int waitMs,
                                std::string* why = nullptr);

// Removes the marker when no live process holds it (its socket and its lock
// file); true when it was removed.
bool RemoveStaleMarker(const std::string& name);

// Removes the process markers of program ("<program>.<pid>") that no live
// process holds, and the lock files they left. Returns how many markers went.
int RemoveStaleProcessMarkers(const std::string& program);

class InstanceMarker {
public:
    enum class ClaimResult { Claimed, AlreadyRunning, Failed };
    using Handler = std::function<void(InstanceMessage)>;

    // Claims the marker. On Claimed the returned object holds it and serves
    // messages on its own thread, calling handler there (set before any
    // message can arrive). Failed: errno tells why.
    static std::unique_ptr<InstanceMarker> Claim(const std::string& name, Handler handler, ClaimResult& result);
    ~InstanceMarker();  // stops and joins the thread, removes the socket and lock files
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Messages refused because they came from another user or were malformed.
    uint32_t refused() const { return refused_.load(std::memory_order_relaxed); }

private:
    InstanceMarker(int fd, int wakeFd, std::filesystem::path path, Handler handler);
    void Serve();

    int fd_;
    int wakeFd_;
    std::filesystem::path path_;
    Handler handler_;
    std::atomic<uint32_t> refused_{0};
    std::thread thread_;
};

}  // namespace nv
