#pragma once
// The messages about a file that could not be written (results, contexts,
// scenarios): the program's own text, then the file's path and the system's
// reason on a line of their own.
#include <QString>
#include <string>

namespace nv {

// "text\npath: reason" (the reason of errno err, as the system words it, or
// of a refusal of platform/text/user_file.h); "text\nreason" when there is
// no path (a blank name).
QString WithFileAndReason(const QString& text, const std::string& path, int err);
// The same with the reason already in words.
QString WithFileAndReason(const QString& text, const std::string& path, const std::string& reason);

}  // namespace nv
