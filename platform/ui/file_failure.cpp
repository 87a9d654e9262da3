#include "platform/ui/file_failure.h"

#include <QFile>
#include <system_error>

namespace nv {

QString WithFileAndReason(const QString& text, const std::string& path, int err) {
    return WithFileAndReason(text, path, std::generic_category().message(err));
}

QString WithFileAndReason(const QString& text, const std::string& path, const std::string& reason) {
    if (path.empty()) return text;
    return text +
           QStringLiteral("\n%1: %2")
               .arg(QFile::decodeName(QByteArray::fromStdString(path)), QString::fromStdString(reason));
}

}  // namespace nv
