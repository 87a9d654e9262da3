// Jitter of a stream that arrives out of order: a sender row with headers
// talks to an Echoer row through a relay that holds packets back and lets
// them go after later ones. Every jitter figure (the sender's, the Echoer
// row's, and the lines both exports write) stays within the delays the relay
// added.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_lines.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/temp_env.h"

using namespace rxtest;

namespace {

using Clock = std::chrono::steady_clock;

// A UDP relay on 127.0.0.1 between a sender and an echoing row. From every
// `every` datagrams the sender sends, two in a row are held back and let go
// just after the two that follow them; the echoes go back unchanged and in
// order. It measures how long it held each pair: no packet is delayed more.
class ReorderRelay {
public:
    ReorderRelay(uint16_t echoerPort, int every) : every_(every), echoer_(Addr("127.0.0.1", echoerPort)) {
        for (int* fd : {&front_, &back_}) {
            sockaddr_storage a = Addr("127.0.0.1", 0);
            *fd = nv::OpenSocket(AF_INET, SOCK_DGRAM, 0);
            bind(*fd, reinterpret_cast<sockaddr*>(&a), Len(a));
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~ReorderRelay() {
        stop_ = true;
        thread_.join();
        nv::CloseSocket(front_);
        nv::CloseSocket(back_);
    }
    uint16_t port() const {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(front_, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    int heldPairs() const { return pairs_.load(); }
    int longestHoldMs() const { return longestMs_.load(); }

private:
    struct Datagram {
        std::vector<uint8_t> bytes;
        Clock::time_point at;
    };

    void Forward(const std::vector<uint8_t>& d) {
        sendto(back_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&echoer_), Len(echoer_));
    }
    void Release() {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - held_.front().at);
        longestMs_ = std::max<int>(longestMs_.load(), static_cast<int>(ms.count()) + 1);
        for (const Datagram& d : held_) Forward(d.bytes);
        held_.clear();
        ++pairs_;
    }
    void FromSender() {
        Datagram d{std::vector<uint8_t>(65536), Clock::now()};
        socklen_t n = sizeof sender_;
        const ssize_t got = recvfrom(front_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&sender_), &n);
        if (got < 0) return;
        d.bytes.resize(static_cast<size_t>(got));
        ++count_;
        if ((count_ % every_ == 3 && held_.empty()) || held_.size() == 1) {
            held_.push_back(std::move(d));
            passed_ = 0;
            return;
        }
        Forward(d.bytes);
        if (held_.size() == 2 && ++passed_ == 2) Release();
    }
    void FromEchoer() {
        uint8_t b[65536];
        const ssize_t got = recv(back_, b, sizeof b, 0);
        if (got >= 0) sendto(front_, b, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&sender_), Len(sender_));
    }
    void Run() {
        while (!stop_) {
            pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
            poll(fds, 2, 20);
            if (fds[0].revents & POLLIN) FromSender();
            if (fds[1].revents & POLLIN) FromEchoer();
            // The stream's end leaves nothing behind.
            if (!held_.empty() && Clock::now() - held_.front().at > std::chrono::milliseconds(200)) Release();
        }
    }

    const int every_;
    const sockaddr_storage echoer_;
    sockaddr_storage sender_{};
    int front_ = -1, back_ = -1;
    int count_ = 0, passed_ = 0;
    std::vector<Datagram> held_;
    std::atomic<int> pairs_{0}, longestMs_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The jitter fields of an export file with the jitter column alone: every
// sample line's last field, as written.
std::vector<std::string> JitterFields(const std::string& file) {
    std::vector<std::string> out;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Connection #01 (UDP)\t", 0) != 0) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line.substr(line.rfind('\t') + 1));
    }
    return out;
}

// Whether a written figure is a number of milliseconds from 0 to most.
bool WithinSpread(const std::string& field, int most) {
    char* end = nullptr;
    const long long v = std::strtoll(field.c_str(), &end, 10);
    return !field.empty() && *end == '\0' && v >= 0 && v <= most;
}

void ExportJitterOfRowOne(ExportParameters& block, const std::string& path) {
    std::memset(&block, 0, sizeof block);
    nv::CopyToField(block.FileName, path);
    block.AnyCnxSelected = block.AnyColumnSelected = 1;
    block.CnxSelected[0] = 1;
    block.ColumnSelected[11] = 1;
    block.MaxSizeMB = 10;
    block.AutoExport = 1;
}

class JitterReorder : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        g_Context.UnitaryMode = 1;
        g_Context.UdpEchoTimeout = 500;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(30'000);
        nv::CloseExportFile(nv::SenderExportFile());
        nv::CloseExportFile(nv::ReceiverExportFile());
    }
};

