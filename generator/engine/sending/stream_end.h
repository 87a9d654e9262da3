#pragma once
// The end of a sender connection's TCP stream. A stream ends in order: the
// row's FIN goes after its last bytes, and what the peer still sends (echoes,
// a Generator row's packets) is read to the peer's own end, so that neither
// side closes with the other's data unread, which would reset the other side.
#include <cstdint>

struct SendContext;

namespace nv {

// How long an orderly end waits for the peer's end: while bytes come in or
// the row's queued bytes leave, up to kStreamEndIdleMs without either, and
// kStreamEndMaxMs in all.
inline constexpr int kStreamEndIdleMs = 2000;
inline constexpr int kStreamEndMaxMs = 5000;

// Whether the wait for the peer's end of a stream is over.
class StreamEndWait {
public:
    explicit StreamEndWait(int fd);
    // Bytes came in (or not) since the last call; true once the wait is over.
    bool Over(bool bytesCame);

private:
    int fd_;
    uint64_t began_;
    uint64_t lastProgress_;
    int unsent_;
};

// Ends the TCP stream of connection i in order, after its send loop: a reset
// still waiting on the socket is shown; else the row's end is sent and what
// the peer sends is read to its end, by the echo reader when one runs or
// here, discarded. Not for a stream that a reset ended, nor
// for one whose peer takes nothing (a stop that came while a send waited for
// room): these are only closed. The echo reader has ended on return.
void EndTcpStream(int i, SendContext& c);

}  // namespace nv
