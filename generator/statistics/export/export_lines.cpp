/*
 * Builds the export lines of both sides from runtime statistics and appends them through
 * WriteLocked. WriteExportLines runs either a periodic pass or an event pass. The periodic pass
 * writes one line per selected connection that is running or receiving. The event pass writes one
 * connection's line, decided from its stored state and error flags. Both build their text under
 * the side's file lock and deliver the notice after releasing it. The Report functions are entry
 * points for error lines, free notes and state changes. WriteReceiverStopEndLines writes end lines
 * for shown receiver connections.
 */
#include "generator/statistics/export/export_lines.h"

#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_internal.h"
#include "generator/statistics/export/export_values.h"

namespace {

// Each figure is loaded on its own with relaxed order, so one line can mix values taken at
// slightly different moments.
constexpr auto kRelaxed = std::memory_order_relaxed;

nv::ExportColumnFlags SelectedColumns(const ExportParameters& block) {
    nv::ExportColumnFlags c{};
    for (int j = 0; j < nv::kExportColumns; ++j) c[static_cast<std::size_t>(j)] = block.ColumnSelected[j];
    return c;
}

// The rates, counts and volumes that both sides' records carry.
template <typename Input, typename Record>
void CopyTrafficFigures(Input& in, const Record& r) {
    in.TxBitRate = r.TxBitRate.load(kRelaxed);
    in.RxBitRate = r.RxBitRate.load(kRelaxed);
    in.TxPacketRate = r.TxPacketRate.load(kRelaxed);
    in.RxPacketRate = r.RxPacketRate.load(kRelaxed);
    in.TxBytes = r.TxBytes.load(kRelaxed);
    in.RxBytes = r.RxBytes.load(kRelaxed);
    in.TxPackets = r.TxPackets.load(kRelaxed);
    in.RxPackets = r.RxPackets.load(kRelaxed);
    in.VolumeToSend = r.VolumeToSend.load(kRelaxed);
    in.VolumeRemaining = r.VolumeRemaining.load(kRelaxed);
}

// The figures come from r, while the RTT-valid and header-seen flags come from live, which every
// caller here takes from g_RuntimeStatistics.
nv::SenderColumnInput SenderInput(const CnxRuntime& r, const CnxRuntime& live, const CnxParameters& row,
                                  bool eventLine) {
    nv::SenderColumnInput in;
    in.Protocol = row.Protocol;
    in.GeneratorType = row.Generator.GeneratorType;
    // The RTT option counts as on only when its value is exactly 1.
    in.RttOption = row.Generator.RttOption == 1;
    in.EventLine = eventLine;
    in.State = r.State.load(kRelaxed);
    in.Running = r.Running.load(kRelaxed) != 0;
    CopyTrafficFigures(in, r);
    in.RttMean = r.RttMean.load(kRelaxed);
    in.JitterMean = r.JitterMean.load(kRelaxed);
    in.SeqErrors = r.SeqErrors.load(kRelaxed);
    in.LiveRttValid = live.RttValid.load(kRelaxed) != 0;
    in.LiveHeaderSeen = live.HeaderSeen.load(kRelaxed) != 0;
    return in;
}

nv::ReceiverColumnInput ReceiverInput(const RxCnxRuntime& r, const RxCnxRuntime& live, const CnxParameters& row,
                                      bool eventLine) {
    nv::ReceiverColumnInput in;
    in.Protocol = row.Protocol;
    in.WorkingMode = row.WorkingMode;
    in.GeneratorType = row.Generator.GeneratorType;
    in.RttOption = row.Generator.RttOption == 1;
    in.EventLine = eventLine;
    in.Receiving = r.Receiving.load(kRelaxed) != 0;
    CopyTrafficFigures(in, r);
    in.DataNotEchoed = r.DataNotEchoed.load(kRelaxed);
    in.JitterMean = r.JitterMean.load(kRelaxed);
    in.SeqErrors = r.SeqErrors.load(kRelaxed);
    in.LiveHeaderSeen = live.FirstHeaderSeen.load(kRelaxed) != 0;
    return in;
}

// One side's pass, run with the side's file lock held. Returns the text to
// write, or nothing when no write is due.
struct Pass {
    bool write = false;
    std::string text;
};

Pass SenderPass(RuntimeStatistics& area, const nv::ExportTime& t, bool isEvent, int cnx, bool isError,
                const std::string& errorText, uint64_t divisor) {
    const ExportParameters& block = g_SenderExport;
    const nv::ExportColumnFlags columns = SelectedColumns(block);
    Pass pass;
    if (isEvent) {
        // A connection index outside 0 to kCnxCount-1, or an unselected connection, produces no
        // write.
        if (cnx < 0 || cnx >= nv::kCnxCount || block.CnxSelected[cnx] == 0) return pass;
        CnxRuntime& r = area.Cnx[cnx];
        const CnxParameters& row = g_Context.SenderCnx[cnx];
        int32_t previous = r.PreviousState.load(kRelaxed);
        const nv::ExportEvent ev = nv::DecideSenderEvent(isError, r.ErrorExported.load(kRelaxed) != 0,
                                                         r.State.load(kRelaxed), previous);
        if (ev == nv::ExportEvent::None) return pass;
        pass.write = true;
        pass.text = nv::FormatLineHead(false, row.Protocol, cnx, nv::ExportEventWord(ev), t);
        // An error line sets ErrorExported and leaves PreviousState untouched; only a state line
        // writes PreviousState back.
        if (ev == nv::ExportEvent::Error) {
            pass.text += "\t" + errorText + "\r\n";
            r.ErrorExported.store(1, kRelaxed);
        } else {
            r.PreviousState.store(previous, kRelaxed);
            pass.text += nv::FormatSenderColumns(SenderInput(r, g_RuntimeStatistics.Cnx[cnx], row, true), columns,
                                                 divisor);
            pass.text += "\r\n";
        }
        return pass;
    }
    // write is set even when no connection qualifies. The empty text still goes to WriteLocked,
    // which still runs its size check and may stop the export.
    pass.write = true;
    for (int i = 0; i < nv::kCnxCount; ++i) {
        // The running flag is read from g_RuntimeStatistics, while the line's figures come from
        // area.
        if (block.CnxSelected[i] == 0 || g_RuntimeStatistics.Cnx[i].Running.load(kRelaxed) == 0) continue;
        const CnxParameters& row = g_Context.SenderCnx[i];
        pass.text += nv::FormatLineHead(false, row.Protocol, i, nullptr, t);
        pass.text += nv::FormatSenderColumns(SenderInput(area.Cnx[i], g_RuntimeStatistics.Cnx[i], row, false), columns,
                                             divisor);
        pass.text += "\r\n";
    }
    return pass;
}

}  // namespace

