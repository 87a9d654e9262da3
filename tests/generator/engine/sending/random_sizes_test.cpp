// Random packet sizes as a receiver sees them: a sender row with random sizes
// to a plain TCP socket of the test, which cuts the stream at each header's
// length (a stream loses no packet, so every draw is counted). Each range
// must be drawn evenly: the mean near the range's middle and each eighth of
// the range as often as a fair draw makes it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "tests/generator/engine/sending/sender_fixture.h"

namespace {

// Listens on 127.0.0.1, takes one connection and counts the total size
// (header included) of every packet of its stream until the peer closes.
class SizeSink {
public:
    SizeSink() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t l = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
        port_ = ntohs(a.sin_port);
        listen(fd_, 1);
        thread_ = std::thread([this] { Run(); });
    }
    ~SizeSink() {
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    // The sizes seen, once the sender has closed (or 60 s passed).
    const std::vector<int32_t>& Sizes() {
        if (thread_.joinable()) thread_.join();
        return sizes_;
    }
    bool intact() const { return intact_; }

private:
    void Run() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 60'000) <= 0) return;
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::vector<uint8_t> buf(1 << 20);
        std::size_t have = 0;
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 60'000) <= 0) break;
            const ssize_t n = read(c, buf.data() + have, buf.size() - have);
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
            std::size_t pos = 0;
            while (have - pos >= PACKET_HEADER_SIZE) {
                const uint8_t* h = buf.data() + pos;
                const uint32_t magic = h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24;
                const std::size_t len = PACKET_HEADER_SIZE + (h[12] | h[13] << 8);
                if (magic != SENDER_MAGIC) intact_ = false;
                if (have - pos < len) break;
                sizes_.push_back(static_cast<int32_t>(len));
                pos += len;
            }
            std::memmove(buf.data(), buf.data() + pos, have - pos);
            have -= pos;
        }
        if (have != 0) intact_ = false;
        close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    bool intact_ = true;
    std::vector<int32_t> sizes_;
    std::thread thread_;
};

TEST(RandomSizes, EveryRangeIsDrawnEvenlyAndTheMaximumIsNeverSent) {
    // Counts chosen so that 1 % of the middle is at least 4 standard
    // deviations of a fair draw's mean; each eighth is held to 5 of its own.
    // 1,000-20,000 and 20,000-40,000 are ranges of 32,768 sizes or fewer
    // whose low end a draw of 0-32,767 taken modulo the width favours.
    struct Range {
        int32_t min, max, count;
    } ranges[] = {
        {100, 1'500, 50'000},
        {1'000, 20'000, 45'000},
        {20'000, 40'000, 8'000},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.min) + "-" + std::to_string(r.max));
        nvtest::ResetSenderContext();
        SizeSink sink;
        GeneratorParameters& g = nvtest::LoopbackUdpRow(0, sink.port(), 0, 'r');
        g_Context.SenderCnx[0].Protocol = nv::kProtocolTcp;
        g.PacketsNumber = static_cast<uint32_t>(r.count);
        g.SizeMode = MODE_RANDOMIZED;
        g.SizeRandomMin = r.min;
        g.SizeRandomMax = r.max;
        ASSERT_EQ(nv::StartSendCnx(0), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(0, 120'000));
        const std::vector<int32_t>& sizes = sink.Sizes();
        ASSERT_TRUE(sink.intact());
        ASSERT_EQ(sizes.size(), static_cast<std::size_t>(r.count));

        const double width = r.max - r.min;  // the maximum is excluded
        std::vector<int> eighths(8, 0);
        double sum = 0;
        for (int32_t s : sizes) {
            ASSERT_GE(s, r.min);
            ASSERT_LT(s, r.max);
            ++eighths[static_cast<std::size_t>((s - r.min) * 8.0 / width)];
            sum += s;
        }
        const double middle = r.min + (width - 1) / 2;
        EXPECT_NEAR(sum / r.count, middle, 0.01 * middle);
        const double expected = r.count / 8.0;
        const double sd = std::sqrt(r.count * (1.0 / 8) * (7.0 / 8));
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(eighths[static_cast<std::size_t>(k)], expected, 5 * sd) << "eighth " << k + 1;
    }
    nv::StopAllSendCnxAndWait(30'000);
}

}  // namespace
