#include "generator/engine/laws/live_laws.h"

#include <cstring>
#include <mutex>

#include "generator/engine/laws/law_draws.h"

namespace {

// Held only for the copy of one law or one table, never during a draw.
std::mutex g_LiveLawsLock;

}  // namespace

namespace nv {

LawEntry ReadLiveEntry(const LawEntry& entry) {
    std::lock_guard<std::mutex> hold(g_LiveLawsLock);
    return entry;
}

LawGenerator ReadLiveLaw(const LawEntry& entry) {
    std::lock_guard<std::mutex> hold(g_LiveLawsLock);
    return entry.Generator;
}

double DrawLiveLaw(const LawEntry& entry) {
    return DrawLawValue(ReadLiveLaw(entry));
}

void WriteLiveLawTable(LawEntry* table, const LawEntry* source) {
    std::lock_guard<std::mutex> hold(g_LiveLawsLock);
    std::memcpy(table, source, sizeof(LawEntry) * kLawCount);
}

}  // namespace nv
