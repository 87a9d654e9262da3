#pragma once
// The received-data files of both sides: appends that survive short writes and
// a failure that closes the file for good.
#include <cstddef>
#include <cstdint>

namespace nv {

// Appends n bytes to *fd when it is open (>= 0). A failed write traces
// failFormat with the system error (one %d), closes the file and sets *fd to
// -1, so nothing more is written.
void AppendReceivedData(int* fd, const uint8_t* data, std::size_t n, const char* failFormat);

}  // namespace nv
