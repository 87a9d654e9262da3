#pragma once
// The Generator working mode of a receiver row: the row answers the traffic
// it receives with traffic of its own, sent back to the sender from the
// row's socket. The thread that serves the row (UDP receive thread, TCP
// connection thread) calls RxGenerate after a receive it accepted; the send
// loops shared with the sender connections run on the row's settings, and
// between two packets RecvBis keeps receiving and accounting what the sender
// sends, ends a UDP generation once the sender has gone silent and a TCP one
// once the connection closes.
#include <sys/socket.h>

#include <cstdint>

#include "generator/config/context_record.h"
#include "generator/engine/dscp_marking.h"

namespace nv {

// What the Generator mode keeps per row besides the row's RecvContext: the
// file passes, the value generators' state and the sender that the running
// generation answers. All start at 0 when a thread claims the row.
struct RxGeneratorState {
    int32_t FileLoopsLeft = 0;
    int32_t FileLoopIdle = 0;  // ms
    int32_t SizeAlternateLast = 0;
    int32_t SizeRampValue = 0;
    uint8_t SizeRampDown = 0;
    int32_t DelayAlternateLast = 0;
    int32_t DelayRampValue = 0;
    uint8_t DelayRampDown = 0;
    LawGenerator DelayLawInUse{};  // the delay law last drawn from
    uint8_t DelayLawHeld = 0;
    uint8_t FillAlternateLast = 0;
    uint8_t FillRampValue = 0;
    uint8_t FillRampDown = 0;
    // The sender of the datagram that started the generation (UDP): the
    // generated datagrams go there, and only its datagrams keep the
    // generation alive.
    sockaddr_storage Peer{};
    socklen_t PeerLen = 0;
    uint32_t PeerSeen = 0;  // millisecond tick of that sender's last datagram
    DscpRegistration DscpHandles;  // the marking of the generated datagrams
};

extern RxGeneratorState g_RxGeneratorStates[16];

// Back to the start values, for a thread that claims row i.
void ResetRxGeneratorState(int i);

// The credit steps of RecvBis, kept apart so that they can be checked on
// their own. Before the wait: spends the credit on delay *d; true when the
// wait is skipped altogether (a credit that covers the delay, and no data
// waiting to be read).
bool SpendDelayCredit(int32_t* credit, int32_t* d, bool readPending);
// After a wait of elapsedMs for delay d: the new credit (the overshoot, plus
// what was left before the wait), at most INT32_MAX.
int32_t CreditAfterWait(int32_t saved, int32_t d, int64_t elapsedMs);

}  // namespace nv

// Runs the generation of receiver row i (0..15) and sets
// RecvContext::GenerationEnded when it failed (no loop ran, or the loop
// ended on an error, on FD_CLOSE alone or after the UDP inactivity time).
void RxGenerate(int i);

// The three loops on receiver row i: 1 when the loop ended normally, 0 on an
// error.
int RxSendWithLaw(int socket, int i);
int RxSendWithGenerator(int socket, int i);
int RxSendWithFile(int socket, int i);

// The wait of delay ms between two generated packets, receiving meanwhile;
// events are those collected while sending. 1 go on, 0 end the generation.
int RecvBis(int i, int32_t delay, uint32_t events);

// The socket's network events now (data to read, the peer's close, errors).
// Always 1.
int RxPollNetworkEvents(int i, uint32_t* events);

// Next packet size, delay (ms) and fill byte of receiver row i.
int32_t RxGetPacketSize(int i);
int32_t RxGetInterPacketDelay(int i);
uint8_t RxGetFillChar(int i);
