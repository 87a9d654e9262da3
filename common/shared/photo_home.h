#pragma once
// A private HOME and XDG folders for a photographing program, so that a
// build never reads or writes the settings and files of the person who runs
// it. Removed at the end.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace nv::photos {

class PrivateHomeForPhotos {
public:
    PrivateHomeForPhotos() {
        const QByteArray root = dir_.path().toLocal8Bit();
        const char* subs[][2] = {{"HOME", "/home"},
                                 {"XDG_CONFIG_HOME", "/home/.config"},
                                 {"XDG_DATA_HOME", "/home/.local/share"},
                                 {"XDG_CACHE_HOME", "/home/.cache"},
                                 {"XDG_RUNTIME_DIR", "/run"},
                                 {"TMPDIR", "/tmp"}};
        for (const auto& s : subs) {
            const QByteArray path = root + s[1];
            QDir().mkpath(QString::fromLocal8Bit(path));
            QFile::setPermissions(QString::fromLocal8Bit(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
            qputenv(s[0], path);
        }
        qputenv("XDG_CONFIG_DIRS", root + "/etc-xdg");
    }

private:
    QTemporaryDir dir_;
};

}  // namespace nv::photos
