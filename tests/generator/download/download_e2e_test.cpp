// End to end: the File downloading dialog of this process fetches a file from
// a second, real generator process over IPv4 and IPv6 loopback.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <random>

#include "common/automation/automation_client.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/download/ft_reports.h"
#include "generator/settings/app_data.h"
#include "platform/process/process_list.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "tests/generator/download/ft_test_support.h"
#include "tests/generator/download/scripted_server.h"
#include "tests/support/child_processes.h"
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

// Links of the remote's public folder, over the real wire: a link whose real
// target lies in the folder is served, however it is written; one that
// leads out stays refused.
TEST_F(RemoteGenerator, LinksToFilesOfThePublicFolderAreServedAndLinksOutAreNot) {
    fttest::App();
    const int port = nvtest::FreeLoopbackPort();
    const std::string content = ShareFile("good.bin", 3000, port);
    const fs::path shared = home_.dataHome() / "Korvex" / "Netvolley V2" / "Netvolley V2 Files";
    nvtest::WriteFileBytes(home_.home() / "private.bin", "private");
    fs::create_symlink("good.bin", shared / "link-in");
    fs::create_symlink(shared / "good.bin", shared / "abs-link-in");
    fs::create_symlink("../Netvolley V2 Files/good.bin", shared / "round-link-in");
    fs::create_symlink(home_.home() / "private.bin", shared / "link-out");
    StartRemote(context_);
    ASSERT_TRUE(WaitFor([&] { return fttest::PortTaken(port); }, 60000)) << "the remote never listened";
    const struct {
        const char* name;
        bool served;
    } cases[] = {{"link-in", true}, {"abs-link-in", true}, {"round-link-in", true}, {"link-out", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dest = home_.home() / (std::string("copy-") + c.name);
        EXPECT_EQ(Download("127.0.0.1", port, c.name, dest),
                  c.served ? "The file transfer operation has been done successfully."
                           : "File transfer aborted: Remote file unknown.");
        EXPECT_EQ(fs::exists(dest), c.served);
        if (c.served) {
            EXPECT_TRUE(nvtest::ReadFileBytes(dest) == content) << "the copy differs";
        }
    }
}

// The downloading side of the test below, in a process of its own (the test
// starts this binary again for it): the File downloading dialog, as in the
// generator, downloads until the process is killed.
TEST(KilledDownload, DISABLED_DownloadsUntilKilled) {
    const char* port = std::getenv("NV_TEST_FT_PORT");
    const char* dest = std::getenv("NV_TEST_FT_DEST");
    ASSERT_TRUE(port && dest) << "only the killed-download test starts this";
    fttest::App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    // The public folder, as the generator sets it at its start.
    g_PublicDataFolder =
        (fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
         "Korvex" / "Netvolley V2")
            .string();
    nv::FillContextDefaults(g_Context);
    g_Context.FileTransferPort = static_cast<uint32_t>(std::atoi(port));
    nv::CopyToField(g_Context.FileTransferRemoteFile, "big.bin");
    nv::CopyToField(g_Context.FileTransferHost, "127.0.0.1");
    nv::CopyToField(g_Context.FileTransferLocalFile, dest);
    CFileTransfer dlg;
    dlg.open();
    auto* start = dlg.findChild<QPushButton*>("IDC_FT_START");
    ASSERT_TRUE(start && start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    WaitFor([] { return g_bFtRunning.load() == 0; }, 120000);
}

// kill -9 of a downloading instance leaves its part file; the next start
// removes it, and nothing else: not the part file of a download that still
// runs, not an unnoted file of the same look, not what a note names when it
// is no regular file.
TEST_F(RemoteGenerator, APartFileAKillLeftGoesAtTheNextStartAndNothingElse) {
    constexpr uint32_t kSize = 4 << 20, kHalf = 2 << 20;
    fttest::ScriptedServer remote([&](fttest::ScriptedServer& s) {
        s.ReadRequest();
        s.Send(fttest::AnswerBytes(0, kSize) + std::string(kHalf, 'x'));
        while (!s.quit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    const fs::path downloads = home_.home() / "Downloads";
    fs::create_directories(downloads);
    const fs::path journal = home_.dataHome() / "Korvex" / "Netvolley V2" / ".downloads";
    nvtest::ScopedEnv portEnv("NV_TEST_FT_PORT", std::to_string(remote.port()));
    nvtest::ScopedEnv destEnv("NV_TEST_FT_DEST", (downloads / "big.bin").string());
    nvtest::ChildProcesses children(home_.home());
    const pid_t downloader = children.Start(
        "/proc/self/exe",
        {"--gtest_also_run_disabled_tests", "--gtest_filter=KilledDownload.DISABLED_DownloadsUntilKilled"});
    ASSERT_GT(downloader, 0);
    const std::string mark = ".nvdownload-" + std::to_string(downloader) + "-";
    fs::path part;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(downloads, ec))
                if (e.path().filename().string().rfind(mark, 0) == 0 && fs::file_size(e.path(), ec) == kHalf)
                    part = e.path();
            return !part.empty();
        },
        60000))
        << "the download never wrote half of the file";
    ::kill(downloader, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return !children.Alive(downloader); }));
    ASSERT_TRUE(fs::exists(part)) << "the kill left no part file";
    const std::string killedTag = part.filename().string().substr(0, part.filename().string().size() - 6);

    // What must stay: the part file of a download that runs (this process's
    // own name and start time, noted), a file of the same look without a
    // note, and the file a gone download's note leads to through a link.
    const std::string ownStart = std::to_string(nv::ProcessStartTicks(static_cast<uint32_t>(::getpid())));
    const std::string running = ".nvdownload-" + std::to_string(::getpid()) + "-" + ownStart + "-Runs00";
    nvtest::WriteFileBytes(downloads / running, "running");
    nvtest::WriteFileBytes(journal / running.substr(1), downloads.string());
    nvtest::WriteFileBytes(downloads / ".nvdownload-Old000", "not noted");
    nvtest::WriteFileBytes(home_.home() / "precious", "precious");
    fs::create_symlink(home_.home() / "precious", downloads / (killedTag + "Link00"));
    nvtest::WriteFileBytes(journal / (killedTag.substr(1) + "Link00"), downloads.string());

    // The next start.
    const int ftPort = nvtest::FreeLoopbackPort();
    ShareFile("unused.bin", 1, ftPort);
    StartRemote(context_);
    ASSERT_TRUE(WaitFor([&] { return fttest::PortTaken(ftPort); }, 60000)) << "the generator never started";
    EXPECT_FALSE(fs::exists(part)) << "the killed download's part file is left";
    EXPECT_EQ(nvtest::ReadFileBytes(downloads / running), "running");
    EXPECT_TRUE(fs::exists(journal / running.substr(1))) << "a running download's note went";
    EXPECT_EQ(nvtest::ReadFileBytes(downloads / ".nvdownload-Old000"), "not noted");
    EXPECT_TRUE(fs::is_symlink(downloads / (killedTag + "Link00")));
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "precious"), "precious");
    EXPECT_FALSE(fs::exists(journal / part.filename().string().substr(1)))
        << "the gone download's note is left";
    EXPECT_FALSE(fs::exists(downloads / "big.bin"));
}

}  // namespace
