// A TCP row whose peer accepts and never reads: its send waits for room that
// never comes. A stop (the row's Stop button, Stop All, another instance's
// stop request) ends the row at once as stopped, with its END line and no
// ERROR line; only a send that waits out the send time-out with no stop is
// an error. The same for a receiver row in the Generator mode and Stop
// Receiving. The real main dialog runs the row, this test's socket is the
// peer, the export file is read back.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/row_run_fixture.h"
#include "tests/support/armed_export.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;
using Clock = std::chrono::steady_clock;

// The lines of connection #01 in the export file: event word and the rest.
std::vector<std::string> LinesOf(const std::filesystem::path& file,
                                 const std::string& head = "Connection #01 (TCP) ") {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) lines.push_back(line.substr(head.size()));
    return lines;
}

std::vector<std::string> Words(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const auto& l : lines) words.push_back(l.substr(0, l.find('\t')));
    return words;
}

// A peer that accepts connections with a small receive buffer and never
// reads them; it keeps them open until it goes.
class SilentPeer {
public:
    SilentPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        port_ = nvtest::BindLoopback(listener_);
        listen(listener_, 4);
        thread_ = std::thread([this] {
            for (int c; (c = accept(listener_, nullptr, nullptr)) >= 0;) accepted_.push_back(c);
        });
    }
    ~SilentPeer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        for (int c : accepted_) close(c);
        close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> accepted_;
    std::thread thread_;
};

// A peer that accepts one connection with a small receive buffer, reads
// nothing until asked, then reads it to its end and counts the bytes.
class LateReader {
public:
    LateReader() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        port_ = nvtest::BindLoopback(listener_);
        listen(listener_, 1);
    }
    ~LateReader() {
        if (conn_ >= 0) close(conn_);
        close(listener_);
    }
    int port() const { return port_; }
    // Every byte until the sender's end (-1 when the connection fails).
    long long ReadToEnd() {
        if (conn_ < 0) conn_ = accept(listener_, nullptr, nullptr);
        if (conn_ < 0) return -1;
        long long total = 0;
        char buf[65536];
        for (ssize_t n; (n = recv(conn_, buf, sizeof buf, 0)) != 0;) {
            if (n < 0) return errno == EINTR ? total : -1;
            total += n;
        }
        return total;
    }

private:
    int listener_ = -1;
    int conn_ = -1;
    int port_ = 0;
};

// TCP packets of 1,460 bytes without a pause, until stopped.
void Flood(GeneratorParameters& g) {
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = 0;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 1460;
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 0;
}

