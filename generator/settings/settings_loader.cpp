#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "generator/settings/settings_values.h"
#include "platform/log/report_event.h"
#include "platform/settings/settings_faults.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"

namespace {

constexpr const char* kCompany = "Korvex";
constexpr const char* kProduct = "NetvolleyV2Zentrel";
constexpr const char* kSection = "Settings";
constexpr const char* kUserSettingsKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";
constexpr const char* kMachineProductKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel";

nv::Profile ProductProfile() {
    return nv::Profile(kCompany, kProduct);
}

// "AUTOMATONPATH" (any letter case) with a non-empty text.
bool ToolPathIn(const nv::RegValue* v, GeneratorAppSettings& app) {
    if (!v || v->type != nv::RegType::String || v->text.empty()) return false;
    nv::CopyToField(app.AutomationToolPath, v->text);
    app.AutomationToolPathFound = 1;
    return true;
}

// Looks for "AUTOMATONPATH" (any letter case, non-empty text) in the
// machine's product key.
bool FindMachineToolPath(GeneratorAppSettings& app) {
    std::optional<nv::RegKey> key = nv::RegKey::Open(nv::RegRoot::LocalMachine, kMachineProductKey, false);
    if (!key) return false;
    const std::optional<nv::RegValue> v = key->Query("AUTOMATONPATH");
    return ToolPathIn(v ? &*v : nullptr, app);
}

constexpr const char* kProgram = "Netvolley V2 Zentrel";

std::filesystem::path UserSettingsFile() {
    std::optional<nv::KeyLocation> where = nv::LocateKey(nv::RegRoot::CurrentUser, kUserSettingsKey);
    return where ? where->file : std::filesystem::path();
}

void Report(const std::string& text) {
    WriteTrace(TRACE_ERROR, "%s", text.c_str());
    MyReportEvent(text.c_str());
}

// While the loader runs, the reports wait until the debug file is open, so
// that the trace has them too.
std::mutex g_PendingLock;
std::vector<std::string>* g_Pending = nullptr;

void ReportOrHold(const std::string& text) {
    {
        std::lock_guard<std::mutex> g(g_PendingLock);
        if (g_Pending) {
            g_Pending->push_back(text);
            return;
        }
    }
    Report(text);
}

// Reads the user's file once; what it writes back is saved in one change
// when the loader is done.
struct Loader {
    nv::ProfileBatch profile{ProductProfile()};
    std::filesystem::path file = UserSettingsFile();
    nv::RegValue stored;  // the value the last Read found

    void WriteBack(const char* name, int32_t value) { profile.WriteInt(kSection, name, value); }

    // The stored value, or nullopt when it is missing (the default is
    // written back), 0xFFFFFFFF (counts as missing: the same, and told), or
    // cannot be read as a number (the value stays as written, the default
    // holds this run, and the event log says so).
    std::optional<int32_t> Read(const char* name, int32_t currentForWriteBack) {
        std::optional<nv::RegValue> v = profile.Get(kSection, name);
        if (v && v->type != nv::RegType::Dword) {
            ReportOrHold(nv::UnreadableNumberText(kProgram, file, kSection, *v, currentForWriteBack));
            return std::nullopt;
        }
        if (v && v->dword == 0xFFFFFFFFu)
            ReportOrHold(nv::ReadAsMissingText(kProgram, file, kSection, *v, currentForWriteBack));
        if (!v || v->dword == 0xFFFFFFFFu) {
            WriteBack(name, currentForWriteBack);
            return std::nullopt;
        }
        stored = *v;
        return static_cast<int32_t>(v->dword);
    }

    // A number that must lie in lo..hi: outside, `used` holds this run, the
    // value stays as written and the event log says so.
    std::optional<int32_t> ReadInRange(const char* name, int32_t currentForWriteBack, int32_t lo, int32_t hi,
                                       int32_t used) {
        std::optional<int32_t> v = Read(name, currentForWriteBack);
        if (!v || (*v >= lo && *v <= hi)) return v;
        ReportOrHold(nv::OutOfRangeText(kProgram, file, kSection, stored, lo, hi, used));
        return used;
    }

    // A value kept in seconds and held in ms. Values whose ms would not fit,
    // and negative ones, keep the built-in default; the stored text stays.
    void ReadSeconds(const char* name, std::atomic<int32_t>& ms) {
        const int32_t seconds = ms.load(std::memory_order_relaxed) / 1000;
        if (std::optional<int32_t> v = ReadInRange(name, seconds, 0, INT32_MAX / 1000, seconds))
            ms.store(*v * 1000, std::memory_order_relaxed);
    }

