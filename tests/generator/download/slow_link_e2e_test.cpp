// End to end over a slow link: the File downloading dialog of this process
// fetches files from a second, real generator process in a network namespace
// of its own, joined to this test's namespace by a veth pair whose server
// side is shaped by a token bucket with a long queue, as on a shaped or
// congested WAN link. Room in the server's send buffer then comes only as
// acknowledgements return through the queue, seconds apart; the transfer
// must go on as long as bytes move. A peer that takes nothing, and a link
// that goes dead, still end the transfer after the bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/download/ft_protocol.h"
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

constexpr const char* kOwnAddress = "10.231.0.1";
constexpr const char* kServerAddress = "10.231.0.2";
// Over 100 kbit/s with a 60,000-byte queue and the default 65,535-byte
// socket buffers, room for a block came only after some 5 s, and a 250 KB
// file failed. Three times the rate and six times the server's
// buffer give the same failure to a megabyte in a third of the time: once
// the buffer is full, the system signals room only when a third of it has
// been acknowledged, some 7 s later at this rate.
constexpr const char* kRate = "300kbit";
constexpr const char* kQueueBytes = "180000";  // 4.8 s of the rate, as there
constexpr uint32_t kServerSendBuffer = 6 * 65535;

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// This thread (the GUI thread, whose threads the downloader's is) in a
// network namespace of its own, joined to a named server namespace by a veth
// pair shaped on the server's side; everything goes when the object does.
class ShapedLink {
public:
    ShapedLink() : server_("nvtest-dl-" + std::to_string(::getpid())) {
        home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
            why_ = "no network namespace can be made here";
            return;
        }
        own_ = true;
        if (!Shell("ip netns add " + server_)) {
            why_ = "\"ip netns add\" failed";
            return;
        }
        named_ = true;
        const std::string in = "ip netns exec " + server_ + " ";
        const bool up = Shell("ip link set lo up") &&
                        Shell("ip link add nvdl0 type veth peer name nvdl1 netns " + server_) &&
                        Shell(std::string("ip addr add ") + kOwnAddress + "/24 dev nvdl0") &&
                        Shell("ip link set nvdl0 up") && Shell(in + "ip link set lo up") &&
                        Shell(in + "ip addr add " + kServerAddress + "/24 dev nvdl1") &&
                        Shell(in + "ip link set nvdl1 up") && Shape(true);
        if (!up) why_ = "the shaped veth pair could not be set up with \"ip\" and \"tc\"";
    }
    ~ShapedLink() {
        if (own_) ::setns(home_, CLONE_NEWNET);
        if (named_) Shell("ip netns del " + server_);
        if (home_ >= 0) ::close(home_);
    }
    // Empty when the link is ready, else why not.
    const std::string& why() const { return why_; }
    std::string ServerNamespace() const { return "/run/netns/" + server_; }
    // The token bucket on the server's side on (or off: the link's full speed).
    bool Shape(bool on) const {
        const std::string tc = "ip netns exec " + server_ + " tc qdisc ";
        return on ? Shell(tc + "replace dev nvdl1 root tbf rate " + kRate + " burst 1600 limit " +
                          kQueueBytes)
                  : Shell(tc + "del dev nvdl1 root");
    }

    // The link goes down: nothing passes any more, not even a reset.
    bool Cut() const { return Shell("ip link set nvdl0 down"); }

private:
    std::string server_;
    int home_ = -1;
    bool own_ = false;
    bool named_ = false;
    std::string why_;
};

// Whether a socket of the process listens on the TCP port in its namespace.
bool ListensOn(pid_t pid, int port) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/net/tcp");
    std::string line;
    std::getline(in, line);  // headings
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state;
        f >> slot >> local >> remote >> state;
        const auto colon = local.rfind(':');
        if (colon != std::string::npos && state == "0A" &&
            std::stoi(local.substr(colon + 1), nullptr, 16) == port)
            return true;
    }
    return false;
}

