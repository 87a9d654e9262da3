#pragma once
// The statistics column names of the two sides, indexed by the column index
// that the export blocks, the visible-column lists and the automation
// commands use (0 to 12). Stored with the line breaks the two-line list
// headers carry; FlattenLabel gives the one-line form that dialogs, export
// files and command texts show. Both programs build them from here.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kStatisticsColumns = 13;

extern const char* const g_SenderColumnNames[kStatisticsColumns];
extern const char* const g_ReceiverColumnNames[kStatisticsColumns];

// A label on one line: a leading line break is dropped, every other line
// break becomes one blank; a label without a line break comes back unchanged.
std::string FlattenLabel(std::string_view label);

namespace nv {

// The shown (flattened) name of column index of the sender side (part byte
// set) or the receiver side; the empty text for an index outside 0 to 12.
std::string ShownColumnName(uint8_t part, int32_t index);

}  // namespace nv
