#pragma once
// The export side of the automation command REGISTER STATISTICS: a side's
// parameter block rebuilt from the command, and its file tested.
#include <cstdint>
#include <string_view>

namespace nv {

// Stops the side's export when its file is open (the page's stop operation),
// then creates or opens the file for writing and closes it again. False when
// the file cannot be opened, or its name does not fit the block (it is not
// cut then): the block keeps every setting it had. True: the side's block
// rebuilt from zero (Armed 1, IsReceiver by side, a connection or column flag
// set where the command's element is 1, the file name, MaxSizeMB :=
// maxSizeMB), keeping its AutoExport. The caller refuses the command
// beforehand while the side runs.
bool RegisterExportParameters(bool isReceiver, const int32_t (&columnFlags)[13], const int32_t (&cnxFlags)[16],
                              std::string_view fileName, int32_t maxSizeMB);

}  // namespace nv
