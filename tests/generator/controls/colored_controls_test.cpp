/*
 * Tests three controls by their reported colours and by pixels grabbed through the pixels.h
 * helpers. CMyButton takes its colours from a unitary-mode callback. CMyComboBox is banded by its
 * control id. CInput filters both typed and pasted characters. Each test that installs a
 * unitary-mode source resets it at the end.
 */
#include "generator/controls/colored_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/syscolor.h"
#include "pixels.h"

namespace {

TEST(MyButton, SelectedModeStandsOutInRedOnWhite) {
    // Captured by reference, so each case changes the mode by assigning to this flag. The colour
    // checks below show the buttons read the callback when asked, not when built.
    bool unitary = true;
    nv::controls::SetUnitaryModeSource([&unitary] { return unitary; });
    CMyButton unitaryRadio(QStringLiteral("Unitary Mode"));
    CMyButton automaticRadio(QStringLiteral("Automatic Mode"));
    CMyButton other(QStringLiteral("Other"));
    // Only the two radios get mode ids; `other` keeps none and stays on the button face at the
    // end.
    nv::SetCtrlId(&unitaryRadio, CMyButton::kUnitaryModeId);
    nv::SetCtrlId(&automaticRadio, CMyButton::kAutomaticModeId);
    for (auto* b : {&unitaryRadio, &automaticRadio, &other}) b->resize(140, 24);
    const std::uint32_t face = nv::GetSysColor(nv::SysColor::BtnFace);
    struct Case {
        bool unitary;
        std::uint32_t unitaryText, unitaryBack, automaticText, automaticBack;
    } cases[] = {
        {true, 0x3F3FB6, 0xFFFFFF, 0x404080, face},
        {false, 0x404080, face, 0x3F3FB6, 0xFFFFFF},
    };
    // The selected radio gets text 0x3F3FB6 on white, and the other gets 0x404080 on the button
    // face. Flipping the flag swaps the two pairs.
    for (const auto& c : cases) {
        unitary = c.unitary;
        EXPECT_EQ(unitaryRadio.TextColor(), c.unitaryText);
        EXPECT_EQ(automaticRadio.TextColor(), c.automaticText);
        // Column 135 of a 140-wide button lies past the caption text, so the pixel shows the
        // background alone.
        EXPECT_EQ(nvtest::PixelRef(nvtest::Grab(&unitaryRadio), 135, 2), c.unitaryBack) << c.unitary;
        EXPECT_EQ(nvtest::PixelRef(nvtest::Grab(&automaticRadio), 135, 2), c.automaticBack) << c.unitary;
    }
    EXPECT_EQ(other.BackColor(), face);
    // Cleared because the installed lambda refers to a local that dies when this test returns.
    nv::controls::SetUnitaryModeSource({});
}

TEST(MyComboBox, RowsAreBandedByIdentifier) {
    struct Case {
        int id;
        int row;
        std::uint32_t back;
    } cases[] = {
        {1005, 1, 0xF7F7F7}, {1006, 1, 0xF7F7F7}, {1019, 2, 0xE4E4E4}, {1201, 16, 0xE4E4E4}, {1202, 16, 0xE4E4E4},
        {1269, 1, 0xF7F7F7}, {1284, 16, 0xE4E4E4}, {1372, 1, 0xF7F7F7}, {1387, 16, 0xE4E4E4}, {1203, 0, 0},
        {4000, 0, 0},
    };
    // Ids 1005, 1006, 1269 and 1372 land in row 1 on 0xF7F7F7, and 1019 and the row-16 ids land on
    // 0xE4E4E4. For 1203 and 4000 `Row()` is 0, meaning no band.
    for (const auto& c : cases) {
        CMyComboBox combo;
        nv::SetCtrlId(&combo, c.id);
        combo.addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
        combo.resize(90, 24);
        EXPECT_EQ(combo.Row(), c.row) << c.id;
        // An unbanded combo falls back to the system Window colour, so the table's 0 back is never
        // compared.
        const std::uint32_t expected = c.row ? c.back : nv::GetSysColor(nv::SysColor::Window);
        EXPECT_EQ(combo.BackColor(), expected) << c.id;
        if (c.row) {
            const QImage img = nvtest::Grab(&combo);
            // Pixel (4,3) sits in the left padding before the item text, where only the band
            // colour shows.
            EXPECT_EQ(nvtest::PixelRef(img, 4, 3), c.back) << c.id;
            EXPECT_TRUE(nvtest::AnyPixel(img, QRect(2, 2, 40, 20), 0x000000)) << "black text";
        }
    }
}

TEST(Input, TypedCharactersAreFiltered) {
    struct Case {
        bool real;
        const char* typed;
        const char* expected;
    } cases[] = {
        {false, "12a3", "123"},
        {false, "1.5n", "15"},
        {true, "1.5", "1.5"},
        {true, "1.5.2", "1.52"},
        {true, "n1", "1"},
    };
    // In integer mode letters and the point are dropped ("1.5n" gives "15"). In real mode the
    // first point stays and later ones are dropped ("1.5.2" gives "1.52").
    for (const auto& c : cases) {
        CInput input;
        input.m_bReal = c.real;
        QTest::keyClicks(&input, QString::fromLatin1(c.typed));
        EXPECT_EQ(input.text().toStdString(), c.expected) << c.typed;
    }
    CInput fresh;
    EXPECT_EQ(fresh.m_bReal, 0) << "starts as an integer input";
    QTest::keyClicks(&fresh, QStringLiteral("7"));
    // Ctrl+V pastes a letter the rule refuses, and Alt+A must not type an 'a', so the text stays
    // "7".
    QApplication::clipboard()->setText(QStringLiteral("v"));  // refused by the rule
    QTest::keyClick(&fresh, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&fresh, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(fresh.text(), QStringLiteral("7"));
}

TEST(Input, PasteGoesThroughTheSameRule) {
    CInput input;
    input.m_bReal = 1;
    // Shown, so that mapToGlobal gives real screen points and the context menu can open as the
    // active popup.
    input.show();
    // Opens the line edit's own context menu, finds the action whose text starts with "&Paste" and
    // triggers it. This is the mouse route, as opposed to the keyboard paste tested at the end.
    const auto pasteFromMenu = [&](const char* clip) {
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(2, 2), input.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&input, &ev);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    };
    // A refused character or a second point refuses the whole paste.
    pasteFromMenu("-3.14.15e2");
    EXPECT_EQ(input.text(), QString());
    pasteFromMenu("3.14");
    EXPECT_EQ(input.text(), QStringLiteral("3.14"));
    // ".5" would add a second point to "3.14", so the whole paste is refused and the text is kept.
    pasteFromMenu(".5");
    EXPECT_EQ(input.text(), QStringLiteral("3.14"));
    // With all text selected the paste replaces it. The old point goes with the selection, so
    // "2.5" is accepted.
    QTest::keyClick(&input, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("2.5"));
    QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(input.text(), QStringLiteral("2.5"));
}

}  // namespace
