#pragma once
// The statistics column names of the two parts, indexed by the column index
// that ColumnFlags and Columns use (0 to 12). Stored with the line breaks the
// column headers carry; ShownColumnName gives the one-line form.
#include <cstdint>
#include <string>

extern const char* const SenderColumnNames[13];
extern const char* const ReceiverColumnNames[13];

namespace nv {

// A label on one line: a leading line break is dropped, every other line
// break becomes one blank.
std::string FlattenColumnLabel(const char* label);

// The shown name of column index of the sender part (part byte set) or the
// receiver part; the empty text for an index outside 0 to 12.
std::string ShownColumnName(uint8_t part, int32_t index);

}  // namespace nv
