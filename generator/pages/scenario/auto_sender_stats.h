#pragma once
// CAutoSenderStats: the read-only sender page (dialog 229) that takes the
// place of the sender statistics page while the automation tool runs a
// scenario. For each of the 16 sender connections it shows the destination
// and port as the sender parameters page holds them, the protocol and the
// traffic mode, beside the sender statistics list. A destination that the
// sender page judged invalid is shown red (an empty "NO_ADDRESS" row only
// when its invalid display mark is set). GUI thread only.
#include <array>

#include "generator/pages/scenario/auto_stats_page.h"

class CAutoSenderStats : public AutoStatsPage {
    Q_OBJECT
public:
    explicit CAutoSenderStats(QWidget* parent = nullptr);

    // All 16 rows and the list's columns.
    void FillDialog();
    // Destination and port of row i (0..15), then the list is redrawn.
    void UpdateRow(int i);
    // The busy bar, and the destinations' colours as the marks are now.
    void OnTimer() override;

    // Whether row i's destination is shown red now.
    bool DestinationShownInvalid(int i) const;

    CMyEdit* Destination(int r) const { return rows_[static_cast<std::size_t>(r)].destination; }
    CMyEdit* Port(int r) const { return rows_[static_cast<std::size_t>(r)].port; }
    CMyEdit* Protocol(int r) const { return rows_[static_cast<std::size_t>(r)].protocol; }
    CMyEdit* TrafficMode(int r) const { return rows_[static_cast<std::size_t>(r)].mode; }

private:
    struct Row {
        CMyEdit* destination = nullptr;
        CMyEdit* port = nullptr;
        CMyEdit* protocol = nullptr;
        CMyEdit* mode = nullptr;
    };

    void BuildControls();
    void ShowPort(int i);
    void ColourDestination(int i);
    bool DestinationMarkedInvalid(int i) const;

    std::array<Row, kRows> rows_{};
};
