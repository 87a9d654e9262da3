/*
 * Forwards the parameters page's changes to the statistics page through pCSenderStatistics. The
 * pointer is looked up again at every call, so nothing happens while the page is null. Every row
 * index outside 0..15 is dropped before it reaches the button array.
 */
#include "generator/pages/sender/sender_stats_page_view.h"

#include <QLabel>

#include "generator/config/context_record.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/skin_button.h"
#include "generator/pages/sender/sender_statistics.h"

namespace {
bool ValidRow(int row) { return row >= 0 && row < kSenderCnxCount; }
}  // namespace

void SenderStatsPageView::RefreshCnx(int row) {
    if (pCSenderStatistics && ValidRow(row)) pCSenderStatistics->RefreshCnx(row);
}

void SenderStatsPageView::RefreshAllCnx(bool force) {
    if (pCSenderStatistics) pCSenderStatistics->RefreshAllCnx(force);
}

void SenderStatsPageView::ShowRowMode(int row, bool unitary, bool ready) {
    CSenderStatistics* page = pCSenderStatistics.data();
    if (!page || !ValidRow(row)) return;
    CxSkinButton* start = page->StartButton(row);
    if (unitary) {
        start->show();
        start->EnableWindow(ready);
        page->Brace()->hide();
        // In unitary mode the "Unitary Mode" label appears only while the context's UnitaryMode is
        // 1. The ready flag affects only the unitary branch.
        page->UnitaryLabel()->setVisible(g_Context.UnitaryMode == 1);
        page->AutomaticLabel()->hide();
    } else {
        start->hide();
        page->Brace()->show();
        page->UnitaryLabel()->hide();
        page->AutomaticLabel()->show();
    }
}

void SenderStatsPageView::EnableStartAll() {
    if (pCSenderStatistics) pCSenderStatistics->StartAllButton()->EnableWindow(true);
}

void SenderStatsPageView::DisableStartButton(int row) {
    if (pCSenderStatistics && ValidRow(row)) pCSenderStatistics->StartButton(row)->EnableWindow(false);
}

void SenderStatsPageView::InvalidateAddressList() {
    if (pCSenderStatistics) pCSenderStatistics->AddressList()->update();
}
