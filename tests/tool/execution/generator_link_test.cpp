// The generator link against the built generator, started as a real process
// with a private home and automation port.
#include "tool/execution/generator_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "common/automation/automation_client.h"
#include "generator_processes.h"
#include "platform/rpc/rpc_status.h"
#include "platform/settings/settings_store.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tool/execution/run_control.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kUserKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";

class GeneratorLinkTest : public ::testing::Test {
protected:
    GeneratorLinkTest()
        : boxes_("NV_MESSAGE_CAPTURE_FILE", (home_.home() / "boxes.log").string()),
          events_("NV_EVENTLOG_FILE", (home_.home() / "events.log").string()),
          qpa_("QT_QPA_PLATFORM", "offscreen") {}
    ~GeneratorLinkTest() override { nvtest::EndGenerators(); }

    void SetUserPath(const std::string& name, const std::string& path) {
        nv::RegKey::Create(kUserKey)->SetString(name, path);
    }
    void SetMachinePath(const std::string& path) {
        const fs::path dir = home_.home() / "etc-xdg" / "Korvex";
        fs::create_directories(dir);
        nvtest::WriteFileBytes(dir / "NetvolleyV2Zentrel.conf", "NVV2Path=\"" + path + "\"\n");
    }

    nvtest::PrivateHome home_;
    nvtest::ScopedEnv boxes_;
    nvtest::ScopedEnv events_;
    nvtest::ScopedEnv qpa_;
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
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(home_.configHome() / "Korvex" / "NetvolleyV2Zentrel.conf", ec);
        fs::remove(home_.home() / "etc-xdg" / "Korvex" / "NetvolleyV2Zentrel.conf", ec);
        if (!c.userName.empty()) SetUserPath(c.userName, c.userPath);
        if (!c.machinePath.empty()) SetMachinePath(c.machinePath);
        nv::GeneratorLink link(port_, generatorWindow_);
        EXPECT_EQ(link.FindOrStartGenerator(false, true), c.valid) << c.what;
        // Nothing runs, and an invalid path starts nothing.
        EXPECT_FALSE(link.FindOrStartGenerator(false, false)) << c.what;
        if (!c.valid) {
            EXPECT_FALSE(link.FindOrStartGenerator(true, false)) << c.what;
        }
    }
    EXPECT_TRUE(nvtest::RunningGenerators().empty());
}

TEST_F(GeneratorLinkTest, StartsTheGeneratorOnceThenItBecomesReadyAndAnswersItsProcessId) {
    port_ = nvtest::WriteGeneratorSettings();
    nv::GeneratorLink link(port_, generatorWindow_);
    link.OwnWindow = 4242;
    ASSERT_TRUE(link.FindOrStartGenerator(true, false));
    ASSERT_TRUE(nvtest::WaitUntil([] { return nvtest::RunningGenerators().size() == 1; }, 60s));
    const uint32_t pid = nvtest::RunningGenerators().front();
    // Running now: asking again starts no second one.
    ASSERT_TRUE(nvtest::WaitUntil([&] { return link.FindOrStartGenerator(true, false); }, 60s));
    nv::AutomationClient client;
    int32_t code = -1;
    ASSERT_TRUE(nvtest::WaitUntil([&] { return (code = link.CheckGeneratorReady(client)) == nv::READY_TO_RUN; }, 60s))
        << code;
    EXPECT_EQ(generatorWindow_.load(), pid);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(nvtest::RunningGenerators().size(), 1u);
    // The generator runs as "-FROMAUTOMATION" from its own path.
    const std::string cmdline = nvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    EXPECT_EQ(cmdline, std::string(NV_EXE_NetvolleyV2Zentrel) + '\0' + "-FROMAUTOMATION" + '\0');

    // The watchdog registers through its own binding.
    generatorWindow_ = 0;
    link.WatchdogPeriodMs = 50;
    link.StartWatchdog();
    EXPECT_TRUE(nvtest::WaitUntil([&] { return generatorWindow_.load() == pid; }, 30s));
    link.StopWatchdog();
}

TEST_F(GeneratorLinkTest, AWrongPortKeepsTheReadinessWaitGoingUntilItsLimit) {
    port_ = nvtest::FreeLoopbackPort();  // nobody listens there
    nv::GeneratorLink link(port_, generatorWindow_);
    nv::AutomationClient client;
    EXPECT_EQ(link.CheckGeneratorReady(client), nv::READY_NOT_YET);
    std::atomic<int32_t> state{1};
    std::atomic<uint8_t> closing{0};
    nv::RunControl run(state, closing);
    link.ReadinessLimitMs = 400;
    link.ReadinessPollMs = 20;
    const nv::GeneratorLink::WaitOutcome out = link.WaitGeneratorReady(client, run, [] { return true; });
    EXPECT_FALSE(out.Ready);
    EXPECT_GE(out.ElapsedMs, 400);
    EXPECT_EQ(out.LastException, nv::rpc::RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(nv::ReadinessTimeoutText(port_, out.LastException),
              "Can't connect to Netvolley V2 RPC Server on port " + std::to_string(port_.load()) +
                  ". Return error code: 1722");
    // A stop ends the wait at its next turn.
    link.ReadinessLimitMs = 300000;
    run.RequestStop();
    EXPECT_LT(link.WaitGeneratorReady(client, run, [] { return true; }).ElapsedMs, 300000);
}

TEST_F(GeneratorLinkTest, TheRpcErrorTextShowsTheCodeAndTheLocalTime) {
    nvtest::ScopedEnv tz("TZ", "UTC");
    tzset();
    // 2013-07-03 14:05:09 UTC
    EXPECT_EQ(nv::RpcErrorText(1722, 1372860309),
              "Data link failed with Netvolley V2.\n(RPC error code is 1722 at 14h05mn09s)");
}

}  // namespace
