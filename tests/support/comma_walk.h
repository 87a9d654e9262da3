#pragma once
// Walks every whole-number field of a window, in each choice of the window's
// radios, lists and check boxes, typing (or pasting) "1,5" into each as a
// person would: the field must refuse the comma visibly (red, a note that
// says why, its accessible description, its dialog's OK grey), keep the
// refusal once left and after more digits, and drop it only when the user
// puts the value right. Both programs' number fields share the class, so
// the same walk serves both.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "generator/controls/my_edit.h"

namespace nvtest {

class CommaWalk {
public:
    std::set<std::string> seen;
    // Further checks while a field's refusal stands (the row's record).
    std::function<void(CMyEdit*)> whileRefused;
    // Called once with the first refused field's window, to photograph it.
    std::function<void(QWidget*)> photograph;
    int beeps = 0;

    static QLabel* NoteOf(QWidget* field) {
        for (QLabel* note : field->window()->findChildren<QLabel*>(QStringLiteral("RefusalNote")))
            if (note->isVisible()) return note;
        return nullptr;
    }

    // Every field of root now, and after each choice of its controls.
    void Walk(QWidget* root, const std::string& where) {
        WalkButtons(root, where, "as shown");
        for (QComboBox* combo : root->findChildren<QComboBox*>()) {
            if (!combo->isEnabled() || !combo->isVisible()) continue;
            const int was = combo->currentIndex();
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                WalkButtons(root, where, combo->itemText(i).toStdString());
            }
            combo->setCurrentIndex(was);
        }
    }

    // One field: 1,5 typed (or 1 typed, ",5" pasted, 5 typed).
    void Field(CMyEdit* f, bool paste) {
        QAbstractButton* ok = f->OkButton();
        const QString before = f->text();
        f->setFocus();
        QApplication::processEvents();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        beeps = 0;
        if (paste) {
            QTest::keyClicks(f, "1");
            QGuiApplication::clipboard()->setText(QStringLiteral(",5"));
            QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClicks(f, "5");
        } else {
            QTest::keyClicks(f, "1,5");
        }
        EXPECT_FALSE(f->text().contains(',')) << "the comma is never part of the value";
        EXPECT_GE(beeps, 1);
        ExpectRefused(f, ok);
        // Left: the refusal stays, for the eye and for OK.
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
        ExpectRefused(f, ok);
        // Put right: the first change the user makes takes it away.
        f->setFocus();
        QTest::keyClick(f, Qt::Key_End);
        QTest::keyClick(f, Qt::Key_Backspace);
        EXPECT_EQ(NoteOf(f), nullptr);
        f->setText(before);
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
    }

private:
    // What the user sees and a screen reader reads: the field red, the
    // reason in a note under it and as the field's description, OK grey.
    void ExpectRefused(CMyEdit* f, QAbstractButton* ok) {
        EXPECT_EQ(f->TextColor(), 0x0000FFu) << "red";
        QLabel* note = NoteOf(f);
        ASSERT_NE(note, nullptr) << "the reason is shown";
        EXPECT_TRUE(note->text().startsWith("Whole numbers only")) << note->text().toStdString();
        EXPECT_EQ(f->accessibleDescription(), note->text());
        if (ok) {
            EXPECT_FALSE(ok->isEnabled()) << "OK stays grey";
        }
        if (whileRefused) whileRefused(f);
        if (photograph) {
            photograph(f->window());
            photograph = {};
        }
    }

    // The fields now, after each radio and with each check box turned over.
    void WalkButtons(QWidget* root, const std::string& where, const std::string& state) {
        CheckAll(root, where, state);
        for (QRadioButton* radio : root->findChildren<QRadioButton*>()) {
            if (!radio->isEnabled() || !radio->isVisible()) continue;
            radio->click();
            CheckAll(root, where, state + ", " + radio->text().toStdString());
        }
        for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
            if (!box->isEnabled() || !box->isVisible()) continue;
            box->click();
            CheckAll(root, where, state + ", " + box->text().toStdString());
            box->click();
        }
    }

    void CheckAll(QWidget* root, const std::string& where, const std::string& state) {
        for (CMyEdit* f : root->findChildren<CMyEdit*>()) {
            if (!(f->m_bIntegerField || f->m_bHexField) || !f->isEnabled() || !f->isVisible() || f->isReadOnly())
                continue;
            const std::string key = where + "/" + f->objectName().toStdString();
            if (!seen.insert(key).second) continue;
            SCOPED_TRACE(key + " (" + state + ")");
            Field(f, seen.size() % 2 == 0);
        }
    }
};

}  // namespace nvtest
