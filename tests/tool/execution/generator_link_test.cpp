// The generator link against the built generator, started as a real process
// with a private home and automation port.
#include "tool/execution/generator_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "common/automation/automation_client.h"
#include "generator_processes.h"
#include "platform/rpc/rpc_status.h"
#include "platform/settings/settings_store.h"
#include "tests/support/free_port.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_env.h"
#include "tool/execution/run_control.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Key under which SetUserPath writes the per-user path value through RegKey.
constexpr const char* kUserKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";

// Gives each test a private home, sends captured message boxes and the event log to files inside
// it, and selects Qt's offscreen platform. Any generator still running is ended when the test
// finishes.
class GeneratorLinkTest : public ::testing::Test {
protected:
    // The ScopedEnv members use home_.home(). This works only because home_ is declared before
    // them and so is built first.
    GeneratorLinkTest()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {}
    ~GeneratorLinkTest() override { nvtest::EndGenerators(); }

    // The value name comes from the case, so differently cased names can be tried.
    void SetUserPath(const std::string& name, const std::string& path) {
        nv::RegKey::Create(kUserKey)->SetString(name, path);
    }
    // Writes the machine-wide value as a quoted NVV2Path entry in a conf file below the private
    // home's etc-xdg folder.
    void SetMachinePath(const std::string& path) {
        const fs::path dir = home_.home() / "etc-xdg" / "Korvex";
        fs::create_directories(dir);
        nvtest::WriteFileBytes(dir / "NetvolleyV2Zentrel.conf", "NVV2Path=\"" + path + "\"\n");
    }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv qpa_;
    // Both are handed to each GeneratorLink. The link stores the generator's process id in
    // generatorWindow_, which the tests read and reset.
    std::atomic<int32_t> port_{1003};
    std::atomic<uint32_t> generatorWindow_{0};
};

TEST_F(GeneratorLinkTest, ThePathIsFoundByEitherKeyAndMustBeAProgram) {
    const std::string folder = home_.home().string();
    const std::string plain = (home_.home() / "plain.txt").string();
    nvtest::WriteFileBytes(plain, "not a program");
    ::chmod(plain.c_str(), 0644);
    struct Case {
        const char* what;
        std::string userName, userPath, machinePath;
        bool valid;
    } cases[] = {
        {"no value anywhere", "", "", "", false},
        {"a folder", "NVV2Path", folder, "", false},
        {"a file that may not be run", "NVV2Path", plain, "", false},
        {"a missing file", "NVV2Path", folder + "/missing", "", false},
        {"the name in another case", "nvv2PATH", NV_EXE_NetvolleyV2Zentrel, "", true},
        {"only the machine's product key", "", "", NV_EXE_NetvolleyV2Zentrel, true},
        {"the user's value wins", "NVV2Path", folder, NV_EXE_NetvolleyV2Zentrel, false},
    };
    // Both settings files are removed first, so a value written by an earlier case cannot decide a
    // later one.
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf", ec);
        fs::remove(home_.home() / "etc-xdg" / "Korvex" / "NetvolleyV2Zentrel.conf", ec);
        if (!c.userName.empty()) SetUserPath(c.userName, c.userPath);
        if (!c.machinePath.empty()) SetMachinePath(c.machinePath);
        nv::GeneratorLink link(port_, generatorWindow_);
        // With false, true the call must report whether a valid path is configured. The table
        // shows that a value name matches in any case and that a user value outranks a valid
        // machine value.
        EXPECT_EQ(link.FindOrStartGenerator(false, true), c.valid) << c.what;
        // Nothing runs, and an invalid path starts nothing.
        EXPECT_FALSE(link.FindOrStartGenerator(false, false)) << c.what;
        if (!c.valid) {
            EXPECT_FALSE(link.FindOrStartGenerator(true, false)) << c.what;
        }
    }
    // No call asked for a start, so not even the valid cases leave a generator running.
    EXPECT_TRUE(nvtest::RunningGenerators().empty());
}

