#pragma once
// Writes a picture of a window into <build>/screenshots/<name>.png, so that
// anyone can look at the whole interface after the tests ran. Name it after
// the window's class and state: "CThroughput-live". The window layout check
// runs on every picture; its findings go beside it (<name>.layout.txt) and
// the WindowLayout test gathers them.
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

#include "tests/support/layout_check.h"

namespace nvtest {

inline QString ScreenshotPath(const std::string& name) {
    const QString dir = QString::fromUtf8(NV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + QString::fromStdString(name) + ".png";
}

// True when the file was written.
inline bool SaveScreenshot(QWidget& window, const std::string& name) {
    const QImage picture = window.grab().toImage();
    const QString path = ScreenshotPath(name);
    WriteLayoutFindings(path, QString::fromStdString(name), CheckLayout(window));
    return picture.save(path);
}

}  // namespace nvtest
