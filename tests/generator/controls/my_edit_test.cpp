/*
 * Drives CMyEdit through Qt's test helpers to check its integer and hex key filtering, its
 * clipboard, input method and drag rules, its judging of a value when focus leaves or Enter is
 * pressed, its colours, and the count of refused fields per dialog that greys the OK button.
 * TestDialog builds a shown dialog with a default OK button and a second line edit that takes
 * focus away. MyEditTest swaps the beep for a counter before each test and clears it after. Each
 * field is set up by writing its public flag members before any input reaches it. Either
 * CheckRange or a focus change then judges the text and updates g_InvalidFields.
 */
#include "generator/controls/my_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "generator/controls/control_id.h"
#include "generator/controls/fields/invalid_fields.h"
#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

// A dialog with an OK button and number fields, shown so that focus works.
struct TestDialog {
    // Owns the dialog. Every field and button below is parented to it, so resetting this pointer
    // destroys them too, as the per-dialog count test does on purpose.
    std::unique_ptr<QDialog> dlg = std::make_unique<QDialog>();
    QPushButton* ok = nullptr;
    // Gives focus somewhere to go, so that leaving a field, which is when the field judges its
    // text, can be triggered.
    QLineEdit* other = nullptr;

    TestDialog() {
        auto* layout = new QVBoxLayout(dlg.get());
        other = new QLineEdit(dlg.get());
        layout->addWidget(other);
        ok = new QPushButton(QStringLiteral("OK"), dlg.get());
        ok->setObjectName(QStringLiteral("IDOK"));
        // As the default button, it is clicked by Enter. The Enter tests count QDialog::accepted
        // through the connection below to see whether Enter reached the dialog.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dlg.get(), &QDialog::accept);
        layout->addWidget(ok);
    }
    // Builds a filtered integer field that beeps and turns red when refused, with the range
    // 1..65535. Empty text, "0" and "65536" are therefore all refused in the tests that use it.
    CMyEdit* AddPortField() {
        auto* f = new CMyEdit(dlg.get());
        // The chained assignment sets all three flags to 1. m_bKeyFilter is the flag that makes
        // typed characters pass through the digit filter.
        f->m_bFilterOn = f->m_bKeyFilter = f->m_bIntegerField = 1;
        f->m_bBeepAndRed = 1;
        f->m_fMin = 1;
        f->m_fMax = 65535;
        dlg->layout()->addWidget(f);
        return f;
    }
    // Focus changes and their judging need an active window. The expectation fails the test early
    // if the window never becomes active, rather than leaving the later focus checks to fail
    // confusingly.
    void Show() {
        dlg->show();
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
};

class MyEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        beeps = 0;
        // The hook counts beeps instead of sounding them, so tests can assert exactly how many
        // refusals beeped.
        CMyEdit::SetBeep([this] { ++beeps; });
    }
    // Clears the static hook so that no later code calls a lambda bound to this destroyed fixture.
    void TearDown() override { CMyEdit::SetBeep({}); }
    // processEvents lets the focus-in and focus-out handlers run before the next assertion,
    // including the judging that happens when a field is left.
    void Focus(QWidget* w) {
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    int beeps = 0;
};

TEST_F(MyEditTest, TypedCharactersAreFilteredByFieldKind) {
    struct Case {
        const char* name;
        bool hex;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"integer drops letters", false, "a1b2.-3", "123"},
        {"hex takes hex digits only", true, "g1FzA", "1FA"},
    };
    // Each case gets its own dialog and field, so text typed in one case never carries into the
    // next.
    for (const auto& c : cases) {
        TestDialog d;
        auto* f = new CMyEdit(d.dlg.get());
        f->m_bFilterOn = f->m_bKeyFilter = 1;
        if (c.hex) {
            f->m_bHexField = 1;
        } else {
            f->m_bIntegerField = 1;
        }
        // Integer case: from "a1b2.-3", the letters, '.' and '-' are refused one by one, leaving
        // "123". Hex case: from "g1FzA", 'g' and 'z' are refused, leaving "1FA".
        QTest::keyClicks(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(f->text().toStdString(), c.expected) << c.name;
        // Backspace is not filtered. It removes one character, so "123" becomes two long and "1FA"
        // becomes two long.
        QTest::keyClick(f, Qt::Key_Backspace);
        EXPECT_EQ(f->text().size(), static_cast<int>(strlen(c.expected)) - 1) << c.name << ": backspace passes";
    }
}

