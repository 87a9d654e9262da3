// The real main dialog and the assistant used with the keyboard alone, as a
// person who cannot use a mouse does: Enter presses the focused button (and
// elsewhere the dialog's default one), Ctrl+Tab and Ctrl+PageDown change
// tabs as a click does, and every focusable control shows the focus, the
// skin buttons without changing their face; the focus stays on a row's
// button after its Enter and on the row of tabs after its arrow keys.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "generator/controls/colored_controls.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/assistant/assistant_dialogs.h"
#include "generator/shell/assistant/assistant_flow.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/udp_sink.h"

namespace {

// The focused control's name, for a failure's message.
std::string FocusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName().toStdString() : std::string("(no focus)");
}

using namespace shelltest;

// A key as a person presses it: to the widget with the focus.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    Spin(5);
}

// Tab until the focus is on target (at most 200 presses); whether it got there.
bool TabTo(QWidget* target) {
    for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i) Press(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The pixels whose colour moved by at least 100 of 255 between two pictures
// of one control: a change a person sees at a glance. (Fusion's pale focus
// frame round a radio's text moves none so far; its blue ring round the
// radio's circle about 16.)
QRegion PlainChanges(const QImage& before, const QImage& after) {
    QRegion changed;
    const QImage a = before.convertToFormat(QImage::Format_RGB32),
                 b = after.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size()) return QRect(QPoint(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d >= 100) changed += QRect(x, y, 1, 1);
        }
    return changed;
}

int PixelCount(const QRegion& r) {
    int n = 0;
    for (const QRect& p : r) n += p.width() * p.height();
    return n;
}

class Keyboard : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        app_.m_bSkipStartingAssistant = 1;
        for (int r = 0; r < 16; ++r) g_Context.ReceiverCnx[r].WorkingMode = nv::kModeDisable;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
    }

    // The dialog with the Getting Started offer of a first start.
    void ShowWithOffer() {
        app_.m_bSkipStartingAssistant = 0;
        pages_ = std::make_unique<ShellPages>();
        dlg_ = std::make_unique<CNetvolleyDlg>();
        InstallGettingStarted(*dlg_, [] {});
        ASSERT_TRUE(ShowActiveAndStart(*pages_, *dlg_, app_));
        ASSERT_TRUE(WaitFor(
            [] { return CGettingStarted::Current() && CGettingStarted::Current()->Offer()->isVisible(); }));
        QWidget* offer = CGettingStarted::Current()->Offer();
        offer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(offer, 5000));
    }
    static QDialog* ShownStep() {
        CGettingStarted* run = CGettingStarted::Current();
        if (!run) return nullptr;
        for (QDialog* d : std::initializer_list<QDialog*>{run->Offer(), run->Step1(), run->Step2()})
            if (d && d->isVisible()) return d;
        return nullptr;
    }
    int Tab() const { return dlg_->tabControl()->currentIndex(); }
};

}  // namespace

