#pragma once
// The send thread of a sender connection and the entry that starts and stops
// it: what the sender statistics page calls for a row's Start/Stop.
#include <cstdint>
#include <functional>

inline constexpr int START_ACK_POLL_MS = 10;
inline constexpr int START_ACK_TIMEOUT_MS = 4000;

// The thread routine of connection i (0..15).
void SendThread(int i);

// Polls CnxRuntime::Running = 1 of connection i every 10 ms for at most
// 4,000 ms. 1 when it was seen in time, otherwise traces the time-out and 0.
int WaitSendStartAcknowledge(int i);

namespace nv {

// Results of StartSendCnx.
inline constexpr int kStartOk = 0;
inline constexpr int kStartNoAcknowledge = 27;
inline constexpr int kStartNoThread = 28;

// Starts connection i: waits for the end of its previous thread, clears its
// run-time record, starts SendThread and waits for the acknowledge. An SCTP
// row's thread fails its start at once (this build sends no SCTP).
int StartSendCnx(int i);

// A thread whose acknowledge comes after the starter gave up (27) ends
// without sending. The hook runs in every send thread before it
// acknowledges (tests: a slow name resolution); empty: none.
void SetSendThreadStartHook(std::function<void(int)> hook);

// Asks connection i to stop (clears Running and wakes the thread's waits).
void StopSendCnx(int i);

// Whether the send thread of connection i is still working.
bool IsSendThreadActive(int i);

// Waits at most timeoutMs for the thread of connection i to end and joins
// it. True when no thread remains.
bool WaitSendThreadEnd(int i, int timeoutMs);

// Stops every connection and joins every send thread (program end).
void StopAllSendCnxAndWait(int timeoutMs);

}  // namespace nv
