#pragma once
// Writes a window's picture to <build>/screenshots/<Class>-<state>.png, so
// that anyone can look at the whole GUI after the tests ran.
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace nvtest {

inline bool SaveScreenshot(const QImage& img, const char* name) {
    QDir dir(QStringLiteral(NV_BINARY_DIR));
    dir.mkpath(QStringLiteral("screenshots"));
    return img.save(dir.filePath(QStringLiteral("screenshots/%1.png").arg(QString::fromLatin1(name))));
}

inline bool SaveScreenshot(QWidget* w, const char* name) { return SaveScreenshot(w->grab().toImage(), name); }

}  // namespace nvtest
