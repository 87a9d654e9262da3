// A pressed button keeps the focus in its part: back on itself, on its
// partner when the press greyed it, and on a partner that turns usable only
// later (Start All once the rows have ended on a busy machine), unless the
// user has moved the focus meanwhile.
#include "platform/ui/kept_focus.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct Part {
    QDialog window;
    QPushButton* start = new QPushButton("Start All", &window);
    QPushButton* stop = new QPushButton("Stop All", &window);
    QPushButton* other = new QPushButton("Start Sender", &window);
    QPushButton* reset = new QPushButton("Reset Display", &window);
    Part() {
        auto* box = new QVBoxLayout(&window);
        for (QPushButton* b : {start, stop, other, reset}) box->addWidget(b);
        start->setEnabled(false);
        window.show();
        QApplication::setActiveWindow(&window);
        stop->setFocus();
        QApplication::processEvents();
    }
    // Stop All greys itself; its partner stays grey until told otherwise.
    void PressStop() {
        nv::PressKeepingFocus(stop, start, [this] { stop->setEnabled(false); });
    }
};

TEST(KeptFocus, APartnerThatTurnsUsableLaterTakesTheFocusUnlessTheUserMovedIt) {
    {
        Part p;
        ASSERT_EQ(p.window.focusWidget(), p.stop);
        p.PressStop();
        EXPECT_NE(p.window.focusWidget(), p.start);
        p.start->setEnabled(true);  // the rows have ended
        EXPECT_EQ(p.window.focusWidget(), p.start) << "the focus waits for the partner";
    }
    {
        Part p;
        p.PressStop();
        p.reset->setFocus();  // the user goes elsewhere meanwhile
        p.start->setEnabled(true);
        EXPECT_EQ(p.window.focusWidget(), p.reset) << "the user's choice stays";
    }
    {
        // A button without a partner, grey while its press takes effect
        // (a row's Start/Stop while the row stops), takes it back.
        Part p;
        nv::PressKeepingFocus(p.stop, nullptr, [&p] { p.stop->setEnabled(false); });
        p.stop->setEnabled(true);
        EXPECT_EQ(p.window.focusWidget(), p.stop);
    }
    {
        // The press hands the focus elsewhere itself (a check of a row's
        // destination gives it to the main Start button) before it greys
        // the button, and the partner turns usable only later.
        Part p;
        nv::PressKeepingFocus(p.stop, p.start, [&p] {
            p.other->setFocus();
            p.stop->setEnabled(false);
        });
        p.start->setEnabled(true);
        EXPECT_EQ(p.window.focusWidget(), p.start) << "the focus waits for the partner where the press put it";
    }
    {
        Part p;
        p.start->setEnabled(true);  // usable at once: the focus goes there at once
        p.PressStop();
        EXPECT_EQ(p.window.focusWidget(), p.start);
    }
}

}  // namespace
