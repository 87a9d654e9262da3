#pragma once
// Runs the Qt event loop until a condition holds: bounded, and generous so
// that a loaded machine does not fail a test that only runs slowly.
#include <QTest>
#include <cstdint>

#include "platform/time/clock.h"

namespace nvtest {

// True once done() holds; false when ms passed first. done() is asked once
// per turn and its first true is the answer: a condition that takes
// something (a datagram read off a socket) is not asked again.
template <class Pred>
bool WaitFor(Pred done, int ms = 30'000) {
    const uint64_t t0 = nv::SystemMonotonicMs();
    for (;;) {
        if (done()) return true;
        if (nv::SystemMonotonicMs() - t0 >= static_cast<uint64_t>(ms)) return false;
        QTest::qWait(10);
    }
}

}  // namespace nvtest
