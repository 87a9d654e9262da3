/*
 * Registers one application object process-wide and asks the file-download listener to stop. The
 * constructor publishes the object in g_TheApp, where TheAppData and NobodyWatches find it.
 * StopFileReceiving raises g_bStopFileReceiver and then polls g_FileReceiverState, which the
 * listener itself updates.
 */
#include "generator/settings/app_data.h"

#include <chrono>
#include <thread>

#include "platform/log/trace.h"

std::atomic<int32_t> g_FileReceiverState{FR_IDLE};
std::atomic<uint8_t> g_bStopFileReceiver{0};
std::string g_ProgramFolder;
int32_t g_WindowsVersionClass = 8;

namespace {
std::atomic<CNetvolleyAppData*> g_TheApp{nullptr};
}

// A later object replaces an earlier one as the registered application.
CNetvolleyAppData::CNetvolleyAppData() { g_TheApp.store(this); }

CNetvolleyAppData::~CNetvolleyAppData() {
    CNetvolleyAppData* self = this;
    // The pointer is cleared only while it still names this object, so destroying an older object
    // leaves a newer registration in place.
    g_TheApp.compare_exchange_strong(self, nullptr);
}

CNetvolleyAppData* TheAppData() { return g_TheApp.load(); }

bool NobodyWatches() {
    const CNetvolleyAppData* app = TheAppData();
    return app && (app->m_bStartedWithOptions != 0 || app->m_bScenarioMode.load() != 0);
}

void CNetvolleyAppData::ShowErrorString(int id) { WriteTrace(TRACE_ERROR, "Message %d not shown", id); }

bool CNetvolleyAppData::StopFileReceiving(bool quiet) {
    // Before start-up has finished, nothing is asked to stop and the call reports success.
    if (!m_bStartupFinished.load()) return true;
    if (g_FileReceiverState.load() == FR_SERVING) return false;
    g_bStopFileReceiver.store(1);
    auto start = std::chrono::steady_clock::now();
    // Polls every 100 ms, for at most about 3,000 ms (roughly 30 checks).
    while (g_FileReceiverState.load() != FR_IDLE &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3000))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int32_t state = g_FileReceiverState.load();
    // A listener that is back to only listening also counts as stopped.
    if (state == FR_IDLE || state == FR_LISTENING) return true;
    if (!quiet) ShowErrorString(152);
    return false;
}
