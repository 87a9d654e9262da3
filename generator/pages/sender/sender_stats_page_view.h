#pragma once
// The sender statistics page as the sender parameters page changes it:
// SenderStatsView over CSenderStatistics, found through its page pointer at
// every call (nothing happens while that page does not exist).
#include "generator/pages/sender/sender_stats_view.h"

class SenderStatsPageView : public SenderStatsView {
public:
    void RefreshCnx(int row) override;
    void RefreshAllCnx(bool force) override;
    void ShowRowMode(int row, bool unitary, bool ready) override;
    void EnableStartAll() override;
    void DisableStartButton(int row) override;
    void InvalidateAddressList() override;
};
