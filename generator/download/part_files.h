#pragma once
// The part files of downloads: the hidden file a download is written to,
// beside its destination, until it is complete.
//
// A part file is named ".nvdownload-<pid>-<start>-XXXXXX": <pid> and <start>
// (when the process started, in clock ticks after the boot) name the
// instance that writes it. While it exists, it is noted in the user's
// journal of downloads under way, a folder beside the public folder
// (".downloads" in <data>/Korvex/Netvolley V2), one note per part file that
// holds the folder it lies in. An instance that ends by a crash or a kill
// leaves both behind; the next start removes the part files of noted
// instances that are gone, and only those: files of running instances, of
// other users, of other names or that are no regular files stay.
#include <string>

namespace nv::ft {

// Creates a part file in folder (mode 0600 until the caller sets another)
// and notes it. Returns its descriptor (close-on-exec) and *path, or -1 with
// *error set.
int CreatePartFile(const std::string& folder, std::string* path, int* error);

// Removes the part file (when it is still there) and its note.
void DiscardPartFile(const std::string& path);

// Drops the note of a part file that was renamed into place.
void ForgetPartFile(const std::string& path);

// Removes the part files that instances now gone left behind, and their
// notes; the number removed.
int RemoveStalePartFiles();

// The journal's folder; empty when there is no public folder.
std::string PartFileJournal();

}  // namespace nv::ft