TEST_F(MyEditTest, ClipboardShortcutsPasteOnlyWhatTypingWouldTake) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    QClipboard* clip = QApplication::clipboard();
    f->setText(QStringLiteral("12"));
    f->selectAll();
    clip->setText(QStringLiteral("999"));
    // All of "999" would pass the filter, so it replaces the selected "12" whole.
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QStringLiteral("999"));
    // A text holding one refused character is refused whole, by either key.
    clip->setText(QStringLiteral("1x"));
    for (auto [key, mods] : {std::pair{Qt::Key_V, Qt::ControlModifier}, std::pair{Qt::Key_Insert, Qt::ShiftModifier}}) {
        // Selecting all before each try means an accepted paste would replace "999". The unchanged
        // text therefore shows the paste was refused.
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f, key, mods);
        EXPECT_EQ(f->text(), QStringLiteral("999"));
    }
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    // Copy and cut are not filtered. Cut empties the field, and undo brings back "999" even though
    // the field holds a filter.
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), QStringLiteral("999"));
    QTest::keyClick(f, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QString());
    QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f->text(), QStringLiteral("999"));

    // Input methods and drag and drop take no other way in.
    f->clear();
    QInputMethodEvent ime;
    // Unlike a paste, a committed input method string is filtered character by character. "4a2"
    // loses only the 'a' and becomes "42".
    ime.setCommitString(QStringLiteral("4a2"));
    QApplication::sendEvent(f, &ime);
    EXPECT_EQ(f->text(), QStringLiteral("42"));
    QMimeData mime;
    mime.setText(QStringLiteral("777"));
    // The field ignores the drag enter, so no drop can follow and dropped text never reaches it.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f, &enter);
    EXPECT_FALSE(enter.isAccepted());

    // The same shortcuts work in a field without the filter.
    CMyEdit plain(d.dlg.get());
    plain.setText(QStringLiteral("ab"));
    plain.selectAll();
    clip->setText(QStringLiteral("9x9"));
    QTest::keyClick(&plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain.text(), QStringLiteral("9x9"));
}

TEST_F(MyEditTest, ContextMenuOnlyWhenAllowedAndItsPasteIsFiltered) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    d.Show();
    // Sends a mouse-reason context menu event and returns the menu Qt then shows as the active
    // popup, or null if no menu opened.
    auto menuAfterRightClick = [&] {
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(2, 2), f->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(f, &ev);
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    // m_bContextMenu has not been set yet, so a right click opens no menu.
    EXPECT_EQ(menuAfterRightClick(), nullptr);

    f->m_bContextMenu = 1;
    f->clear();
    // The menu's Paste meets the typing rule: refused whole, or taken whole.
    for (auto [clip, after] : {std::pair{"4x5 6", ""}, std::pair{"456", "456"}}) {
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        QMenu* menu = menuAfterRightClick();
        ASSERT_NE(menu, nullptr);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions()) {
            // The match is made on the "&Paste" text prefix. If several actions matched, the loop
            // would keep the last one.
            if (a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
        }
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        // The menu is closed so that the next pass sees the new menu as the active popup, not this
        // one.
        menu->close();
        EXPECT_EQ(f->text(), QString::fromLatin1(after)) << clip;
    }
}

TEST_F(MyEditTest, EmptyFieldLeftIsRefusedAndCorrectedFieldReleasesOk) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    d.Show();
    Focus(f);
    // Both letters are refused, so the field is still empty when it is left.
    QTest::keyClicks(f, QStringLiteral("ab"));
    EXPECT_TRUE(f->text().isEmpty());
    // Leaving the empty field writes "0". Zero is below m_fMin of 1, so the field beeps once,
    // shows red and greys OK.
    Focus(d.other);
    EXPECT_EQ(f->text(), QStringLiteral("0"));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(f->m_bShownInvalid);
    // This is the same value the colour table below expects for a field flagged m_bShownInvalid.
    EXPECT_EQ(f->TextColor(), 0x0000FFu);
    EXPECT_FALSE(d.ok->isEnabled());

    Focus(f);
    f->selectAll();
    // Typing "80" clears the red at once. The field stays in the dialog's count until it is judged
    // again on leaving.
    QTest::keyClicks(f, QStringLiteral("80"));
    EXPECT_FALSE(f->m_bShownInvalid) << "typing clears the red at once";
    EXPECT_FALSE(d.ok->isEnabled()) << "still counted until judged";
    Focus(d.other);
    EXPECT_TRUE(d.ok->isEnabled());
    // The dialog's entry in the count drops back to zero once its only refused field passes.
    EXPECT_EQ(g_InvalidFields.Count(d.dlg.get()), 0);
}

