/*
 * Exercises the skinned push button through a fixture that installs global application state:
 * start-up finished, a main window that parents every button, and a start/stop updater that counts
 * its calls. Tests cover which states show the face colour, the caption offset on the main start
 * and stop buttons, and the disabled caption's grey and highlight copies. They also cover mouse
 * tracking, the start-up and main-button rules for enabling, requests sent from other threads, and
 * check state per button kind. Pixel checks rely on exact colours, so every button is made with
 * anti-aliasing off and with distinct face and text colours. TearDown resets the globals so later
 * tests see defaults.
 */
#include "generator/controls/skin_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

using nv::controls::SetStartupFinished;

constexpr std::uint32_t kFace = 0xFCFCF8;
constexpr std::uint32_t kText = 0x0000FF;

// First row (from the top) holding a pixel of the colour, if any.
std::optional<int> FirstRow(const QImage& img, std::uint32_t color) {
    // Scans top to bottom one full-width row at a time, so the result is the topmost row with the
    // colour. FirstColumn does the same left to right with full-height columns.
    for (int y = 0; y < img.height(); ++y)
        if (nvtest::AnyPixel(img, QRect(0, y, img.width(), 1), color)) return y;
    return std::nullopt;
}
std::optional<int> FirstColumn(const QImage& img, std::uint32_t color) {
    for (int x = 0; x < img.width(); ++x)
        if (nvtest::AnyPixel(img, QRect(x, 0, 1, img.height()), color)) return x;
    return std::nullopt;
}

class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStartupFinished(true);
        nv::controls::SetMainWindow(&main);
        // Each call the buttons route to the start/stop updater bumps updates, letting tests count
        // such calls.
        nv::controls::SetStartStopUpdater([this] { ++updates; });
        main.resize(400, 200);
    }
    void TearDown() override {
        SetStartupFinished(false);
        nv::controls::SetMainWindow(nullptr);
        nv::controls::SetStartStopUpdater({});
    }
    // Buttons are children of main, so any a test does not delete are freed with the fixture. An
    // id of 0 leaves the control id unset.
    CxSkinButton* Make(const QString& caption, QSize size, int id = 0) {
        auto* b = new CxSkinButton(caption, &main);
        b->PreSubclassWindow(CxSkinButton::BS_PUSHBUTTON);
        b->resize(size);
        if (id) nv::SetCtrlId(b, id);
        QFont f = b->font();
        // Without anti-aliasing the caption pixels are exactly kText, which FirstRow and
        // FirstColumn need because they match colours exactly.
        f.setStyleStrategy(QFont::NoAntialias);
        b->setFont(f);
        b->SetFaceColor(kFace);
        b->SetTextColor(kText);
        return b;
    }
    QWidget main;
    int updates = 0;
};

TEST_F(SkinButtonTest, FaceShowsOnlyInTheNormalState) {
    const std::uint32_t btnFace = nv::GetSysColor(nv::SysColor::BtnFace);
    // If the two colours matched, the normal case could not be told from the others.
    ASSERT_NE(btnFace, kFace);
    struct Case {
        const char* state;
        std::uint32_t expected;
    } cases[] = {{"normal", kFace}, {"pressed", btnFace}, {"disabled", btnFace}, {"checked", btnFace}};
    for (const auto& c : cases) {
        CxSkinButton* b = Make(QStringLiteral("Start #01"), QSize(90, 40));
        const std::string s = c.state;
        if (s == "pressed") b->setDown(true);
        if (s == "disabled") b->setEnabled(false);
        if (s == "checked") {
            // A checked look needs a check-box kind, since a push button ignores SetCheck, as
            // CheckStateByKind shows.
            b->PreSubclassWindow(CxSkinButton::BS_AUTOCHECKBOX);
            b->SetCheck(1);
        }
        const QImage img = nvtest::Grab(b);
        // The point (6, 34) lies inside the 90 by 40 button near its lower left, away from the
        // caption.
        EXPECT_EQ(nvtest::PixelRef(img, 6, 34), c.expected) << c.state;
        delete b;
    }
}

