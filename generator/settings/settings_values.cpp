/*
 * Defines the shared network settings with their built-in defaults, holding the time-outs in
 * milliseconds. It also defines the unit words shown beside volumes and rates. SetUsedUnit stores
 * the unit choice and rewrites those words from either the decimal tables or the binary tables.
 * ResetGeneratorSettingsForTest puts every one of these values, and the debug level, back to its
 * default.
 */
#include "generator/settings/settings_values.h"

#include <cstring>

// Defaults are kept in seconds, so each is multiplied by 1,000 here.
std::atomic<int32_t> g_TcpInactivityMs{nv::defaults::kTcpInactivitySeconds * 1000};
std::atomic<int32_t> g_SctpInactivityMs{nv::defaults::kSctpInactivitySeconds * 1000};
std::atomic<int32_t> g_SctpMaxChunkInQueue{nv::defaults::kSctpMaxChunkInQueue};
std::atomic<int32_t> g_UdpInactivityMs{nv::defaults::kUdpInactivitySeconds * 1000};
std::atomic<int32_t> g_SendTimeoutMs{nv::defaults::kSendTimeoutSeconds * 1000};
std::atomic<int32_t> g_TcpReceiverPacketSize{nv::defaults::kTcpReceiverPacketSize};
std::atomic<int32_t> g_TcpConnectRetryCounter{nv::defaults::kTcpConnectRetryCounter};
std::atomic<int32_t> g_TcpNoDelay{nv::defaults::kTcpNoDelay};
std::atomic<int32_t> g_GeneratorUsedUnit{nv::defaults::kUsedUnit};

// These are writable 16-byte fields that start as the decimal words; SetUsedUnit changes them in
// place.
char g_VolumeUnitWords[4][16] = {"kB", "MB", "GB", "TB"};
char g_RateUnitWords[4][16] = {"kb/s", "Mb/s", "Gb/s", "Tb/s"};

namespace {
constexpr const char* kDecimalVolume[4] = {"kB", "MB", "GB", "TB"};
constexpr const char* kDecimalRate[4] = {"kb/s", "Mb/s", "Gb/s", "Tb/s"};
constexpr const char* kBinaryVolume[4] = {"KiB", "MiB", "GiB", "TiB"};
constexpr const char* kBinaryRate[4] = {"Kib/s", "Mib/s", "Gib/s", "Tib/s"};

void CopyWord(char (&field)[16], const char* word) {
    // Rewriting identical words is skipped, so a refill with an unchanged
    // setting never touches what other threads may be reading.
    if (std::strncmp(field, word, sizeof field) == 0) return;
    // At most 15 bytes are copied and the last byte is set to zero; the longest word, "Kib/s",
    // fits easily.
    std::strncpy(field, word, sizeof field - 1);
    field[sizeof field - 1] = '\0';
}
}  // namespace

void SetUsedUnit(int32_t usedUnit) {
    g_GeneratorUsedUnit.store(usedUnit, std::memory_order_relaxed);
    // Any non-zero value selects binary units, so 1, 2 and -1 all give KiB and Kib/s.
    bool binary = usedUnit != 0;
    for (int i = 0; i < 4; ++i) {
        CopyWord(g_VolumeUnitWords[i], binary ? kBinaryVolume[i] : kDecimalVolume[i]);
        CopyWord(g_RateUnitWords[i], binary ? kBinaryRate[i] : kDecimalRate[i]);
    }
}

void ResetGeneratorSettingsForTest() {
    g_GeneratorDebugLevel.store(nv::defaults::kDebugLevel, std::memory_order_relaxed);
    g_TcpInactivityMs.store(nv::defaults::kTcpInactivitySeconds * 1000, std::memory_order_relaxed);
    g_SctpInactivityMs.store(nv::defaults::kSctpInactivitySeconds * 1000, std::memory_order_relaxed);
    g_SctpMaxChunkInQueue.store(nv::defaults::kSctpMaxChunkInQueue, std::memory_order_relaxed);
    g_UdpInactivityMs.store(nv::defaults::kUdpInactivitySeconds * 1000, std::memory_order_relaxed);
    g_SendTimeoutMs.store(nv::defaults::kSendTimeoutSeconds * 1000, std::memory_order_relaxed);
    g_TcpReceiverPacketSize.store(nv::defaults::kTcpReceiverPacketSize, std::memory_order_relaxed);
    g_TcpConnectRetryCounter.store(nv::defaults::kTcpConnectRetryCounter, std::memory_order_relaxed);
    g_TcpNoDelay.store(nv::defaults::kTcpNoDelay, std::memory_order_relaxed);
    // Also rewrites the unit words, so that they match the default unit again.
    SetUsedUnit(nv::defaults::kUsedUnit);
}
