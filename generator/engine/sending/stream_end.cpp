#include "generator/engine/sending/stream_end.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include "generator/engine/sending/peer_reset.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/snd_recv_thread.h"
#include "platform/log/trace.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/time/clock.h"

namespace nv {

StreamEndWait::StreamEndWait(int fd)
    : fd_(fd), began_(SystemMonotonicMs()), lastProgress_(began_), unsent_(UnsentBytes(fd)) {}

bool StreamEndWait::Over(bool bytesCame) {
    const uint64_t now = SystemMonotonicMs();
    const int unsent = UnsentBytes(fd_);
    if (bytesCame || unsent < unsent_) lastProgress_ = now;
    unsent_ = unsent;
    return now - lastProgress_ > static_cast<uint64_t>(kStreamEndIdleMs) ||
           now - began_ > static_cast<uint64_t>(kStreamEndMaxMs);
}

namespace {

// Reads what the peer sends until its end, discarded (a row that does not
// read its echoes). A reset found on the way is shown.
void ReadToPeerEnd(int i, int fd) {
    StreamEndWait wait(fd);
    char sink[4096];
    for (bool came = false; !wait.Over(came);) {
        short rev = 0;
        came = false;
        if (PollOne(fd, POLLIN, 100, &rev) <= 0) continue;
        const ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0) return;  // the peer's end
        if (n > 0) {
            came = true;
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        if (WsaFromErrno(errno) == WSAECONNRESET) ShowPeerReset(i);
        return;
    }
    WriteTrace(TRACE_ERROR, "NetVo:The remote did not end cnx %d in time", i + 1);
}

}  // namespace

void EndTcpStream(int i, SendContext& c) {
    const int fd = c.Socket;
    if (fd >= 0 && !IsPeerResetShown(i)) {
        // A reset that came after the loop's last look at the socket.
        const int pending = PendingSocketError(fd);
        if (pending == WSAECONNRESET) ShowPeerReset(i);
        const bool orderly = pending == 0 && !IsPeerResetShown(i) && !c.StoppedAwaitingRoom;
        if (orderly && shutdown(fd, SHUT_WR) == 0) {
            WriteTrace(TRACE_DETAIL, "NetVo:End of stream sent for cnx %d", i + 1);
            if (!DrainEchoReader(i)) ReadToPeerEnd(i, fd);
        }
    }
    JoinEchoReader(i);
}

}  // namespace nv
