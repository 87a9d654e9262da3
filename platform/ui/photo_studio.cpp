#include "platform/ui/photo_studio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QWidget>

namespace nv::photos {

namespace {

std::function<void(QWidget&)>& Inspector() {
    static std::function<void(QWidget&)> inspect;
    return inspect;
}

}  // namespace

void SetInspector(std::function<void(QWidget&)> inspect) { Inspector() = std::move(inspect); }

QImage Photograph(QWidget& w) {
    if (Inspector()) Inspector()(w);
    return w.grab().toImage();
}

void Spin(int turns) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

void SpinFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

namespace {

// The desktop's own settings file that Qt's KDE theme reads (faces, colours,
// toolbar style), from the first of the user's and the machine's
// configuration folders that has one; empty when none does.
QString DesktopSettingsFile() {
    QStringList dirs{qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config")};
    dirs << qEnvironmentVariable("XDG_CONFIG_DIRS", "/etc/xdg").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : dirs)
        if (QFile::exists(dir + "/kdeglobals")) return dir + "/kdeglobals";
    return {};
}

}  // namespace

PrivateHomeForPhotos::PrivateHomeForPhotos() {
    const QByteArray root = dir_.path().toLocal8Bit();
    // The desktop's theme settings stay those of the machine, so that the
    // pictures show what the programs make of them; the programs' own
    // settings are this home's only.
    const QString desktop = DesktopSettingsFile();
    const char* subs[][2] = {{"HOME", "/home"},
                             {"XDG_CONFIG_HOME", "/home/.config"},
                             {"XDG_DATA_HOME", "/home/.local/share"},
                             {"XDG_CACHE_HOME", "/home/.cache"},
                             {"XDG_RUNTIME_DIR", "/run"},
                             {"TMPDIR", "/tmp"}};
    for (const auto& s : subs) {
        const QByteArray path = root + s[1];
        QDir().mkpath(QString::fromLocal8Bit(path));
        QFile::setPermissions(QString::fromLocal8Bit(path),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(s[0], path);
    }
    qputenv("XDG_CONFIG_DIRS", root + "/etc-xdg");
    if (!desktop.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(root + "/etc-xdg"));
        QFile::copy(desktop, QString::fromLocal8Bit(root + "/etc-xdg/kdeglobals"));
    }
}

}  // namespace nv::photos
