/*
 * Appends received data to a row's file, resuming after short writes and retrying after EINTR. Any
 * other failure traces the error and closes the file for good.
 */
#include "generator/engine/receiving/recv_file.h"

#include <errno.h>
#include <unistd.h>

#include "platform/log/trace.h"

namespace nv {

void AppendReceivedData(int* fd, const uint8_t* data, std::size_t n, const char* failFormat) {
    if (*fd < 0 || n == 0) return;
    while (n > 0) {
        const ssize_t w = write(*fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 bytes is traced as ENOSPC, since errno is not set for it.
        if (w <= 0) {
            WriteTrace(TRACE_ERROR, failFormat, w < 0 ? errno : ENOSPC);
            close(*fd);
            *fd = -1;
            return;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace nv