void WriteExportLines(RuntimeStatistics& area, const nv::ExportTime* time, bool isReceiver, nv::ExportFile& file,
                      bool isEvent, int cnx, int32_t maxSizeMB, bool isError, std::string text) {
    // The divisor is 1024 or 1000, following the same unit system as the size limit.
    const uint64_t divisor = g_GeneratorUsedUnit.load(kRelaxed) != 0 ? 1024 : 1000;
    // A null time takes ExportNow once, so every line of the pass shares one timestamp.
    const nv::ExportTime t = time != nullptr ? *time : nv::ExportNow();
    nv::ExportNotice notice;
    {
        // Lines are built and event flags are updated under the lock, so two passes of a side
        // never interleave their flag updates or their lines.
        std::unique_lock<std::mutex> lock = nv::LockExportFile(file);
        if (!isReceiver) {
            Pass pass = SenderPass(area, t, isEvent, cnx, isError, text, divisor);
            if (pass.write) nv::WriteLocked(file, pass.text, maxSizeMB, false, notice);
        } else {
            const ExportParameters& block = g_ReceiverExport;
            const nv::ExportColumnFlags columns = SelectedColumns(block);
            if (isEvent) {
                if (cnx < 0 || cnx >= nv::kCnxCount) return;
                RxCnxRuntime& r = area.RxCnx[cnx];
                const uint8_t receiving = r.Receiving.load(kRelaxed);
                // An unselected connection still keeps ReceivingShown in step with Receiving, so a
                // later event compares against the current state rather than an old one.
                if (block.CnxSelected[cnx] == 0) {
                    r.ReceivingShown.store(receiving, kRelaxed);
                    return;
                }
                const CnxParameters& row = g_Context.ReceiverCnx[cnx];
                const nv::ExportEvent ev = nv::DecideReceiverEvent(
                    isError, r.ErrorExported.load(kRelaxed) != 0, receiving != 0, r.ReceivingShown.load(kRelaxed) != 0);
                if (ev == nv::ExportEvent::None) return;
                std::string line = nv::FormatLineHead(true, row.Protocol, cnx, nv::ExportEventWord(ev), t);
                if (ev == nv::ExportEvent::Error) {
                    line += "\t" + text + "\r\n";
                    r.ErrorExported.store(1, kRelaxed);
                    nv::WriteLocked(file, line, maxSizeMB, true, notice);
                } else {
                    line += nv::FormatReceiverColumns(ReceiverInput(r, g_RuntimeStatistics.RxCnx[cnx], row, true),
                                                      columns, divisor);
                    line += "\r\n";
                    nv::WriteLocked(file, line, maxSizeMB, true, notice);
                    // ReceivingShown advances once the line has been handed to WriteLocked, even
                    // if that write failed or stopped the export.
                    r.ReceivingShown.store(receiving, kRelaxed);
                }
            } else {
                std::string blockText;
                for (int i = 0; i < nv::kCnxCount; ++i) {
                    if (block.CnxSelected[i] == 0 || g_RuntimeStatistics.RxCnx[i].Receiving.load(kRelaxed) == 0)
                        continue;
                    const CnxParameters& row = g_Context.ReceiverCnx[i];
                    blockText += nv::FormatLineHead(true, row.Protocol, i, nullptr, t);
                    blockText += nv::FormatReceiverColumns(
                        ReceiverInput(area.RxCnx[i], g_RuntimeStatistics.RxCnx[i], row, false), columns, divisor);
                    blockText += "\r\n";
                }
                // The whole block goes out in one write, so a failure loses every line of the pass
                // together.
                nv::WriteLocked(file, blockText, maxSizeMB, true, notice);
            }
        }
    }
    notice.Deliver();
}

