// Where the focus is as a person who uses only the keyboard meets it, in the
// real main dialog on a 1366 x 768 screen with a real window manager (Xvfb
// and openbox, the xcb platform, every key through the X server), at scale
// 1 and, built a second time, at 1.5 (NV_FOCUS_SCALE):
// - the main dialog opens with the focus on a control that takes it, shows
//   it and stands in view (not on a column heading, which showed no frame
//   and scrolled the window sideways); General Parameters, opened from the
//   menu by keys, opens with the focus in view, and once it is closed the
//   focus is back on that control;
// - Start and Stop of each part pressed with Enter keep the focus in that
//   part: the next Enter stops what the last one started (it started the
//   other part);
// - a window manager's late answer with an earlier, smaller size, while a
//   page grows the dialog, leaves the dialog at its own size and grown.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QResizeEvent>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/shell/dialogs/config_display.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/screen_fit.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/key_script.h"
#include "tests/support/screenshot.h"
#include "tests/support/udp_sink.h"
#include "tests/support/window_manager.h"

#ifndef NV_FOCUS_SCALE
#define NV_FOCUS_SCALE "1"
#endif

namespace {

using namespace shelltest;

using nvtest::WindowManagerEnvironment;

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment(
    "nv-openbox-focus",
    [] {
        qputenv("QT_SCALE_FACTOR", NV_FOCUS_SCALE);
        App();
        nv::KeepWindowsOnScreen();
    },
    {}, "1366x768x24"));

// What is wrong with where the focus is in window w: "" when a control has
// it that takes the focus by Tab, shows it (no label) and stands whole in
// the part of the window shown.
std::string FocusFault(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    if (!f || f->window() != w) return "no control of the window has the focus";
    const std::string what = std::string(f->metaObject()->className()) + " " + f->objectName().toStdString();
    if (qobject_cast<QLabel*>(f) || !(f->focusPolicy() & Qt::TabFocus))
        return what + " has the focus and cannot show it";
    QRect view = w->rect();
    const auto* h = w->findChild<QScrollBar*>("nvContentScrollH", Qt::FindDirectChildrenOnly);
    const auto* v = w->findChild<QScrollBar*>("nvContentScrollV", Qt::FindDirectChildrenOnly);
    if (v && v->isVisible()) view.setRight(v->x() - 1);
    if (h && h->isVisible()) view.setBottom(h->y() - 1);
    // A control larger than the view shows its start.
    const QRect r(f->mapTo(w, QPoint()), f->size());
    const auto shows = [](int a, int b, int va, int vb) {
        return b - a > vb - va ? a >= va && a <= vb : a >= va && b <= vb;
    };
    if (!shows(r.left(), r.right(), view.left(), view.right()) ||
        !shows(r.top(), r.bottom(), view.top(), view.bottom()))
        return what + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " is outside the view " +
               std::to_string(view.width()) + "x" + std::to_string(view.height());
    if (h && h->value() != 0) return "the window is scrolled " + std::to_string(h->value()) + " px sideways";
    return "";
}

class FocusWalk : public MainDlgTest {
protected:
    void SetUp() override {
        if (!WindowManagerEnvironment::SkipReason().empty())
            GTEST_SKIP() << WindowManagerEnvironment::SkipReason();
        PrepareWorld();
        app_.m_bSkipStartingAssistant = 1;
        for (int r = 0; r < 16; ++r) g_Context.ReceiverCnx[r].WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
    }
    static bool Focused(const QWidget* w) { return w && QApplication::focusWidget() == w; }
    static QWidget* Modal(const char* cls) {
        QWidget* m = QApplication::activeModalWidget();
        return m && m->inherits(cls) && m->isActiveWindow() ? m : nullptr;
    }
    std::string Picture(const char* state) const { return std::string(state) + "-scale" + NV_FOCUS_SCALE; }
};

// Shows each event of one widget to a function, while it exists.
class EventWatch : public QObject {
public:
    EventWatch(QWidget* w, std::function<void(QEvent*)> see) : see_(std::move(see)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        see_(e);
        return false;
    }

private:
    std::function<void(QEvent*)> see_;
};

}  // namespace

TEST_F(FocusWalk, TheFocusStartsOnAndReturnsToAFramedControlInView) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    ShowDialog();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    QTest::qWait(300);
    EXPECT_EQ(FocusFault(dlg_.get()), "") << "as the main dialog opens";
    SaveShot(dlg_.get(), Picture("CNetvolleyDlg-first-focus"));
    QWidget* first = QApplication::focusWidget();

    std::string opened;
    nvtest::KeyScript walk(x);
    const std::string stuck = walk.Run(
        {
            {"Alt+C opens the Configuration menu", {}, "alt+c",
             [] { return QApplication::activePopupWidget() != nullptr; }},
            {"G opens General Parameters", {}, "g", [] { return Modal("CConfigDisplay"); }},
            {"the dialog opens with the focus in view", {}, "",
             [&] {
                 QWidget* d = Modal("CConfigDisplay");
                 opened = d ? FocusFault(d) : "the dialog is gone";
                 if (!opened.empty()) return false;
                 SaveShot(d, Picture("CConfigDisplay-first-focus"));
                 return true;
             },
             0},
            {"Escape closes it", {}, "Escape",
             [&] { return !QApplication::activeModalWidget() && dlg_->isActiveWindow(); }},
        },
        std::chrono::seconds(20));
    EXPECT_EQ(stuck, "") << opened;
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == first; })) << "the focus comes back";
    EXPECT_EQ(FocusFault(dlg_.get()), "") << "once General Parameters closed";
}

