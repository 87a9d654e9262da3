// Rows that share fewer cores than there are rows: twice as many UDP rows at
// 10,000 packets per second as cores, the rows' threads held to those cores,
// each row counted by a plain socket of its own. Every row must get its
// share: none may send at a fraction of the others' rate because another row
// holds the core while it waits. The same for rows whose core a busy loop
// shares: a regulated row keeps its rate, and a row with no delay gets as
// much of the core as the loop.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/engine/sending/sender_fixture.h"
#include "tests/support/busy_core.h"
#include "tests/support/free_port.h"

namespace {

using Clock = std::chrono::steady_clock;
static_assert(std::is_same_v<Clock::duration, std::chrono::nanoseconds>);

// Counts the datagrams that reach each of a set of loopback sockets, on a
// thread of its own (started before the rows are held to their cores, so it
// is not held with them).
class Receivers {
public:
    explicit Receivers(int n) : counts_(static_cast<std::size_t>(n)), times_(static_cast<std::size_t>(n)) {
        for (int k = 0; k < n; ++k) {
            int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            int big = 4 << 20;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
            // The kernel's arrival times: this thread may itself be held up
            // on a busy machine, and a late first read would shorten the span.
            int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            ports_.push_back(nvtest::BindLoopback(fd));
            fds_.push_back(fd);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~Receivers() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_) close(fd);
    }
    int port(int k) const { return ports_[static_cast<std::size_t>(k)]; }
    std::vector<uint64_t> Counts() const {
        std::vector<uint64_t> v;
        for (const auto& c : counts_) v.push_back(c.load());
        return v;
    }
    // Datagrams per second at socket k, from its first to its last datagram.
    double Rate(int k) const {
        const auto& t = times_[static_cast<std::size_t>(k)];
        const uint64_t n = counts_[static_cast<std::size_t>(k)].load();
        const int64_t span = t.last.load() - t.first.load();
        return n > 1 && span > 0 ? static_cast<double>(n - 1) * 1e9 / static_cast<double>(span) : 0;
    }

private:
    void Run() {
        std::vector<pollfd> p;
        for (int fd : fds_) p.push_back({fd, POLLIN, 0});
        char buf[2048];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        while (!stop_) {
            if (poll(p.data(), p.size(), 50) <= 0) continue;
            for (std::size_t k = 0; k < p.size(); ++k)
                for (;;) {
                    iovec io{buf, sizeof buf};
                    msghdr m{};
                    m.msg_iov = &io;
                    m.msg_iovlen = 1;
                    m.msg_control = control;
                    m.msg_controllen = sizeof control;
                    if (recvmsg(fds_[k], &m, MSG_DONTWAIT) < 0) break;
                    const int64_t at = ArrivalNs(m);
                    if (counts_[k].fetch_add(1) == 0) times_[k].first = at;
                    times_[k].last = at;
                }
        }
    }
    // The arrival time the kernel stamped on a datagram (the wall clock, in
    // ns; only differences are used), or now where it gave none.
    static int64_t ArrivalNs(msghdr& m) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec ts;
                std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
            }
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    std::vector<int> fds_;
    std::vector<int> ports_;
    std::vector<std::atomic<uint64_t>> counts_;
    struct Times {
        std::atomic<int64_t> first{0}, last{0};  // arrival times, ns
    };
    std::vector<Times> times_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Takes one TCP connection on a loopback port and reads it to its end.
class StreamDrain {
public:
    StreamDrain() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = nvtest::BindLoopback(fd_);
        listen(fd_, 1);
        thread_ = std::thread([this] { Run(); });
    }
    ~StreamDrain() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }

