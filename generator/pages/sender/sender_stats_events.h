#pragma once
// The sender statistics page's engine sink: what a send thread reports is
// posted to the GUI thread in order and done there on the page. Nothing here
// waits for the GUI thread, which may itself be waiting for a send thread's
// acknowledge. ERROR export lines are written at once (the export has its
// own lock).
#include <QPointer>
#include <functional>

#include "generator/engine/engine_export_sinks.h"

class CSenderStatistics;

class SenderStatsEvents : public nv::ExportingSendEvents {
public:
    // Made on the GUI thread.
    explicit SenderStatsEvents(CSenderStatistics* page) : page_(page) {}

    void RefreshCnx(int i) override;
    void SetExportStatus(int kind) override;
    // A reset that arrives after a newer run of the row has started (its
    // run flag or SCTP mark set again) leaves that run alone.
    void ResetCnxButton(int i) override;
    void EnableRow(int i, bool enable) override;
    void EnableStartStopButton(int i, bool enable) override;
    void SetStartStopText(int i, const std::string& text) override;
    void UpdateStopAllButton() override;
    // The row is judged again (forced) and its statistics row refreshed, at
    // once when called on the GUI thread, else posted. A receiver row is
    // judged by the receiver check (empty: nothing).
    void RefreshCnxPages(bool receiver, int i) override;
    static void SetReceiverRowCheck(std::function<void(int row)> check);

private:
    template <typename Job>
    void Post(Job job);
    QPointer<CSenderStatistics> page_;
};