TEST_F(GeneratorLinkTest, StartsTheGeneratorOnceThenItBecomesReadyAndAnswersItsProcessId) {
    // Writes a free port and the built generator's path into the shared settings. The link below
    // then uses the same port the generator serves on.
    port_ = nvtest::WriteGeneratorSettings();
    nv::GeneratorLink link(port_, generatorWindow_);
    link.OwnWindow = 4242;
    ASSERT_TRUE(link.FindOrStartGenerator(true, false));
    // The generator is counted through its instance markers, which may appear some time after the
    // start.
    ASSERT_TRUE(nvtest::WaitUntil([] { return nvtest::RunningGenerators().size() == 1; }, 60s));
    const uint32_t pid = nvtest::RunningGenerators().front();
    // Running now: asking again starts no second one.
    ASSERT_TRUE(nvtest::WaitUntil([&] { return link.FindOrStartGenerator(true, false); }, 60s));
    nv::AutomationClient client;
    int32_t code = -1;
    // The last code is kept so that a timeout prints it.
    ASSERT_TRUE(nvtest::WaitUntil([&] { return (code = link.CheckGeneratorReady(client)) == nv::READY_TO_RUN; }, 60s))
        << code;
    // Once ready, the link has stored the generator's process id in generatorWindow_.
    EXPECT_EQ(generatorWindow_.load(), pid);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(nvtest::RunningGenerators().size(), 1u);
    // The generator runs as "-FROMAUTOMATION" from its own path.
    const std::string cmdline = nvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    // /proc cmdline ends each argument with a NUL, so this demands exactly the program path and
    // one flag.
    EXPECT_EQ(cmdline, std::string(NV_EXE_NetvolleyV2Zentrel) + '\0' + "-FROMAUTOMATION" + '\0');

    // The watchdog registers through its own binding.
    generatorWindow_ = 0;
    // A 50 ms period lets the watchdog run many turns within the 30 s limit.
    link.WatchdogPeriodMs = 50;
    link.StartWatchdog();
    EXPECT_TRUE(nvtest::WaitUntil([&] { return generatorWindow_.load() == pid; }, 30s));
    // The watchdog is stopped before the link goes out of scope.
    link.StopWatchdog();
}

TEST_F(GeneratorLinkTest, AWrongPortKeepsTheReadinessWaitGoingUntilItsLimit) {
    port_ = nvtest::FreeLoopbackPort();  // nobody listens there
    nv::GeneratorLink link(port_, generatorWindow_);
    nv::AutomationClient client;
    // One check against a port with no listener reports not yet, not an error.
    EXPECT_EQ(link.CheckGeneratorReady(client), nv::READY_NOT_YET);
    std::atomic<int32_t> state{1};
    std::atomic<uint8_t> closing{0};
    nv::RunControl run(state, closing);
    // With a 400 ms limit polled every 20 ms, the wait makes about twenty failing tries. It ends
    // only at the limit, keeping the last failure code.
    link.ReadinessLimitMs = 400;
    link.ReadinessPollMs = 20;
    const nv::GeneratorLink::WaitOutcome out = link.WaitGeneratorReady(client, run, [] { return true; });
    EXPECT_FALSE(out.Ready);
    EXPECT_GE(out.ElapsedMs, 400);
    EXPECT_EQ(out.LastException, nv::rpc::RPC_S_SERVER_UNAVAILABLE);
    // The timeout text names the port and that same code, 1722.
    EXPECT_EQ(nv::ReadinessTimeoutText(port_, out.LastException),
              "Can't connect to Netvolley V2 RPC Server on port " + std::to_string(port_.load()) +
                  ". Return error code: 1722");
    // A stop ends the wait at its next turn.
    link.ReadinessLimitMs = 300000;
    run.RequestStop();
    EXPECT_LT(link.WaitGeneratorReady(client, run, [] { return true; }).ElapsedMs, 300000);
}

