#pragma once
// The value of a number field's text as the range check reads it.
#include <QString>
#include <cstdint>

namespace nv::controls {

// Leading blanks, an optional sign, then the leading decimal digits as a
// 64-bit number, saturated at its limits (never wrapped); no digits give 0.
std::int64_t ParseLeadingInt64(const QString& text);

}  // namespace nv::controls
