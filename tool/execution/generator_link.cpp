/*
 * Finds, starts and talks to the generator program that the tool drives through an
 * AutomationClient, and builds texts that explain why it cannot be found or reached. Its path is
 * looked for in order: the user settings key, the machine key, beside the tool's own program, then
 * a running instance of this user. Unreachable ports are diagnosed by probing the loopback address
 * and its listener. GeneratorLink keeps the found path and the process it started under
 * pathMutex_, binds clients to the shared port and registers the tool's window, storing the
 * generator's window in the shared atomic. A watchdog thread repeats that registration every
 * WatchdogPeriodMs until StopWatchdog, which the destructor calls.
 */
#include "tool/execution/generator_link.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/automation/automation_client.h"
#include "platform/instance/instance_marker.h"
#include "platform/log/trace.h"
#include "platform/process/process_list.h"
#include "platform/process/spawn.h"
#include "platform/rpc/peer_owner.h"
#include "platform/rpc/rpc_status.h"
#include "platform/settings/settings_store.h"
#include "tool/execution/run_control.h"
#include "tool/resources/string_table.h"

namespace nv {

namespace {

namespace fs = std::filesystem;

// The user key holds the settings and is searched first for the path; the machine key is only the
// path's fallback.
constexpr const char* kUserSettingsKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";
constexpr const char* kMachineProductKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel";
constexpr std::size_t kMaxPathData = 255;

// The value "NVV2Path" of a key (any letter case), when it is a non-empty text.
std::string PathValue(RegRoot root, const char* key) {
    std::optional<RegKey> k = RegKey::Open(root, key, false);
    if (!k) return {};
    std::optional<RegValue> v = k->Query("NVV2Path");
    if (!v || v->type != RegType::String || v->text.empty()) return {};
    // At most the first kMaxPathData characters are kept.
    return v->text.substr(0, kMaxPathData);
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // Measures with a null buffer, then formats into n+1 bytes; a negative count returns the
    // format unformatted. Arguments pass by value, so callers hand over scalars or C strings.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n < 0) return format;
    std::vector<char> out(static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data(), out.size(), format, args...);
    return std::string(out.data(), static_cast<std::size_t>(n));
}

// Matched against process image names and looked for as a file beside the tool.
constexpr const char* kGeneratorProgram = "NetvolleyV2Zentrel";
constexpr const char* kToolProgram = "Aut_NVV2";

// Whether a change of the settings file could be saved: a change is written
// beside the file and renamed over it, so its folder must take files, and an
// existing file must be writable itself. A missing file is judged by the
// nearest folder on its way that exists.
bool SettingsFileWritable(const fs::path& file) {
    // The folder needs write and search rights for the new file and the rename. AT_EACCESS checks
    // with the effective ids.
    std::error_code ec;
    if (fs::exists(file, ec))
        return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 &&
               ::faccessat(AT_FDCWD, file.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    fs::path folder = file.parent_path();
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path()) folder = folder.parent_path();
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The settings file both programs read, for the texts that tell what to change in it.
std::string SettingsFileName() {
    // Without a known location the text uses generic words.
    if (std::optional<KeyLocation> key = LocateKey(RegRoot::CurrentUser, kUserSettingsKey))
        return key->file.string();
    return "the settings file";
}

std::string UserName(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // With no entry or a failed lookup, the numeric id is shown instead.
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "user id " + std::to_string(uid);
}

// Where the listener is, and how it comes to hold 127.0.0.1.
std::string ListenerText(const rpc::LoopbackListener& l, int32_t port) {
    const std::string at = l.address.find(':') == std::string::npos
                               ? l.address + ":" + std::to_string(port)
                               : "[" + l.address + "]:" + std::to_string(port);
    if (l.address == "0.0.0.0") return at + " (every IPv4 address)";
    if (l.address == "::") return at + " (every IPv6 and IPv4 address)";
    if (l.address == "::ffff:0.0.0.0") return at + " (every IPv4 address, through IPv6)";
    if (l.address == "::ffff:127.0.0.1") return at + " (127.0.0.1, through IPv6)";
    return at;
}

}  // namespace

// Checks causes in order: loopback address missing, port out of range, an immediate connect fault,
// then a listener owned by another user. An empty result means no cause was found, and
// WaitGeneratorReady then keeps polling.
std::string UnreachableText(int32_t port) {
    if (rpc::LoopbackAddressMissing())
        return Format(
            "Can't connect to Netvolley V2 RPC Server on port %d: this computer has no address 127.0.0.1 "
            "(its loopback "
            "interface \"lo\" has no IPv4 address), the only address on which Netvolley V2 serves the "
            "Automation "
            "Tool. Have the address added (for example \"ip address add 127.0.0.1/8 dev lo\", as "
            "administrator), then "
            "start Netvolley V2 again.",
            port);
    // Checked before the casts to uint16_t, which would otherwise wrap an out-of-range port.
    if (port < 1 || port > 65535) return {};
    if (const int err = rpc::LoopbackConnectFault(static_cast<uint16_t>(port)); err != 0)
        return Format(
            "Can't connect to Netvolley V2 RPC Server on port %d: a connection to 127.0.0.1 fails at once "
            "(%s), so the loopback interface \"lo\" is down, as it is in a new network namespace, and "
            "Netvolley V2 serves the Automation Tool on 127.0.0.1 only. Have it brought up (for example "
            "\"ip link set lo up\", as administrator), then run the scenario again.",
            port, std::strerror(err));
    const std::optional<rpc::LoopbackListener> owner = rpc::LoopbackListenerOf(static_cast<uint16_t>(port));
    // No listener, or one of this effective user, explains nothing here.
    if (!owner || owner->uid == geteuid()) return {};
    return Format(
        "Can't connect to Netvolley V2 RPC Server on port %d: the program listening on %s belongs to "
        "another "
        "user (%s), so it is not your Netvolley V2 Zentrel, and yours cannot serve the Automation Tool on "
        "it. Close "
        "Netvolley V2 Zentrel, set \"RPCPort\" in the [Settings] of %s to a free port above 1023 that the "
        "other "
        "user does not use (both programs read it), then run the scenario again.",
        port, ListenerText(*owner, port).c_str(), UserName(owner->uid).c_str(), SettingsFileName().c_str());
}

// Text only when no generator runs and the user key holds EnableMultipleInstance as a nonzero
// DWORD; a missing key or value, or another type, gives empty.
std::string MultipleInstanceText() {
    if (IsInstanceRunning(kGeneratorRunningMarker)) return {};
    std::optional<RegKey> key = RegKey::Open(RegRoot::CurrentUser, kUserSettingsKey, false);
    if (!key) return {};
    std::optional<RegValue> v = key->Query("EnableMultipleInstance");
    if (!v || v->type != RegType::Dword || v->dword == 0) return {};
    return Format(
        "Automation can't run the scenario: Netvolley V2 Zentrel is set to the multiple-instance working "
        "mode "
        "(\"EnableMultipleInstance\" in the [Settings] of %s), in which it serves no automation port, so the "
        "Automation Tool cannot drive it. Close every Netvolley V2 Zentrel, set \"EnableMultipleInstance\" "
        "to 0, "
        "then run the scenario again.",
        SettingsFileName().c_str());
}

std::string GeneratorProcessMarker(uint32_t pid) { return ProcessMarkerName("NetvolleyV2Zentrel", pid); }

// User key first, then machine key; empty when neither holds a non-empty text.
std::string ReadGeneratorPath() {
    std::string path = PathValue(RegRoot::CurrentUser, kUserSettingsKey);
    if (path.empty()) path = PathValue(RegRoot::LocalMachine, kMachineProductKey);
    return path;
}

// Requires the global running marker, then keeps processes of the same real uid with the
// generator's image name, a known executable path and their own per-process marker. A failed
// process listing gives an empty list.
std::vector<RunningGenerator> RunningGenerators() {
    std::vector<RunningGenerator> out;
    if (!IsInstanceRunning(kGeneratorRunningMarker)) return out;
    std::vector<ProcessInfo> processes;
    if (ListProcesses(processes) < 0) return out;
    for (const ProcessInfo& p : processes)
        if (p.uid == ::getuid() && p.imageName == kGeneratorProgram && !p.exePath.empty() &&
            IsInstanceRunning(GeneratorProcessMarker(p.pid)))
            out.push_back({p.pid, p.exePath});
    return out;
}

std::string LocateGeneratorProgram() {
    if (std::string path = ReadGeneratorPath(); !path.empty()) return path;
    // Beside the tool's own program (not beside another program that runs
    // this code, such as a test).
    if (const fs::path own = OwnExecutablePath(); own.filename() == kToolProgram) {
        const fs::path beside = own.parent_path() / kGeneratorProgram;
        if (IsExecutableFile(beside.string())) return beside.string();
    }
    const std::vector<RunningGenerator> running = RunningGenerators();
    // The first match in the order ListProcesses returned.
    return running.empty() ? std::string() : running.front().program;
}

std::string CantFindGeneratorText() {
    const std::optional<KeyLocation> at = LocateKey(RegRoot::CurrentUser, kUserSettingsKey);
    // The extra explanation is added only when no path is recorded, the key's file is known, and
    // that file cannot be written.
    if (!ReadGeneratorPath().empty() || !at || SettingsFileWritable(at->file)) return kCantFindGeneratorText;
    return std::string(kCantFindGeneratorText) +
           Format(" Its place (\"NVV2Path\") was never recorded: Netvolley V2 Zentrel records it in %s at each of "
                  "its starts, and the settings are read-only (that file cannot be written). Start Netvolley V2 "
                  "Zentrel before the run, or put Aut_NVV2 in the folder of NetvolleyV2Zentrel, or make the "
                  "settings writable and start Netvolley V2 Zentrel once.",
                  at->file.string().c_str());
}

std::string RpcErrorText(int32_t code, std::time_t now) {
    std::tm t{};
    // If localtime_r fails, hour, minute and second are all -1. The trace and the returned text
    // get the same values, and %2.2d pads 9 to 09.
    const bool known = localtime_r(&now, &t) != nullptr;
    const int h = known ? t.tm_hour : -1, m = known ? t.tm_min : -1, s = known ? t.tm_sec : -1;
    WriteTrace(TRACE_ERROR, "RPC Error %d at %2.2d:%2.2d:%2.2d", code, h, m, s);
    return Format(ToolString(IDS_RPC_DATA_LINK_FAILED), code, h, m, s);
}

std::string ReadinessTimeoutText(int32_t port, int32_t lastException) {
    return Format(ToolString(IDS_RPC_CANT_CONNECT), std::to_string(port).c_str(), lastException);
}

// Both members are references, so the two atomics must outlive the link.
GeneratorLink::GeneratorLink(const std::atomic<int32_t>& port, std::atomic<uint32_t>& generatorWindow)
    : port_(port), generatorWindow_(generatorWindow) {}

// Stops the watchdog thread before the members its loop uses are destroyed.
GeneratorLink::~GeneratorLink() { StopWatchdog(); }

std::string GeneratorLink::GeneratorPath() const {
    std::lock_guard lock(pathMutex_);
    return path_;
}

bool GeneratorLink::FindOrStartGenerator(bool start, bool checkPathOnly) {
    // Order of outcomes: no path gives false, a path that is not executable gives false,
    // checkPathOnly gives true, a running generator gives true, and without start it gives false.
    // Only then is the program spawned detached. path_ is recorded before the executable check.
    const std::string path = LocateGeneratorProgram();
    if (path.empty()) return false;
    {
        std::lock_guard lock(pathMutex_);
        path_ = path;
    }
    // The program must be a file this user may run (not a folder, not a
    // file without execute permission).
    std::error_code ec;
    // A relative recorded path is resolved against the current folder.
    const fs::path full = fs::absolute(fs::path(path), ec);
    if (ec || !IsExecutableFile(full.string())) return false;
    if (checkPathOnly) return true;
    if (IsInstanceRunning(kGeneratorRunningMarker)) return true;
    if (!start) return false;
    const std::string commandLine = full.string() + " -FROMAUTOMATION";
    WriteTrace(TRACE_ERROR, "AutoNVV2Zen is going to start '%s'", commandLine.c_str());
    int err = 0;
    pid_t pid = 0;
    // The program itself, with its option; no shell reads the path.
    if (!SpawnDetached({full.string(), "-FROMAUTOMATION"}, err, &pid)) {
        WriteTrace(TRACE_ERROR, "CreateProcess failed cause %d", err);
        return false;
    }
    {
        std::lock_guard lock(pathMutex_);
        // If canonical fails the stored text is empty, and EndStartedGenerator then leaves the
        // process alone.
        startedExe_ = fs::canonical(full, ec).string();
    }
    startedPid_.store(static_cast<uint32_t>(pid));
    return true;
}

// Acts only with a nonzero pid and a recorded executable. After a delivered SIGTERM it polls every
// 50 ms, up to 100 times (5 s). It returns as soon as the process is gone or its executable no
// longer matches, such as a reused pid. Otherwise EndProcess is called without an explicit signal.
void GeneratorLink::EndStartedGenerator(uint32_t pid) const {
    std::string exe;
    {
        std::lock_guard lock(pathMutex_);
        exe = startedExe_;
    }
    if (pid == 0 || exe.empty()) return;
    WriteTrace(TRACE_ERROR, "AutoNVV2Zen ends the Netvolley V2 it started (pid %u)", pid);
    if (EndProcess(pid, exe, SIGTERM) != EndResult::Ended) return;
    // It closes as its window would; one that does not within 5 s is ended.
    ProcessInfo info;
    for (int waited = 0; waited < 5000; waited += 50) {
        if (!ReadProcessInfo(pid, info) || info.exePath != exe) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EndProcess(pid, exe);
}

bool GeneratorLink::Bind(AutomationClient& client) const {
    // The port is read from the shared atomic at each bind, so a changed port applies to the next
    // call.
    const int32_t st = client.SetPort(port_.load());
    if (st != 0) {
        WriteTrace(TRACE_ERROR, "RCP compose failed cause %d", st);
        return false;
    }
    return true;
}

void GeneratorLink::Unbind(AutomationClient& client) { client.Reset(); }

void GeneratorLink::Register(AutomationClient& client) {
    std::intptr_t generator = 0;
    // Flag 1 registers; the generator's window is stored only when the call succeeds.
    if (client.RegisterAutomationWindow(static_cast<std::intptr_t>(OwnWindow.load()), 1, generator) == 0)
        generatorWindow_.store(static_cast<uint32_t>(generator));
}

void GeneratorLink::Unregister() {
    // A fresh client is bound for the call, so this works without a live connection; flag 0
    // unregisters and the answer is ignored.
    AutomationClient client;
    if (!Bind(client)) return;
    std::intptr_t ignored = 0;
    client.RegisterAutomationWindow(static_cast<std::intptr_t>(OwnWindow.load()), 0, ignored);
    Unbind(client);
}

// A failed bind or RPC call gives READY_NOT_YET, and a version other than
// kAcceptedGeneratorVersion gives READY_OTHER_VERSION. Otherwise the tool's window is registered
// and the generator's readiness is returned as it came. The client stays bound.
int32_t GeneratorLink::CheckGeneratorReady(AutomationClient& client) {
    if (!Bind(client)) return READY_NOT_YET;
    int32_t version = 0;
    if (client.VersionOfNVV2(version) != 0) return READY_NOT_YET;
    if (version != kAcceptedGeneratorVersion) return READY_OTHER_VERSION;
    int32_t readiness = 0;
    if (client.IsNVV2ReadyToExecuteScenario(readiness) != 0) return READY_NOT_YET;
    Register(client);
    return readiness;
}

// Polls until ReadinessLimitMs has passed, keepWaiting turns false or a stop is requested. A
// failed call keeps the previous answer in last, so only a successful answer of 0 means ready. A
// failed call with a non-empty UnreachableText ends the wait early, with Ready false. ElapsedMs is
// updated after each sleep, so the first poll always runs.
GeneratorLink::WaitOutcome GeneratorLink::WaitGeneratorReady(AutomationClient& client, RunControl& run,
                                                             const std::function<bool()>& keepWaiting) const {
    WaitOutcome out;
    const int64_t start = run.SteadyMs();
    int32_t last = -1;
    while (out.ElapsedMs < ReadinessLimitMs && keepWaiting() && !run.StopRequested()) {
        int32_t answer = 0;
        if (const int32_t st = client.IsNVV2ReadyToExecuteScenario(answer); st != 0) {
            out.LastException = st;
            // No waiting helps when the generator can never be reached (a
            // program of another user on the port resets the connection, or
            // holds it without an answer).
            out.Unreachable = UnreachableText(port_.load());
            if (!out.Unreachable.empty()) break;
        } else {
            last = answer;
        }
        if (last == 0) {
            out.Ready = true;
            break;
        }
        run.Sleep(ReadinessPollMs);
        out.ElapsedMs = run.SteadyMs() - start;
    }
    return out;
}

int32_t GeneratorLink::LeaveScenarioMode(AutomationClient& client, int32_t stopped, bool retry,
                                         const std::atomic<bool>& stop) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    int32_t ignored = 0;
    int32_t status =
        Bind(client) ? client.PrepareNVV2ForExecution(0, stopped, ignored) : rpc::RPC_S_INVALID_BINDING;
    while (status != 0 && retry && !stop.load()) {
        // A generator that has ended left scenario mode with its process.
        if (!FindOrStartGenerator(false, false)) return 0;
        if (steady_clock::now() - start >= milliseconds(LeaveRetryLimitMs)) break;
        // Sleeps in slices of at most 50 ms so a stop is noticed quickly; min covers a
        // LeaveRetryPollMs that is not a multiple of 50.
        for (int waited = 0; waited < LeaveRetryPollMs && !stop.load(); waited += 50)
            std::this_thread::sleep_for(milliseconds(std::min(50, LeaveRetryPollMs - waited)));
        // The call goes again only to a generator that answers again.
        if (!stop.load() && client.PoolServer(ignored) == 0) {
            status = client.PrepareNVV2ForExecution(0, stopped, ignored);
            WriteTrace(TRACE_ERROR, "Scenario mode left again: status %d", status);
        }
    }
    return status;
}

// Sends PoolServer once a second until keepGoing turns false or a stop is requested; the first
// failed call ends the loop.
void GeneratorLink::KeepAlive(AutomationClient& client, RunControl& run, const std::function<bool()>& keepGoing) {
    while (keepGoing() && !run.StopRequested()) {
        int32_t ignored = 0;
        if (client.PoolServer(ignored) != 0) return;  // the run goes on without keep-alive calls
        run.Sleep(1000);
    }
}

void GeneratorLink::StartWatchdog() {
    std::lock_guard lock(watchdogMutex_);
    // A second call while the thread runs does nothing; watchdogStop_ is reset only for a new
    // thread.
    if (watchdog_.joinable()) return;
    watchdogStop_ = false;
    watchdog_ = std::thread([this] { WatchdogLoop(); });
}

void GeneratorLink::StopWatchdog() {
    {
        std::lock_guard lock(watchdogMutex_);
        if (!watchdog_.joinable()) return;
        // The flag and the cancel are set under the mutex that WatchdogLoop checks them under.
        // Notify and join follow outside the lock, since the loop must take it again to exit.
        watchdogStop_ = true;
        // A registration in progress must not hold the tool's end.
        if (watchdogClient_) watchdogClient_->CancelCalls();
    }
    watchdogWake_.notify_all();
    watchdog_.join();
    // An empty thread object lets StartWatchdog start again later.
    watchdog_ = std::thread();
}

void GeneratorLink::WatchdogLoop() {
    // The client lives on this thread's stack; its address is published under the mutex so
    // StopWatchdog can cancel calls in progress.
    AutomationClient client;
    {
        std::lock_guard lock(watchdogMutex_);
        watchdogClient_ = &client;
    }
    std::unique_lock lock(watchdogMutex_);
    while (!watchdogStop_) {
        // The lock is released for the RPC calls so StopWatchdog is not blocked behind them.
        lock.unlock();
        if (FindOrStartGenerator(false, false) && Bind(client)) {
            Register(client);
            Unbind(client);
        }
        lock.lock();
        // Wakes early when StopWatchdog sets the flag and notifies.
        watchdogWake_.wait_for(lock, std::chrono::milliseconds(WatchdogPeriodMs), [this] { return watchdogStop_; });
    }
    // Cleared while the lock is still held, before the client is destroyed, so StopWatchdog never
    // cancels through a dead pointer.
    watchdogClient_ = nullptr;
}

}  // namespace nv