// Enter on an empty field writes the minimum "1" rather than the "0" written on leaving, so the
// field passes without a beep. Focus then moves on and the Enter reaches the dialog.
TEST_F(MyEditTest, EnterOnEmptyFieldTakesTheMinimumAndMovesFocusToTheDialog) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    QSignalSpy accepted(d.dlg.get(), &QDialog::accepted);
    d.Show();
    Focus(f);
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_EQ(f->text(), QStringLiteral("1"));
    EXPECT_FALSE(f->m_bShownInvalid);
    EXPECT_FALSE(f->hasFocus());
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(accepted.count(), 1) << "Enter goes on to the dialog";
}

TEST_F(MyEditTest, RefusedEnterKeepsFocusAndTheDialogOpen) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    QSignalSpy accepted(d.dlg.get(), &QDialog::accepted);
    d.Show();
    Focus(f);
    // 70000 is above m_fMax of 65535. Enter therefore refuses it, keeps focus in the field, and
    // leaves the greyed OK unclicked.
    QTest::keyClicks(f, QStringLiteral("70000"));
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_TRUE(f->m_bShownInvalid);
    EXPECT_TRUE(f->hasFocus());
    EXPECT_EQ(accepted.count(), 0) << "OK is grey, so Enter does not accept";
}

TEST_F(MyEditTest, TwoRefusedFieldsInTwoDialogsAreCountedApart) {
    TestDialog a, b;
    CMyEdit* a1 = a.AddPortField();
    CMyEdit* a2 = a.AddPortField();
    CMyEdit* b1 = b.AddPortField();
    for (CMyEdit* f : {a1, a2, b1}) {
        // Setting "0" and calling CheckRange refuses each field, because 0 is below the minimum of
        // 1. Each dialog counts only its own fields: two in a, one in b.
        f->setText(QStringLiteral("0"));
        f->CheckRange(0);
    }
    EXPECT_EQ(g_InvalidFields.Count(a.dlg.get()), 2);
    EXPECT_EQ(g_InvalidFields.Count(b.dlg.get()), 1);
    EXPECT_FALSE(a.ok->isEnabled());
    EXPECT_FALSE(b.ok->isEnabled());

    a1->setText(QStringLiteral("5"));
    a1->CheckRange(0);
    EXPECT_FALSE(a.ok->isEnabled()) << "one refused field left";
    a2->setText(QStringLiteral("5"));
    a2->CheckRange(0);
    EXPECT_TRUE(a.ok->isEnabled());
    EXPECT_FALSE(b.ok->isEnabled()) << "the other dialog's fields still count";

    // A dialog that goes away with refused fields frees its entry.
    const QObject* key = b.dlg.get();
    b.dlg.reset();
    EXPECT_EQ(g_InvalidFields.Count(key), 0);
}

TEST_F(MyEditTest, ValuesAreJudgedAsSixtyFourBitNumbersNeverWrapped) {
    // Each case sets either the float maximum or the integer maximum and leaves the other at -1.
    // The refused texts sit one above the limit, or are values that would come back under it if
    // wrapped to 32 or 64 bits.
    struct Case {
        const char* text;
        float max;
        std::int32_t intMax;
        bool refused;
    } cases[] = {
        {"65535", 65535, -1, false},
        {"65536", 65535, -1, true},
        {"4294967297", 65535, -1, true},  // 2^32 + 1 would wrap to 1
        {"99999999", -1, 99999999, false},
        {"100000000", -1, 99999999, true},
        {"99999999999999999999999", -1, 99999999, true},  // beyond 64 bits
        {"18446744073709551617", -1, 99999999, true},     // 2^64 + 1
    };
    for (const auto& c : cases) {
        TestDialog d;
        CMyEdit* f = d.AddPortField();
        f->m_fMax = c.max;
        f->m_nIntMax = c.intMax;
        f->setText(QString::fromLatin1(c.text));
        f->CheckRange(0);
        // Each case has its own dialog, so OK is enabled exactly when this one field is not
        // counted.
        EXPECT_EQ(f->m_bCountedInvalid != 0, c.refused) << c.text;
        EXPECT_EQ(d.ok->isEnabled(), !c.refused) << c.text;
    }
}

