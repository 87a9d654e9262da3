#pragma once
// A TCP peer on 127.0.0.1 that resets the one connection it accepts (close
// with SO_LINGER 0) on what it has received: once it has read a number of
// bytes, or at the sender's end of the stream. The moment just before its
// reset is kept, for tests that bound what follows from below.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/time/clock.h"
#include "tests/support/free_port.h"

namespace nvtest {

enum class ResetOn { FirstBytes, EndOfStream };

class ResettingPeer {
public:
    ResettingPeer(ResetOn on, std::size_t bytes) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = BindLoopback(listener_);
        listen(listener_, 1);
        thread_ = std::thread([this, on, bytes] {
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            char buf[65536];
            std::size_t got = 0;
            for (;;) {
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
                if (on == ResetOn::FirstBytes && got >= bytes) break;
            }
            resetAt_ = nv::SystemMonotonicMs();
            linger lg{1, 0};
            setsockopt(c, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            close(c);
        });
    }
    ~ResettingPeer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    ResettingPeer(const ResettingPeer&) = delete;
    ResettingPeer& operator=(const ResettingPeer&) = delete;
    int port() const { return port_; }
    // When it reset the connection (monotonic ms), 0 before.
    uint64_t resetAt() const { return resetAt_.load(); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<uint64_t> resetAt_{0};
    std::thread thread_;
};

}  // namespace nvtest
