/*
 * Keeps the installed event sink; with none installed, every call goes to a default whose methods
 * do nothing.
 */
#include "generator/engine/sending/send_events.h"

#include <atomic>

namespace nv {
namespace {
EngineEvents g_silent;
std::atomic<EngineEvents*> g_sink{nullptr};
}  // namespace

void SetEngineEvents(EngineEvents* sink) {
    g_sink.store(sink, std::memory_order_release);
}

EngineEvents& SendEvents() {
    EngineEvents* s = g_sink.load(std::memory_order_acquire);
    return s ? *s : g_silent;
}

}  // namespace nv