// Whether a send that has begun comes to wait for room: its packet count
// (sent) moves, then stands still for a while.
bool WaitsForRoom(const std::atomic<uint64_t>& sent) {
    if (!WaitFor([&] { return sent.load() > 0; }, 10'000)) return false;
    uint64_t last = 0;
    auto since = Clock::now();
    return WaitFor(
        [&] {
            const uint64_t now = sent.load();
            if (now != last) {
                last = now;
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::milliseconds(300);
        },
        8'000);
}

class BlockedSendStop : public RowRunTest {
protected:
    void TearDown() override {
        RowRunTest::TearDown();
        g_SendTimeoutMs.store(sendTimeout_);
    }
    // Row #01: TCP packets of 1,460 bytes without a pause, until stopped,
    // towards port; its export armed into file; the statistics tab shown.
    CSenderStatistics* ShowRow(int port, const std::filesystem::path& file) {
        MakeSenderRowReady(0, nv::kProtocolTcp);
        CnxParameters& row = g_Context.SenderCnx[0];
        row.Port = port;
        Flood(row.Generator);
        row.Generator.RttOption = 0;
        nvtest::ArmExport(g_SenderExport, file);
        ShowDialog();
        if (HasFatalFailure()) return nullptr;
        dlg_->tabControl()->setCurrentIndex(1);
        Spin();
        return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    }
    // Starts row #01 and returns once its send waits for room: the packet
    // count has stood still for a while.
    void StartUntilBlocked(CSenderStatistics* stats) {
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
        ASSERT_TRUE(WaitsForRoom(rec.TxPackets));
        ASSERT_EQ(rec.ThreadAlive.load(), 1) << "the send must still wait";
    }

    const int32_t sendTimeout_ = g_SendTimeoutMs.load();
    nvtest::PrivateHome home_;
};

TEST_F(BlockedSendStop, EveryStopEndsAWaitingSendAtOnceAsStopped) {
    struct Case {
        const char* name;
        std::function<void(CNetvolleyDlg&, CSenderStatistics&)> stop;
    } cases[] = {
        {"Stop #01",
         [](CNetvolleyDlg&, CSenderStatistics& s) { QTest::mouseClick(s.StartButton(0), Qt::LeftButton); }},
        {"Stop All",
         [](CNetvolleyDlg&, CSenderStatistics& s) { QTest::mouseClick(s.StopAllButton(), Qt::LeftButton); }},
        {"-STOP", [](CNetvolleyDlg& d, CSenderStatistics&) { d.OnStopRequested(); }},
    };
    g_SendTimeoutMs.store(10'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentPeer peer;
        const auto file = home_.home() / (std::string(c.name) + ".txt");
        CSenderStatistics* stats = ShowRow(peer.port(), file);
        ASSERT_NE(stats, nullptr);
        StartUntilBlocked(stats);
        ASSERT_FALSE(HasFatalFailure());
        const auto asked = Clock::now();
        c.stop(*dlg_, *stats);
        // Well below the send time-out, however busy the machine.
        ASSERT_TRUE(nv::WaitSendThreadEnd(0, 20'000));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        EXPECT_LT(took.count(), 4000);
        Spin();
        CloseDialog();
        CloseExportFile(nv::SenderExportFile());
        const auto lines = LinesOf(file);
        EXPECT_EQ(Words(lines), (std::vector<std::string>{"START", "END"}))
            << ::testing::PrintToString(lines);
    }
}

// An unpaced TCP row stopped while a packet is half in the socket: the part
// the system took reaches the peer, so the row's volume counts it. The END
// line's Tx Volume then reads what the peer's Rx Volume reads for the bytes
// it received (before, the peer's figure was up to one packet more, 1 kB more
// on the END lines whenever that crossed a kB).
TEST_F(BlockedSendStop, AStopInTheMiddleOfAPacketCountsTheBytesThePeerReceives) {
    g_SendTimeoutMs.store(10'000);
    LateReader peer;
    const auto file = home_.home() / "volume.txt";
    CSenderStatistics* stats = ShowRow(peer.port(), file);
    ASSERT_NE(stats, nullptr);
    g_SenderExport.ColumnSelected[2] = 1;  // Tx Volume
    // A packet size that a full socket takes in part.
    g_Context.SenderCnx[0].Generator.SizeFixed = 1000;
    StartUntilBlocked(stats);
    ASSERT_FALSE(HasFatalFailure());
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 20'000));
    const long long received = peer.ReadToEnd();
    ASSERT_GT(received, 0);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].TxBytes.load(), static_cast<uint64_t>(received));
    Spin();
    CloseDialog();
    CloseExportFile(nv::SenderExportFile());
    const auto lines = LinesOf(file);
    ASSERT_EQ(Words(lines), (std::vector<std::string>{"START", "END"})) << ::testing::PrintToString(lines);
    nv::ReceiverColumnInput rx;
    rx.EventLine = true;
    rx.Receiving = true;
    rx.RxBytes = static_cast<uint64_t>(received);
    nv::ExportColumnFlags rxVolume{};
    rxVolume[6] = 1;
    std::string end = lines[1];
    if (!end.empty() && end.back() == '\r') end.pop_back();
    EXPECT_EQ(end.substr(end.rfind('\t')), nv::FormatReceiverColumns(rx, rxVolume, 1000)) << end;
}

TEST_F(BlockedSendStop, ASendThatWaitsOutTheTimeOutWithNoStopIsAnError) {
    g_SendTimeoutMs.store(1000);
    SilentPeer peer;
    const auto file = home_.home() / "timeout.txt";
    CSenderStatistics* stats = ShowRow(peer.port(), file);
    ASSERT_NE(stats, nullptr);
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return g_RuntimeStatistics.Cnx[0].TxPackets.load() > 0; }, 10'000));
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    Spin();
    CloseDialog();
    CloseExportFile(nv::SenderExportFile());
    const auto lines = LinesOf(file);
    const auto words = Words(lines);
    ASSERT_EQ(std::count(words.begin(), words.end(), "ERROR"), 1) << ::testing::PrintToString(lines);
    bool named = false;
    for (const auto& l : lines)
        named = named || l.find("SendWithGenerator timeout for Cnx 1") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(lines);
}

// A receiver row in the Generator mode answers a TCP peer that sends one
// record and then reads nothing: Stop Receiving ends its waiting send at
// once, with no ERROR line.
TEST_F(BlockedSendStop, StopReceivingEndsAGenerationThatWaitsForRoom) {
    g_SendTimeoutMs.store(10'000);
    const int port = nvtest::FreeLoopbackPort();
    CnxParameters& row = g_Context.ReceiverCnx[0];
    row.Protocol = nv::kProtocolTcp;
    row.Port = port;
    row.WorkingMode = nv::kModeGenerator;
    GeneratorParameters& g = row.Generator;
    Flood(g);
    g.FillMode = MODE_FIXED;
    g.FillFixed = 'G';
    const auto file = home_.home() / "receiver.txt";
    nvtest::ArmExport(g_ReceiverExport, file);
    g_ReceiverExport.IsReceiver = 1;
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(2);
    Spin();
    auto* page = qobject_cast<CReceiver*>(dlg_->Page(PageSlot::Receiver));
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    // The peer: a small receive buffer, one record, then nothing read.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(ConnectLoopback(s, port));
    uint8_t record[100] = {};
    PacketHeader h;
    h.Magic = SENDER_MAGIC;
    h.Length = sizeof record - PACKET_HEADER_SIZE;
    nv::WritePacketHeader(record, h);
    ASSERT_EQ(send(s, record, sizeof record, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof record));
    const RxCnxRuntime& rec = g_RuntimeStatistics.RxCnx[0];
    ASSERT_TRUE(WaitsForRoom(rec.TxPackets));
    const auto asked = Clock::now();
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.Generating.load() == 0 && rec.Active.load() == 0; }, 20'000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    EXPECT_LT(took.count(), 4000);
    Spin();
    // Everything the row's socket took reaches the peer, and the row counts
    // it all, the part of the packet the stop cut short too.
    const timeval limit{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    uint64_t received = 0;
    char buf[65536];
    for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;) received += static_cast<uint64_t>(n);
    EXPECT_EQ(rec.TxBytes.load(), received);
    close(s);
    CloseDialog();
    nv::StopReceiving();
    CloseExportFile(nv::ReceiverExportFile());
    const auto lines = LinesOf(file);
    const auto words = Words(lines);
    EXPECT_EQ(std::count(words.begin(), words.end(), "ERROR"), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(words.begin(), words.end(), "END"), 1) << ::testing::PrintToString(lines);
}

}  // namespace
