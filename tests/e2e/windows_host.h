#pragma once
// A program for the accessibility bus walk: opens every window of a studio
// (the windows in the states a person meets them, on the display of the
// environment, with the programs' look) one after the other and keeps each
// one open until its reader has read it. For each window it writes
// "shown <scene>\t<title>" on stdout and waits for a line on stdin; at the
// end it writes "done". Only the tests start it.
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/window_look.h"

namespace nvtest {

// Whether the reader has answered; false when stdin ended.
inline bool ReaderAnswered() {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    char c;
    while (read(0, &c, 1) == 1)
        if (c == '\n') return true;
    std::_Exit(1);  // the reader is gone
}

inline void ShownUntilRead(QWidget& w, const std::string& scene) {
    w.raise();
    w.activateWindow();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !(w.windowHandle() && w.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    std::printf("shown %s\t%s\n", scene.c_str(), w.window()->windowTitle().toUtf8().constData());
    std::fflush(stdout);
    while (!ReaderAnswered()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class Studio, class... Args>
int HostEveryWindow(int argc, char** argv, Args... args) {
    QApplication app(argc, argv);
    nv::UseWindowLook();
    std::string scene;
    Studio::SetInspector([&scene](QWidget& w) { ShownUntilRead(w, scene); });
    {
        Studio studio(args...);
        auto scenes = Studio::Scenes();
        for (const auto& s : Studio::UnpicturedScenes()) scenes.push_back(s);
        for (const auto& s : scenes) {
            scene = s.name;
            studio.Shoot(s.name);
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace nvtest
