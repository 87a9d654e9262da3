// Receive rows that reach the receiver export's maximum size together: real
// UDP rows on loopback write their START, ERROR and END lines from their own
// threads while the refresh writes sample blocks of both sides, both files a
// line away from their maximum. Each side's export stops once, and each stop
// that shows "Export is stopped" comes with its message, once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/engine/engine_export_sinks.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_lines.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/armed_export.h"
#include "tests/support/temp_env.h"

namespace {

using namespace rxtest;

// What a statistics page does with the export's requests: its own open
// flag, the status text it shows, and the boxes.
class PageModel {
public:
    void Stop() {
        std::lock_guard<std::mutex> g(lock_);
        open_ = false;
        ++stops_;
    }
    void Status(int32_t state) {
        std::lock_guard<std::mutex> g(lock_);
        // "Export is stopped" shows only over a closed file.
        if (state == nv::kExportStatusStopped && open_) return;
        status_ = state;
    }
    void Box() {
        std::lock_guard<std::mutex> g(lock_);
        ++boxes_;
    }
    void Opened() {
        std::lock_guard<std::mutex> g(lock_);
        open_ = true;
        status_ = 2;
        stops_ = boxes_ = 0;
    }
    std::string Summary() const {
        std::lock_guard<std::mutex> g(lock_);
        return "status " + std::to_string(status_) + ", " + std::to_string(stops_) + " stop(s), " +
               std::to_string(boxes_) + " box(es)";
    }

private:
    mutable std::mutex lock_;
    bool open_ = false;
    int32_t status_ = 0;
    int stops_ = 0, boxes_ = 0;
};

class TwoPages : public nv::ExportPageEvents {
public:
    void OnStopExport(bool isReceiver) override { Page(isReceiver).Stop(); }
    void SetExportStatus(bool isReceiver, int32_t state) override { Page(isReceiver).Status(state); }
    void ShowExportMessage(const std::string& text) override {
        // The text names the side's file.
        Page(text.find(receiverName) != std::string::npos).Box();
    }
    bool NobodyWatches() const override { return false; }
    PageModel& Page(bool isReceiver) { return isReceiver ? receiver : sender; }

    PageModel sender, receiver;
    std::string receiverName;
};

// The receive threads' lines reach the export, as the receiver page's sink does.
struct ExportingRows : nv::ExportingReceiverEvents {
    std::atomic<int> refreshes[16] = {};
    void RefreshCnx(int row) override {
        if (row >= 0 && row < 16) ++refreshes[row];
    }
};

void ArmAllOf(ExportParameters& block, const std::filesystem::path& file, bool receiver) {
    std::memset(&block, 0, sizeof block);
    nv::CopyToField(block.FileName, file.string());
    block.Armed = block.AnyCnxSelected = block.AnyColumnSelected = 1;
    block.IsReceiver = receiver ? 1 : 0;
    for (auto& c : block.CnxSelected) c = 1;
    for (auto& c : block.ColumnSelected) c = 1;
    block.MaxSizeMB = 1;
}

class RxExportFull : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        g_Context.SendBufferSize = 262144;
        g_Context.ReceiveBufferSize = 262144;
        g_Context.SamplingPeriod = 5;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        SetUsedUnit(0);
        nv::SetExportPageEvents(&pages_);
        nv::SetReceiverEvents(&rows_);
    }
    void TearDown() override {
        nv::StopReceiving();
        for (int i = 0; i < 16; ++i) nv::UnprepareReceiverRow(i);
        nv::SetReceiverEvents(nullptr);
        nv::CloseExportFile(nv::SenderExportFile());
        nv::CloseExportFile(nv::ReceiverExportFile());
        nv::SetExportPageEvents(nullptr);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    }

    TwoPages pages_;
    ExportingRows rows_;
};

