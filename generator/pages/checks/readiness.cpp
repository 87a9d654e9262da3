/*
 * Decides whether each sender and receiver connection row may start, using the per-row parameters
 * in g_Context, the run-time records in g_RuntimeStatistics and the page state installed through
 * SetReadinessPages. IsSenderCnxReady runs an ordered chain of checks and stops at the first that
 * fails. A failing check with a text stores it per row under a lock, passes it to the installed
 * pages, and copies it into the run-time record with its shown mark set. A later passing check
 * clears such a refusal text from an idle row. The aggregate predicates loop over all kCnxCount
 * rows, and the receiver check reports an RxCnxStatus code through its out parameter.
 */
#include "generator/pages/checks/readiness.h"

#include "generator/resources/string_table.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "generator/config/context_record.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/sending/law_choice_rule.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Atomic because the GUI, starter, send and automation threads all read it; it is null until
// SetReadinessPages runs, and every reader treats null as no marks and no receiver page.
std::atomic<ReadinessPages*> g_Pages{nullptr};

// Has no bounds check: callers pass an index already checked by ValidIndex or taken from a
// 0..kCnxCount loop.
CnxRuntime& SenderRecord(int i) { return g_RuntimeStatistics.Cnx[i]; }

bool ValidIndex(int i) { return i >= 0 && i < nv::kCnxCount; }

// Read on the starter, send and automation threads too.
bool AutomaticMode() { return std::atomic_ref<uint8_t>(g_Context.UnitaryMode).load(kRelaxed) == 0; }
bool StarterRuns() { return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(kRelaxed) != 0; }

// Zero and negative ports count as out of range, as do ports above 65535: 65536 gives true, while
// 1 and 65535 give false.
bool PortOutOfRange(int32_t port) { return port <= 0 || port > 65535; }

// Without installed pages, no sender address counts as invalid.
bool SenderAddressInvalid(int i) {
    ReadinessPages* p = g_Pages.load();
    return p != nullptr && p->IsSenderAddressInvalid(i);
}

// The reason of each connection's last refusal (any thread may judge).
std::mutex g_RefusalLock;
// One text per connection, guarded by g_RefusalLock because IsSenderCnxReady writes it on any
// thread while LastSenderRefusal reads it.
std::string g_LastRefusal[nv::kCnxCount];

void NoteRefusal(int i, const std::string& text) {
    std::lock_guard<std::mutex> g(g_RefusalLock);
    g_LastRefusal[i] = text;
}

// An IPv6 row on a computer without IPv6: no interface choice could help.
constexpr const char* kNoIpv6Text = ::kNoIpv6RefusalText;

// Writes a refusal into the main dialog's status string and the record.
bool RefuseWith(int i, const std::string& text) {
    // The per-row record is written first, then the dialog's status string, then the run-time
    // record; the function returns false so that a check can return its result directly.
    NoteRefusal(i, text);
    if (ReadinessPages* p = g_Pages.load()) p->SetSenderStatusText(i, text);
    CnxRuntime& r = SenderRecord(i);
    r.SetStatusText(text);
    // The shown mark is what lets ForgetRefusal later clear this text once the refusal no longer
    // holds.
    r.StatusShown.store(1, kRelaxed);
    return false;
}

bool Refuse(int i, int id) {
    return RefuseWith(i, SenderRefusalText(id));
}

// A refusal that no longer holds (the receiver that used SCTP has stopped)
// leaves the idle row with its text; a failure's text stays.
void ForgetRefusal(int i) {
    CnxRuntime& r = SenderRecord(i);
    // Only an idle row whose shown mark is set is considered; a running or failed row keeps
    // whatever it shows.
    if (r.StatusShown.load(kRelaxed) == 0 || r.State.load(kRelaxed) != CNX_IDLE) return;
    const std::string shown = r.StatusText();
    // The shown text counts as a refusal only if it equals the no-IPv6 text or one of the six
    // table texts; any other text is kept.
    bool refusal = shown == kNoIpv6Text;
    for (int id : {IDS_IPV6_NEEDS_INTERFACE, IDS_MULTICAST_NEEDS_UDP, IDS_BROADCAST_NEEDS_UDP, IDS_SCTP_ON_BOTH_PARTS,
                   IDS_SCTP_IN_AUTOMATIC_MODE, IDS_ICMP_IN_AUTOMATIC_MODE})
        refusal = refusal || shown == SenderRefusalText(id);
    if (!refusal) return;
    r.SetStatusText("");
    r.StatusShown.store(0, kRelaxed);
}

}  // namespace

void SetReadinessPages(ReadinessPages* pages) { g_Pages.store(pages); }

bool IsReceiverPartReceiving() {
    ReadinessPages* p = g_Pages.load();
    return p != nullptr && p->IsReceiverPageReceiving();
}

