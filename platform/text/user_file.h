#pragma once
// Files named by the user (export files, contexts, scenarios, results, the
// data files of connections, download destinations): one way to open them
// and one way to word why they could not be opened, created or written.
//
// Such a name may lead anywhere: a named pipe without a reader, a device, a
// folder, a file of /proc, or nothing at all (a blank name). None of them may
// hold the program: the open never waits (O_NONBLOCK until the file is known
// to be a plain file), and everything but a plain file on a disk is refused
// with its reason.
#include <fcntl.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace nv {

// Refusals of a name for what it leads to, beside the system's errno values
// (all negative, so that they never meet one).
enum : int {
    kFileNameBlank = -1,     // empty or only blanks (spaces, tabs, line ends)
    kFileIsNamedPipe = -2,   // a FIFO
    kFileIsDevice = -3,      // a character or block device
    kFileIsSocket = -4,      // a Unix socket
    kFileIsSystemFile = -5,  // a file of /proc, /sys and the like
};

// The reason of a failure in words: the system's text for an errno value
// ("Permission denied"), or the text of one of the refusals above.
std::string FileReason(int error);

// "path: reason", the form every message about a file ends with.
std::string FileAndReason(std::string_view path, int error);

// Whether a name is blank: empty, or its last part only blanks.
bool IsBlankFileName(std::string_view path);

// Whether a name may be opened as a user's file, without opening it: 0 for a
// plain file or a name that leads nowhere yet; else the refusal (a blank
// name, a folder, a FIFO, a device, a socket).
int UserFileNameError(const std::string& path);

// The outcome of an open: fd >= 0, or fd == -1 and error says why.
struct OpenedFile {
    int fd = -1;
    int error = 0;
    bool ok() const { return fd >= 0; }
};

// Opens a file-system (UTF-8) path with the flags of open(2) (O_CLOEXEC and
// O_NOCTTY are added) and mode for a new file. Never blocks; refuses what is
// not a plain file on a disk, and a blank name, before anything is created.
// The descriptor it returns is blocking as asked by flags.
OpenedFile OpenUserFile(const std::string& path, int flags, mode_t mode = 0666);

// Checks that a path may be opened so (created when flags ask for it, and
// left so): the same refusals as OpenUserFile, nothing kept open. 0 or the
// error.
int CheckUserFile(const std::string& path, int flags, mode_t mode = 0666);

// Checks an open descriptor: 0 when it is a plain file on a disk, else the
// refusal.
int PlainFileError(int fd);

}  // namespace nv
