/*
 * Helpers shared by the generator tests. They find running generator instances from their socket
 * markers, tell whether a process has gone, write the settings and last-session context a started
 * generator reads, poll a condition with a time limit, and close generators. RunningGenerators
 * supplies the conditions that EndGenerators polls through WaitUntil. WriteGeneratorSettings
 * writes below the directory named by HOME and must run before a generator is started.
 */
#include "generator_processes.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "generator/config/context_defaults.h"
#include "generator/config/context_file.h"
#include "platform/instance/instance_marker.h"
#include "platform/settings/settings_store.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace nvtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A marker whose stem is the fixed prefix followed by 1234 yields pid 1234, but only while that
// instance still runs.
std::vector<uint32_t> RunningGenerators() {
    std::vector<uint32_t> pids;
    const fs::path folder = nv::InstanceFolder();
    std::error_code ec;
    const std::string prefix = "NetvolleyV2Zentrel.";
    // With the error_code overload, a missing folder yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".sock") continue;
        const std::string name = entry.path().stem().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Stems with anything but digits after the prefix are skipped, so stoul never sees
        // letters.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        if (nv::IsInstanceRunning(name)) pids.push_back(static_cast<uint32_t>(std::stoul(digits)));
    }
    return pids;
}

// The state letter sits two characters after the last ')', because the command name in parentheses
// may itself hold ')' or blanks. For "123 (gen) Z ...", stat[close + 2] is 'Z'. An empty read
// means the process no longer exists, and a zombie also counts as gone.
bool ProcessGone(uint32_t pid) {
    // The generator gives up its markers before its automation server stops.
    const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

int WriteGeneratorSettings() {
    const int port = FreeLoopbackPort();
    nv::Profile shared("Korvex", "NetvolleyV2Zentrel");
    shared.WriteInt("Settings", "RPCPort", port);
    shared.WriteString("Settings", "NVV2Path", NV_EXE_NetvolleyV2Zentrel);
    // The file-downloading listener of the last session's context takes a
    // free port, not the default that parallel tests would share.
    auto ctx = std::make_unique<ContextRecord>();
    // Defaults are filled first, so only the ports and receiver rows below differ from a fresh
    // context.
    nv::FillContextDefaults(*ctx);
    ctx->FileTransferPort = static_cast<uint32_t>(FreeLoopbackPort());
    // Only the first receiver row may start (the scenarios set its port);
    // the others would listen on the shared default port.
    for (int i = 1; i < nv::kCnxCount; ++i) ctx->ReceiverCnx[i].WorkingMode = 5;
    const fs::path last = fs::path(std::getenv("HOME")) / "last.ctx";
    nv::WriteContextFile(last.string(), *ctx);
    // Points the last session at the context just written, so a started generator loads it.
    shared.WriteString("LastSession", "Context", last.string());
    return port;
}

// The predicate is tested before the deadline on every turn, so one already true returns at once.
// When events is set, each turn also handles Qt events for up to 20 ms before sleeping 10 ms.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit, bool events) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (events) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Each running generator is first asked to close. Any still running after 8 s is killed, followed
// by up to 5 s more waiting, whose result is ignored.
void EndGenerators() {
    for (uint32_t pid : RunningGenerators())
        nv::SendInstanceMessage(nv::ProcessMarkerName("NetvolleyV2Zentrel", pid), nv::InstanceMessage::Close);
    // A generator whose context a scenario changed asks where to save it.
    if (WaitUntil([] { return RunningGenerators().empty(); }, 8s)) return;
    for (uint32_t pid : RunningGenerators()) ::kill(static_cast<pid_t>(pid), SIGKILL);
    WaitUntil([] { return RunningGenerators().empty(); }, 5s);
}

void ExpectClosesOutOfScenarioMode(uint32_t pid, const std::filesystem::path& home) {
    ASSERT_TRUE(nv::SendInstanceMessage(nv::ProcessMarkerName("NetvolleyV2Zentrel", pid),
                                        nv::InstanceMessage::Close));
    // The wait handles Qt events while the generator closes.
    ASSERT_TRUE(WaitUntil([pid] { return ProcessGone(pid); }, std::chrono::seconds(30), true));
    const std::string boxes = ReadFileBytes(home / "generator-boxes.log");
    // The generator must close without showing the box saying a scenario is running.
    EXPECT_EQ(boxes.find("A scenario is running"), std::string::npos) << boxes;
}

}  // namespace nvtest
