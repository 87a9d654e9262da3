#pragma once
// Socket buffer sizes (SO_SNDBUF, SO_RCVBUF) as asked and as the system
// gives them: Linux keeps at most net.core.wmem_max / net.core.rmem_max
// without a word, so what it gave is read back and a cut is told.
#include <string>

namespace nv {

// Sets SO_SNDBUF or SO_RCVBUF (name) to asked bytes: 0 or the Windows
// Sockets error. When the system gave less than asked, BufferCutText is
// traced, written to the event log (once per process for each option, size
// asked and size given), and returned in *cut for the caller's own report
// (an export line); *cut is emptied otherwise. cut may be null.
int ApplyBufferSize(int fd, int name, int asked, std::string* cut);

// "SO_RCVBUF: 6553500 bytes asked, the system gave 4194304 (its limit,
// net.core.rmem_max)."
std::string BufferCutText(int name, int asked, int given);

}  // namespace nv