TEST_F(SkinButtonTest, CaptionOffsetsOnMainAndOtherButtons) {
    struct Case {
        const char* caption;
        int id;
        int width;
        int offset;
    } cases[] = {
        {"Start Sender", CxSkinButton::kMainStartId, 200, 10},
        {"Start Sender and\nReceiver", CxSkinButton::kMainStartId, 100, 3},
        {"Stop Sender", CxSkinButton::kMainStopId, 200, 10},
        {"Start Sender", 1495, 200, 3},
    };
    // The offset is 10 only for a main start or stop button wide enough for its caption. The
    // two-line caption on a 100-pixel main button gives 3, and so does any other id.
    for (const auto& c : cases) {
        CxSkinButton* b = Make(QString::fromLatin1(c.caption), QSize(c.width, 60), c.id);
        EXPECT_EQ(b->CaptionOffset(), c.offset) << c.caption;
        delete b;
    }
    // On screen: a narrow main caption stands 7 pixels lower than the same
    // caption on another button.
    CxSkinButton* mainButton = Make(QStringLiteral("Start Sender"), QSize(200, 60), CxSkinButton::kMainStartId);
    CxSkinButton* other = Make(QStringLiteral("Start Sender"), QSize(200, 60), 1495);
    const auto mainTop = FirstRow(nvtest::Grab(mainButton), kText);
    const auto otherTop = FirstRow(nvtest::Grab(other), kText);
    ASSERT_TRUE(mainTop && otherTop);
    // 7 is the difference of the offsets traced above, 10 minus 3, so the offset moves the caption
    // down by exactly that many pixels.
    EXPECT_EQ(*mainTop - *otherTop, 7);
}

TEST_F(SkinButtonTest, DisabledCaptionIsGreyWithAHighlightCopyOneRightOneDown) {
    CxSkinButton* enabled = Make(QStringLiteral("Stop"), QSize(90, 40));
    CxSkinButton* disabled = Make(QStringLiteral("Stop"), QSize(90, 40));
    disabled->setEnabled(false);
    const std::uint32_t grey = nv::GetSysColor(nv::SysColor::GrayText);
    const std::uint32_t light = nv::GetSysColor(nv::SysColor::BtnHighlight);
    const QImage on = nvtest::Grab(enabled);
    const QImage off = nvtest::Grab(disabled);
    const auto textTop = FirstRow(on, kText);
    // Inside the edge only: the edge has its own light and dark lines.
    const QRect inside = off.rect().adjusted(3, 3, -3, -3);
    const QImage offInside = off.copy(inside);
    const auto greyTop = FirstRow(offInside, grey);
    const auto lightTop = FirstRow(offInside, light);
    ASSERT_TRUE(textTop && greyTop && lightTop);
    // greyTop is counted in the cropped image, so adding the crop's top brings it back to button
    // coordinates. There the grey caption starts on the same row as the enabled one.
    EXPECT_EQ(*greyTop + inside.top(), *textTop);
    EXPECT_EQ(*lightTop, *greyTop + 1);
    const auto greyLeft = FirstColumn(offInside, grey);
    const auto lightLeft = FirstColumn(offInside, light);
    ASSERT_TRUE(greyLeft && lightLeft);
    EXPECT_EQ(*lightLeft, *greyLeft + 1);
    // This check runs on the whole grab, edge included.
    EXPECT_FALSE(FirstRow(off, kText)) << "the text colour is not used when disabled";
}

TEST_F(SkinButtonTest, PressDragOffAndReleaseOutsideSendsNoClick) {
    // The main window is shown so the button is visible and receives the mouse events QTest sends.
    main.show();
    CxSkinButton* b = Make(QStringLiteral("Start All"), QSize(90, 40));
    b->move(10, 10);
    b->show();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(b->isDown());
    EXPECT_TRUE(b->m_bLButtonDown);
    EXPECT_EQ(b->GetState() & CxSkinButton::BST_PUSHED, CxSkinButton::BST_PUSHED);
    // The point (200, 20) lies to the right of the 90-pixel-wide button.
    QTest::mouseMove(b, QPoint(200, 20));
    EXPECT_FALSE(b->isDown()) << "off the button it pops up";
    QTest::mouseMove(b, QPoint(20, 20));
    EXPECT_TRUE(b->isDown()) << "back over it, it is pushed again";
    QTest::mouseMove(b, QPoint(200, 20));
    // Releasing outside clears the pressed flag and sends no clicked, even though the press began
    // on the button.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(b->m_bLButtonDown);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);

    // A double click acts as a second press.
    QSignalSpy pressed(b, &QAbstractButton::pressed);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 20));
    // The double-click event is sent between the click and a release, so pressed counts the
    // click's press plus this one, giving 2.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(20, 20), b->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &dbl);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(pressed.count(), 2);
}

