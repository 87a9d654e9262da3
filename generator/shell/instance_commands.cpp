#include "generator/shell/instance_commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

#include "common/shared/command_line_refusal.h"
#include "common/shared/process_table.h"
#include "common/shared/stop_texts.h"
#include "generator/settings/app_data.h"
#include "generator/settings/command_line.h"
#include "generator/shell/netvolley_app.h"
#include "platform/instance/instance_marker.h"
#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/process/process_list.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "NetvolleyV2Zentrel";
// An instance that is starting claims its markers within this time, even
// on a loaded machine; a stop given meanwhile waits for it.
constexpr auto kStartWait = std::chrono::seconds(10);
// The time an instance has to read a stop message.
constexpr int kReadWaitMs = 2000;

// "nothing was stopped" or "nothing was ended".
std::string Nothing(const char* option) {
    return std::string("nothing was ") + (std::string(option) == "-UNLOAD" ? "ended." : "stopped.");
}

// One line on standard error: "<program> <option>: <text>".
void Say(const char* option, const std::string& text) {
    std::fprintf(stderr, "%s %s: %s\n", kProgram, option, text.c_str());
    std::fflush(stderr);
}

std::string UserText() {
    return nv::UserText(::getuid());
}

// Whether the process is itself a "-STOP" or "-UNLOAD" of this program,
// which never answers on a marker.
bool IsInstanceCommand(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = bytes.find('\0');  // after the program's name
    while (at != std::string::npos && at + 1 < bytes.size()) {
        const std::size_t end = bytes.find('\0', at + 1);
        const std::string arg = nv::PlainPunctuation(bytes.substr(at + 1, end - at - 1));
        if (arg == "-STOP" || arg == "-UNLOAD") return true;
        at = end;
    }
    return false;
}

// XDG_RUNTIME_DIR as the process has it ("" when unset); nullopt when its
// environment cannot be read (it has ended).
std::optional<std::string> RuntimeDirOf(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::string_view kName = "XDG_RUNTIME_DIR=";
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) end = bytes.size();
        if (bytes.compare(at, kName.size(), kName) == 0) return bytes.substr(at + kName.size(), end - at - kName.size());
        at = end + 1;
    }
    return std::string();
}

// Whether the process runs in this session: it has the runtime folder of
// this process (a process that has no XDG_RUNTIME_DIR, started by cron, has
// its login session's), so that its markers are the ones this process sees.
// An instance of another session of the same user is neither waited for nor
// reached.
bool SameSession(uint32_t pid) {
    const std::optional<std::string> its = RuntimeDirOf(pid);
    const std::string own = nv::SessionRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"));
    return its && nv::SessionRuntimeFolder(its->c_str()) == own;
}

struct Instance {
    uint32_t pid;
    bool answers;  // on its own marker
};

// This user's other processes of this very program file, each with whether
// it answers on its marker (an instance still starting does not yet).
std::vector<Instance> OtherInstances() {
    static uint32_t ids[kProcessTableSize];
    const int n = FindProcessesByName(ids, "NetvolleyV2");
    const auto self = static_cast<uint32_t>(::getpid());
    std::vector<Instance> found;
    for (int i = 0; i < n; ++i) {
        if (ids[i] == self || !nv::IsSameUserAndProgram(ids[i]) || IsInstanceCommand(ids[i]) ||
            !SameSession(ids[i]))
            continue;
        found.push_back({ids[i], nv::IsInstanceRunning(ProcessMarkerName(ids[i]))});
    }
    return found;
}