TEST_F(RxExportFull, RowsThatFillTheFileTogetherStopTheExportOnceWithOneMessage) {
    nvtest::TempDir dir;
    const auto rxFile = dir / "receiver.txt";
    const auto txFile = dir / "sender.txt";
    ArmAllOf(g_ReceiverExport, rxFile, true);
    ArmAllOf(g_SenderExport, txFile, false);
    pages_.receiverName = rxFile.string();
    constexpr int kRows = 8;
    constexpr int kTakenRows = 2;  // rows whose port is held: their ERROR lines race the others
    constexpr off_t kLimit = 1'000'000;
    // The held ports, for the rows that fail.
    std::vector<UdpPeer> holders;
    std::vector<uint16_t> heldPorts;
    for (int k = 0; k < kTakenRows; ++k) {
        holders.emplace_back("0.0.0.0");
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        ASSERT_EQ(getsockname(holders.back().fd(), reinterpret_cast<sockaddr*>(&a), &len), 0);
        heldPorts.push_back(ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port));
    }
    UdpPeer peer("127.0.0.1");

    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(rxFile);
        std::filesystem::remove(txFile);
        ASSERT_EQ(nv::OpenExportFile(nv::ReceiverExportFile(), g_ReceiverExport.FileName, true, 1), 1);
        ASSERT_EQ(nv::OpenExportFile(nv::SenderExportFile(), g_SenderExport.FileName, false, 1), 1);
        pages_.receiver.Opened();
        pages_.sender.Opened();
        // Room for a line or two in the receiver file: the first writes take
        // it past its maximum, and the write after that finds it there. Which
        // thread that is changes from round to round. The sender file is past
        // its maximum already: the refresh's first sample block finds it.
        nvtest::GrowFileTo(rxFile, kLimit - 40 * round);
        nvtest::GrowFileTo(txFile, kLimit + 1);

        nv::BeginReceiving();
        std::vector<uint16_t> ports;
        for (int i = 0; i < kRows; ++i) {
            const bool taken = i >= kRows - kTakenRows;
            const uint16_t port = taken ? heldPorts[static_cast<std::size_t>(i - (kRows - kTakenRows))]
                                        : FreePort(SOCK_DGRAM, "127.0.0.1");
            ports.push_back(port);
            g_Context.ReceiverCnx[i] = Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorber);
            nv::ClearRxCnxRuntime(Rt(i), false);
            Rt(i).InUse = 1;
            nv::PrepareReceiverRow(i, g_Context.ReceiverCnx[i], {});
        }
        // The refresh of both pages, as the main timer runs it, while the
        // rows start, receive and fail.
        std::atomic<bool> go{false};
        std::thread refresh([&] {
            while (!go.load()) std::this_thread::yield();
            for (int k = 0; k < 100'000 &&
                            (nv::ReceiverExportFile().IsOpen() || nv::SenderExportFile().IsOpen());
                 ++k) {
                for (int i = 0; i < kRows - kTakenRows; ++i)
                    peer.SendTo("127.0.0.1", ports[static_cast<std::size_t>(i)],
                                Headed(static_cast<uint32_t>(k), 0, 50));
                WriteExportLines(g_RuntimeStatistics, nullptr, true, nv::ReceiverExportFile(), false, -1, 1, false, "");
                WriteExportLines(g_RuntimeStatistics, nullptr, false, nv::SenderExportFile(), false, -1, 1, false, "");
                std::this_thread::yield();
            }
        });
        go = true;
        for (int i = 0; i < kRows; ++i) ASSERT_TRUE(nv::StartRcvUDP(i));
        refresh.join();
        EXPECT_FALSE(nv::ReceiverExportFile().IsOpen());
        EXPECT_FALSE(nv::SenderExportFile().IsOpen());
        // The rows end while the export is stopped: their END lines find
        // it closed.
        nv::StopReceiving();
        for (int i = 0; i < kRows; ++i) nv::UnprepareReceiverRow(i);

        EXPECT_EQ(pages_.receiver.Summary(), "status 3, 1 stop(s), 1 box(es)");
        EXPECT_EQ(pages_.sender.Summary(), "status 3, 1 stop(s), 1 box(es)");
        const auto size = std::filesystem::file_size(rxFile);
        EXPECT_GT(size, static_cast<uintmax_t>(kLimit));
        EXPECT_LT(size, static_cast<uintmax_t>(kLimit) + 4096) << "one write past the maximum, no more";

        // A new start over the full file says so at once, once.
        pages_.receiver.Opened();
        EXPECT_EQ(nv::OpenExportFile(nv::ReceiverExportFile(), g_ReceiverExport.FileName, true, 1), 2);
        EXPECT_EQ(pages_.receiver.Summary(), "status 3, 1 stop(s), 1 box(es)");
        if (HasFailure()) break;
    }
}

}  // namespace