TEST_F(JitterReorder, EveryJitterFigureStaysWithinTheRelaysDelays) {
    nvtest::TempDir dir;
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartUdp(0, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeEchoer)));
    g_Context.ReceiverCnx[0] = Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeEchoer);
    ReorderRelay relay(port, 10);

    CnxParameters& s = g_Context.SenderCnx[0];
    nv::CopyToField(s.Address, "127.0.0.1");
    nv::CopyToField(s.Interface, "Undefined");
    s.IpVersion = nv::kIpVersion4;
    s.Port = relay.port();
    s.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = s.Generator;
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = 600;  // about 3 s: the figures cover complete seconds
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 100;
    g.FillMode = MODE_FIXED;
    g.FillFixed = 'A';
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 5;  // send times a few ms apart: a held packet is older
    g.RttOption = 1;

    const std::string senderPath = (dir / "sender.txt").string();
    const std::string receiverPath = (dir / "receiver.txt").string();
    ExportJitterOfRowOne(g_SenderExport, senderPath);
    ExportJitterOfRowOne(g_ReceiverExport, receiverPath);
    g_ReceiverExport.IsReceiver = 1;
    ASSERT_EQ(nv::OpenExportFile(nv::SenderExportFile(), g_SenderExport.FileName, false, 10), 1);
    ASSERT_EQ(nv::OpenExportFile(nv::ReceiverExportFile(), g_ReceiverExport.FileName, true, 10), 1);

    // As the pages' timer does: the live figures read and exported while
    // the traffic runs.
    std::atomic<bool> done{false};
    std::atomic<int64_t> senderMost{-1}, echoerMost{-1}, senderLeast{0}, echoerLeast{0};
    std::thread watcher([&] {
        while (!done) {
            const int64_t a = g_RuntimeStatistics.Cnx[0].JitterMean.load();
            const int64_t b = Rt(0).JitterMean.load();
            senderMost = std::max(senderMost.load(), a);
            echoerMost = std::max(echoerMost.load(), b);
            senderLeast = std::min(senderLeast.load(), a);
            echoerLeast = std::min(echoerLeast.load(), b);
            WriteExportLines(g_RuntimeStatistics, nullptr, false, nv::SenderExportFile(), false, -1, 10, false, "");
            WriteExportLines(g_RuntimeStatistics, nullptr, true, nv::ReceiverExportFile(), false, -1, 10, false, "");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    ASSERT_EQ(nv::StartSendCnx(0), nv::kStartOk);
    EXPECT_TRUE(nv::WaitSendThreadEnd(0, 120'000));
    done = true;
    watcher.join();
    nv::CloseExportFile(nv::SenderExportFile());
    nv::CloseExportFile(nv::ReceiverExportFile());

    ASSERT_GE(relay.heldPairs(), 20) << "the stream was reordered";
    EXPECT_GT(g_RuntimeStatistics.Cnx[0].RxPackets.load(), 500u) << "the echoes came back";
    // A sample is the change of transit time between two packets: at most
    // the longest hold, and a millisecond of clock on each side.
    const int spread = relay.longestHoldMs() + 2;
    EXPECT_GE(senderMost.load(), 0) << "the sender measured its jitter";
    EXPECT_GE(echoerMost.load(), 0) << "the Echoer row measured its jitter";
    EXPECT_LE(senderMost.load(), spread);
    EXPECT_LE(echoerMost.load(), spread);
    EXPECT_GE(senderLeast.load(), -1);
    EXPECT_GE(echoerLeast.load(), -1);
    for (const auto& [path, side] : {std::pair{senderPath, "sender"}, std::pair{receiverPath, "receiver"}}) {
        const std::vector<std::string> fields = JitterFields(nvtest::ReadFileBytes(path));
        EXPECT_GT(std::count_if(fields.begin(), fields.end(), [](const std::string& f) { return f != "N/A"; }), 0)
            << side << " export holds jitter figures";
        for (const std::string& f : fields) {
            if (f == "N/A") continue;
            EXPECT_TRUE(WithinSpread(f, spread)) << side << " export: " << f << " ms, spread " << spread;
        }
    }
}

}  // namespace
