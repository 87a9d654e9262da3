#include "platform/net/progress_wait.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/net/socket.h"
#include "platform/net/socket_error.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connected loopback pair: the sender with a small send buffer, the peer
// with a small receive buffer, so that a peer that reads nothing stops the
// sender after a few kilobytes.
struct Pair {
    int sender = -1, peer = -1;
    Pair() {
        const int lst = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(lst, 1);
        getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len);
        sender = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
        nv::SetIntOption(sender, SOL_SOCKET, SO_SNDBUF, 4096);
        connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a);
        peer = accept(lst, nullptr, nullptr);
        nv::SetIntOption(peer, SOL_SOCKET, SO_RCVBUF, 4096);
        close(lst);
    }
    ~Pair() {
        nv::CloseSocket(sender);
        nv::CloseSocket(peer);
    }
};

TEST(ProgressWait, APeerThatTakesNothingEndsTheSendAfterTheBoundAndAStopEndsItAtOnce) {
    const std::vector<char> data(4 << 20, 'x');
    {
        Pair p;
        ASSERT_GE(p.peer, 0);
        std::size_t sent = 0;
        const auto begun = Clock::now();
        EXPECT_EQ(nv::SendWhileProgressing(p.sender, data.data(), data.size(), 300, {}, &sent),
                  nv::WSAETIMEDOUT);
        EXPECT_GE(Clock::now() - begun, std::chrono::milliseconds(300));
        EXPECT_GT(sent, 0u);
        EXPECT_LT(sent, data.size());
        // The receive side: nothing comes, the wait ends after its bound too.
        EXPECT_EQ(nv::PollWhileProgressing(p.sender, POLLIN, 300).end, nv::WaitEnd::TimedOut);
    }
    {
        Pair p;
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop.store(true);
        });
        const auto begun = Clock::now();
        EXPECT_EQ(
            nv::SendWhileProgressing(p.sender, data.data(), data.size(), 60'000, [&] { return stop.load(); }),
            nv::WSAEINTR);
        EXPECT_LT(Clock::now() - begun, std::chrono::seconds(30));  // not the minute of the bound
        stopper.join();
    }
}

}  // namespace
