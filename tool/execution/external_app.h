#pragma once
// LAUNCH EXTERNAL APPLICATION: the command line split into argv and run
// without a shell, the part thread waiting for its end.
#include <atomic>
#include <string_view>

namespace nv {

struct ExternalRun {
    bool Started = false;
    bool Aborted = false;  // the run was stopped while it ran; it runs on
    int ExitCode = 0;      // exit status, or 128 + signal when killed
};

// Runs commandLine in the tool's environment and folder and waits for its
// end, looking at stop (when given) at least every 100 ms. A program that is
// left running on stop is reaped by a later call or by ReapLeftPrograms.
ExternalRun RunExternalApplication(std::string_view commandLine, const std::atomic<bool>* stop);

// Reaps the programs that were left running and have ended since.
void ReapLeftPrograms();

}  // namespace nv
