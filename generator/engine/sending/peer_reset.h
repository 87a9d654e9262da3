#pragma once
// A sender connection reset by its peer, however the connection learns of it:
// its echo reader's receive, a send of its loop, the wait between packets,
// the wait for room, or the end of its stream. Whichever comes first shows
// the reset once per start, all in the same way: the export's ERROR line (one
// text for every part), then the state "reset" with string 112 in
// dark red; the send thread holds that state for about 2 seconds once its
// loop has ended, then goes idle with the text kept in grey.
#include <string>

namespace nv {

// A new start of connection i: no reset seen yet (the send thread, before
// anything of the start can see one).
void ArmPeerReset(int i);
// The reset of connection i seen by one part of it. True when it was the
// first to see it (the ERROR line PeerResetLine is written, the same whichever
// part saw it, the reset shown, and the connection stops running); false when
// the reset is already shown or the thread has already closed the start.
bool ShowPeerReset(int i);
// Whether the current start of connection i has shown a reset.
bool IsPeerResetShown(int i);
// The text a sender part reports for a reset ("NetVo: An existing connection
// was forcibly closed by the remote host.(Cnx #nn)").
std::string PeerResetLine(int i);
// The end of the send thread's start: no part may show a reset any more.
// When one was shown, the reset state is kept until about 2 seconds after it
// was shown, or until EndPeerResetHold(i). Returns whether a reset was shown.
bool ClosePeerReset(int i);
// Ends the showing of a reset at once (a stop or a new start of the row).
void EndPeerResetHold(int i);

// How long the reset state shows before the row is idle.
inline constexpr int kPeerResetShownMs = 2000;

}  // namespace nv
