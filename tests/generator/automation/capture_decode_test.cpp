// A capture of a real exchange on the loopback interface, decoded by
// Wireshark's command-line dissector: what we put on the wire must read as
// DCE/RPC bind, bind_ack, request, response and fault of our interface.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/automation/automation_client.h"
#include "common/automation/automation_wire.h"
#include "generator/automation/automation_server.h"
#include "platform/rpc/client.h"
#include "tests/support/temp_env.h"

// The process's environment, handed to posix_spawn so dumpcap and tshark run with the same
// environment as the test.
extern char** environ;

namespace {

// Tries each PATH directory in order and returns the first executable file with that name, or an
// empty string when none matches. An unset PATH falls back to /usr/bin and /bin. A full path is
// needed because posix_spawn, unlike posix_spawnp, does not search PATH.
std::string FindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string p = dir + "/" + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// A child process whose stdout or stderr we read through a pipe.
struct Child {
    // -1 means no child is owned, so the destructor leaves it alone.
    pid_t pid = -1;
    // Read end of the pipe; -1 once Wait has closed it.
    int out = -1;
    // The pipe is close-on-exec. dup2 onto descriptor 1 or 2 gives the child a copy without that
    // flag, so the child holds only the chosen stream and never the pipe's read end.
    bool Start(const std::vector<std::string>& argv, int which /* 1 stdout, 2 stderr */) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], which);
        // The stream not read goes to /dev/null, so it neither mixes into the pipe nor lands in
        // the test's own output.
        posix_spawn_file_actions_addopen(&fa, which == 1 ? 2 : 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent drops its write end at once. Otherwise the pipe would never report end of
        // file, and ReadAll would block after the child exits.
        close(fds[1]);
        out = fds[0];
        return rc == 0;
    }
    // Reads until text appears, the pipe closes, or the time is up.
    bool WaitFor(const std::string& text, std::string& got, int seconds) {
        // One deadline covers the whole wait, and each poll gets only what is left of it, so many
        // small reads never stretch the total. On false, got still holds everything read, which
        // the caller reports.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        char buf[512];
        while (got.find(text) == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            ssize_t n = read(out, buf, sizeof buf);
            // End of file or a read error means the child will write nothing more, so waiting on
            // is pointless.
            if (n <= 0) return false;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Blocks until the child closes its end, normally when it exits.
    std::string ReadAll() {
        std::string s;
        char buf[4096];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
    // Returns the raw waitpid status, so 0 means a normal exit with code 0. Resetting pid keeps
    // the destructor from signalling a process already reaped.
    int Wait() {
        int st = 0;
        waitpid(pid, &st, 0);
        if (out >= 0) close(out);
        out = -1;
        pid = -1;
        return st;
    }
    // Runs when an assertion leaves the test early, so no capture or decoder is left running.
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Wait();
        }
    }
};

// Opens and closes a connection to the port until the capture file grows.
bool KnockUntilCaptured(int port, const std::string& file) {
    // A file that does not exist yet counts as size 0, so its first bytes already count as growth.
    std::error_code ec;
    const auto start = std::filesystem::file_size(file, ec);
    const std::uintmax_t empty = ec ? 0 : start;
    // Up to 100 tries, 100 ms apart: about ten seconds. Each connect puts at least a SYN on the
    // filtered port, so the file grows once the capture is really running; whether the connect
    // succeeds does not matter.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (fd >= 0) {
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = std::filesystem::file_size(file, ec);
        if (!ec && now > empty) return true;
    }
    return false;
}

}  // namespace

