#pragma once
// The generator's tuning values and switches kept in the user settings
// (section "Settings"), the globals they set, and their loader.
//
// The globals hold their built-in defaults until LoadGeneratorSettings runs
// on the GUI thread during start-up; after that every thread reads them.
// Values read by worker threads are atomics (relaxed loads are enough).
#include <atomic>
#include <cstdint>
#include <string>

#include "common/shared/automation_port.h"

#include "platform/log/trace.h"  // g_GeneratorDebugLevel ("DebugLevel")

// "TCPInactivity", seconds in the settings, held in ms. Default 5,000.
extern std::atomic<int32_t> g_TcpInactivityMs;
// "SCTPInactivity", seconds in the settings, held in ms. Default 5,000.
extern std::atomic<int32_t> g_SctpInactivityMs;
// "SCTPMaxChunkInQueue", a count. Default 50.
extern std::atomic<int32_t> g_SctpMaxChunkInQueue;
// "UDPInactivity", seconds in the settings, held in ms. Default 5,000.
extern std::atomic<int32_t> g_UdpInactivityMs;
// "SendTimeout", seconds in the settings, held in ms. Default 10,000.
extern std::atomic<int32_t> g_SendTimeoutMs;
// "TCPReceiverPacketSize", bytes, always 1..65,536 here. Default 8,192.
extern std::atomic<int32_t> g_TcpReceiverPacketSize;
// "TCPConnectRetryCounter", connect attempts of a sender. Default 1.
extern std::atomic<int32_t> g_TcpConnectRetryCounter;
// "TCPNoDelay", non-zero sets TCP_NODELAY. Default 0.
extern std::atomic<int32_t> g_TcpNoDelay;
// "UsedUnit": 0 decimal units (1,000), any other value binary units (1,024).
extern std::atomic<int32_t> g_GeneratorUsedUnit;

// Unit words of the second to fifth unit level (0-based: kilo, mega, giga,
// tera) in the current unit system. Refilled only by SetUsedUnit, on the GUI
// thread.
extern char g_VolumeUnitWords[4][16];
extern char g_RateUnitWords[4][16];

// Stores the unit setting and refills the two word tables with the decimal
// ("kB", "kb/s", ...) or the binary ("KiB", "Kib/s", ...) words.
void SetUsedUnit(int32_t usedUnit);

// Built-in defaults, also written back for missing values.
namespace nv::defaults {
constexpr int32_t kDebugLevel = 1;
constexpr const char* kDebugFileName = "NVV2_DEBUG.LOG";
constexpr int32_t kTcpInactivitySeconds = 5;
constexpr int32_t kSctpInactivitySeconds = 5;
constexpr int32_t kSctpMaxChunkInQueue = 50;
constexpr int32_t kUdpInactivitySeconds = 5;
constexpr int32_t kSendTimeoutSeconds = 10;
constexpr int32_t kTcpReceiverPacketSize = 8192;
constexpr int32_t kTcpReceiverPacketSizeMax = 65536;
constexpr int32_t kTcpConnectRetryCounter = 1;
constexpr int32_t kTcpNoDelay = 0;
constexpr int32_t kEnableMultipleInstance = 0;
constexpr int32_t kRPCPort = nv::kDefaultRpcPort;
constexpr int32_t kUsedUnit = 0;
}  // namespace nv::defaults

// The application object's values that the loader fills (copied into
// CNetvolleyApp by start-up). Plain values: only the GUI thread writes them
// before any worker starts.
struct GeneratorAppSettings {
    int32_t EnableMultipleInstance = nv::defaults::kEnableMultipleInstance;  // "EnableMultipleInstance"
    int32_t RPCPort = nv::defaults::kRPCPort;                                // "RPCPort"
    char AutomationToolPath[255] = {};                                       // "AutomatonPath"
    uint8_t AutomationToolPathFound = 0;
    std::string DebugFileName;  // the debug file that was used
};

// Reads the values of section "Settings" in their fixed order, writing back
// the default of each value that is missing or 0xFFFFFFFF, opens the debug
// file, writes "NVV2Path" (programPath, the running program file) and traces
// the summary line. Each line of the file it does not read as written (a
// value outside any section or written twice, no number, out of its range,
// 0xFFFFFFFF) is told once in the event log and the trace, and so is the
// first change of the run that cannot be saved. Runs once on the GUI thread
// during start-up.
void LoadGeneratorSettings(GeneratorAppSettings& app, const std::string& programPath);

// Writes 1 into "Settings", "StartingMode" (the user declined the first-use
// assistant for the future).
void SaveStartingModeChoice();
// "Settings", "StartingMode" as stored (0 when missing).
int32_t LoadStartingModeChoice();

// Restores every global above to its built-in default (tests).
void ResetGeneratorSettingsForTest();
