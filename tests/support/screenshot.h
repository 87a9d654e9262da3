#pragma once
// Writes a picture of a window into <build>/screenshots/<name>.png, so that
// anyone can look at the whole interface after the tests ran. Name it after
// the window's class and state: "CThroughput-live". The window layout check
// and the check of the window's face run on every picture; their findings go
// beside it (<name>.layout.txt) and the WindowLayout test gathers them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "tests/support/layout_check.h"
#include "tests/support/window_font_check.h"

namespace nvtest {

// A run of a test under other conditions (another scale) names its pictures
// apart with the suffix NV_SCREENSHOT_SUFFIX gives ("-at-150").
inline QString ScreenshotPath(const std::string& name) {
    const QString dir = QString::fromUtf8(NV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + QString::fromStdString(name) + QString::fromLocal8Bit(qgetenv("NV_SCREENSHOT_SUFFIX")) + ".png";
}

// What the checks find in a window about to be photographed: its layout,
// and whether it draws in the programs' face.
inline std::vector<LayoutFinding> PictureFindings(QWidget& window) {
    std::vector<LayoutFinding> findings = CheckLayout(window);
    for (LayoutFinding& f : CheckWindowFont(window)) findings.push_back(std::move(f));
    return findings;
}

// The picture the build step took of a scene for the user guide.
inline QString GuidePicturePath(const std::string& scene) {
    return QString::fromUtf8(NV_BINARY_DIR) + "/guide-pictures/" + QString::fromStdString(scene) + ".png";
}

// "680x725", "null" for a picture that is missing.
inline std::string SizeText(const QImage& picture) {
    if (picture.isNull()) return "null";
    return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
}

// True when the file was written.
inline bool SaveScreenshot(QWidget& window, const std::string& name) {
    const QImage picture = window.grab().toImage();
    const QString path = ScreenshotPath(name);
    WriteLayoutFindings(path, QString::fromStdString(name), PictureFindings(window));
    return picture.save(path);
}

// A picture of a window drawn otherwise than it shows itself (at another
// scale): the window is measured as it stands, and its findings go beside
// the picture. True when the file was written.
inline bool SaveWindowPicture(QWidget& window, const QImage& picture, const std::string& name) {
    const QString path = ScreenshotPath(name);
    WriteLayoutFindings(path, QString::fromStdString(name), PictureFindings(window));
    return picture.save(path);
}

// A picture that is not a window (a sheet of icons, a page of the guide):
// there is nothing for the layout check to measure, and the line beside it
// says what it shows. A window is never marked so: the layout report fails
// on a picture named after a window class that carries the mark.
inline void MarkNotAWindow(const QString& pngPath, const std::string& what) {
    QFile out(QFileInfo(pngPath).path() + QLatin1Char('/') + QFileInfo(pngPath).completeBaseName() +
              QStringLiteral(".layout.txt"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        out.write(("# not a window: " + what + "\n").c_str());
}

// True when the file was written.
inline bool SavePicture(const QImage& picture, const std::string& name, const std::string& what) {
    const QString path = ScreenshotPath(name);
    MarkNotAWindow(path, what);
    return picture.save(path);
}

}  // namespace nvtest
