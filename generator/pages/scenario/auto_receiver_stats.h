#pragma once
// CAutoReceiverStats: the read-only receiver page (dialog 230) that takes the
// place of the receiver page while the automation tool runs a scenario. For
// each of the 16 receiver connections it shows the listening port, the
// remote address filter, the protocol and the working mode, beside the
// receiver statistics list; the rows are disabled while the receiver part
// receives. GUI thread only.
#include <array>

#include "generator/pages/scenario/auto_stats_page.h"

class CAutoReceiverStats : public AutoStatsPage {
    Q_OBJECT
public:
    explicit CAutoReceiverStats(QWidget* parent = nullptr);

    // All 16 rows and the list's columns.
    void FillDialog();
    // Redraws the list and enables the rows unless the receiver part
    // receives (the row index is not used: every row follows).
    void UpdateRowState(int i);
    void UpdateAllRowStates();

    CMyEdit* Address(int r) const { return rows_[static_cast<std::size_t>(r)].address; }
    CMyEdit* Port(int r) const { return rows_[static_cast<std::size_t>(r)].port; }
    CMyEdit* Protocol(int r) const { return rows_[static_cast<std::size_t>(r)].protocol; }
    CMyEdit* WorkingMode(int r) const { return rows_[static_cast<std::size_t>(r)].mode; }

private:
    struct Row {
        CMyEdit* address = nullptr;
        CMyEdit* port = nullptr;
        CMyEdit* protocol = nullptr;
        CMyEdit* mode = nullptr;
    };

    void BuildControls();

    std::array<Row, kRows> rows_{};
};