TEST_F(SkinButtonTest, EnablingIsIgnoredBeforeStartUpAndLeftToTheRulesOnMainButtons) {
    CxSkinButton* b = Make(QStringLiteral("Start #01"), QSize(90, 40), 1490);
    CxSkinButton* start = Make(QStringLiteral("Start Sender and\nReceiver"), QSize(90, 40), CxSkinButton::kMainStartId);

    SetStartupFinished(false);
    // Before start-up the call returns true, as it does for a disabled window, but changes
    // nothing.
    EXPECT_TRUE(b->EnableWindow(false));
    EXPECT_TRUE(b->isEnabled()) << "unchanged before start-up has finished";
    // Before start-up even the main button's call does not reach the updater.
    EXPECT_TRUE(start->EnableWindow(false));
    EXPECT_EQ(updates, 0);

    SetStartupFinished(true);
    EXPECT_FALSE(b->EnableWindow(false)) << "was enabled";
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(b->EnableWindow(true)) << "was disabled";
    EXPECT_TRUE(b->isEnabled());

    // After start-up a main button keeps its enabled state and calls the start/stop updater once
    // instead.
    EXPECT_TRUE(start->EnableWindow(false));
    EXPECT_TRUE(start->isEnabled()) << "the main dialog's rules decide";
    EXPECT_EQ(updates, 1);

    // The application's own flag, when given as a source, is the one read.
    bool appStartupFinished = false;
    // This source overrides the flag set to true above, so while appStartupFinished is false the
    // button again ignores the call.
    nv::controls::SetStartupFinishedSource([&appStartupFinished] { return appStartupFinished; });
    EXPECT_TRUE(b->EnableWindow(false));
    EXPECT_TRUE(b->isEnabled());
    appStartupFinished = true;
    b->EnableWindow(false);
    EXPECT_FALSE(b->isEnabled());
    // Clearing the source makes the flag the one read again, and TearDown resets that flag.
    nv::controls::SetStartupFinishedSource({});
}

TEST_F(SkinButtonTest, CallsFromAnotherThreadReachTheButtonInOrder) {
    CxSkinButton* b = Make(QStringLiteral("Start #02"), QSize(90, 40), 15042);
    std::uint32_t firstPrevious = 0;
    std::thread worker([&] {
        // From a non-GUI thread the setter still returns the current colour at once, here kFace,
        // while the change itself is queued.
        firstPrevious = b->SetFaceColor(0x111111);
        b->SetFaceColor(0x222222);
        b->EnableWindow(false);
        b->EnableWindow(true);
        b->EnableWindow(false);
    });
    worker.join();
    EXPECT_EQ(firstPrevious, kFace);
    EXPECT_EQ(b->FaceColor(), kFace) << "applied on the GUI thread only";
    // The button is also still enabled, because the three EnableWindow calls are queued as well.
    EXPECT_TRUE(b->isEnabled());
    // A later call on the GUI thread wins over requests still queued.
    EXPECT_EQ(b->SetTextColor(0x333333), kText);
    // 0x444444 is queued here and is still pending when the GUI thread sets 0x555555.
    std::thread late([&] { b->SetTextColor(0x444444); });
    late.join();
    b->SetTextColor(0x555555);
    // Delivering the queue applies the worker's requests in the order sent. The face ends at
    // 0x222222, and the last EnableWindow(false) leaves the button disabled.
    QApplication::processEvents();
    EXPECT_EQ(b->FaceColor(), 0x222222u);
    EXPECT_EQ(b->TextColor(), 0x555555u);
    EXPECT_FALSE(b->isEnabled());
}

TEST_F(SkinButtonTest, CheckStateByKind) {
    CxSkinButton* push = Make(QStringLiteral("p"), QSize(40, 20));
    push->SetCheck(1);
    // A push button keeps no check state.
    EXPECT_EQ(push->GetCheck(), 0);

    CxSkinButton* box = Make(QStringLiteral("c"), QSize(40, 20));
    box->PreSubclassWindow(CxSkinButton::BS_CHECKBOX);
    EXPECT_EQ(box->m_nButtonKind, 2);
    // BS_CHECKBOX toggles on a click and on Space, here from 0 to 1 and back to 0.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box->GetCheck(), 1);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->GetCheck(), 0);

    CxSkinButton* r1 = Make(QStringLiteral("r1"), QSize(40, 20));
    CxSkinButton* r2 = Make(QStringLiteral("r2"), QSize(40, 20));
    CxSkinButton* r3 = Make(QStringLiteral("r3"), QSize(40, 20));
    for (auto* r : {r1, r2, r3}) r->PreSubclassWindow(CxSkinButton::BS_AUTORADIOBUTTON);
    EXPECT_EQ(r1->m_nButtonKind, 4);
    // SetGroup(1) on r3 starts a new group at r3, so r1 and r2 share one group and r3 stands
    // alone.
    r3->SetGroup(1);
    for (auto* r : {r2, r3, r1}) {
        r->SetCheck(1);
        // processEvents after each call lets anything SetCheck queued finish before the next radio
        // is checked.
        QApplication::processEvents();
    }
    EXPECT_EQ(r1->GetCheck(), 1);
    // r1, checked last, unchecked r2 in the group they share.
    EXPECT_EQ(r2->GetCheck(), 0) << "unchecked by its group";
    EXPECT_EQ(r3->GetCheck(), 1) << "another group";
}

}  // namespace
