#include "platform/time/wait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>

namespace {

TEST(Wait, DeadlineWaitNeverEndsEarly) {
    for (int ms : {0, 1, 3, 12}) {
        uint64_t start = nv::SteadyNowNs();
        uint64_t deadline = start + static_cast<uint64_t>(ms) * 1'000'000u;
        nv::WaitUntilNs(deadline);
        EXPECT_GE(nv::SteadyNowNs(), deadline) << ms;
    }
    nv::DeadlineTimer t;
    EXPECT_EQ(t.Wait(), nv::WaitResult::Failed);  // never armed
    t.Arm(5);
    EXPECT_EQ(t.Wait(), nv::WaitResult::Signalled);
    EXPECT_TRUE(t.Fired());
    EXPECT_GE(nv::SteadyNowNs(), t.deadlineNs());
    // Absolute due times: each wait ends at or after its own due time, so a
    // schedule of due times does not drift by the waits' lateness.
    uint64_t due = nv::SteadyNowNs();
    for (int k = 0; k < 5; ++k) {
        due += 2'000'000;
        t.ArmAtNs(due);
        EXPECT_EQ(t.WaitWithFds(nullptr, 0), nv::WaitResult::Signalled);
        EXPECT_GE(nv::SteadyNowNs(), due);
    }
    t.ArmAtNs(due - 1'000'000);  // already past
    EXPECT_TRUE(t.Fired());
    EXPECT_EQ(t.Wait(), nv::WaitResult::Signalled);
    // The wait that only sleeps ends at or after its due time too, and a
    // descriptor that reports ends it before.
    for (int k = 0; k < 5; ++k) {
        due += 300'000;
        t.ArmAtNs(due);
        EXPECT_EQ(t.SleepWithFds(nullptr, 0), nv::WaitResult::Signalled);
        EXPECT_GE(nv::SteadyNowNs(), due);
    }
    nv::Event stop(true, true);
    pollfd fd{stop.fd(), POLLIN, 0};
    t.Arm(60'000);
    EXPECT_EQ(t.SleepWithFds(&fd, 1), nv::WaitResult::Other);
    EXPECT_TRUE(fd.revents & POLLIN);
}

TEST(Wait, ManualEventStaysSetAutoEventReleasesOneWait) {
    nv::Event manual(true, false);
    ASSERT_TRUE(manual.valid());
    EXPECT_FALSE(manual.IsSet());
    EXPECT_EQ(manual.Wait(0), nv::WaitResult::Timeout);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), nv::WaitResult::Signalled);
    EXPECT_EQ(manual.Wait(-1), nv::WaitResult::Signalled);
    manual.Reset();
    EXPECT_EQ(manual.Wait(1), nv::WaitResult::Timeout);

    nv::Event automatic(false, true);
    EXPECT_EQ(automatic.Wait(0), nv::WaitResult::Signalled);
    EXPECT_EQ(automatic.Wait(0), nv::WaitResult::Timeout);
    automatic.Set();
    automatic.Set();  // two sets before a wait still release a single wait
    EXPECT_TRUE(automatic.IsSet());
    EXPECT_FALSE(automatic.IsSet());
}

TEST(Wait, EventWakesAWaiterOnAnotherThread) {
    nv::Event e(false, false);
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = static_cast<int>(e.Wait(-1)); });
    e.Set();
    waiter.join();
    EXPECT_EQ(result.load(), static_cast<int>(nv::WaitResult::Signalled));
}

TEST(Wait, TimerWaitEndsOnDescriptorBeforeDeadline) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    nv::DeadlineTimer t;
    t.Arm(60'000);
    ASSERT_EQ(write(sv[1], "x", 1), 1);
    short rev = 0;
    EXPECT_EQ(t.WaitWithFd(sv[0], POLLIN, &rev), nv::WaitResult::Other);
    EXPECT_TRUE(rev & POLLIN);
    EXPECT_FALSE(t.Fired());
    // Without activity on the descriptor the deadline ends the wait.
    char c;
    ASSERT_EQ(read(sv[0], &c, 1), 1);
    t.Arm(2);
    EXPECT_EQ(t.WaitWithFd(sv[0], POLLIN, &rev), nv::WaitResult::Signalled);
    EXPECT_EQ(rev, 0);
    // With several descriptors, revents tells which one ended the wait.
    nv::Event stop(true, true);
    pollfd fds[3] = {{sv[0], POLLIN, 0}, {-1, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    t.Arm(60'000);
    EXPECT_EQ(t.WaitWithFds(fds, 3), nv::WaitResult::Other);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_TRUE(fds[2].revents & POLLIN);
    close(sv[0]);
    close(sv[1]);
}

}  // namespace
