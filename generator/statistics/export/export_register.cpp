/*
 * Applies the REGISTER STATISTICS command to one side: it stops a running export, checks the name
 * and that the file can be opened, and only then rebuilds the side's parameter block.
 */
#include "generator/statistics/export/export_register.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "generator/config/context_record.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/export/export_internal.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"

namespace nv {

bool RegisterExportParameters(bool isReceiver, const int32_t (&columnFlags)[13], const int32_t (&cnxFlags)[16],
                              std::string_view fileName, int32_t maxSizeMB) {
    ExportFile& file = SideExportFile(isReceiver);
    if (file.IsOpen()) {
        // The file is closed and the stop reported before any check, so the export stays stopped
        // even when the command is then refused.
        CloseExportFile(file);
        NotifyExportStopped(isReceiver);
    }

    // A name the block cannot hold, or that leads to no plain file, leaves
    // the side's settings as they were.
    if (!FitsField(fileName, sizeof(ExportParameters::FileName)) ||
        fileName.find('\0') != std::string_view::npos)
        return false;
    if (CheckUserFile(nv::FileSystemName(std::string(fileName)), O_WRONLY | O_CREAT) != 0) return false;

    ExportParameters& block = isReceiver ? g_ReceiverExport : g_SenderExport;
    // The memset below wipes the whole block, so AutoExport is kept here and restored after the
    // rebuild.
    const uint8_t autoExport = block.AutoExport;
    std::memset(&block, 0, sizeof block);
    block.IsReceiver = isReceiver ? 1 : 0;
    block.Armed = 1;
    // Only an element of exactly 1 selects. Any other value, such as 2 or -1, leaves the flag at
    // 0.
    for (int i = 0; i < 16; ++i) block.CnxSelected[i] = cnxFlags[i] == 1 ? 1 : 0;
    for (int j = 0; j < 13; ++j) block.ColumnSelected[j] = columnFlags[j] == 1 ? 1 : 0;
    CopyToField(block.FileName, fileName);
    block.MaxSizeMB = maxSizeMB;
    block.AutoExport = autoExport;
    return true;
}

}  // namespace nv
