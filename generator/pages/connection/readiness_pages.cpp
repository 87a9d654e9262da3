/*
 * Implements the page readiness answers as per-row atomic flags and ints. The GUI-thread setters
 * store them and the checks load them, both with relaxed order. Every accessor first checks that
 * the row lies in 0..15. An out-of-range row reads as false, or as -1 for the two choices, and a
 * write to it is dropped.
 */
#include "generator/pages/connection/readiness_pages.h"

bool PagesReadiness::IsSenderAddressInvalid(int row) const { return Valid(row) && senderInvalid_[row].load(kOrder); }

void PagesReadiness::SetSenderAddressInvalid(int row, bool invalid) {
    if (Valid(row)) senderInvalid_[row].store(invalid, kOrder);
}

void PagesReadiness::SetStatusTextSink(std::function<void(int, const std::string&)> sink) {
    statusSink_ = std::move(sink);
}

// The text reaches the sink only for a valid connection and while a sink is set; otherwise it is
// dropped.
void PagesReadiness::SetSenderStatusText(int cnx, const std::string& text) {
    if (Valid(cnx) && statusSink_) statusSink_(cnx, text);
}

bool PagesReadiness::ReceiverAddressEditHasText(int row) const {
    return Valid(row) && receiverHasText_[row].load(kOrder);
}

bool PagesReadiness::IsReceiverAddressInvalid(int row) const {
    return Valid(row) && receiverInvalid_[row].load(kOrder);
}

int PagesReadiness::ReceiverProtocolChoice(int row) const { return Valid(row) ? receiverProtocol_[row].load(kOrder) : -1; }

int PagesReadiness::ReceiverWorkingModeChoice(int row) const {
    return Valid(row) ? receiverMode_[row].load(kOrder) : -1;
}

// These are four separate relaxed stores, so a reader on another thread may see a mix of old and
// new values of one row.
void PagesReadiness::SetReceiverRow(int row, bool hasText, bool addressInvalid, int protocol, int workingMode) {
    if (!Valid(row)) return;
    receiverHasText_[row].store(hasText, kOrder);
    receiverInvalid_[row].store(addressInvalid, kOrder);
    receiverProtocol_[row].store(protocol, kOrder);
    receiverMode_[row].store(workingMode, kOrder);
}
