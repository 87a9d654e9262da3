#pragma once
// Checks a record read from a file before the program uses it: every value
// that would be used as an index, a divisor or a buffer size unchecked is
// brought back to its default (with a trace line), and every text is
// terminated within its field.
#include "generator/config/context_record.h"

namespace nv {

// Returns the number of values that were replaced.
int ValidateContext(ContextRecord& ctx);

}  // namespace nv
