#include <climits>
#include <cstring>
#include <optional>

#include "platform/log/report_event.h"
#include "generator/settings/settings_values.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"

namespace {

constexpr const char* kCompany = "Korvex";
constexpr const char* kProduct = "NetvolleyV2Zentrel";
constexpr const char* kSection = "Settings";
constexpr const char* kUserSettingsKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings";
constexpr const char* kMachineProductKey = "SOFTWARE\\Korvex\\NetvolleyV2Zentrel";

nv::Profile ProductProfile() { return nv::Profile(kCompany, kProduct); }

// Looks for "AUTOMATONPATH" (any letter case, non-empty text) in one key.
bool FindToolPath(nv::RegRoot root, const char* keyPath, GeneratorAppSettings& app) {
    std::optional<nv::RegKey> key = nv::RegKey::Open(root, keyPath, root == nv::RegRoot::CurrentUser);
    if (!key) return false;
    for (const nv::RegValue& v : key->Values()) {
        if (v.type != nv::RegType::String || v.text.empty() || !nv::NameEquals(v.name, "AUTOMATONPATH")) continue;
        nv::CopyToField(app.AutomationToolPath, v.text);
        app.AutomationToolPathFound = 1;
        return true;
    }
    return false;
}

struct Loader {
    nv::Profile profile = ProductProfile();
    bool writeFailed = false;

    void WriteBack(const char* name, int32_t value) {
        if (!profile.WriteInt(kSection, name, value)) writeFailed = true;
    }

    // The stored value, or nullopt when it is missing or 0xFFFFFFFF (the
    // default is written back), or cannot be read as a number (the value
    // stays as written, the event log says so, the default holds this run).
    std::optional<int32_t> Read(const char* name, int32_t currentForWriteBack) {
        std::optional<nv::RegValue> v = profile.Get(kSection, name);
        if (v && v->type != nv::RegType::Dword) {
            ReportUnreadable(*v, currentForWriteBack);
            return std::nullopt;
        }
        if (!v || v->dword == 0xFFFFFFFFu) {
            WriteBack(name, currentForWriteBack);
            return std::nullopt;
        }
        return static_cast<int32_t>(v->dword);
    }

    void ReportUnreadable(const nv::RegValue& v, int32_t def) {
        std::optional<nv::KeyLocation> where = nv::LocateKey(nv::RegRoot::CurrentUser, kUserSettingsKey);
        const std::string written = v.written.empty() ? "\"" + v.text + "\"" : v.written;
        const std::string text = "Netvolley V2 Zentrel can't read the setting " + v.name + "=" + written +
                                 " in [" + kSection + "] of '" + (where ? where->file.string() : "") +
                                 "' as a number (decimal, 0x hexadecimal or dword:XXXXXXXX); it is left as "
                                 "written and the default " + std::to_string(def) + " is used.";
        WriteTrace(TRACE_ERROR, "%s", text.c_str());
        MyReportEvent(text.c_str());
    }

    // A value kept in seconds and held in ms. Values whose ms would not fit,
    // and negative ones, keep the built-in default; the stored text stays.
    void ReadSeconds(const char* name, std::atomic<int32_t>& ms) {
        std::optional<int32_t> v = Read(name, ms.load(std::memory_order_relaxed) / 1000);
        if (v && *v >= 0 && *v <= INT32_MAX / 1000) ms.store(*v * 1000, std::memory_order_relaxed);
    }

    void ReadPlain(const char* name, std::atomic<int32_t>& global) {
        if (std::optional<int32_t> v = Read(name, global.load(std::memory_order_relaxed)))
            global.store(*v, std::memory_order_relaxed);
    }
};

}  // namespace

void LoadGeneratorSettings(GeneratorAppSettings& app, const std::string& programPath) {
    // The automation tool's path: the user's settings first, then the machine's.
    if (!FindToolPath(nv::RegRoot::CurrentUser, kUserSettingsKey, app))
        FindToolPath(nv::RegRoot::LocalMachine, kMachineProductKey, app);

    Loader l;
    if (std::optional<int32_t> level = l.Read("DebugLevel", g_GeneratorDebugLevel.load(std::memory_order_relaxed)))
        g_GeneratorDebugLevel.store(*level, std::memory_order_relaxed);

    std::string fileName = l.profile.GetString(kSection, "DebugFileName", "");
    if (fileName.empty()) {
        fileName = nv::defaults::kDebugFileName;
        if (!l.profile.WriteString(kSection, "DebugFileName", fileName)) l.writeFailed = true;
    }
    app.DebugFileName = fileName;
    OpenDebugFile(fileName);

    l.ReadSeconds("TCPInactivity", g_TcpInactivityMs);
    l.ReadSeconds("SCTPInactivity", g_SctpInactivityMs);
    l.ReadPlain("SCTPMaxChunkInQueue", g_SctpMaxChunkInQueue);
    l.ReadSeconds("UDPInactivity", g_UdpInactivityMs);
    l.ReadSeconds("SendTimeout", g_SendTimeoutMs);
    if (std::optional<int32_t> size = l.Read("TCPReceiverPacketSize", g_TcpReceiverPacketSize.load())) {
        // The receive length must stay within 1..65,536; the stored value stays as written.
        int32_t held = (*size < 1 || *size > nv::defaults::kTcpReceiverPacketSizeMax) ? nv::defaults::kTcpReceiverPacketSize
                                                                                     : *size;
        g_TcpReceiverPacketSize.store(held, std::memory_order_relaxed);
    }
    l.ReadPlain("TCPConnectRetryCounter", g_TcpConnectRetryCounter);
    l.ReadPlain("TCPNoDelay", g_TcpNoDelay);
    if (std::optional<int32_t> multi = l.Read("EnableMultipleInstance", app.EnableMultipleInstance))
        app.EnableMultipleInstance = *multi;
    if (std::optional<int32_t> port = l.Read("RPCPort", app.RPCPort)) {
        // Only a real TCP port; anything else keeps the default.
        app.RPCPort = (*port >= 1 && *port <= 65535) ? *port : nv::defaults::kRPCPort;
    }
    if (std::optional<int32_t> unit = l.Read("UsedUnit", g_GeneratorUsedUnit.load(std::memory_order_relaxed)))
        SetUsedUnit(*unit);

    if (!programPath.empty() && !l.profile.WriteString(kSection, "NVV2Path", programPath)) l.writeFailed = true;

    WriteTrace(TRACE_ERROR, "Debug x%x TCP (inactivity %d ms Rec PacketSize %d bytes) Send timout %d ms",
               static_cast<unsigned>(g_GeneratorDebugLevel.load()), g_TcpInactivityMs.load(),
               g_TcpReceiverPacketSize.load(), g_SendTimeoutMs.load());
    if (l.writeFailed) {
        std::optional<nv::KeyLocation> where = nv::LocateKey(nv::RegRoot::CurrentUser, kUserSettingsKey);
        WriteTrace(TRACE_ERROR, "Settings could not be written to '%s'", where ? where->file.c_str() : "");
        MyReportEvent("Netvolley V2 Zentrel could not write its settings; the built-in defaults are used.");
    }
}

void SaveStartingModeChoice() { ProductProfile().WriteInt(kSection, "StartingMode", 1); }

int32_t LoadStartingModeChoice() { return ProductProfile().GetInt(kSection, "StartingMode", 0); }
