#pragma once
// The pages of the main dialog's chain that exist in this program, and the
// operations that the dialog asks of them (MainPageLinks over the concrete
// page classes). A slot whose page is not built yet keeps the dialog's empty
// placeholder, and the operations on it do nothing.
#include <QPointer>

#include "generator/shell/main_page_links.h"

class CNetvolleyDlg;
class CThroughput;

class ShellPages : public MainPageLinks {
public:
    // Gives the dialog the page factories and these links; before the event
    // loop runs.
    void Install(CNetvolleyDlg& dlg);

    void ThroughputRefreshFromContext() override;
    void RedrawGraph(bool erase) override;
    void ThroughputSettingsChanged() override;

private:
    QPointer<CThroughput> throughput_;
};
