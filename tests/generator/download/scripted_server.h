#pragma once
// A one-connection loopback server that plays a script against the
// downloader: it reads the request, then sends, waits or closes as told.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace fttest {

class ScriptedServer {
public:
    using Script = std::function<void(ScriptedServer& s)>;
    explicit ScriptedServer(Script script) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, script] {
            pollfd p{listen_, POLLIN, 0};
            int rc = 0;
            for (int i = 0; i < 300 && rc == 0 && !quit.load(); ++i) rc = ::poll(&p, 1, 100);
            if (rc != 1) return;
            fd_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd_ < 0) return;
            timeval tv{20, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            script(*this);
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        });
    }
    ~ScriptedServer() {
        Finish();
        ::close(listen_);
    }
    // Ends the script (it sees quit) and waits for it.
    void Finish() {
        quit.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // The request the script read, once it has ended.
    std::string Request() {
        Finish();
        return request;
    }
    int port() const { return port_; }

    // The request as received (261 bytes expected).
    std::string ReadRequest() {
        std::string r;
        char buf[300];
        while (r.size() < 261) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            r.append(buf, static_cast<std::size_t>(n));
        }
        request = r;
        return r;
    }
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The acknowledge byte, -1 when none came.
    int ReadAck() {
        unsigned char b = 0;
        return ::recv(fd_, &b, 1, 0) == 1 ? b : -1;
    }
    // Closes with a reset.
    void Reset() {
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd_);
        fd_ = -1;
    }
    void Close() {
        ::close(fd_);
        fd_ = -1;
    }

    std::atomic<bool> quit{false};

private:
    std::string request;
    int listen_ = -1;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

inline std::string AnswerBytes(uint8_t result, uint32_t size) {
    std::string a(8, '\0');
    a[0] = 2;
    a[1] = static_cast<char>(result);
    for (int i = 0; i < 4; ++i) a[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return a;
}

}  // namespace fttest
