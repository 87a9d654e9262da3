#pragma once
// Runs the Qt event loop until a condition holds: bounded, and generous so
// that a loaded machine does not fail a test that only runs slowly.
#include <QTest>
#include <cstdint>

#include "platform/time/clock.h"

namespace nvtest {

// True once done() holds; false when ms passed first.
template <class Pred>
bool WaitFor(Pred done, int ms = 30'000) {
    for (uint64_t t0 = nv::SystemMonotonicMs(); !done() && nv::SystemMonotonicMs() - t0 < static_cast<uint64_t>(ms);)
        QTest::qWait(10);
    return done();
}

}  // namespace nvtest
