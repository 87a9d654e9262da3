#pragma once
// The far end of UDP traffic in tests: a socket bound to 127.0.0.1 on a port
// the system picks, that counts the datagrams reaching it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "tests/support/free_port.h"

namespace nvtest {

class UdpSink {
public:
    // receiveBuffer: SO_RCVBUF in bytes, for bursts (0 keeps the system's).
    explicit UdpSink(int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        port_ = nvtest::BindLoopback(fd_);
    }
    ~UdpSink() { close(fd_); }
    UdpSink(const UdpSink&) = delete;
    UdpSink& operator=(const UdpSink&) = delete;

    int port() const { return port_; }
    // The bytes of the datagrams received so far.
    std::int64_t bytes() const { return bytes_; }

    // Reads every datagram waiting now, without blocking; the datagrams
    // received so far.
    int Drain() {
        while (Receive() >= 0) ++total_;
        return total_;
    }

    // Reads until want datagrams were received in all or ms passed; the
    // datagrams received so far.
    int CountUntil(int want, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (total_ < want && Clock::now() < end)
            if (Readable()) Drain();
        return total_;
    }

    // The datagrams that arrive within the next ms for which keep(bytes)
    // holds (every one without keep); stops at the first one counted when
    // untilFirst is set.
    int CountWithin(int ms, bool untilFirst = false, const std::function<bool(std::string_view)>& keep = {}) {
        int counted = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (!Readable()) continue;
            const ssize_t got = Receive();
            if (got < 0) continue;
            ++total_;
            if (!keep || keep(std::string_view(buf_, static_cast<std::size_t>(got)))) ++counted;
            if (untilFirst && counted > 0) break;
        }
        return counted;
    }

private:
    using Clock = std::chrono::steady_clock;

    bool Readable() {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 20) > 0;
    }
    ssize_t Receive() {
        const ssize_t got = recv(fd_, buf_, sizeof buf_, MSG_DONTWAIT);
        if (got > 0) bytes_ += got;
        return got;
    }

    int fd_ = -1;
    int port_ = 0;
    int total_ = 0;
    std::int64_t bytes_ = 0;
    char buf_[65536];
};

// A UDP socket that sends datagrams to one port of 127.0.0.1.
class UdpSender {
public:
    explicit UdpSender(int port) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(static_cast<uint16_t>(port));
    }
    ~UdpSender() { close(fd_); }
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // True when the whole datagram went out.
    bool Send(const void* data, std::size_t size) {
        return sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) ==
               static_cast<ssize_t>(size);
    }

private:
    int fd_ = -1;
    sockaddr_in to_{};
};

}  // namespace nvtest
