/*
 * Keeps the installed traffic parameter dialogs in one atomic pointer, which the setter replaces
 * and the getter reads; null means none.
 */
#include "generator/pages/connection/traffic_dialogs.h"

#include <atomic>

namespace {
std::atomic<TrafficParameterDialogs*> g_Dialogs{nullptr};
}

void SetTrafficParameterDialogs(TrafficParameterDialogs* dialogs) { g_Dialogs.store(dialogs); }

TrafficParameterDialogs* CurrentTrafficParameterDialogs() { return g_Dialogs.load(); }
