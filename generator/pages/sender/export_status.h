#pragma once
// The export status field of the two statistics pages (sender, receiver):
// what it shows for each export state, and which state a request leaves it
// showing.
#include <optional>

#include "generator/statistics/export/export_file.h"

namespace nv::pages {

// The export states the field shows.
enum ExportState {
    kExportDisabled = 0,
    kExportEnabled = 1,
    kExportRunning = 2,
    kExportStopped = 3,
    kExportLosingLines = 4,  // the file is open but its lines cannot be written
    // "Export is stopped" once the connections have ended: the parameters
    // can be changed again.
    kExportStoppedAfterRun = 8,
};

// Requests that are no state of their own.
enum ExportRequest {
    // A write went through after lines were lost: the state the lost lines
    // covered shows again.
    kExportWritesResumed = kExportStatusWritesResumed,
    // "Enabled" (the selected connections have ended, or the automation
    // enabled the export), unless the export stopped on a problem (Max Size,
    // a file that cannot be opened): that stays shown until the export is
    // set or its file opened again.
    kExportEnabledUnlessStopped = kExportStatusEnabledUnlessStopped,
    // The export turned off while its file was already closed: "disabled",
    // unless it stopped on a problem, which stays shown.
    kExportTurnedOff = kExportStatusTurnedOff,
};

static_assert(kExportDisabled == kExportStatusDisabled && kExportEnabled == kExportStatusEnabled &&
              kExportStopped == kExportStatusStopped && kExportLosingLines == kExportStatusLosingLines);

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
        case kExportStoppedAfterRun:
            return ExportStatusLook{216, true, false};
        case kExportLosingLines:
            return ExportStatusLook{219, false, false};
        default:
            return std::nullopt;
    }
}

// What a page's field shows. Running shows only over an open file, stopped
// only once it is closed; while lines are lost the field says so, and the
// states asked for meanwhile wait until the writes go through again.
class ExportStatusShown {
public:
    // The state to show for a request, given whether the side's file is
    // open; nothing when the field keeps what it shows.
    std::optional<int> Take(int request, bool fileOpen) {
        const bool losing = shown_ == kExportLosingLines && fileOpen;
        switch (request) {
            case kExportRunning:
            case kExportEnabled:
                // Running is shown once per run of the refreshes that ask it.
                if (request == kExportRunning && (!fileOpen || shown_ == kExportRunning)) return std::nullopt;
                if (losing) return Hold(request);
                return Show(request);
            case kExportStopped:
                if (fileOpen) return std::nullopt;
                return Show(request);
            case kExportLosingLines:
                if (!fileOpen || losing) return std::nullopt;
                held_ = shown_ == kExportRunning ? kExportRunning : kExportEnabled;
                return Show(request);
            case kExportWritesResumed:
                if (!losing) return std::nullopt;
                return Show(held_);
            case kExportEnabledUnlessStopped:
            case kExportTurnedOff:
                if (Stopped() && !fileOpen) return Show(kExportStoppedAfterRun);
                if (request == kExportTurnedOff) return Show(kExportDisabled);
                if (losing) return Hold(kExportEnabled);
                return Show(kExportEnabled);
            case kExportDisabled:
                return Show(request);
            default:
                return std::nullopt;
        }
    }
    int Shown() const { return shown_; }
    // Whether the field reads "Export is stopped".
    bool Stopped() const { return shown_ == kExportStopped || shown_ == kExportStoppedAfterRun; }

private:
    std::optional<int> Show(int state) {
        shown_ = state;
        return state;
    }
    std::optional<int> Hold(int state) {
        held_ = state;
        return std::nullopt;
    }

    int shown_ = -1;
    int held_ = kExportEnabled;  // what shows again once lines are written
};

}  // namespace nv::pages
