#pragma once
// Results lines and results files (8-bit text, CR LF).
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

struct ResultLine {
    int64_t TimeMs = 0;  // UTC, milliseconds since 1970
    std::string Text;
    bool Error = false;    // result code 2
    bool Warning = false;  // result code 1
};

// The time as the results list shows it: "MM/DD/YYYY hh:mm:ss.mmm (UTC)" or,
// with useLocalTime, in local time with " (LOC)".
std::string ListTimeText(int64_t timeMs, bool useLocalTime);

// The bytes of a results file: the sender block when sender is given and not
// empty, then the receiver block likewise. A block written before another
// one is followed by an empty line pair.
std::string FormatResultsFile(const std::vector<ResultLine>* sender, const std::vector<ResultLine>* receiver,
                              bool useLocalTime);

// Writes bytes to path through a temporary file in the same folder renamed
// over the old file; false (nothing replaced) on any write or close error,
// whose errno goes into *error when given.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, int* error = nullptr);

}  // namespace nv
