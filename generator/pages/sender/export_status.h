#pragma once
// The export status field of the two statistics pages (sender, receiver):
// what it shows for each export state.
#include <optional>

namespace nv::pages {

// The export states the field shows.
enum ExportState { kExportDisabled = 0, kExportEnabled = 1, kExportRunning = 2, kExportStopped = 3 };

struct ExportStatusLook {
    int text = 0;        // string id of the status text
    bool params = true;  // the export parameters stay available
    bool busy = false;   // the busy bar runs
};

// The look of a state; nothing for an unknown one.
inline std::optional<ExportStatusLook> ExportStatusLookOf(int state) {
    switch (state) {
        case kExportDisabled:
            return ExportStatusLook{217, true, false};
        case kExportEnabled:
            return ExportStatusLook{214, true, false};
        case kExportRunning:
            return ExportStatusLook{215, false, true};
        case kExportStopped:
            return ExportStatusLook{216, false, false};
        default:
            return std::nullopt;
    }
}

}  // namespace nv::pages
