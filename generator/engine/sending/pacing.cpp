#include "generator/engine/sending/pacing.h"

#include <poll.h>
#include <cerrno>

#include "platform/log/trace.h"

bool PacedWait(int32_t delayMs, nv::DeadlineTimer& timer, int socketFd, int stopFd) {
    if (delayMs <= 10) {
        nv::YieldThread();
        return false;
    }
    timer.Arm(delayMs);
    pollfd fds[2] = {{socketFd, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
    nv::WaitResult r = timer.WaitWithFds(fds, 2);
    if (r == nv::WaitResult::Failed) {
        WriteTrace(TRACE_ERROR, "WaitForSingleObject failed (%d)", errno);
        return false;
    }
    return r == nv::WaitResult::Other && socketFd >= 0 && fds[0].revents != 0;
}