// A plain TCP connection to the server, with a receive buffer of the given size.
int ConnectToServer(int port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, kServerAddress, &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Request(const std::string& name) {
    auto r = nv::ft::EncodeRequest(name);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::mt19937 gen(seed);
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

class SlowLinkDownload : public ::testing::Test {
protected:
    SlowLinkDownload()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {
        nv::Profile("Korvex", "NetvolleyV2Zentrel")
            .WriteInt("Settings", "RPCPort", nvtest::FreeLoopbackPort());
        shared_ = home_.dataHome() / "Korvex" / "Netvolley V2" / "Netvolley V2 Files";
        fs::create_directories(shared_);
    }
    ~SlowLinkDownload() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        nv::SetMessageSink(nullptr);
    }
    // The remote generator in the server namespace, listening on port_.
    bool StartRemote(const ShapedLink& link) {
        port_ = nvtest::FreeLoopbackPort();
        auto rec = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*rec);
        rec->FileTransferPort = static_cast<uint32_t>(port_);
        rec->SendBufferSize = kServerSendBuffer;
        const fs::path ctx = home_.home() / "remote.ctx";
        if (!nv::WriteContextFile(ctx.string(), *rec)) return false;
        const std::string ns = link.ServerNamespace();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(ns.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) ::_exit(126);
            ::chdir(home_.home().c_str());
            std::string exe = NV_EXE_NetvolleyV2Zentrel;
            std::string arg = "-CONTEXT:" + ctx.string();
            char* argv[] = {exe.data(), arg.data(), nullptr};
            ::execv(exe.c_str(), argv);
            ::_exit(127);
        }
        return pid_ > 0 && WaitFor([&] { return ListensOn(pid_, port_); }, 60000);
    }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv qpa_;
    fs::path shared_;
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST_F(SlowLinkDownload, FilesArriveWholeWhileBytesMoveAndATransferWhereNothingMovesIsCut) {
    ShapedLink link;
    if (!link.why().empty()) GTEST_SKIP() << link.why() << " (the test needs root)";
    fttest::App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    const std::string small = RandomBytes(250'000, 3);
    const std::string large = RandomBytes(1'000'000, 4);
    nvtest::WriteFileBytes(shared_ / "small.bin", small);
    nvtest::WriteFileBytes(shared_ / "large.bin", large);
    ASSERT_TRUE(StartRemote(link)) << "the remote never listened";

    nv::FillContextDefaults(g_Context);
    g_Context.FileTransferPort = static_cast<uint32_t>(port_);
    nv::CopyToField(g_Context.FileTransferHost, kServerAddress);
    for (const auto& [name, content] : {std::pair{"small.bin", &small}, std::pair{"large.bin", &large}}) {
        SCOPED_TRACE(name);
        boxes.clear();
        const fs::path dest = home_.home() / (std::string("copy-") + name);
        nv::CopyToField(g_Context.FileTransferRemoteFile, name);
        nv::CopyToField(g_Context.FileTransferLocalFile, dest.string());
        CFileTransfer dlg;
        dlg.open();
        auto* start = dlg.findChild<QPushButton*>("IDC_FT_START");
        ASSERT_TRUE(start && start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([] { return g_bFtRunning.load() == 0; }, 180000));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.toStdString(), "The file transfer operation has been done successfully.");
        EXPECT_TRUE(nvtest::ReadFileBytes(dest) == *content) << "the copy differs";
    }

    // A downloader that asks for a file and then reads nothing: once its
    // receive buffer, the link and the server's send buffer are full, no
    // byte moves, and the server ends the transfer after the bound (5 s),
    // whereupon it serves the next downloader. Full speed, so that the
    // buffers fill at once.
    ASSERT_TRUE(link.Shape(false));
    nvtest::WriteFileBytes(shared_ / "huge.bin", RandomBytes(16 << 20, 5));
    const int silent = ConnectToServer(port_, 4096);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(::send(silent, Request("huge.bin").data(), nv::ft::kRequestSize, MSG_NOSIGNAL),
              static_cast<ssize_t>(nv::ft::kRequestSize));
    const auto asked = std::chrono::steady_clock::now();
    const int next = ConnectToServer(port_, 65536);
    ASSERT_GE(next, 0);
    ASSERT_EQ(::send(next, Request("small.bin").data(), nv::ft::kRequestSize, MSG_NOSIGNAL),
              static_cast<ssize_t>(nv::ft::kRequestSize));
    pollfd p{next, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the server never came to the next downloader";
    const auto served = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(served, std::chrono::milliseconds(4500)) << "cut before the bound";
    EXPECT_LT(served, std::chrono::seconds(30));
    ::close(silent);
    ::close(next);  // unread: the server's send fails at once

    // The link goes dead in the middle of a download: nothing comes to the
    // downloader any more, which ends on its own bound with the time-out's
    // text and leaves no file.
    ASSERT_TRUE(link.Shape(true));
    boxes.clear();
    const fs::path dest = home_.home() / "copy-cut.bin";
    nv::CopyToField(g_Context.FileTransferRemoteFile, "large.bin");
    nv::CopyToField(g_Context.FileTransferLocalFile, dest.string());
    CFileTransfer dlg;
    dlg.open();
    auto* start = dlg.findChild<QPushButton*>("IDC_FT_START");
    auto* progress = dlg.findChild<QProgressBar*>();
    ASSERT_TRUE(start && progress);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return progress->value() >= 1; }, 60000));
    ASSERT_TRUE(link.Cut());
    const auto cut = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([] { return g_bFtRunning.load() == 0; }, 60000));
    const auto ended = std::chrono::steady_clock::now() - cut;
    EXPECT_GE(ended, std::chrono::milliseconds(4500));
    EXPECT_LT(ended, std::chrono::seconds(30));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.toStdString(), "File transfer aborted: inactivity timeout");
    for (const auto& e : fs::directory_iterator(home_.home()))
        EXPECT_NE(e.path().filename().string().rfind(".nvdownload-", 0), 0u) << "a temporary file is left";
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(nvtest::ReadFileBytes(home_.home() / "boxes.log"), "") << "the remote served without a box";
}

}  // namespace