// A port held by a program of another user (which closes our connections at
// once, as another user's generator does), and a computer without the
// address 127.0.0.1: no generator of ours can ever answer, and the wait ends
// at its first turn with the reason and what to do.
TEST_F(GeneratorLinkTest, AWaitOnAGeneratorThatCanNeverAnswerEndsAtOnceSayingWhy) {
    std::atomic<int32_t> state{1};
    std::atomic<uint8_t> closing{0};
    nv::RunControl run(state, closing);
    // Each wait uses a fresh client, confirms the first check is not ready, then runs the full
    // wait.
    const auto wait = [&](nv::GeneratorLink& link) {
        nv::AutomationClient client;
        EXPECT_EQ(link.CheckGeneratorReady(client), nv::READY_NOT_YET);
        return link.WaitGeneratorReady(client, run, [] { return true; });
    };
    // Another user's program listening on the address: it is named with what
    // it holds. An IPv6-only socket on "::" and one on ::1 do not hold
    // 127.0.0.1 (a generator of ours could serve there), so nothing is said.
    struct Listener {
        int family;
        const char* ip;
        int v6only;
        const char* named;  // null: no reason
    };
    const Listener listeners[] = {
        {AF_INET, "127.0.0.1", 0, "127.0.0.1:"},
        {AF_INET6, "::", 0, "[::]:"},
        {AF_INET6, "::", 1, nullptr},
        {AF_INET6, "::1", 1, nullptr},
    };
    for (const Listener& l : listeners) {
        // Changing to another user needs root. Without it, every listener case is skipped and only
        // the address test below runs.
        if (geteuid() != 0) break;
        // Where nothing is to be said, 127.0.0.1:port is bound first (not
        // listening), so that no other program's listener answers there.
        int guard = -1;
        uint16_t reserved = 0;
        if (!l.named) {
            // Binding to port 0 lets the kernel pick a free loopback port. getsockname reads it
            // back, still in network byte order, for the child to reuse on the other address.
            guard = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in g{};
            g.sin_family = AF_INET;
            g.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t gn = sizeof g;
            ASSERT_EQ(bind(guard, reinterpret_cast<sockaddr*>(&g), sizeof g), 0);
            ASSERT_EQ(getsockname(guard, reinterpret_cast<sockaddr*>(&g), &gn), 0);
            reserved = g.sin_port;
        }
        // The child writes its actual port here once listening. If it exits first, the read gets
        // end of file and the case counts as not listening.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            // The group is changed before the user, because after giving up root the group could
            // no longer be changed.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            const int s = socket(l.family, SOCK_STREAM, 0);
            sockaddr_in6 a{};  // large enough for both
            socklen_t n = sizeof a;
            a.sin6_family = static_cast<sa_family_t>(l.family);
            a.sin6_port = reserved;  // the same place in both
            if (l.family == AF_INET) {
                auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
                inet_pton(AF_INET, l.ip, &a4->sin_addr);
                n = sizeof *a4;
            } else {
                inet_pton(AF_INET6, l.ip, &a.sin6_addr);
                // The option must be set before bind to take effect.
                setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &l.v6only, sizeof l.v6only);
            }
            if (bind(s, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(s, 8) != 0 ||
                getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0)
                _exit(3);
            // In the named cases reserved is 0, so only getsockname after listen tells which port
            // the kernel chose.
            const int32_t port = ntohs(a.sin6_port);
            if (write(ready[1], &port, sizeof port) != sizeof port) _exit(4);
            // Accepting and closing every connection at once is how this program answers. It runs
            // until the parent kills it.
            for (;;) {
                const int c = accept(s, nullptr, nullptr);
                if (c >= 0) close(c);
            }
        }
        // Closing the parent's write end lets the read see end of file if the child dies before
        // writing.
        close(ready[1]);
        int32_t port = 0;
        const bool listening = read(ready[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
        close(ready[0]);
        port_ = port;
        nv::GeneratorLink link(port_, generatorWindow_);
        nv::GeneratorLink::WaitOutcome out;
        if (listening && l.named) out = wait(link);
        // In the unnamed cases UnreachableText is asked directly and must return nothing.
        const std::string said = listening && !l.named ? nv::UnreachableText(port) : out.Unreachable;
        // The guard and the child are released before any expectation is checked, so no case
        // leaves either behind.
        if (guard >= 0) close(guard);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        if (!listening) continue;  // no such address here, or the port taken on it
        if (!l.named) {
            EXPECT_EQ(said, "") << l.ip << " v6only " << l.v6only;
            continue;
        }
        EXPECT_FALSE(out.Ready);
        // Zero elapsed time means the wait ended at its first turn instead of polling until its
        // limit.
        EXPECT_EQ(out.ElapsedMs, 0);
        EXPECT_EQ(out.LastException, nv::rpc::RPC_S_SERVER_UNAVAILABLE);
        EXPECT_NE(said.find("Can't connect to Netvolley V2 RPC Server on port " + std::to_string(port) +
                            ": the program listening on " + l.named + std::to_string(port)),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(" belongs to another user ("), std::string::npos) << said;
        EXPECT_NE(said.find("set \"RPCPort\""), std::string::npos) << said;
    }
    nvtest::PrivateNetwork net(false);
    // If a private network cannot be set up, the reason is reported and the rest is skipped.
    if (!net.why().empty()) GTEST_SKIP() << net.why();
    ASSERT_TRUE(nvtest::PrivateNetwork::Ip("address del 127.0.0.1/8 dev lo"));
    port_ = 11003;
    nv::GeneratorLink link(port_, generatorWindow_);
    const nv::GeneratorLink::WaitOutcome out = wait(link);
    EXPECT_FALSE(out.Ready);
    EXPECT_EQ(out.ElapsedMs, 0);
    EXPECT_NE(out.Unreachable.find("this computer has no address 127.0.0.1"), std::string::npos)
        << out.Unreachable;
}

TEST_F(GeneratorLinkTest, TheRpcErrorTextShowsTheCodeAndTheLocalTime) {
    // With TZ set to UTC and tzset called, local time equals UTC, so the text must show
    // 14h05mn09s.
    nvtest::ScopedEnv tz("TZ", "UTC");
    tzset();
    // 2013-07-03 14:05:09 UTC
    EXPECT_EQ(nv::RpcErrorText(1722, 1372860309),
              "Data link failed with Netvolley V2.\n(RPC error code is 1722 at 14h05mn09s)");
}

}  // namespace