private:
    void Run() {
        int c = -1;
        std::vector<char> buf(1 << 20);
        while (!stop_) {
            pollfd p{c < 0 ? fd_ : c, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            if (c < 0) {
                c = accept(fd_, nullptr, nullptr);
            } else if (read(c, buf.data(), buf.size()) <= 0) {
                break;
            }
        }
        if (c >= 0) close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class RowSharingTest : public ::testing::Test {
protected:
    void SetUp() override { nvtest::ResetSenderContext(); }
    void TearDown() override { nv::StopAllSendCnxAndWait(30'000); }

    void PacedRow(int i, int port, int32_t packetsPerSecond) {
        GeneratorParameters& g = nvtest::LoopbackUdpRow(i, port, 64, 'R');
        g.UsePacketRate = 1;
        g.PacketsPerSecond = packetsPerSecond;
    }
};

TEST_F(RowSharingTest, RowsOnFewerCoresThanRowsEachGetTheirRate) {
    int cores = 0;
    const cpu_set_t held = nvtest::FirstCores(2, &cores);
    ASSERT_GT(cores, 0);
    const int rows = 2 * cores;
    Receivers rx(rows);
    for (int i = 0; i < rows; ++i) PacedRow(i, rx.port(i), 10'000);

    // The send threads (and the threads they start) take the affinity of the
    // thread that starts them.
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof held, &held), 0);
    int started = 0;
    for (int i = 0; i < rows; ++i) started += nv::StartSendCnx(i) == nv::kStartOk ? 1 : 0;
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    ASSERT_EQ(started, rows);

    // Every row has begun, then a window in which the fastest row gets
    // 30,000 datagrams (three seconds at the asked rate, longer on a busy
    // machine) is compared between the rows. A row that waits behind
    // another for the core gets a fraction of its rate for good; other
    // programs on the same cores only hold a row back for a while (it then
    // catches up), so the bound leaves them room.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    auto allArrived = [&] {
        std::vector<uint64_t> c = rx.Counts();
        return std::all_of(c.begin(), c.end(), [](uint64_t v) { return v > 0; });
    };
    while (!allArrived() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(allArrived()) << "a row sent nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<uint64_t> from = rx.Counts();
    std::vector<uint64_t> window(static_cast<std::size_t>(rows), 0);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<uint64_t> now = rx.Counts();
        for (int k = 0; k < rows; ++k) window[k] = now[k] - from[k];
        if (*std::max_element(window.begin(), window.end()) >= 30'000) break;
    }
    const uint64_t slowest = *std::min_element(window.begin(), window.end());
    const uint64_t fastest = *std::max_element(window.begin(), window.end());
    ASSERT_GT(fastest, 0u);
    std::string counts;
    for (uint64_t v : window) counts += std::to_string(v) + " ";
    EXPECT_GE(static_cast<double>(slowest) / static_cast<double>(fastest), 0.5)
        << rows << " rows on " << cores << " core(s), datagrams per row in the window: " << counts;
}

// Regulated rows whose core a busy loop shares: each time the loop holds
// the core the rows fall behind, and they must make it up once they run
// again, so that each row's average at its receiver is the asked rate.
TEST_F(RowSharingTest, RegulatedRowsBesideABusyLoopOnTheirCoreHoldTheirAverage) {
    constexpr int kRows = 2;
    constexpr int32_t kRate = 5'000;
    constexpr uint32_t kPackets = 5 * kRate;  // five seconds
    int cores = 0;
    const cpu_set_t held = nvtest::FirstCores(1, &cores);
    ASSERT_EQ(cores, 1);
    Receivers rx(kRows);
    for (int i = 0; i < kRows; ++i) {
        PacedRow(i, rx.port(i), kRate);
        g_Context.SenderCnx[i].Generator.PacketsNumber = kPackets;
    }
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        pthread_setaffinity_np(pthread_self(), sizeof held, &held);
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof held, &held), 0);
    int started = 0;
    for (int i = 0; i < kRows; ++i) started += nv::StartSendCnx(i) == nv::kStartOk ? 1 : 0;
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    bool ended = true;
    for (int i = 0; i < kRows; ++i) ended = nv::WaitSendThreadEnd(i, 120'000) && ended;
    stop = true;
    busy.join();
    ASSERT_EQ(started, kRows);
    ASSERT_TRUE(ended);
    const auto arrived = [&] { return rx.Counts() == std::vector<uint64_t>(kRows, kPackets); };
    for (auto t0 = Clock::now(); !arrived() && Clock::now() - t0 < std::chrono::seconds(5);)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(rx.Counts()[static_cast<std::size_t>(i)], kPackets) << "row " << i + 1;
        EXPECT_NEAR(rx.Rate(i), kRate, 0.02 * kRate) << "row " << i + 1;
    }
}

// A row with no delay whose core a busy loop shares: the scheduler shares
// the core between the two, as long as the row does not give it away by
// itself. A row that gave up its core after each packet (or each batch), or
// whenever a paced row on another core is awake, would wait a whole time
// slice for it back each time, and send a packet a time slice.
TEST_F(RowSharingTest, UnpacedRowsBesideABusyLoopOnTheirCoreGetTheirShare) {
    struct Case {
        int protocol;
        bool pacedRowElsewhere;  // a regulated row runs on a second core
    } cases[] = {{nv::kProtocolUdp, false}, {nv::kProtocolTcp, false}, {nv::kProtocolTcp, true}};
    for (const Case& k : cases) {
        const bool udp = k.protocol == nv::kProtocolUdp;
        SCOPED_TRACE(std::string(udp ? "UDP" : "TCP") + (k.pacedRowElsewhere ? ", a paced row elsewhere" : ""));
        nvtest::ResetSenderContext();
        int cores = 0;
        const cpu_set_t two = nvtest::FirstCores(2, &cores);
        if (k.pacedRowElsewhere && cores < 2) continue;  // one core only: nowhere else to run
        cpu_set_t held, elsewhere;
        CPU_ZERO(&held);
        CPU_ZERO(&elsewhere);
        for (int c = 0, seen = 0; c < CPU_SETSIZE && seen < cores; ++c)
            if (CPU_ISSET(c, &two)) CPU_SET(c, seen++ == 0 ? &held : &elsewhere);
        Receivers datagrams(2);
        StreamDrain stream;
        nvtest::LoopbackUdpRow(0, udp ? datagrams.port(0) : stream.port(), 64, 'U');
        g_Context.SenderCnx[0].Protocol = k.protocol;
        if (k.pacedRowElsewhere) {
            PacedRow(1, datagrams.port(1), 10'000);
            ASSERT_EQ(nvtest::StartHeldTo(elsewhere, [] { return nv::StartSendCnx(1); }), nv::kStartOk);
        }
        nvtest::BusyLoop loop(held);
        const std::set<long> known = nvtest::ThreadIds();
        const int started = nvtest::StartHeldTo(held, [] { return nv::StartSendCnx(0); });
        const auto& tx = g_RuntimeStatistics.Cnx[0].TxPackets;
        const nvtest::CoreShare share =
            nvtest::MeasureCoreShare(loop, known, [&] { return started != nv::kStartOk || tx.load() > 0; });
        const uint64_t packets = tx.load();
        nv::StopAllSendCnxAndWait(30'000);
        ASSERT_EQ(started, nv::kStartOk);
        ASSERT_TRUE(share.begun) << "the row sent nothing";
        EXPECT_GE(share.ratio(), 0.3) << "the row's threads had " << share.threadsNs / 1'000'000
                                      << " ms of the core (" << packets << " packets sent) while the busy loop had "
                                      << share.loopNs / 1'000'000 << " ms";
    }
}

}  // namespace
