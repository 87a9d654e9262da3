// CReceiver: the refresh of the receiver figures and the statistics export
// group (parameters, open and close of the file, the status text).
#include <QGroupBox>
#include <QPushButton>

#include "common/automation/automation_result.h"
#include "generator/config/context_record.h"
#include "generator/controls/gradient_progress.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/pages/sender/export_status.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_stats_links.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_lines.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/qtext.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

bool ScenarioMode() {
    const CNetvolleyAppData* app = TheAppData();
    return app != nullptr && app->m_bScenarioMode.load() != 0;
}

}  // namespace

// --- Refresh ----------------------------------------------------------------

void CReceiver::RefreshAllCnx() {
    // Each row copies its live figures into g_RuntimeSnapshot first, so the single export write
    // that follows reads all 16 rows just refreshed.
    for (int i = 0; i < kRows; ++i) RefreshCnx(i);
    if (m_bExportOpen)
        WriteExportLines(g_RuntimeSnapshot, nullptr, true, nv::ReceiverExportFile(), false, -1,
                         g_ReceiverExport.MaxSizeMB, false, std::string());
}

void CReceiver::RefreshCnx(int row) {
    if (!Valid(row)) return;
    // The receive threads write live and it is read here with relaxed loads; shown is the GUI's
    // copy, which RefreshAllCnx hands to the export.
    RxCnxRuntime& live = g_RuntimeStatistics.RxCnx[row];
    RxCnxRuntime& shown = g_RuntimeSnapshot.RxCnx[row];
    // Rows that no longer run keep their last rates; a TCP listener without
    // an accepted connection has none to compute.
    const bool tcp = RowRecord(row).Protocol == nv::kProtocolTcp;
    if (tcp ? live.Receiving.load(kRelaxed) != 0 : live.Active.load(kRelaxed) != 0)
        nv::RefreshReceiverRates(g_RuntimeStatistics, row);
    // Runs only in scenario mode and only when the main dialog has set the hook.
    if (ScenarioMode() && m_UpdateScenarioRow) m_UpdateScenarioRow(row);
    // The copy comes after the rate refresh so that the snapshot carries the rates just computed.
    nv::CopyRxCnxRuntime(shown, live);
    UpdateRowTooltip(row);
    list_->update();
    if (m_RowsRefreshed) m_RowsRefreshed();
    // The rest concerns the export and is skipped while no export file is open.
    if (!m_bExportOpen) return;
    const bool receiving = live.Receiving.load(kRelaxed) != 0;
    // A receiving row that the auto export selects requests status 2 of export_status.h;
    // SetExportStatus decides whether that changes the field.
    if (receiving && g_ReceiverExport.AutoExport && g_ReceiverExport.CnxSelected[row]) SetExportStatus(2);
    // The receive threads write the lines of their rows as they start and
    // end; this catches an export opened while a row receives. Decided on
    // the live record, as the threads decide.
    if (live.Receiving.load(kRelaxed) != live.ReceivingShown.load(kRelaxed)) nv::ReportExportEvent(true, row);
}

// --- Export group -------------------------------------------------------------

void CReceiver::OnExportParameters() {
    g_ReceiverExport.IsReceiver = 1;
    // A missing dialog runner or a cancelled dialog leaves the file, the arming and the buttons as
    // they were.
    if (!exportDialog_ || !exportDialog_->Run(g_ReceiverExport, this)) return;
    // New parameters never apply to an open file, so the file is closed. Without auto export the
    // group is also disarmed, and UpdateExportButtons then disables Start.
    if (m_bExportOpen) {
        OnStopExport();
        if (!g_ReceiverExport.AutoExport) g_ReceiverExport.Armed = 0;
    } else {
        g_ReceiverExport.Armed = 1;
    }
    UpdateExportButtons();
}

void CReceiver::UpdateExportButtons() {
    if (!g_ReceiverExport.Armed) {
        exportStop_->EnableWindow(false);
        SetRunningLook(exportStop_, false);
        exportStart_->setEnabled(false);
        SetExportStatus(0);
        return;
    }
    // Start is offered only while the receiver runs; when it is idle, the buttons keep the state
    // they already had.
    if (g_Receiving.load(kRelaxed)) {
        exportStop_->EnableWindow(false);
        SetRunningLook(exportStop_, false);
        exportStart_->setEnabled(true);
    }
    SetExportStatus(g_ReceiverExport.AutoExport ? 1 : 0);
}

void CReceiver::OnStartExport() { StartExport(); }

int CReceiver::StartExport() {
    // A result of 1 is an open file. A result of 0 maps to the file-error string id and any other
    // value to the file-full id, so StartExport returns 0 on success and otherwise the id of the
    // message to show.
    const int32_t rc =
        OpenExportFile(nv::ReceiverExportFile(), g_ReceiverExport.FileName, true, g_ReceiverExport.MaxSizeMB);
    if (rc != 1) return rc == 0 ? RES_RECEIVER_STATS_FILE_ERROR : RES_RECEIVER_STATS_FILE_FULL;
    m_bExportOpen = 1;
    exportStop_->EnableWindow(true);
    SetRunningLook(exportStop_, true);
    exportStart_->setEnabled(false);
    // Parameters stay locked while the file is open; OnStopExport unlocks them and offers Start
    // again.
    exportParams_->setEnabled(false);
    return 0;
}

void CReceiver::OnStopExport() {
    CloseExportFile(nv::ReceiverExportFile());
    m_bExportOpen = 0;
    exportStop_->EnableWindow(false);
    SetRunningLook(exportStop_, false);
    exportStart_->setEnabled(true);
    exportParams_->setEnabled(true);
}

void CReceiver::SetExportStatus(int request) {
    // Take weighs the request against whether the file is really open; an empty result leaves the
    // field and the buttons untouched.
    const std::optional<int> shown = exportShown_.Take(request, nv::ReceiverExportFile().IsOpen());
    if (!shown) return;
    const int state = *shown;
    const std::optional<nv::pages::ExportStatusLook> look = nv::pages::ExportStatusLookOf(state);
    if (!look) return;
    // Start and Stop are hidden and the status text is shown instead. Black text marks only the
    // disabled state and green only the running state; red marks a stopped export or one that is
    // losing lines.
    exportStart_->hide();
    exportStop_->hide();
    exportStatus_->m_bBlackText = state == nv::pages::kExportDisabled ? 1 : 0;
    exportStatus_->m_bGreenText = state == nv::pages::kExportRunning ? 1 : 0;
    exportStatus_->m_bRedText = exportShown_.Stopped() || state == nv::pages::kExportLosingLines ? 1 : 0;
    exportStatus_->show();
    exportStatus_->setText(nv::FromCp1252(LoadStringText(look->text)));
    exportStatus_->update();
    // The state's look also decides whether Parameters can be pressed and whether the busy bar
    // shows.
    exportParams_->setEnabled(look->params);
    busy_->setVisible(look->busy);
}

void CReceiver::OnChooseColumns() { list_->EditColumns(); }