TEST_F(MyEditTest, EnablingRejudgesAndADisabledFieldNeverCounts) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    f->setText(QStringLiteral("0"));
    // "0" is below the minimum, so this refusal accounts for the single beep the rest of the test
    // keeps.
    f->CheckRange(0);
    ASSERT_TRUE(f->m_bCountedInvalid);
    ASSERT_EQ(beeps, 1);

    // EnableWindow returns whether the field was disabled before the call. Disabling removes the
    // field from the count, which lets OK come back.
    EXPECT_FALSE(f->EnableWindow(false)) << "was enabled";
    EXPECT_FALSE(f->m_bCountedInvalid);
    EXPECT_TRUE(d.ok->isEnabled());
    // Enabling judges the text again. "0" is still refused, so the field is counted again and OK
    // greys.
    EXPECT_TRUE(f->EnableWindow(true)) << "was disabled";
    EXPECT_TRUE(f->m_bCountedInvalid) << "enabled and still refused";
    EXPECT_FALSE(d.ok->isEnabled());
    // Enabling a field that is already enabled returns false and must not count it a second time.
    // The dialog's count stays at 1.
    EXPECT_TRUE(f->EnableWindow(true) == false);
    EXPECT_TRUE(f->m_bCountedInvalid) << "enabling an enabled refused field keeps it counted";
    EXPECT_EQ(g_InvalidFields.Count(d.dlg.get()), 1);

    // Qt's own enabling, for instance of a whole group, is judged the same way.
    d.dlg->setEnabled(false);
    EXPECT_FALSE(f->m_bCountedInvalid);
    d.dlg->setEnabled(true);
    EXPECT_TRUE(f->m_bCountedInvalid);
    EXPECT_EQ(beeps, 1) << "re-judging on enabling does not beep";

    // An OK button that the dialog greyed for its own reasons stays grey when
    // Qt passes an enabling down to a field that is fine.
    f->setText(QStringLiteral("5"));
    f->CheckRange(0);
    ASSERT_TRUE(d.ok->isEnabled());
    d.ok->setEnabled(false);
    d.other->parentWidget()->setEnabled(false);
    d.other->parentWidget()->setEnabled(true);
    // Qt keeps an explicitly disabled button disabled through its parent's toggle. The check is
    // that the field, being fine, does not re-enable OK.
    EXPECT_FALSE(d.ok->isEnabled());
}

TEST_F(MyEditTest, EnablingFromAnotherThreadRunsOnTheGuiThreadInOrder) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    f->setText(QStringLiteral("0"));
    f->CheckRange(0);
    // f is captured by pointer and the worker is joined before the test ends. The three calls are
    // posted for the GUI thread, not run on the worker.
    std::thread worker([f] {
        f->EnableWindow(false);
        f->EnableWindow(true);
        f->EnableWindow(false);
    });
    worker.join();
    EXPECT_TRUE(f->isEnabled()) << "nothing ran on the worker";
    // Processing events runs the queued calls in their posted order, so the last one, a disable,
    // decides the state. A disabled field is not counted, so OK is enabled.
    QApplication::processEvents();
    EXPECT_FALSE(f->isEnabled());
    EXPECT_FALSE(f->m_bCountedInvalid);
    EXPECT_TRUE(d.ok->isEnabled());
}

TEST_F(MyEditTest, EmptyHexFieldBecomesDoubleZero) {
    TestDialog d;
    auto* f = new CMyEdit(d.dlg.get());
    f->m_bFilterOn = f->m_bKeyFilter = 1;
    f->m_bHexField = 1;
    // With a maximum length of 2, both leaving the empty field and pressing Enter on it give "00".
    f->setMaxLength(2);
    d.dlg->layout()->addWidget(f);
    d.Show();
    Focus(f);
    Focus(d.other);
    EXPECT_EQ(f->text(), QStringLiteral("00"));
    f->clear();
    Focus(f);
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_EQ(f->text(), QStringLiteral("00"));
}