const char* SenderRefusalText(int id) {
    switch (id) {
        case IDS_IPV6_NEEDS_INTERFACE:
        case IDS_MULTICAST_NEEDS_UDP:
        case IDS_BROADCAST_NEEDS_UDP:
        case IDS_SCTP_ON_BOTH_PARTS:
        case IDS_SCTP_IN_AUTOMATIC_MODE:
        case IDS_ICMP_IN_AUTOMATIC_MODE:
            return LoadStringText(id);
        default:
            return "";
    }
}

std::string LastSenderRefusal(int i) {
    if (!ValidIndex(i)) return {};
    std::lock_guard<std::mutex> g(g_RefusalLock);
    return g_LastRefusal[i];
}

bool IsSenderCnxReady(int i) {
    if (!ValidIndex(i)) return false;
    // The previous reason is cleared first, so a refusal that has no text (a switched-off row, an
    // invalid address, no address) leaves LastSenderRefusal empty.
    NoteRefusal(i, std::string());
    const CnxParameters& row = g_Context.SenderCnx[i];
    // In the automatic mode, a row switched off with SenderOff == 1 is refused without a text.
    if (AutomaticMode() && row.SenderOff == 1) return false;
    if (SenderAddressInvalid(i)) return false;
    // A stored port out of range lets the row start, so that the start
    // names it on the row, in the export and in the log, as every refused
    // value; a field the user left refused keeps it from starting.
    if (row.PortInvalid && !PortOutOfRange(row.Port)) return false;
    // The two automatic-mode protocol refusals come before the receiver SCTP check, so an SCTP row
    // in the automatic mode always shows the automatic-mode text.
    if (row.Protocol == nv::kProtocolSctp && AutomaticMode()) return Refuse(i, IDS_SCTP_IN_AUTOMATIC_MODE);
    if (row.Protocol == nv::kProtocolIcmp && AutomaticMode()) return Refuse(i, IDS_ICMP_IN_AUTOMATIC_MODE);
    if (row.Protocol == nv::kProtocolSctp && !IsSCTPFreeOnReceiver()) return Refuse(i, IDS_SCTP_ON_BOTH_PARTS);
    const std::string_view address = nv::FieldText(row.Address);
    // A missing address and the "NO_ADDRESS" placeholder are refused without a text.
    if (address.empty() || address == "NO_ADDRESS") return false;
    if (row.IsMulticast && row.Protocol != nv::kProtocolUdp) return Refuse(i, IDS_MULTICAST_NEEDS_UDP);
    if (row.IsBroadcast && row.Protocol != nv::kProtocolUdp) return Refuse(i, IDS_BROADCAST_NEEDS_UDP);
    if (row.IsIPv6 && !IsIPv6Available()) return RefuseWith(i, kNoIpv6Text);
    // An IPv6 unicast row must name an interface; multicast rows skip this check.
    if (row.IsIPv6 && !row.IsMulticast && nv::FieldText(row.Interface) == "Undefined")
        return Refuse(i, IDS_IPV6_NEEDS_INTERFACE);
    // The automatic mode starts its rows at times drawn from its start time
    // law, each with a volume drawn from its volume law: without a usable
    // one it starts none (the starter would try them again and again).
    if (AutomaticMode()) {
        // The start-time law is checked before the row's own volume law, so when it fails, every
        // row gives that same reason.
        const std::string why = nv::StartTimeLawRefusal(g_Context);
        if (!why.empty()) return RefuseWith(i, why);
        if (nv::CheckRowLaws(row, g_Context) == nv::MissingLaw::Volume)
            return RefuseWith(i, nv::LawRefusalText(row, g_Context, nv::MissingLaw::Volume));
    }
    // Reached only when every check passes, so a stale refusal text on an idle row is cleared
    // here.
    ForgetRefusal(i);
    return true;
}

bool IsAnySenderCnxReady() {
    for (int i = 0; i < nv::kCnxCount; ++i) {
        const CnxRuntime& r = SenderRecord(i);
        // IsSenderCnxReady runs first for each row and so rewrites that row's refusal text; the
        // loop stops at the first row that is ready, not running and not volume-done.
        if (IsSenderCnxReady(i) && !r.Running.load(kRelaxed) && r.State.load(kRelaxed) != CNX_VOLUME_DONE)
            return true;
    }
    return false;
}

bool IsAnySenderCnxActive() {
    for (int i = 0; i < nv::kCnxCount; ++i) {
        const CnxRuntime& r = SenderRecord(i);
        if (!r.Running.load(kRelaxed)) continue;
        const int32_t state = r.State.load(kRelaxed);
        // Failed, volume-done and reset rows do not count as active even when their run flag is
        // still set.
        if (state == CNX_FAILED || state == CNX_VOLUME_DONE || state == CNX_RESET) continue;
        // A pending row counts as active only when it uses SCTP.
        if (state == CNX_PENDING && g_Context.SenderCnx[i].Protocol != nv::kProtocolSctp) continue;
        return true;
    }
    // In the automatic mode, a send thread that is still alive counts as activity even when no row
    // passed the first loop.
    if (AutomaticMode()) {
        for (int i = 0; i < nv::kCnxCount; ++i)
            if (SenderRecord(i).ThreadAlive.load(kRelaxed)) return true;
    }
    return false;
}