    void ReadPlain(const char* name, std::atomic<int32_t>& global) {
        if (std::optional<int32_t> v = Read(name, global.load(std::memory_order_relaxed)))
            global.store(*v, std::memory_order_relaxed);
    }
};

// Reads every value in its order and opens the debug file.
void LoadValues(Loader& l, GeneratorAppSettings& app) {
    if (std::optional<int32_t> level =
            l.Read("DebugLevel", g_GeneratorDebugLevel.load(std::memory_order_relaxed)))
        g_GeneratorDebugLevel.store(*level, std::memory_order_relaxed);

    std::string fileName = l.profile.GetString(kSection, "DebugFileName", "");
    if (fileName.empty()) {
        fileName = nv::defaults::kDebugFileName;
        l.profile.WriteString(kSection, "DebugFileName", fileName);
    }
    app.DebugFileName = fileName;
    // A trace asked for that cannot be written is told once, not missed in
    // silence.
    int error = 0;
    if (!OpenDebugFile(fileName, &error) && error != 0)
        nv::ReportDebugFileFailure(kProgram, "DebugFileName", fileName, error);

    l.ReadSeconds("TCPInactivity", g_TcpInactivityMs);
    l.ReadSeconds("SCTPInactivity", g_SctpInactivityMs);
    l.ReadPlain("SCTPMaxChunkInQueue", g_SctpMaxChunkInQueue);
    l.ReadSeconds("UDPInactivity", g_UdpInactivityMs);
    l.ReadSeconds("SendTimeout", g_SendTimeoutMs);
    // The receive length stays within 1..65,536; a value above is held as
    // 8,192, and so is one below; the stored value stays as written.
    if (std::optional<int32_t> size =
            l.ReadInRange("TCPReceiverPacketSize", g_TcpReceiverPacketSize.load(), 1,
                          nv::defaults::kTcpReceiverPacketSizeMax, nv::defaults::kTcpReceiverPacketSize))
        g_TcpReceiverPacketSize.store(*size, std::memory_order_relaxed);
    l.ReadPlain("TCPConnectRetryCounter", g_TcpConnectRetryCounter);
    l.ReadPlain("TCPNoDelay", g_TcpNoDelay);
    if (std::optional<int32_t> multi = l.Read("EnableMultipleInstance", app.EnableMultipleInstance))
        app.EnableMultipleInstance = *multi;
    // Only a real TCP port; anything else keeps the default.
    if (std::optional<int32_t> port = l.ReadInRange("RPCPort", app.RPCPort, 1, 65535, nv::defaults::kRPCPort))
        app.RPCPort = *port;
    if (std::optional<int32_t> unit = l.Read("UsedUnit", g_GeneratorUsedUnit.load(std::memory_order_relaxed)))
        SetUsedUnit(*unit);
}

}  // namespace

void LoadGeneratorSettings(GeneratorAppSettings& app, const std::string& programPath) {
    std::vector<std::string> pending;
    {
        std::lock_guard<std::mutex> g(g_PendingLock);
        g_Pending = &pending;
    }
    // A change that cannot be saved is told once per run.
    nv::SetSettingsSaveFailureReport(
        [](const std::string& text) { ReportOrHold(std::string(kProgram) + ": " + text); });

    Loader l;
    // The automation tool's path: the user's settings first, then the machine's.
    if (!ToolPathIn(l.profile.document().Find(kSection, "AUTOMATONPATH"), app)) FindMachineToolPath(app);
    for (const std::string& text : nv::LayoutFaultTexts(kProgram, l.file, l.profile.document(), kSection))
        ReportOrHold(text);
    LoadValues(l, app);
    if (!programPath.empty()) l.profile.WriteString(kSection, "NVV2Path", programPath);
    l.profile.Save();

    WriteTrace(TRACE_ERROR, "Debug x%x TCP (inactivity %d ms Rec PacketSize %d bytes) Send timout %d ms",
               static_cast<unsigned>(g_GeneratorDebugLevel.load()), g_TcpInactivityMs.load(),
               g_TcpReceiverPacketSize.load(), g_SendTimeoutMs.load());
    {
        std::lock_guard<std::mutex> g(g_PendingLock);
        g_Pending = nullptr;
    }
    for (const std::string& text : pending) Report(text);
}

void SaveStartingModeChoice() {
    ProductProfile().WriteInt(kSection, "StartingMode", 1);
}

int32_t LoadStartingModeChoice() {
    return ProductProfile().GetInt(kSection, "StartingMode", 0);
}
