#pragma once
// A small screen for a test process, set before its QApplication is made: an
// offscreen screen of 1600 x 1000 pixels at scale factor 2, so the windows
// see an available area of 800 x 500 (the screen people reported windows
// larger than), or at another factor (1.5: about 1067 x 667).
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/photo_studio.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/window_look.h"
#include "tests/support/temp_env.h"

namespace nvtest {

inline constexpr QSize kSmallScreenPixels(1600, 1000);
inline constexpr QSize kSmallScreenArea(800, 500);

// Writes the screen's description into folder and points Qt at it.
inline void UseSmallScreen(const TempDir& folder, const char* factor = "2") {
    const QString config = QString::fromStdString((folder / "small-screen.json").string());
    QFile out(config);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
  "screens": [{"name": "Small", "x": 0, "y": 0, "width": 1600, "height": 1000,
               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", factor);
}

// The test process's application on the small screen, in a private HOME,
// with the programs' own look and their watch that keeps windows on screen.
class SmallScreenApp {
public:
    explicit SmallScreenApp(const char* name, const char* factor = "2") : name_(name) {
        UseSmallScreen(screenFolder_, factor);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        nv::UseWindowLook();
        nv::KeepWindowsOnScreen();
    }
    QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private:
    PrivateHome home_;
    TempDir screenFolder_;
    QByteArray name_;
    int argc_ = 1;
    char* argv_[2] = {name_.data(), nullptr};
    std::unique_ptr<QApplication> app_;
};

// What is wrong with a shown window on the small screen: "" when it lies
// inside area and keeps its content at full size (a dialog as large as its
// layout asks, as tall as its wrapped texts need at its width; another
// window no smaller than its layout's minimum), and scrolls sideways only
// when the screen is too narrow to show its width.
inline std::string FitAtFullSizeFault(QWidget& w, const QRect& area) {
    // The watch places a window again once its frame is known.
    if (!area.contains(w.frameGeometry())) nv::photos::SpinFor(400);
    const QRect f = w.frameGeometry();
    if (!area.contains(f))
        return "at " + std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
               std::to_string(f.height()) + ", outside the screen";
    // A horizontal bar only where the screen is too narrow for the content.
    const auto* h = w.findChild<QWidget*>(QStringLiteral("nvContentScrollH"), Qt::FindDirectChildrenOnly);
    if (h && h->isVisible() && f.width() < area.width())
        return std::to_string(f.width()) + " px wide with a horizontal scroll bar, on a " +
               std::to_string(area.width()) + " px screen";
    QLayout* l = w.layout();
    if (!l) return {};
    const QSize content = nv::ContentSize(w);
    const bool wraps = l->hasHeightForWidth();
    QSize least = qobject_cast<QDialog*>(&w) && !wraps ? l->totalSizeHint() : l->totalMinimumSize();
    if (wraps) least.setHeight(std::max(least.height(), l->totalHeightForWidth(content.width())));
    if (content.width() >= least.width() && content.height() >= least.height()) return {};
    return std::to_string(content.width()) + "x" + std::to_string(content.height()) + " below " +
           std::to_string(least.width()) + "x" + std::to_string(least.height());
}

}  // namespace nvtest