bool IsSCTPFreeOnSender() {
    // Outside the automatic mode the sender never holds SCTP; in the automatic mode, an SCTP row
    // that was started or is running blocks it, and so does a running starter, but only when at
    // least one SCTP row exists.
    if (!AutomaticMode()) return true;
    for (int i = 0; i < nv::kCnxCount; ++i) {
        if (g_Context.SenderCnx[i].Protocol != nv::kProtocolSctp) continue;
        const CnxRuntime& r = SenderRecord(i);
        if (r.SctpStarted.load(kRelaxed) || r.Running.load(kRelaxed) || StarterRuns()) return false;
    }
    return true;
}

bool IsSCTPFreeOnReceiver() {
    ReadinessPages* p = g_Pages.load();
    // A receiver that is not receiving holds nothing; while receiving, any row configured as SCTP
    // blocks it, running or not.
    if (p == nullptr || !p->IsReceiverPageReceiving()) return true;
    for (int i = 0; i < nv::kCnxCount; ++i)
        if (g_Context.ReceiverCnx[i].Protocol == nv::kProtocolSctp) return false;
    return true;
}

bool IsAnySenderCnxStarted() {
    for (int i = 0; i < nv::kCnxCount; ++i) {
        const CnxRuntime& r = SenderRecord(i);
        if (r.Running.load(kRelaxed) || r.State.load(kRelaxed) != CNX_IDLE || r.SctpStarted.load(kRelaxed))
            return true;
    }
    return false;
}

int CountSenderCnxRunning() {
    int n = 0;
    for (int i = 0; i < nv::kCnxCount; ++i)
        if (SenderRecord(i).State.load(kRelaxed) != CNX_IDLE) ++n;
    return n;
}

int CountSenderCnxReady() {
    int n = 0;
    for (int i = 0; i < nv::kCnxCount; ++i)
        if (IsSenderCnxReady(i) && SenderRecord(i).State.load(kRelaxed) == CNX_IDLE) ++n;
    return n;
}

bool IsAnyReceiverCnxReady() {
    for (int i = 0; i < nv::kCnxCount; ++i) {
        int32_t reason = 0;
        // The reason code is not used here.
        if (IsReceiverCnxReady(i, &reason)) return true;
    }
    return false;
}

bool IsReceiverCnxReady(int i, int32_t* reason) {
    ReadinessPages* p = g_Pages.load();
    // Each of these early returns leaves *reason unwritten.
    if (p == nullptr || !p->IsReceiverPagePresent() || reason == nullptr || !ValidIndex(i)) return false;
    *reason = RX_STATUS_OK;
    const CnxParameters& row = g_Context.ReceiverCnx[i];
    auto refuse = [reason](int32_t code) {
        *reason = code;
        return false;
    };
    if (!p->ReceiverAddressEditHasText(i)) return refuse(RX_STATUS_SOURCE_MISSING);
    if (row.Protocol == nv::kProtocolSctp && !IsSCTPFreeOnSender()) return refuse(RX_STATUS_SCTP_SENDER);
    if (p->IsReceiverAddressInvalid(i)) return refuse(RX_STATUS_SOURCE_INVALID);
    if (PortOutOfRange(row.Port)) return refuse(RX_STATUS_PORT_INVALID);
    // Compares the port to the file transfer port using the protocol chosen in the page's combo
    // rather than row.Protocol; both values are widened to 64 bits before the comparison.
    if (p->ReceiverProtocolChoice(i) == nv::kProtocolTcp && static_cast<int64_t>(row.Port) ==
                                                                 static_cast<int64_t>(g_Context.FileTransferPort))
        return refuse(RX_STATUS_PORT_FILE_DOWNLOADING);
    const int mode = p->ReceiverWorkingModeChoice(i);
    if (mode == nv::kModeDisable) return refuse(RX_STATUS_DISABLED);
    if (mode == nv::kModeAbsorberFile || mode == nv::kModeEchoerFile) {
        const std::string_view file = nv::FieldText(row.DataFileName);
        // An empty file name and a single space both count as missing for the two file modes.
        if (file.empty() || file == " ") return refuse(RX_STATUS_FILENAME_MISSING);
    }
    const std::string_view address = nv::FieldText(row.Address);
    // "ANY_ADDRESS" skips the address checks; "NO_ADDRESS" or an empty address returns false with
    // *reason still RX_STATUS_OK.
    if (address != "ANY_ADDRESS") {
        if (address.empty() || address == "NO_ADDRESS") return false;
        // A receiver row refuses any broadcast address, and refuses a multicast address unless it
        // uses UDP.
        if ((row.IsMulticast && row.Protocol != nv::kProtocolUdp) || row.IsBroadcast)
            return refuse(RX_STATUS_SOURCE_INVALID);
    }
    // As a sender row: an IPv6 source, or "IPv6 only" on any source.
    if (row.IsIPv6 && !IsIPv6Available()) return refuse(RX_STATUS_NO_IPV6);
    return true;
}
