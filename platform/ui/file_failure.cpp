/*
 * Builds the file failure messages: the errno overload turns err into words through FileReason and
 * hands on to the worded overload, which adds the path and reason line.
 */
#include "platform/ui/file_failure.h"

#include <QFile>
#include "platform/text/user_file.h"

namespace nv {

QString WithFileAndReason(const QString& text, const std::string& path, int err) {
    return WithFileAndReason(text, path, FileReason(err));
}

QString WithFileAndReason(const QString& text, const std::string& path, const std::string& reason) {
    // Without a path, an empty reason leaves the text as it is instead of adding a blank line.
    if (path.empty()) return reason.empty() ? text : text + QStringLiteral("\n") + QString::fromStdString(reason);
    return text +
           QStringLiteral("\n%1: %2")
               .arg(QFile::decodeName(QByteArray::fromStdString(path)), QString::fromStdString(reason));
}

}  // namespace nv
