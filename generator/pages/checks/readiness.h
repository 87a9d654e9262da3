#pragma once
// Whether a connection may start: the predicates that the Start buttons,
// Start All, the sequential starter, the main Start and Stop buttons, the
// receiver start, the statistics lists and the automation server decide
// with. Plain functions over the live configuration and run-time records;
// the few per-row marks and choices of the two connection pages come
// through ReadinessPages.
#include <cstdint>
#include <string>

#include "generator/engine/receiving/rx_cnx_status.h"  // RxCnxStatus codes (header only here)

// What the predicates read of the two connection pages. Called on the GUI
// thread, the sequential starter, the send threads and the automation
// threads: an implementation returns values it keeps up to date, never
// touching a widget from another thread.
class ReadinessPages {
public:
    virtual ~ReadinessPages() = default;
    // Sender parameters page: the row's address is marked invalid.
    virtual bool IsSenderAddressInvalid(int row) const = 0;
    // Receiver page.
    virtual bool IsReceiverPagePresent() const = 0;
    virtual bool ReceiverAddressEditHasText(int row) const = 0;
    virtual bool IsReceiverAddressInvalid(int row) const = 0;
    // Protocol combo: 0 TCP, 1 UDP, -1 no choice shown.
    virtual int ReceiverProtocolChoice(int row) const = 0;
    // Working-mode combo: 0 Absorber .. 5 Disable, -1 no choice shown.
    virtual int ReceiverWorkingModeChoice(int row) const = 0;
    virtual bool IsReceiverPageReceiving() const = 0;
    // The main dialog's status string of a sender connection, written with
    // a refusal text before the text is copied into the run-time record.
    virtual void SetSenderStatusText(int cnx, const std::string& text) = 0;
};

// Installs the page state (null: no marks, no receiver page).
void SetReadinessPages(ReadinessPages* pages);
// The receiver page's receiving flag (false without a page).
bool IsReceiverPartReceiving();

// Sender refusal texts (string table numbers).
inline constexpr int IDS_IPV6_NEEDS_INTERFACE = 61271;
inline constexpr int IDS_MULTICAST_NEEDS_UDP = 61273;
inline constexpr int IDS_BROADCAST_NEEDS_UDP = 61274;
inline constexpr int IDS_SCTP_ON_BOTH_PARTS = 61282;
inline constexpr int IDS_SCTP_IN_AUTOMATIC_MODE = 61283;
inline constexpr int IDS_ICMP_IN_AUTOMATIC_MODE = 61284;
// The text of one of the six refusals above ("" for another number).
const char* SenderRefusalText(int id);

// Sender connection i may start. A refusal with a reason writes the reason's
// text into the connection's status text and sets its refusal mark.
bool IsSenderCnxReady(int i);
// The reason the last check of connection i refused it with ("" when it
// was ready or refused without a text).
std::string LastSenderRefusal(int i);
// Some connection is ready, not running and not in state 4 (volume done).
bool IsAnySenderCnxReady();
// Some connection runs in a live state; in the automatic mode also some
// connection whose send thread is alive.
bool IsAnySenderCnxActive();
// The sender part does not hold SCTP (always true in the unitary mode).
bool IsSCTPFreeOnSender();
// The receiver part does not hold SCTP.
bool IsSCTPFreeOnReceiver();
// Some connection has its run flag, a state other than 0, or was started as SCTP.
bool IsAnySenderCnxStarted();
// Connections whose state is not 0.
int CountSenderCnxRunning();
// Connections that are ready and in state 0.
int CountSenderCnxReady();
// Some receiver row is ready.
bool IsAnyReceiverCnxReady();
// Receiver row i may start; otherwise *reason is its RxCnxStatus code. False
// without writing anything when there is no receiver page or no reason output.
bool IsReceiverCnxReady(int i, int32_t* reason);
