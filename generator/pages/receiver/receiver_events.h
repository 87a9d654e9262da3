#pragma once
// The receiver page's engine sink: what a receive thread reports (a row's
// refresh, the export status, an error box) is posted to the GUI thread in
// order and done there on the page, never waited for (a stop of the receiver
// joins the receive threads on the GUI thread). ERROR export lines are
// written at once (the export has its own lock).
#include <QPointer>

#include "generator/engine/engine_export_sinks.h"

class CReceiver;

class ReceiverPageEvents : public nv::ExportingReceiverEvents {
public:
    // Made on the GUI thread.
    explicit ReceiverPageEvents(CReceiver* page) : page_(page) {}

    bool PageExists() override { return true; }
    void RefreshCnx(int row) override;
    void SetExportStatus(int state) override;
    void ShowError(const std::string& text, const std::string& caption) override;

private:
    template <typename Job>
    void Post(Job job);
    QPointer<CReceiver> page_;
};
