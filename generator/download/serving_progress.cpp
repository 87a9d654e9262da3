/*
 * Keeps at most one registered window behind one mutex; registering replaces any earlier one, and
 * unregistering clears it only while that same pointer is still registered.
 */
#include "generator/download/serving_progress.h"

#include <mutex>

namespace nv::ft {
namespace {
std::mutex g_lock;
ServingProgress* g_progress = nullptr;
}  // namespace

void RegisterServingProgress(ServingProgress* progress) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_progress = progress;
}

void UnregisterServingProgress(ServingProgress* progress) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_progress == progress) g_progress = nullptr;
}

bool ServingProgressExists() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_progress != nullptr;
}

void WithServingProgress(const std::function<void(ServingProgress&)>& fn) {
    std::lock_guard<std::mutex> guard(g_lock);
    // The lock is held while fn runs, so an unregister from another thread waits for fn to return,
    // and fn must not call these functions itself.
    if (g_progress) fn(*g_progress);
}

}  // namespace nv::ft