// The instances once none is starting any more: the holder of the
// single-instance marker answers on its own marker, or, when nobody holds
// it, every instance answers on its marker (the instances of the
// multiple-instance mode) or has ended. Waits at most kStartWait.
std::vector<Instance> SettledInstances() {
    const auto end = Clock::now() + kStartWait;
    for (;;) {
        std::vector<Instance> list = OtherInstances();
        bool settled;
        if (nv::IsInstanceRunning(kSingleInstanceMarker)) {
            const std::optional<uint32_t> holder = nv::MarkerHolder(kSingleInstanceMarker);
            settled = !holder || !nv::IsSameUserAndProgram(*holder) ||
                      nv::IsInstanceRunning(ProcessMarkerName(*holder));
        } else {
            settled = true;
            for (const Instance& i : list) settled = settled && i.answers;
        }
        if (settled || Clock::now() >= end) return list;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Nobody holds the single-instance marker: says why nothing was reached.
int NoInstance(const char* option, const std::vector<Instance>& instances) {
    WriteTrace(TRACE_ERROR, "Stop/Unload without running instance of Netvolley V2");
    std::vector<uint32_t> multiple, starting;
    for (const Instance& i : instances) (i.answers ? multiple : starting).push_back(i.pid);
    if (!starting.empty()) {
        Say(option, "the instance of process " + nv::PidList(starting) + " did not answer within " +
                        std::to_string(kStartWait.count()) + " s (still starting, or stopped); " +
                        Nothing(option));
        return kExitUnreached;
    }
    if (!multiple.empty()) {
        Say(option, "no instance of the normal mode runs for user " + UserText() +
                        "; the instances of the multiple-instance mode (process " + nv::PidList(multiple) +
                        ") are not reached by -STOP and -UNLOAD; " + Nothing(option));
        return kExitNoInstance;
    }
    Say(option,
        std::string("no instance of ") + kProgram + " runs for user " + UserText() + "; " + Nothing(option));
    return kExitNoInstance;
}

}  // namespace

int RunStopOrUnload(bool unload) {
    const char* option = unload ? "-UNLOAD" : "-STOP";
    // Markers of ended processes stand in nobody's way.
    nv::RemoveStaleMarker(kSingleInstanceMarker);
    nv::RemoveStaleProcessMarkers(kProgram);
    const std::vector<Instance> instances = SettledInstances();
    if (!nv::IsInstanceRunning(kSingleInstanceMarker)) return NoInstance(option, instances);

    std::vector<uint32_t> others;
    for (const Instance& i : instances)
        if (i.answers) others.push_back(i.pid);
    if (others.empty()) {
        WriteTrace(TRACE_ERROR, "Process Netvolley V2 Zentrel not found");
        Say(option, "an instance holds the marker " +
                        (nv::InstanceFolder() / kSingleInstanceMarker).string() +
                        ".sock, but no process of this program file (" + nv::OwnExecutablePath() +
                        ") of user " + UserText() + " answers; " + Nothing(option));
        return kExitUnreached;
    }
    std::string failures;
    for (uint32_t pid : others) {
        std::string why;
        if (unload) {
            const int rc = KillProcess(pid);
            if (rc == 0) {
                WriteTrace(TRACE_ERROR, "Process Netvolley V2 Zentrel killed");
                continue;
            }
            if (rc == -1 || !nv::IsSameUserAndProgram(pid)) continue;  // it has ended meanwhile
            WriteTrace(TRACE_ERROR, "Process Netvolley V2 Zentrel %u could not be ended (%d)", pid, rc);
            why = "the system refused to end it";
        } else {
            const nv::Delivery d = nv::DeliverInstanceMessage(ProcessMarkerName(pid),
                                                              nv::InstanceMessage::Stop, kReadWaitMs, &why);
            if (d == nv::Delivery::Delivered) continue;
            WriteTrace(TRACE_ERROR, "Process Netvolley V2 Zentrel %u could not be asked to stop", pid);
        }
        failures +=
            (failures.empty() ? "" : "; ") + std::string("process ") + std::to_string(pid) + ": " + why;
    }
    if (failures.empty()) return kExitDone;
    Say(option, std::string("could not ") + (unload ? "end" : "reach") + " the instance (" + failures + ").");
    return kExitUnreached;
}

std::optional<int> RunWithoutWindow(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    if (const std::string fault = CommandLineFault(args); !fault.empty())
        return nv::RefuseCommandLine(kProgram, fault);
    CNetvolleyAppData options;
    ParseCommandLine(options, args);
    if (options.m_bStopOption || options.m_bUnloadOption)
        return RunStopOrUnload(options.m_bUnloadOption != 0);
    return std::nullopt;
}
