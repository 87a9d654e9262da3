#include "platform/ui/photo_studio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

PrivateHomeForPhotos::PrivateHomeForPhotos() {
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
        QFile::setPermissions(QString::fromLocal8Bit(path),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(s[0], path);
    }
    qputenv("XDG_CONFIG_DIRS", root + "/etc-xdg");
}

}  // namespace nv::photos
