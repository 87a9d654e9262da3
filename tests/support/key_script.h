#pragma once
// A walk through the windows with the keyboard alone, the keys sent through
// the X server (XInput) as a person's are. Each step waits until its window
// is ready for it, presses its key (again, one press a turn, up to its
// limit) until its result holds, and then the next step begins. The steps
// run from a timer of the GUI thread, so they go on inside the modal loops
// that the keys open (a dialog's exec()).
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/x_input.h"

namespace nvtest {

struct KeyStep {
    std::string what;             // for the report
    std::function<bool()> ready;  // the window is ready for the key (empty: always)
    std::string key;              // XInput::Key's form: "Return", "ctrl+Tab"
    std::function<bool()> done;   // the step's result
    int presses = 1;              // at most this many presses
};

// Whether a press of key has reached a widget since the object was made or
// last reset: the result of a step whose key must change nothing (Enter on
// a refused field), which its done() cannot tell from the window alone.
class KeySeen : public QObject {
public:
    explicit KeySeen(int key) : key_(key) { QApplication::instance()->installEventFilter(this); }
    ~KeySeen() override { QApplication::instance()->removeEventFilter(this); }
    bool Seen() const { return seen_; }
    void Reset() { seen_ = false; }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && o->isWidgetType() && static_cast<QKeyEvent*>(e)->key() == key_)
            seen_ = true;
        return false;
    }

private:
    int key_;
    bool seen_ = false;
};

class KeyScript {
public:
    explicit KeyScript(XInput& x) : x_(x) {}

    // Runs the steps; empty when each reached its result, else what the
    // step that did not (within limit of its own) was. A modal window left
    // open by a failed step is closed, so that the walk ends.
    std::string Run(const std::vector<KeyStep>& steps, std::chrono::milliseconds limit) {
        std::size_t at = 0;
        int pressed = 0;
        auto begun = std::chrono::steady_clock::now();
        std::string failed;
        QTimer turn;
        turn.setInterval(100);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            if (at >= steps.size() || !failed.empty()) {
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                return;
            }
            const KeyStep& s = steps[at];
            if (s.done()) {
                ++at;
                pressed = 0;
                begun = std::chrono::steady_clock::now();
                return;
            }
            if (std::chrono::steady_clock::now() - begun > limit) {
                failed =
                    s.what + (pressed == 0 ? " (never ready)"
                                           : " (no result after " + std::to_string(pressed) + " presses)");
                return;
            }
            if ((s.ready && !s.ready()) || pressed >= s.presses) return;
            x_.Key(s.key.c_str());
            ++pressed;
        });
        turn.start();
        // Within the steps' limits, with a turn to spare.
        const auto end = std::chrono::steady_clock::now() + limit * static_cast<int>(steps.size() + 1);
        auto over = [&] {
            return (at >= steps.size() || !failed.empty()) && !QApplication::activeModalWidget();
        };
        while (!over() && std::chrono::steady_clock::now() < end) QTest::qWait(20);
        if (!over() && failed.empty()) failed = "the walk did not end";
        return failed;
    }

private:
    XInput& x_;
};

}  // namespace nvtest
