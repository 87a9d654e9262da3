#pragma once
// File names held in records are Windows-1252 bytes like every record text;
// the file system here names files in UTF-8. Every open of a name taken from
// a record goes through FileSystemName, and a path chosen by the user goes
// into a record only through RecordFileName, which refuses what the record
// cannot hold instead of cutting or altering it.
#include <cstddef>
#include <string>
#include <string_view>

namespace nv {

// The file system's (UTF-8) name of a record's file name.
std::string FileSystemName(std::string_view recordName);

// The record (Windows-1252) form of a file-system path, into out. False when
// a character has no Windows-1252 byte, the path is not valid UTF-8, holds a
// NUL, or does not fit a field of fieldSize bytes (terminator included).
bool RecordFileName(std::string_view path, std::size_t fieldSize, std::string& out);

}  // namespace nv