TEST(AutomationCapture, TsharkDecodesTheExchange) {
    const std::string dumpcap = FindProgram("dumpcap"), tshark = FindProgram("tshark");
    if (dumpcap.empty() || tshark.empty())
        GTEST_SKIP() << "dumpcap/tshark not installed (scripts/install-deps)";

    nv::AutomationDispatch dispatch;
    nv::AutomationServer server(dispatch);
    // Port 0 lets the system choose a free port; Start answers an empty string on success.
    ASSERT_EQ(server.Start(0), "");
    const std::string port = std::to_string(server.Port());
    nvtest::TempDir dir;
    const std::string file = (dir / "exchange.pcapng").string();

    Child cap;
    // The capture filter keeps only this server's traffic. stderr is read because the "File:"
    // notice waited for below is looked for there.
    ASSERT_TRUE(cap.Start({dumpcap, "-q", "-i", "lo", "-f", "tcp port " + port, "-w", file}, 2));
    std::string capErr;
    if (!cap.WaitFor("File:", capErr, 30))
        GTEST_SKIP() << "capturing on the loopback interface is not permitted here: " << capErr;
    // The capture may start a moment after it names its file: knock on the
    // port until the file holds a packet, so the exchange is taken whole.
    ASSERT_TRUE(KnockUntilCaptured(server.Port(), file)) << "the capture never took a packet";

    // Each procedure is called once through the client, so requests and responses for opnums 0 to
    // 6 reach the wire.
    nv::AutomationClient client;
    ASSERT_EQ(client.SetPort(server.Port()), 0);
    int32_t v = 0;
    ASSERT_EQ(client.VersionOfNVV2(v), 0);
    CommandMessage m;
    std::memset(&m, 0, sizeof m);
    m.Code = S_SET_AND_START_CNX;
    m.Parameters.StartCnx.ConnectionFlags[0] = 1;
    std::memcpy(m.Parameters.StartCnx.Protocol, "ICMP", 4);
    CommandResult r;
    ASSERT_EQ(client.ExecuteSenderCommand(m, r, v), 0);
    m.Code = R_START_RECEIVER;
    ASSERT_EQ(client.ExecuteReceiverCommand(m, r, v), 0);
    ASSERT_EQ(client.IsNVV2ReadyToExecuteScenario(v), 0);
    ASSERT_EQ(client.PrepareNVV2ForExecution(1, 0, v), 0);
    ASSERT_EQ(client.PoolServer(v), 0);
    std::intptr_t w = 0;
    ASSERT_EQ(client.RegisterAutomationWindow(0x1234, 1, w), 0);
    // A raw client sends opnum 7 with an empty stub, and the call must fail. It is answered by the
    // fault checked below instead of a response, which is why 7 is expected among requests only.
    nv::rpc::RpcClient raw(nv::AutomationInterfaceId());
    ASSERT_EQ(raw.SetBinding("ncacn_ip_tcp:127.0.0.1[" + port + "]"), 0);
    std::vector<uint8_t> out;
    ASSERT_NE(raw.Call(7, {}, out), 0);

    // Let the capture take the last packets in, then end it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // SIGINT lets dumpcap close its file properly; Wait reaps it before tshark reads the file.
    kill(cap.pid, SIGINT);
    cap.Wait();

    Child dec;
    // -d makes tshark decode this port as DCE/RPC, and -Y keeps only DCE/RPC frames. The
    // occurrence and aggregator options print every value of a field in a frame, joined by ';',
    // because one frame may carry several PDUs.
    ASSERT_TRUE(dec.Start({tshark, "-n",
                           "-r",   file,
                           "-d",   "tcp.port==" + port + ",dcerpc",
                           "-Y",   "dcerpc",
                           "-T",   "fields",
                           "-E",   "occurrence=a",
                           "-E",   "aggregator=;",
                           "-e",   "dcerpc.pkt_type",
                           "-e",   "dcerpc.cn_bind_to_uuid",
                           "-e",   "dcerpc.cn_ack_result",
                           "-e",   "dcerpc.opnum",
                           "-e",   "dcerpc.cn_status"},
                          1));
    const std::string decoded = dec.ReadAll();
    ASSERT_EQ(dec.Wait(), 0) << decoded;

    // One row per frame: types, interface, ack results, opnums, fault status.
    std::map<int, std::set<std::string>> seen;  // packet type -> opnums (or uuid / status)
    std::stringstream lines(decoded);
    std::string line;
    auto split = [](const std::string& s, char c) {
        std::vector<std::string> parts;
        std::stringstream ss(s);
        std::string p;
        while (std::getline(ss, p, c)) parts.push_back(p);
        return parts;
    };
    while (std::getline(lines, line)) {
        auto cols = split(line, '\t');
        // Splitting drops a trailing empty field, so the row is padded to five columns before it
        // is indexed.
        cols.resize(5);
        auto types = split(cols[0], ';');
        auto opnums = split(cols[3], ';');
        // Bind (11), bind_ack (12) and fault (3), the DCE/RPC packet types, record their whole
        // uuid, ack-result or status column. Request (0), response (2) and other types record
        // their own opnum, or "?" when the frame lists fewer opnums than types.
        for (std::size_t i = 0; i < types.size(); ++i) {
            const int type = std::stoi(types[i]);
            if (type == 11)
                seen[11].insert(cols[1]);
            else if (type == 12)
                seen[12].insert(cols[2]);
            else if (type == 3)
                seen[3].insert(cols[4]);
            else
                seen[type].insert(i < opnums.size() ? opnums[i] : "?");
        }
    }
    // A set ignores how often a value occurs, so every bind must name this one interface however
    // many binds were captured.
    EXPECT_EQ(seen[11], (std::set<std::string>{"faf75407-b78b-4acc-9f37-8a271a9b790e"})) << decoded;
    EXPECT_EQ(seen[12], (std::set<std::string>{"0"})) << decoded;  // acceptance
    EXPECT_EQ(seen[0], (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"})) << decoded;
    EXPECT_EQ(seen[2], (std::set<std::string>{"0", "1", "2", "3", "4", "5", "6"})) << decoded;
    EXPECT_EQ(seen[3], (std::set<std::string>{"0x1c010002"})) << decoded;

    // Nothing in the exchange reads as malformed.
    Child check;
    // This second pass prints only frames tshark flags as malformed, so any output at all fails
    // the test.
    ASSERT_TRUE(check.Start(
        {tshark, "-n", "-r", file, "-d", "tcp.port==" + port + ",dcerpc", "-Y", "_ws.malformed"}, 1));
    const std::string malformed = check.ReadAll();
    ASSERT_EQ(check.Wait(), 0);
    EXPECT_EQ(malformed, "");
}
