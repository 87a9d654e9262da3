#pragma once
// An export armed as a person leaves it for a run: automatic, into file, row
// #01 and the first column selected, at most 10 MB.
#include <filesystem>

#include "generator/config/context_record.h"
#include "platform/text/fixed_text.h"

namespace nvtest {

inline void ArmExport(ExportParameters& e, const std::filesystem::path& file) {
    nv::CopyToField(e.FileName, file.string());
    e.AutoExport = 1;
    e.Armed = 1;
    e.CnxSelected[0] = 1;
    e.ColumnSelected[0] = 1;
    e.MaxSizeMB = 10;
}

}  // namespace nvtest