// The first start's offer: Enter presses Yes once Tab gave it the focus (it
// was No, the dialog's default, whatever had the focus), and the Yes then
// wears the default frame alone. With the focus on the check box Enter is
// the default No; in Step 2/3 Enter on "< Back" goes back.
TEST_F(Keyboard, EnterPressesTheFocusedButtonAndElsewhereTheDefaultOne) {
    const struct {
        const char* focus;
        bool toStep1;  // else the run ends, as after No
    } cases[] = {{"IDOK", true}, {"IDC_GSO_DONT_SHOW", false}, {"IDCANCEL", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        ShowWithOffer();
        if (HasFatalFailure()) return;
        StartingModeSelection* offer = CGettingStarted::Current()->Offer();
        auto* yes = offer->findChild<QPushButton*>("IDOK");
        auto* no = offer->findChild<QPushButton*>("IDCANCEL");
        ASSERT_TRUE(TabTo(offer->findChild<QWidget*>(c.focus)));
        EXPECT_EQ(yes->isDefault(), std::string(c.focus) == "IDOK");
        EXPECT_EQ(no->isDefault(), std::string(c.focus) != "IDOK") << "one default frame at a time";
        if (std::string(c.focus) == "IDOK") SaveShot(offer, "StartingModeSelection-yes-focused");
        Press(Qt::Key_Return);
        if (c.toStep1) {
            ASSERT_NE(ShownStep(), nullptr);
            EXPECT_EQ(ShownStep()->objectName(), "IDD_MONO_OR_MULTI");
            // Two PCs, Next by Enter from the radio (the default), then Back by Enter on it.
            CGettingStarted* run = CGettingStarted::Current();
            ASSERT_TRUE(TabTo(run->Step1()->findChild<QWidget*>("IDC_GS1_TWO_PCS")));
            Press(Qt::Key_Space);
            Press(Qt::Key_Return);
            ASSERT_EQ(ShownStep(), run->Step2());
            ASSERT_TRUE(TabTo(run->Step2()->findChild<QWidget*>("IDC_GS_BACK")));
            Press(Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(ShownStep(), run->Step1());
            run->Step1()->reject();
            Spin(5);
        } else {
            EXPECT_TRUE(WaitFor([] { return CGettingStarted::Current() == nullptr; })) << "No ends the run";
        }
        CloseDialog();
        ResetWorld(app_);
        nv::SetMessageSink(&boxes_);
    }
}

// Ctrl+Tab, Ctrl+PageDown, Ctrl+Shift+Tab and Ctrl+PageUp from a field of
// a page step through the tabs as clicks on them do (the page of the tab
// shows), going round; in scenario mode tab 0, which a click cannot show,
// is passed over.
TEST_F(Keyboard, CtrlTabAndCtrlPageKeysChangeTabsAsAClickDoes) {
    ShowDialog();
    if (HasFatalFailure()) return;
    pages_->SenderParameters()->Destination(0)->setFocus(Qt::TabFocusReason);
    Spin();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                 {Qt::Key_PageDown, Qt::ControlModifier, 2},
                 {Qt::Key_Tab, Qt::ControlModifier, 3},
                 {Qt::Key_Tab, Qt::ControlModifier, 0},
                 {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 3},
                 {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
                 {Qt::Key_PageUp, Qt::ControlModifier, 1},
                 {Qt::Key_PageUp, Qt::ControlModifier, 0}};
    for (const auto& s : steps) {
        Press(s.key, s.modifiers);
        ASSERT_EQ(Tab(), s.tab) << QKeySequence(s.key | s.modifiers).toString().toStdString();
        EXPECT_TRUE(dlg_->TabWidget(s.tab, false)->isVisible()) << s.tab;
    }

    app_.m_bScenarioMode.store(1);
    for (int tab : {1, 2, 3, 1}) {
        Press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(Tab(), tab);
    }
    for (int tab : {3, 2, 1, 3}) {
        Press(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(Tab(), tab);
    }
    EXPECT_TRUE(dlg_->TabWidget(3, true)->isVisible());
    app_.m_bScenarioMode.store(0);
}

// The focus shows on each control a person reaches with Tab: the protocol
// lists, the address icons, the mode radios, the tab control, the row Start
// buttons; a skin button keeps its face: only a dotted frame inside its
// edge changes.
TEST_F(Keyboard, TheFocusShowsOnEveryControlAndSkinButtonsKeepTheirFace) {
    MakeSenderRowReady(0, nv::kProtocolUdp);
    ShowDialog();
    if (HasFatalFailure()) return;
    CSenderParameters* params = pages_->SenderParameters();
    CSenderStatistics* stats = pages_->SenderStatistics();
    const struct {
        const char* name;
        int tab;
        std::function<QWidget*()> control;
    } controls[] = {
        {"protocol", 0, [&] { return params->Protocol(0); }},
        {"address-icon", 0, [&] { return params->InterfaceButton(0); }},
        {"mode-radio", 0, [&] { return params->UnitaryRadio(); }},
        {"browse", 0, [&] { return params->Browse(0); }},
        {"tabs", 0, [&] { return dlg_->tabControl(); }},
        {"row-start", 1, [&] { return stats->StartButton(0); }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        dlg_->tabControl()->setCurrentIndex(c.tab);
        Spin();
        QWidget* control = c.control();
        ASSERT_TRUE(control->isEnabled() && control->isVisible());
        dlg_->setFocus();
        Spin();
        const QImage without = control->grab().toImage();
        ASSERT_TRUE(TabTo(control)) << "not reached with Tab";
        const QImage with = control->grab().toImage();
        const QRegion changed = PlainChanges(without, with);
        EXPECT_GE(PixelCount(changed), 20) << "the focus hardly shows";
        SaveShot(dlg_.get(), std::string("CNetvolleyDlg-focus-") + c.name);
        if (!qobject_cast<CxSkinButton*>(control)) continue;
        // Everything but the frame's dots stays as it was.
        const QRect frame = control->rect().adjusted(3, 3, -3, -3);
        const QRegion ring = QRegion(frame) - QRegion(frame.adjusted(1, 1, -1, -1));
        EXPECT_TRUE((changed - ring).isEmpty())
            << "the face changed at " << (changed - ring).boundingRect().x() << ","
            << (changed - ring).boundingRect().y();
    }
}

// Enter on a row's "Start #01" starts the row and leaves the focus on its
// button, now "Stop #01", so that the next Enter stops the row (the check
// of the row's destination does not hand the focus to the main button, which
// then reads "Start Receiver"). Left and Right on the row of tabs go from tab
// to tab, the focus staying on the row; a click on a tab still gives it to
// the main Start button.
TEST_F(Keyboard, ARowsButtonAndTheRowOfTabsKeepTheFocusAfterTheirKeys) {
    nvtest::UdpSink sink(4 << 20);
    PacedSenderRow(0, sink.port(), nv::kProtocolUdp, 6000);  // 100 a second for 60 s
    CnxParameters& rx = g_Context.ReceiverCnx[0];            // a receiver row ready to start
    nv::CopyToField(rx.Address, "ANY_ADDRESS");
    rx.Port = nvtest::FreeUdpLoopbackPort();
    rx.Protocol = nv::kProtocolUdp;
    rx.WorkingMode = nv::kModeAbsorber;
    ShowDialog();
    if (HasFatalFailure()) return;
    CSenderStatistics* stats = pages_->SenderStatistics();
    CxSkinButton* row = stats->StartButton(0);
    QWidget* start = dlg_->findChild<QWidget*>("IDC_START_ALL");
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();

    ASSERT_TRUE(TabTo(row));
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return sink.Drain() > 0; })) << "row #01 sends";
    EXPECT_EQ(QApplication::focusWidget(), row);
    EXPECT_EQ(row->text().toStdString(), "Stop #01");
    SaveShot(dlg_.get(), "CNetvolleyDlg-focus-after-row-start");
    Press(Qt::Key_Return);
    EXPECT_TRUE(WaitFor([] { return g_RuntimeStatistics.Cnx[0].Running.load() == 0; })) << "the row stops";
    EXPECT_TRUE(WaitFor([&] { return row->text() == "Start #01"; }));
    EXPECT_EQ(QApplication::focusWidget(), row) << FocusName();
    EXPECT_FALSE(pages_->Receiver()->m_bReceiving) << "the receiver part was started instead";

    ASSERT_TRUE(TabTo(dlg_->tabControl()));
    const struct {
        Qt::Key key;
        int tab;
    } keys[] = {
        {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2}, {Qt::Key_Left, 1}, {Qt::Key_Left, 0}};
    for (const auto& k : keys) {
        Press(k.key);
        ASSERT_EQ(Tab(), k.tab);
        EXPECT_TRUE(dlg_->TabWidget(k.tab, false)->isVisible()) << k.tab;
        EXPECT_EQ(QApplication::focusWidget(), dlg_->tabControl()) << k.tab;
    }
    ASSERT_TRUE(start->isEnabled());
    QTabBar* tabs = dlg_->tabControl();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    Spin();
    EXPECT_EQ(Tab(), 1);
    EXPECT_EQ(QApplication::focusWidget(), start) << "a click moves the focus as before";
}

// Start and Stop of a whole part pressed by key keep the focus in that part:
// Enter on "Start Receiving Traffic" starts the receiver and leaves the
// focus on "Stop Receiving Traffic", whose Enter stops it (the main Start
// button, which took the focus, would start the sender rows); the same with
// "Start All Connections" and "Stop All Connections" on the sender page
// (where the next Enter started the receiver part). A click keeps it too.
TEST_F(Keyboard, StartAndStopOfEachPartKeepTheFocusInThatPart) {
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
    const auto senderRunning = [] { return g_RuntimeStatistics.Cnx[0].Running.load() != 0; };

    dlg_->tabControl()->setCurrentIndex(2);
    Spin();
    ASSERT_TRUE(TabTo(startRx));
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return receiver->m_bReceiving != 0; })) << "the receiver starts";
    EXPECT_EQ(QApplication::focusWidget(), stopRx);
    SaveShot(dlg_.get(), "CNetvolleyDlg-focus-after-start-receiving");
    Press(Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return receiver->m_bReceiving == 0; })) << "the next Enter stops it";
    EXPECT_FALSE(senderRunning()) << "the sender rows were started instead";
    EXPECT_EQ(QApplication::focusWidget(), startRx);
    QTest::mouseClick(startRx, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return receiver->m_bReceiving != 0; }));
    EXPECT_EQ(QApplication::focusWidget(), stopRx) << "after a click";
    QTest::mouseClick(stopRx, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return receiver->m_bReceiving == 0; }));

    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    ASSERT_TRUE(WaitFor([&] { return startAll->isEnabled(); }));
    ASSERT_TRUE(TabTo(startAll));
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return sink.Drain() > 0; })) << "the sender rows start";
    EXPECT_EQ(QApplication::focusWidget(), stopAll);
    Press(Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return !senderRunning(); })) << "the next Enter stops them";
    EXPECT_EQ(receiver->m_bReceiving, 0) << "the receiver part was started instead";
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == startAll; }));
}
