#pragma once
// Which files the download listener hands out: only regular files inside the
// shared folder ("Netvolley V2 Files"). A relative path is taken inside that
// folder, an absolute one must lie inside it, and the file is opened beneath
// it, so neither ".." nor a symbolic link leads out. A symbolic link of the
// folder is served when its real target lies beneath the folder (also an
// absolute link, or one through ".."), checked by opening that target
// beneath the folder without following any link. Folders, FIFOs and
// devices are refused, and so are files of 4 GiB and more, whose size the
// answer cannot carry.
#include <cstdint>
#include <string>
#include <string_view>

namespace nv::ft {

struct ServedFile {
    int fd = -1;        // open for reading, close-on-exec; -1 when refused
    uint64_t size = 0;  // below 4 GiB
    int error = 0;      // errno of the refusal
    std::string reason; // the refusal as a text for the trace
};

// requestPath: the request's path bytes (Windows-1252). folder: the shared
// folder's file-system path.
ServedFile OpenServedFile(const std::string& folder, std::string_view requestPath);

}  // namespace nv::ft
