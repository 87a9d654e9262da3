#pragma once
// The calling thread (a test's GUI thread) in a network namespace of its own,
// with only its loopback up (no route out), and, when asked for, a mount
// namespace whose /etc/resolv.conf names a name server of the test on
// 127.0.0.1. Threads that the calling thread starts afterwards (send threads,
// lookups) share both. Everything goes, and the thread returns to its own
// namespaces, when the object does: every thread started meanwhile must have
// ended by then.
//
// The name server answers A queries for every name under ".nvtest" with
// 127.0.0.1 (AAAA queries get no address), others with "no such name". It
// answers after a delay the test sets, or never when silent; the resolver
// waits 5 s for an answer and asks once.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace nvtest {

class PrivateNetwork {
public:
    explicit PrivateNetwork(bool nameServer);
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // Empty when the namespaces (and the name server) are ready, else why not.
    const std::string& why() const { return why_; }

    void SetAnswerDelayMs(int ms) { delayMs_.store(ms); }
    void SetSilent(bool silent) { silent_.store(silent); }
    // The A queries received for name (lower case, without the final dot).
    int Queries(const std::string& name) const;
    // Queries received and not answered yet (a lookup in progress).
    int Waiting() const { return waiting_.load(); }
    // Runs a command of the "ip" tool in the namespace; true when it succeeded.
    static bool Ip(const std::string& arguments);

private:
    bool EnterNamespaces(bool mounts);
    bool StartNameServer();
    void Serve();

    std::string why_;
    int homeNet_ = -1;
    int homeMounts_ = -1;
    bool inNet_ = false;
    bool inMounts_ = false;
    std::string resolvConf_;
    int socket_ = -1;
    int wake_[2] = {-1, -1};
    std::thread server_;
    std::atomic<int> delayMs_{0};
    std::atomic<bool> silent_{false};
    std::atomic<int> waiting_{0};
    mutable std::mutex lock_;
    std::map<std::string, int> queries_;
};

}  // namespace nvtest
