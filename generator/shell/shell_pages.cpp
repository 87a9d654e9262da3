#include "generator/shell/shell_pages.h"

#include "generator/pages/throughput.h"
#include "generator/shell/netvolley_dlg.h"

void ShellPages::Install(CNetvolleyDlg& dlg) {
    dlg.SetPageFactory(PageSlot::Throughput, [this] {
        throughput_ = new CThroughput();
        return throughput_.data();
    });
    dlg.SetPageLinks(this);
}

void ShellPages::ThroughputRefreshFromContext() {
    if (throughput_) throughput_->RefreshFromContext();
}

void ShellPages::RedrawGraph(bool erase) {
    if (throughput_) throughput_->RedrawGraph(erase);
}

void ShellPages::ThroughputSettingsChanged() {
    if (throughput_) throughput_->OnSettingsChanged();
}
