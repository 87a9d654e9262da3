// End to end: the File downloading dialog of this process fetches a file from
// a second, real generator process over IPv4 and IPv6 loopback.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <random>

#include "common/automation/automation_client.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/download/ft_reports.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "tests/generator/download/ft_test_support.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace fs = std::filesystem;
using fttest::WaitFor;

namespace {

class RemoteGenerator : public ::testing::Test {
protected:
    RemoteGenerator()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        nv::Profile("Korvex", "NetvolleyV2Zentrel").WriteInt("Settings", "RPCPort", rpcPort_);
    }
    ~RemoteGenerator() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        nv::SetMessageSink(nullptr);
    }
    void StartRemote(const fs::path& context) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::chdir(home_.home().c_str());
            std::string exe = NV_EXE_NetvolleyV2Zentrel;
            std::string arg = "-CONTEXT:" + context.string();
            char* argv[] = {exe.data(), arg.data(), nullptr};
            ::execv(exe.c_str(), argv);
            ::_exit(127);
        }
    }

    // The remote's shared folder holds the file; its context names the port.
    std::string ShareFile(const std::string& name, std::size_t size, int port) {
        const fs::path shared = home_.dataHome() / "Korvex" / "Netvolley V2" / "Netvolley V2 Files";
        fs::create_directories(shared);
        std::string content(size, '\0');
        std::mt19937 gen(7);
        for (char& c : content) c = static_cast<char>(gen());
        nvtest::WriteFileBytes(shared / name, content);
        auto rec = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*rec);
        rec->FileTransferPort = static_cast<uint32_t>(port);
        context_ = home_.home() / "remote.ctx";
        EXPECT_TRUE(nv::WriteContextFile(context_.string(), *rec));
        return content;
    }
    // Fetches the remote file through the File downloading dialog of this
    // process, as a second instance does; the text of its one box.
    std::string Download(const char* host, int port, const std::string& remote, const fs::path& dest) {
        shown_.clear();
        nv::SetMessageSink(&shown_);  // until the fixture ends
        nv::FillContextDefaults(g_Context);
        g_Context.FileTransferPort = static_cast<uint32_t>(port);
        nv::CopyToField(g_Context.FileTransferRemoteFile, remote);
        nv::CopyToField(g_Context.FileTransferHost, host);
        nv::CopyToField(g_Context.FileTransferLocalFile, dest.string());
        CFileTransfer dlg;
        dlg.open();
        auto* start = dlg.findChild<QPushButton*>("IDC_FT_START");
        if (!start || !start->isEnabled()) return "no Start button";
        QTest::mouseClick(start, Qt::LeftButton);
        if (!WaitFor([] { return g_bFtRunning.load() == 0; }, 120000)) return "no end";
        const std::vector<nv::MessageRequest> said = shown_.shown();
        return said.size() == 1 ? said[0].text.toStdString() : "boxes: " + std::to_string(said.size());
    }

    nv::RecordingMessageSink shown_;
    int rpcPort_ = nvtest::FreeLoopbackPort();
    fs::path context_;
    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    pid_t pid_ = -1;
};

TEST_F(RemoteGenerator, DownloadsTwentyMegabytesOverIPv4AndIPv6) {
    fttest::App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);

    // The remote's shared folder and its file.
    fs::path shared = home_.dataHome() / "Korvex" / "Netvolley V2" / "Netvolley V2 Files";
    fs::create_directories(shared);
    std::string content(20 << 20, '\0');
    std::mt19937 gen(7);
    for (char& c : content) c = static_cast<char>(gen());
    nvtest::WriteFileBytes(shared / "big.bin", content);

    // Its context names the port.
    const int port = nvtest::FreeLoopbackPort();
    auto rec = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*rec);
    rec->FileTransferPort = static_cast<uint32_t>(port);
    fs::path ctx = home_.home() / "remote.ctx";
    ASSERT_TRUE(nv::WriteContextFile(ctx.string(), *rec));
    StartRemote(ctx);
    ASSERT_TRUE(WaitFor([&] { return fttest::PortTaken(port); }, 30000)) << "the remote never listened";

    nv::FillContextDefaults(g_Context);
    g_Context.FileTransferPort = static_cast<uint32_t>(port);
    nv::CopyToField(g_Context.FileTransferRemoteFile, "big.bin");
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        boxes.clear();
        fs::path dest = home_.home() / (std::string("copy-") + (host[0] == ':' ? "6" : "4") + ".bin");
        nv::CopyToField(g_Context.FileTransferHost, host);
        nv::CopyToField(g_Context.FileTransferLocalFile, dest.string());
        CFileTransfer dlg;
        dlg.open();
        EXPECT_EQ(g_Context.FileTransferHostIsIPv6, host[0] == ':' ? 1 : 0);
        auto* start = dlg.findChild<QPushButton*>("IDC_FT_START");
        ASSERT_TRUE(start && start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([] { return g_bFtRunning.load() == 0; }, 120000));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "The file transfer operation has been done successfully.");
        EXPECT_EQ(boxes.shown()[0].icon, nv::MessageIcon::None);
        EXPECT_EQ(boxes.shown()[0].owner, nullptr);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(nvtest::ReadFileBytes(dest) == content) << "the copy differs";
    }
    // The remote served without a box.
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "boxes.log"), "");
}

// A scenario's readiness check ends the file-download listener (so that no
// download runs beside the scenario); every way out of scenario mode starts
// it again: a run's end, a stop, and a stop before the run entered it. A
// second instance's download then succeeds, where it was refused until the
// next context load.
TEST_F(RemoteGenerator, DownloadsWorkAgainOnceTheGeneratorLeavesScenarioMode) {
    fttest::App();
    const int port = nvtest::FreeLoopbackPort();
    const std::string content = ShareFile("after.bin", 300000, port);
    StartRemote(context_);
    ASSERT_TRUE(WaitFor([&] { return fttest::PortTaken(port); }, 60000)) << "the remote never listened";
    nv::AutomationClient rpc;
    ASSERT_EQ(rpc.SetPort(rpcPort_), 0);

    const struct {
        const char* way;
        bool enters;
        int32_t stopped;
    } ways[] = {
        {"the run ends", true, 0},
        {"the run is stopped", true, 1},
        {"stopped before it entered scenario mode", false, 1},
    };
    int n = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        int32_t readiness = -1, ignored = 0;
        ASSERT_TRUE(WaitFor(
            [&] { return rpc.IsNVV2ReadyToExecuteScenario(readiness) == 0 && readiness == 0; }, 60000));
        EXPECT_TRUE(WaitFor([&] { return !fttest::PortTaken(port); }))
            << "the check did not end the listener";
        if (w.enters) {
            ASSERT_EQ(rpc.PrepareNVV2ForExecution(1, 0, ignored), 0);
        }
        ASSERT_EQ(rpc.PrepareNVV2ForExecution(0, w.stopped, ignored), 0);
        ASSERT_TRUE(WaitFor([&] { return fttest::PortTaken(port); }, 30000))
            << "no listener after the scenario";
        const fs::path dest = home_.home() / ("copy-" + std::to_string(++n) + ".bin");
        EXPECT_EQ(Download("127.0.0.1", port, "after.bin", dest),
                  "The file transfer operation has been done successfully.");
        EXPECT_TRUE(nvtest::ReadFileBytes(dest) == content) << "the copy differs";
    }
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "boxes.log"), "");
}

}  // namespace
