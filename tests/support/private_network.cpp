#include "tests/support/private_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace nvtest {
namespace {

using Clock = std::chrono::steady_clock;

// A new network namespace starts with its loopback down, so the current flags are read and written
// back with IFF_UP added; false if either ioctl fails.
bool LoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    close(fd);
    return up;
}

// The question's name (lower case, dots between labels) and its type; false
// for a message that is not one plain question.
bool ReadQuestion(const uint8_t* m, std::size_t n, std::string* name, int* type, std::size_t* end) {
    // Needs the 12-byte DNS header, the response bit clear, and a question count of exactly 1.
    if (n < 12 || (m[2] & 0x80) || m[4] != 0 || m[5] != 1) return false;
    std::size_t at = 12;
    name->clear();
    while (at < n && m[at] != 0) {
        const std::size_t len = m[at];
        // A length over 63 (a compression pointer among them) or a label running past the message
        // rejects it.
        if (len > 63 || at + 1 + len > n) return false;
        if (!name->empty()) *name += '.';
        for (std::size_t k = 0; k < len; ++k)
            *name += static_cast<char>(std::tolower(static_cast<unsigned char>(m[at + 1 + k])));
        at += 1 + len;
    }
    // The zero byte ends the name and is followed by two bytes of type and two of class. For
    // "a.nvtest" at 12, the zero is at 21, the type is in 22–23, and end is 26.
    if (at + 5 > n) return false;
    *type = (m[at + 1] << 8) | m[at + 2];
    *end = at + 5;
    return true;
}

// Only names with at least one label before ".nvtest": "x.nvtest" matches, "nvtest" and ".nvtest"
// do not.
bool Known(const std::string& name) {
    const std::string tail = ".nvtest";
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The answer to a question: 127.0.0.1 for an A query of a known name, no
// address for its other queries, "no such name" for another name.
std::vector<uint8_t> Answer(const uint8_t* m, std::size_t questionEnd, const std::string& name, int type) {
    // Header and question are copied as asked, keeping the id and a question count of 1; anything
    // after the question is dropped, so the authority and additional counts below are zeroed.
    std::vector<uint8_t> a(m, m + questionEnd);
    const bool known = Known(name);
    const bool address = known && type == 1;
    a[2] = static_cast<uint8_t>(0x80 | (m[2] & 0x01));    // a response, recursion desired as asked
    a[3] = static_cast<uint8_t>(0x80 | (known ? 0 : 3));  // recursion available; NXDOMAIN for an unknown name
    a[6] = 0;
    a[7] = address ? 1 : 0;
    for (int k = 8; k < 12; ++k) a[static_cast<std::size_t>(k)] = 0;
    if (address) {
        // The one answer record, appended only for an A query of a known name.
        const uint8_t record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 127, 0, 0, 1};
        a.insert(a.end(), record, record + sizeof record);
    }
    return a;
}

// A reply held until due, with the asker's address to send it to.
struct Pending {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    sockaddr_in to;
};

}  // namespace

PrivateNetwork::PrivateNetwork(bool nameServer) {
    if (!EnterNamespaces(nameServer)) return;
    if (nameServer) StartNameServer();
}

// The home namespaces are opened before unshare, since the destructor can only setns back through
// these descriptors.
bool PrivateNetwork::EnterNamespaces(bool mounts) {
    homeNet_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    homeMounts_ = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (homeNet_ < 0 || homeMounts_ < 0 || unshare(CLONE_NEWNET) != 0) {
        why_ = "no network namespace can be made here";
        return false;
    }
    inNet_ = true;
    if (!LoopbackUp()) {
        why_ = "the loopback of the namespace does not come up";
        return false;
    }
    if (!mounts) return true;
    if (unshare(CLONE_NEWNS) != 0) {
        why_ = "no mount namespace can be made here";
        return false;
    }
    inMounts_ = true;
    char path[] = "/tmp/nvtest-resolv-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        why_ = "no file for resolv.conf";
        return false;
    }
    close(fd);
    resolvConf_ = path;
    std::ofstream(resolvConf_) << "nameserver 127.0.0.1\noptions timeout:5 attempts:1\n";
    // / is made private recursively first, so the bind mount over /etc/resolv.conf stays in this
    // namespace and does not propagate to the host.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(resolvConf_.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        why_ = "/etc/resolv.conf cannot be replaced in the mount namespace";
        return false;
    }
    return true;
}

bool PrivateNetwork::StartNameServer() {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0) {
        why_ = "the name server cannot bind 127.0.0.1:53 in its namespace";
        return false;
    }
    // Started after the namespaces are entered, so the server thread shares them.
    server_ = std::thread([this] { Serve(); });
    return true;
}

void PrivateNetwork::Serve() {
    std::vector<Pending> pending;
    for (;;) {
        // With nothing pending, poll waits until a query arrives or the stop byte does.
        int timeout = -1;
        const auto now = Clock::now();
        for (const Pending& p : pending) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count();
            // The +1 keeps poll from waking just before due, since duration_cast truncates: 2.7 ms
            // left gives 2, then 3.
            const int ms = left < 0 ? 0 : static_cast<int>(left) + 1;
            if (timeout < 0 || ms < timeout) timeout = ms;
        }
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        poll(fds, 2, timeout);
        // Any event on the pipe, a byte or its closing, ends the loop.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            uint8_t m[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(socket_, m, sizeof m, 0, reinterpret_cast<sockaddr*>(&from), &len);
            std::string name;
            int type = 0;
            std::size_t end = 0;
            if (n > 0 && ReadQuestion(m, static_cast<std::size_t>(n), &name, &type, &end)) {
                if (type == 1) {
                    std::lock_guard<std::mutex> g(lock_);
                    // Only A queries are counted, and the count is taken under lock_ because
                    // Queries reads it from the test thread.
                    ++queries_[name];
                }
                // Every valid question raises the count; when silent nothing is queued, so it
                // stays raised.
                waiting_.fetch_add(1);
                if (!silent_.load())
                    pending.push_back({Clock::now() + std::chrono::milliseconds(delayMs_.load()),
                                       Answer(m, end, name, type), from});
            }
        }
        const auto at = Clock::now();
        // Sends each reply whose time has come and lowers the pending count for it; later ones
        // stay for the next turn.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due > at) {
                ++it;
                continue;
            }
            sendto(socket_, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<sockaddr*>(&it->to),
                   sizeof it->to);
            waiting_.fetch_sub(1);
            it = pending.erase(it);
        }
    }
}

int PrivateNetwork::Queries(const std::string& name) const {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = queries_.find(name);
    return it == queries_.end() ? 0 : it->second;
}

// std::system forks from this thread, so the command sees its namespaces; true only for exit
// status 0.
bool PrivateNetwork::Ip(const std::string& arguments) {
    return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// The thread is stopped before the descriptors it polls are closed, and the namespaces are left
// before the descriptors naming the home ones go.
PrivateNetwork::~PrivateNetwork() {
    if (server_.joinable()) {
        const char stop = 1;
        (void)!write(wake_[1], &stop, 1);
        server_.join();
    }
    for (int fd : {socket_, wake_[0], wake_[1]})
        if (fd >= 0) close(fd);
    if (inMounts_) setns(homeMounts_, CLONE_NEWNS);
    if (inNet_) setns(homeNet_, CLONE_NEWNET);
    for (int fd : {homeNet_, homeMounts_})
        if (fd >= 0) close(fd);
    if (!resolvConf_.empty()) unlink(resolvConf_.c_str());
}

}  // namespace nvtest