TEST_F(MyEditTest, ColoursFollowRowsAndFlags) {
    QDialog receiverPage;
    // The cases on receiverPage use control IDs that their comments place in numbered rows, so
    // those fields get row backgrounds. The fields on other get white, or the button face colour
    // when m_bGreyBackground is set.
    nv::SetCtrlId(&receiverPage, 130);
    QDialog other;
    struct Case {
        QDialog* dlg;
        int id;
        bool enabled;
        std::uint8_t navy, red, green, grey, shown;
        std::uint32_t text, back;
    } cases[] = {
        {&receiverPage, 1003, true, 0, 0, 0, 0, 0, 0x000000, 0xF7F7F7},   // row #01
        {&receiverPage, 1020, false, 1, 0, 0, 0, 0, 0x800000, 0xE4E4E4},  // row #02, disabled
        {&receiverPage, 1199, true, 1, 0, 0, 0, 1, 0x0000FF, 0xE4E4E4},   // row #16 refused
        {&other, 2000, true, 0, 0, 1, 0, 0, 0x009000, 0xFFFFFF},
        {&other, 2000, true, 1, 1, 0, 0, 0, 0x0000FF, 0xFFFFFF},
        {&other, 2000, true, 1, 0, 0, 1, 0, 0x800000, nv::GetSysColor(nv::SysColor::BtnFace)},
    };
    for (const auto& c : cases) {
        // Each field is parented to a stack dialog and is destroyed with it when the test returns.
        auto* f = new CMyEdit(c.dlg);
        nv::SetCtrlId(f, c.id);
        f->setEnabled(c.enabled);
        f->m_bNavyText = c.navy;
        f->m_bRedText = c.red;
        f->m_bGreenText = c.green;
        f->m_bGreyBackground = c.grey;
        f->m_bShownInvalid = c.shown;
        EXPECT_EQ(f->TextColor(), c.text) << c.id;
        EXPECT_EQ(f->BackColor(), c.back) << c.id;
    }
    // A field that cannot be typed in is on the window's grey, in a row or
    // not, whatever its flags.
    for (const auto& c : cases) {
        auto* f = new CMyEdit(c.dlg);
        nv::SetCtrlId(f, c.id);
        f->setEnabled(c.enabled);
        f->m_bGreyBackground = c.grey;
        // A read-only field gets the button face background whatever its row, enabled state or
        // grey flag.
        f->setReadOnly(true);
        EXPECT_EQ(f->BackColor(), nv::GetSysColor(nv::SysColor::BtnFace)) << c.id;
    }
    // The colour reaches the screen.
    auto* f = new CMyEdit(&receiverPage);
    nv::SetCtrlId(f, 1017);
    f->resize(80, 24);
    // Grab renders the widget. The pixel at its centre confirms that BackColor is what is actually
    // painted, not only what is reported.
    const QImage img = nvtest::Grab(f);
    EXPECT_EQ(nvtest::PixelRef(img, 40, 12), 0xE4E4E4u);
}

TEST_F(MyEditTest, MouseForwardingAndSwallowedClicks) {
    struct Seen {
        int page;
        QEvent::Type type;
        QPoint global;
    };
    std::vector<Seen> seen;
    // The static forwarder records the page index, event type and global position of every mouse
    // event the fields forward.
    CMyEdit::SetMouseForwarder([&seen](int page, const QMouseEvent& e) {
        seen.push_back({page, e.type(), e.globalPosition().toPoint()});
    });
    TestDialog d;
    d.Show();
    auto* sender = new CMyEdit(d.dlg.get());
    sender->m_bForwardToSenderPage = 1;
    auto* receiver = new CMyEdit(d.dlg.get());
    receiver->m_bForwardToReceiverPage = 1;
    auto* ignoring = new CMyEdit(d.dlg.get());
    ignoring->m_bIgnoreClick = 1;
    for (auto* f : {sender, receiver, ignoring}) {
        f->setText(QStringLiteral("123"));
        f->resize(80, 24);
        f->show();
    }
    QTest::mousePress(sender, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(sender, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(receiver, Qt::LeftButton, {}, QPoint(6, 6));
    // Only the two presses arrive: the release on sender is not forwarded. Page 0 belongs to the
    // sender-forwarding field and page 1 to the receiver-forwarding one.
    ASSERT_EQ(seen.size(), 2u) << "presses forwarded, releases never";
    EXPECT_EQ(seen[0].page, 0);
    EXPECT_EQ(seen[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(seen[0].global, sender->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(seen[1].page, 1);
    // sender did not take focus, which shows the forwarded press was not also passed on to the
    // line edit's own handling.
    EXPECT_FALSE(sender->hasFocus()) << "the field's own processing did not run";

    ignoring->setCursorPosition(0);
    // A click at x 70 would normally move the cursor near the end of "123". It stays at 0 and
    // nothing is forwarded, because m_bIgnoreClick swallows the press.
    QTest::mouseClick(ignoring, Qt::LeftButton, {}, QPoint(70, 12));
    EXPECT_EQ(ignoring->cursorPosition(), 0) << "the press was swallowed";
    EXPECT_EQ(seen.size(), 2u);
    CMyEdit::SetMouseForwarder({});
}

TEST_F(MyEditTest, ReadOnlyChangeRejudgesTheField) {
    TestDialog d;
    CMyEdit* f = d.AddPortField();
    // setText alone does not judge the text, so "99999", which is above 65535, is not counted yet.
    f->setText(QStringLiteral("99999"));
    EXPECT_FALSE(f->m_bCountedInvalid);
    // Switching to read-only judges the field again. It is counted and greys OK, but without a
    // beep.
    f->setReadOnly(true);
    EXPECT_TRUE(f->m_bCountedInvalid);
    EXPECT_FALSE(d.ok->isEnabled());
    EXPECT_EQ(beeps, 0);
}

}  // namespace