namespace nv {

void ReportExportError(bool isReceiver, int cnx, const std::string& text) {
    // The side's MaxSizeMB is read on each call, so a changed limit applies to the next line.
    const int32_t maxSize = isReceiver ? g_ReceiverExport.MaxSizeMB : g_SenderExport.MaxSizeMB;
    WriteExportLines(g_RuntimeStatistics, nullptr, isReceiver, SideExportFile(isReceiver), true, cnx, maxSize, true,
                     text);
}

// Unlike ReportExportError, a note bypasses the event decision and ErrorExported. Each call writes
// an error-headed line whenever the file is open and the connection is selected.
void ReportExportNote(bool isReceiver, int cnx, const std::string& text) {
    if (cnx < 0 || cnx >= kCnxCount) return;
    ExportFile& file = SideExportFile(isReceiver);
    const ExportParameters& block = isReceiver ? g_ReceiverExport : g_SenderExport;
    // Neither check holds the file lock across the write, so the file may close in between;
    // WriteLocked then writes nothing.
    if (!file.IsOpen() || std::atomic_ref<const uint8_t>(block.CnxSelected[cnx]).load(kRelaxed) == 0) return;
    const CnxParameters& row = isReceiver ? g_Context.ReceiverCnx[cnx] : g_Context.SenderCnx[cnx];
    const std::string line = FormatLineHead(isReceiver, row.Protocol, cnx, ExportEventWord(ExportEvent::Error),
                                            ExportNow()) +
                             "\t" + text + "\r\n";
    const int32_t maxSize = isReceiver ? g_ReceiverExport.MaxSizeMB : g_SenderExport.MaxSizeMB;
    ExportNotice notice;
    {
        std::unique_lock<std::mutex> lock = LockExportFile(file);
        WriteLocked(file, line, maxSize, isReceiver, notice);
    }
    notice.Deliver();
}

void ReportExportEvent(bool isReceiver, int cnx) {
    ExportFile& file = SideExportFile(isReceiver);
    if (!file.IsOpen()) return;
    // Sender events are exported only while AutoExport is nonzero; the receiver side has no such
    // switch here.
    if (!isReceiver && std::atomic_ref<uint8_t>(g_SenderExport.AutoExport).load(kRelaxed) == 0) return;
    const int32_t maxSize = isReceiver ? g_ReceiverExport.MaxSizeMB : g_SenderExport.MaxSizeMB;
    WriteExportLines(g_RuntimeStatistics, nullptr, isReceiver, file, true, cnx, maxSize, false, std::string());
}

// Writes an End line for each selected connection whose ReceivingShown is set. Receiving is forced
// to false in its figures, and ReceivingShown is cleared so the connection counts as stopped
// afterwards.
void WriteReceiverStopEndLines() {
    ExportFile& file = SideExportFile(true);
    if (!file.IsOpen()) return;
    const uint64_t divisor = g_GeneratorUsedUnit.load(kRelaxed) != 0 ? 1024 : 1000;
    const ExportTime t = ExportNow();
    const ExportParameters& block = g_ReceiverExport;
    const ExportColumnFlags columns = SelectedColumns(block);
    ExportNotice notice;
    {
        std::unique_lock<std::mutex> lock = LockExportFile(file);
        std::string text;
        for (int i = 0; i < kCnxCount; ++i) {
            RxCnxRuntime& r = g_RuntimeStatistics.RxCnx[i];
            if (block.CnxSelected[i] == 0 || r.ReceivingShown.load(kRelaxed) == 0) continue;
            const CnxParameters& row = g_Context.ReceiverCnx[i];
            // Both figures and flags come from the global record; no copy area is involved.
            ReceiverColumnInput in = ReceiverInput(r, r, row, true);
            in.Receiving = false;
            text += FormatLineHead(true, row.Protocol, i, ExportEventWord(ExportEvent::End), t);
            text += FormatReceiverColumns(in, columns, divisor);
            text += "\r\n";
            r.ReceivingShown.store(0, kRelaxed);
        }
        // When no connection qualifies, nothing is written and no size check runs.
        if (!text.empty()) WriteLocked(file, text, g_ReceiverExport.MaxSizeMB, true, notice);
    }
    notice.Deliver();
}

}  // namespace nv
