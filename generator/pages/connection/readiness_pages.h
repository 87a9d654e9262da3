#pragma once
// The one answer of the two connection pages to the readiness checks. The
// pages write their marks here on the GUI thread; the checks read them on any
// thread (the sequential starter, the send threads, the automation threads),
// so every answer is an atomic copy, never a widget.
#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "generator/pages/checks/readiness.h"

class PagesReadiness : public ReadinessPages {
public:
    // Sender parameters page.
    bool IsSenderAddressInvalid(int row) const override;
    void SetSenderAddressInvalid(int row, bool invalid);
    // Where a sender refusal text goes (the main dialog's status string of
    // the connection); empty: nowhere.
    void SetStatusTextSink(std::function<void(int cnx, const std::string& text)> sink);
    void SetSenderStatusText(int cnx, const std::string& text) override;

    // Receiver page (its page writes them; without one there is no page).
    bool IsReceiverPagePresent() const override { return receiverPresent_.load(kOrder); }
    bool ReceiverAddressEditHasText(int row) const override;
    bool IsReceiverAddressInvalid(int row) const override;
    int ReceiverProtocolChoice(int row) const override;
    int ReceiverWorkingModeChoice(int row) const override;
    bool IsReceiverPageReceiving() const override { return receiving_.load(kOrder); }
    void SetReceiverPagePresent(bool present) { receiverPresent_.store(present, kOrder); }
    void SetReceiverRow(int row, bool hasText, bool addressInvalid, int protocol, int workingMode);
    void SetReceiverPageReceiving(bool receiving) { receiving_.store(receiving, kOrder); }

private:
    static constexpr auto kOrder = std::memory_order_relaxed;
    static bool Valid(int row) { return row >= 0 && row < 16; }

    std::array<std::atomic<bool>, 16> senderInvalid_{};
    std::function<void(int, const std::string&)> statusSink_;

    std::atomic<bool> receiverPresent_{false};
    std::atomic<bool> receiving_{false};
    std::array<std::atomic<bool>, 16> receiverHasText_{};
    std::array<std::atomic<bool>, 16> receiverInvalid_{};
    std::array<std::atomic<int>, 16> receiverProtocol_{};
    std::array<std::atomic<int>, 16> receiverMode_{};
};
