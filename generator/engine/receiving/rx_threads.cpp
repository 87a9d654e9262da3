#include "generator/engine/receiving/rx_threads.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_generate.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace nv {
namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

std::atomic<RxGenerateFn> g_Generate{&::RxGenerate};
// Acknowledges given per row, and the count when its thread was started.
std::atomic<uint32_t> g_Acks[16];
std::atomic<uint32_t> g_AcksAtStart[16];
constexpr int kAckPollMs = 2;

// Notes where the row's acknowledges stand before its thread starts.
void NoteStart(int row) {
    g_AcksAtStart[row].store(g_Acks[row].load(std::memory_order_acquire), std::memory_order_relaxed);
}
std::mutex g_WorkersLock;
std::list<Worker> g_Workers;

Event& WakeEvent() {
    static Event e(true, false);
    return e;
}

// Joins the threads that have already ended (called with the lock held).
void ReapFinished() {
    for (auto it = g_Workers.begin(); it != g_Workers.end();) {
        if (it->done->load(std::memory_order_acquire)) {
            it->thread.join();
            it = g_Workers.erase(it);
        } else {
            ++it;
        }
    }
}

// Joins every receive thread. Listeners may still hand a last connection to a
// new thread meanwhile: repeat until no thread is left.
void JoinAll() {
    for (;;) {
        std::list<Worker> batch;
        {
            std::lock_guard<std::mutex> g(g_WorkersLock);
            batch.swap(g_Workers);
        }
        if (batch.empty()) break;
        for (auto& w : batch) w.thread.join();
    }
}

}  // namespace

void SetRxGenerate(RxGenerateFn fn) {
    g_Generate.store(fn, std::memory_order_release);
}
RxGenerateFn RxGenerate() {
    return g_Generate.load(std::memory_order_acquire);
}

int ReceiverWakeFd() {
    return WakeEvent().fd();
}

void BeginReceiving() {
    // A restart waits for the threads of the previous run.
    if (!g_Receiving.load(std::memory_order_acquire)) JoinAll();
    WakeEvent().Reset();
    g_Receiving.store(1, std::memory_order_release);
}

void RequestStopReceiving() {
    g_Receiving.store(0, std::memory_order_release);
    {
        // A thread that turns a row active does so under this lock after it
        // saw g_Receiving set: it either came before (and is undone here) or
        // sees the flag cleared.
        std::lock_guard<std::mutex> g(g_AcceptLock);
        for (RxCnxRuntime& rt : g_RuntimeStatistics.RxCnx) rt.Active.store(0, std::memory_order_relaxed);
    }
    WakeEvent().Set();
}

bool MarkRxActive(int row) {
    if (row < 0 || row >= 16 || !g_Receiving.load(std::memory_order_acquire)) return false;
    g_RuntimeStatistics.RxCnx[row].Active.store(1, std::memory_order_release);
    return true;
}

void StopReceiving() {
    RequestStopReceiving();
    JoinAll();
}

bool StartReceiveThread(std::function<void()> fn) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> g(g_WorkersLock);
    ReapFinished();
    try {
        std::thread t([fn = std::move(fn), done] {
            fn();
            done->store(true, std::memory_order_release);
        });
        g_Workers.push_back({std::move(t), done});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void AcknowledgeRxStart(int row) {
    if (row < 0 || row >= 16) return;
    g_Acks[row].fetch_add(1, std::memory_order_release);
}

bool WaitRxStartAcknowledge(int row, int timeoutMs) {
    if (row < 0 || row >= 16) return false;
    const uint32_t before = g_AcksAtStart[row].load(std::memory_order_relaxed);
    // On the program's clock, as every time-out the user sees.
    const uint64_t limit = static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
    const uint64_t t0 = MonotonicMs();
    while (g_Acks[row].load(std::memory_order_acquire) == before && MonotonicMs() - t0 < limit) SleepMs(kAckPollMs);
    return MonotonicMs() - t0 < limit;
}

bool StartRcvUDP(int row) {
    if (row < 0 || row >= 16) return false;
    NoteStart(row);
    return StartReceiveThread([row] { RcvUDP(row); });
}

bool StartRcvTCP(int row) {
    if (row < 0 || row >= 16) return false;
    NoteStart(row);
    g_ListenerArgs[row].Row = row;
    ListenerArgs* args = &g_ListenerArgs[row];
    return StartReceiveThread([args] { RcvTCP(args); });
}

}  // namespace nv
