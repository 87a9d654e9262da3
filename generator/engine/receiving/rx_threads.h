#pragma once
// Start entries of the receiver rows and the life of the receive threads.
// The receiver page groups the rows, prepares each one (PrepareReceiverRow),
// starts the first row of each group here and waits for its acknowledge
// (RxCnxRuntime::Active).
#include <functional>

struct ListenerArgs;
struct RecvContext;

namespace nv {

// Sets g_Receiving before the rows are started.
void BeginReceiving();
// Clears g_Receiving, wakes every receive thread and joins them all; the rows'
// contexts and sockets are released when it returns.
void StopReceiving();
// The first half of StopReceiving: clears g_Receiving, turns every row
// inactive and wakes the threads without waiting for them (they end within
// 500 ms); StopReceiving (also when called later) joins them. No thread turns
// a row active again once it has returned (see MarkRxActive).
void RequestStopReceiving();

// Turns the row active, unless the receiver part is stopping: a listener that
// comes up late or a connection accepted while the stop runs must not leave
// the row active after it. The caller holds g_AcceptLock, which orders it
// with the stop. False when the row stays inactive.
bool MarkRxActive(int row);

// Starts the UDP receive thread of a row. False when no thread could be made.
bool StartRcvUDP(int row);
// Starts the TCP listener of a row (its g_ListenerArgs record names the row).
bool StartRcvTCP(int row);

// The start acknowledge of a row's receive thread. It is counted, so that the
// starter sees it even when the thread has already ended again (a bind that
// failed): WaitRxStartAcknowledge waits at most timeoutMs for an acknowledge
// of the thread that StartRcvUDP or StartRcvTCP started last for the row.
void AcknowledgeRxStart(int row);
bool WaitRxStartAcknowledge(int row, int timeoutMs);

// Runs fn on a new receive thread that StopReceiving joins. False when the
// thread could not be made.
bool StartReceiveThread(std::function<void()> fn);

// The Generator working mode, which lives in its own module: called on the
// thread that serves a row in that mode after each accepted receive (UDP: at
// each datagram; TCP: at each chunk, the connection ends when it sets
// RecvContext::GenerationEnded). RxGenerate unless another is installed;
// nullptr: the row only receives.
using RxGenerateFn = void (*)(int row);
void SetRxGenerate(RxGenerateFn fn);
RxGenerateFn RxGenerate();

// Descriptor that polls readable once StopReceiving has begun (receive
// threads wait on it beside their socket).
int ReceiverWakeFd();

}  // namespace nv

// The thread routines.
void RcvUDP(int row);
void RcvTCP(ListenerArgs* args);
void RcvTCPThrd(RecvContext* x);