TEST_F(FocusWalk, EnterOnStartAndStopOfEachPartKeepsTheFocusInThatPart) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    nvtest::UdpSink sink(4 << 20);
    PacedSenderRow(0, sink.port(), nv::kProtocolUdp, 6000);
    CnxParameters& rx = g_Context.ReceiverCnx[0];
    nv::CopyToField(rx.Address, "ANY_ADDRESS");
    rx.Port = nvtest::FreeUdpLoopbackPort();
    rx.Protocol = nv::kProtocolUdp;
    rx.WorkingMode = nv::kModeAbsorber;
    ShowDialog();
    if (HasFatalFailure()) return;
    CReceiver* receiver = pages_->Receiver();
    QWidget* startRx = dlg_->findChild<QWidget*>("IDC_RX_START");
    QWidget* stopRx = dlg_->findChild<QWidget*>("IDC_RX_STOP");
    QWidget* startAll = dlg_->findChild<QWidget*>("IDC_START_ALL_CNX");
    QWidget* stopAll = dlg_->findChild<QWidget*>("IDC_STOP_ALL_CNX");
    ASSERT_TRUE(startRx && stopRx && startAll && stopAll);
    const auto receiving = [&] { return receiver->m_bReceiving != 0; };
    const auto sending = [] { return g_RuntimeStatistics.Cnx[0].Running.load() != 0; };

    nvtest::KeyScript walk(x);
    const std::string stuck = walk.Run(
        {
            {"Ctrl+Tab to the receiver page", {}, "ctrl+Tab",
             [&] { return dlg_->tabControl()->currentIndex() == 2; }, 3},
            {"Tab to Start Receiving Traffic", {}, "Tab", [&] { return Focused(startRx); }, 120},
            {"Enter starts the receiver, the focus on Stop", {}, "Return",
             [&] { return receiving() && Focused(stopRx); }},
            {"Enter stops it, the focus on Start", {}, "Return",
             [&] { return !receiving() && !sending() && Focused(startRx); }},
            {"Ctrl+Shift+Tab to the sender statistics", {}, "ctrl+shift+Tab",
             [&] { return dlg_->tabControl()->currentIndex() == 1 && startAll->isEnabled(); }},
            {"Tab to Start All Connections", {}, "Tab", [&] { return Focused(startAll); }, 120},
            {"Enter starts the rows, the focus on Stop All", {}, "Return",
             [&] { return sending() && Focused(stopAll); }},
            {"Enter stops them, the focus in the sender part", {}, "Return",
             [&] { return !sending() && !receiving() && (Focused(startAll) || Focused(stopAll)); }},
        },
        std::chrono::seconds(20));
    EXPECT_EQ(stuck, "") << "receiving " << receiving() << ", sending " << sending() << ", focus on "
                         << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                         : std::string("nothing"));
    EXPECT_FALSE(receiving());
    SaveShot(dlg_.get(), Picture("CNetvolleyDlg-focus-after-stop-all"));
}

// The main dialog grows as its pages are made, after it is shown. On a busy
// machine the window manager's answer to the size it had before (1016 x 660
// at scale 1) came between two of those growths: Qt took it, the next page
// grew the dialog from that size, and the dialog stayed 1016 x 670, its
// pages cut at the right and the main buttons out of sight. Such an answer,
// sent as a manager sends it, with a page growing the dialog by 10 pixels at
// once, leaves the dialog at its own size and 10 pixels taller, on the
// server too.
TEST_F(FocusWalk, AnEarlierSizeFromTheWindowManagerIsFollowedByTheDialogsOwn) {
    nvtest::XInput x;
    ASSERT_TRUE(x.Ok());
    ShowDialog();
    if (HasFatalFailure()) return;
    QTest::qWait(400);  // past the check made once the window is framed
    if (dlg_->minimumSize() != dlg_->maximumSize())
        GTEST_SKIP() << "the dialog scrolls on this screen: it takes any size within its bounds";
    const QSize own = dlg_->size();
    const qreal ratio = dlg_->devicePixelRatioF();
    const auto native = [ratio](QSize s) { return QSize(qRound(s.width() * ratio), qRound(s.height() * ratio)); };
    const auto serverSize = [&] {
        int w = 0, h = 0;
        x.ServerSize(dlg_->winId(), &w, &h);
        return QSize(w, h);
    };
    ASSERT_EQ(serverSize(), native(own));

    // The answer reaches the dialog (Qt takes it), and a page grows it then,
    // from its content, as the pages do.
    QSize taken;
    EventWatch watch(dlg_.get(), [&](QEvent* e) {
        if (e->type() != QEvent::Resize || taken.isValid()) return;
        taken = static_cast<QResizeEvent*>(e)->size();
        nv::SetFixedContentSize(*dlg_, nv::ContentSize(*dlg_) + QSize(0, 10));
    });
    const QSize earlier = own - QSize(90, 41);
    x.AnswerSize(dlg_->winId(), native(earlier).width(), native(earlier).height());
    ASSERT_TRUE(WaitFor([&] { return taken.isValid(); }, 5000)) << "the answer never reached the dialog";
    EXPECT_EQ(taken, earlier);
    const QSize grown = own + QSize(0, 10);
    EXPECT_TRUE(WaitFor([&] { return dlg_->size() == grown && serverSize() == native(grown); }, 5000))
        << "the dialog stayed " << dlg_->width() << " x " << dlg_->height() << " instead of " << grown.width()
        << " x " << grown.height();
    QTest::qWait(300);
    EXPECT_EQ(dlg_->size(), grown) << "and keeps it";
    EXPECT_EQ(dlg_->minimumSize(), grown);
    SaveShot(dlg_.get(), Picture("CNetvolleyDlg-after-an-earlier-size"));
}
