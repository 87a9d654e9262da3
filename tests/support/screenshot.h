#pragma once
// Writes a picture of a window into <build>/screenshots/<name>.png, so that
// anyone can look at the whole interface after the tests ran. Name it after
// the window's class and state: "CThroughput-live".
#include <QDir>
#include <QString>
#include <QWidget>
#include <string>

namespace nvtest {

inline QString ScreenshotPath(const std::string& name) {
    const QString dir = QString::fromUtf8(NV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + QString::fromStdString(name) + ".png";
}

// True when the file was written.
inline bool SaveScreenshot(QWidget& window, const std::string& name) {
    return window.grab().save(ScreenshotPath(name));
}

}  // namespace nvtest
