#pragma once
// Walks every whole-number field of a window, in each choice of the window's
// radios, lists and check boxes, typing and pasting "1,5" (German) and "1.5"
// (English) into each as a person would, into the emptied field, over its
// selected value and between its digits: the field must refuse the
// separator visibly (red, a note that says why clear of every other
// control and of every group's caption and frame lines as the group draws
// them, its accessible description, its dialog's OK grey), keep the refusal
// once left and after more digits with no note left behind, leave a refused
// paste's field as it was, and drop the refusal only when the user puts the
// value right. A value pasted with blanks and a line break around it goes
// in without them. Both programs' number fields share the class, so
// the same walk serves both.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generator/controls/my_edit.h"

namespace nvtest {

class CommaWalk {
public:
    std::set<std::string> seen;
    // The other line edits a pasted value was tried in.
    std::set<std::string> pastedInto;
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
        PasteIntoTextFields(root, where);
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

    // One field, under each locale's decimal separator (the German comma,
    // the English point), in each way a separator comes in; then a value
    // pasted with blanks and a line break around it.
    void Field(CMyEdit* f) {
        const QLocale was;
        const std::pair<QLocale, QChar> locales[] = {
            {QLocale(QLocale::German, QLocale::Germany), QChar(u',')},
            {QLocale(QLocale::English, QLocale::UnitedStates), QChar(u'.')}};
        for (const auto& [locale, separator] : locales) {
            QLocale::setDefault(locale);
            for (Way way : {Way::Empty, Way::OverSelection, Way::Middle, Way::Pasted, Way::PastedIntoEmpty,
                            Way::PastedOther}) {
                SCOPED_TRACE(locale.name().toStdString() + ", " + WayName(way));
                Separator(f, way, separator);
                if (::testing::Test::HasFatalFailure()) break;
            }
        }
        QLocale::setDefault(was);
        Trimmed(f);
    }

    // Every control of window a note must leave visible: what the user
    // reads or works (the groups' captions too), in window's coordinates.
    static std::vector<std::pair<QRect, std::string>> VisibleControls(QWidget* window) {
        std::vector<std::pair<QRect, std::string>> out;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window || !w->isVisible() || w->objectName() == "RefusalNote") continue;
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            auto* label = qobject_cast<QLabel*>(w);
            auto* group = qobject_cast<QGroupBox*>(w);
            if (group) {
                const std::string name = "group " + group->objectName().toStdString() + " " +
                                         group->title().toStdString();
                if (!group->title().isEmpty())
                    out.emplace_back(QRect(r.topLeft(), QSize(r.width(), group->fontMetrics().height())),
                                     name);
                for (const QRect& line : FrameLines(group))
                    out.emplace_back(line.translated(r.topLeft()), name + " (its frame line)");
            } else if (label && label->text().isEmpty() && label->pixmap().isNull()) {
                // A label that paints its own picture: what it draws.
                if (const QRect drawn = DrawnArea(label); !drawn.isEmpty())
                    out.emplace_back(drawn.translated(r.topLeft()), w->objectName().toStdString() + " (its picture)");
            } else if ((label && !label->text().isEmpty()) || qobject_cast<QAbstractButton*>(w) ||
                     qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                     qobject_cast<QTabBar*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                     qobject_cast<QAbstractSpinBox*>(w))
                out.emplace_back(r, w->objectName().toStdString() + " " +
                                        (label ? label->text().toStdString() : std::string()));
        }
        return out;
    }

    // What a widget paints itself, without its background and its
    // children, on a transparent picture of its size.
    static QImage OwnPainting(QWidget* w) {
        const qreal ratio = w->devicePixelRatioF();
        QImage drawn((QSizeF(w->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        w->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        return drawn;
    }

    // Where a widget paints, in its coordinates (empty when nowhere).
    static QRect DrawnArea(QWidget* w) {
        const QImage drawn = OwnPainting(w);
        const qreal ratio = drawn.devicePixelRatio();
        QRect area;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) > 0) area |= QRect(int(x / ratio), int(y / ratio), 1, 1);
        return area;
    }

    // The lines of a group's frame as the group draws them (its own
    // painting, without its controls), in its coordinates: each row and
    // column of its picture that a line runs along for a third of the
    // group's width or height at least.
    static std::vector<QRect> FrameLines(QGroupBox* group) {
        const QImage drawn = OwnPainting(group);
        const qreal ratio = drawn.devicePixelRatio();
        std::vector<QRect> out;
        for (int y = 0; y < drawn.height(); ++y) {
            int n = 0;
            for (int x = 0; x < drawn.width(); ++x) n += qAlpha(drawn.pixel(x, y)) > 0;
            if (3 * n >= drawn.width()) out.emplace_back(0, int(y / ratio), group->width(), 1);
        }
        for (int x = 0; x < drawn.width(); ++x) {
            int n = 0;
            for (int y = 0; y < drawn.height(); ++y) n += qAlpha(drawn.pixel(x, y)) > 0;
            if (3 * n >= drawn.height()) out.emplace_back(int(x / ratio), 0, 1, group->height());
        }
        return out;
    }

    // The note lies clear of every other control of its window.
    static void ExpectNoteClear(QLabel* note) {
        QWidget* window = note->parentWidget()->window();
        if (note->isWindow()) {
            EXPECT_FALSE(note->frameGeometry().intersects(window->frameGeometry())) << "outside the window";
            return;
        }
        for (const auto& [r, name] : VisibleControls(window))
            EXPECT_FALSE(note->geometry().intersects(r)) << "the note covers " << name;
    }

private:
    enum class Way { Empty, OverSelection, Middle, Pasted, PastedIntoEmpty, PastedOther };
    static std::string WayName(Way w) {
        switch (w) {
            case Way::Empty:
                return "typed into the emptied field";
            case Way::OverSelection:
                return "typed over the selected value";
            case Way::Middle:
                return "typed between its digits";
            case Way::Pasted:
                return "pasted over the selected value";
            case Way::PastedIntoEmpty:
                return "pasted into the emptied field";
            case Way::PastedOther:
                return "a letter pasted over the selected value";
        }
        return {};
    }

    static void Paste(QWidget* f, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    }

    void Separator(CMyEdit* f, Way way, QChar separator) {
        QAbstractButton* ok = f->OkButton();
        const QString before = f->text();
        f->setFocus();
        QApplication::processEvents();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Delete);
        if (way != Way::Empty && way != Way::PastedIntoEmpty) QTest::keyClicks(f, "20");
        beeps = 0;
        const QString typed = QStringLiteral("1") + separator + QStringLiteral("5");
        const QString start = f->text();
        switch (way) {
            case Way::Empty:
                QTest::keyClicks(f, typed);
                break;
            case Way::OverSelection:
                QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(f, typed);
                break;
            case Way::Middle:
                QTest::keyClick(f, Qt::Key_Home);
                QTest::keyClick(f, Qt::Key_Right);
                QTest::keyClicks(f, QString(separator) + "5");
                break;
            case Way::Pasted:
            case Way::PastedIntoEmpty:
            case Way::PastedOther:
                QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
                Paste(f, way == Way::PastedOther ? QStringLiteral("4x") : typed);
                EXPECT_EQ(f->text(), start) << "a refused paste leaves the field as it was";
                break;
        }
        EXPECT_FALSE(f->text().contains(separator)) << "the separator is never part of the value";
        EXPECT_GE(beeps, 1);
        ExpectRefused(f, ok);
        // Left: the refusal stays, for the eye, a screen reader and OK; the
        // text stays as it was; the note goes with the focus.
        const QString shown = f->text();
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(f->text(), shown) << "nothing written into the field as it is left";
        EXPECT_EQ(f->TextColor(), 0x0000FFu) << "red once left";
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(f)
                        ->text(QAccessible::Description)
                        .startsWith("Whole numbers only"))
            << QAccessible::queryAccessibleInterface(f)->text(QAccessible::Description).toStdString();
        if (ok) {
            EXPECT_FALSE(ok->isEnabled()) << "OK stays grey once left";
        }
        EXPECT_EQ(NoteOf(f), nullptr) << "no note left behind";
        // Put right: the first change the user makes takes it away.
        f->setFocus();
        QApplication::processEvents();
        ASSERT_NE(NoteOf(f), nullptr) << "the note again with the focus";
        QTest::keyClick(f, Qt::Key_End);
        if (f->text().isEmpty())
            QTest::keyClicks(f, "7");
        else
            QTest::keyClick(f, Qt::Key_Backspace);
        EXPECT_EQ(NoteOf(f), nullptr);
        EXPECT_FALSE(f->SeparatorRefused());
        f->setText(before);
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // A value copied from a spreadsheet's cell or a page: what is around it
    // goes, the value goes in.
    void Trimmed(CMyEdit* f) {
        const QString before = f->text();
        for (const char* pasted : {"42\n", "42\t", " 42", "42 ", "\t 42 \r\n"}) {
            f->setFocus();
            QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
            Paste(f, QString::fromLatin1(pasted));
            EXPECT_EQ(f->text(), "42") << "pasted " << pasted;
            EXPECT_FALSE(f->SeparatorRefused()) << "pasted " << pasted;
        }
        f->setText(before);
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // What the user sees and a screen reader reads: the field red, the
    // reason in a note beside it and as the field's description, OK grey.
    void ExpectRefused(CMyEdit* f, QAbstractButton* ok) {
        EXPECT_EQ(f->TextColor(), 0x0000FFu) << "red";
        QLabel* note = NoteOf(f);
        ASSERT_NE(note, nullptr) << "the reason is shown";
        EXPECT_TRUE(note->text().startsWith("Whole numbers only")) << note->text().toStdString();
        EXPECT_EQ(f->accessibleDescription(), note->text());
        // What a screen reader hears: the reason, not a range the value is in.
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(f);
        ASSERT_NE(reading, nullptr);
        EXPECT_EQ(reading->text(QAccessible::Description), note->text());
        ExpectNoteClear(note);
        if (ok) {
            EXPECT_FALSE(ok->isEnabled()) << "OK stays grey";
        }
        if (whileRefused) whileRefused(f);
        if (photograph) {
            photograph(f->window());
            photograph = {};
        }
    }

    // A value pasted with blanks and a line break around it (a
    // spreadsheet's cell) into every other field of root: the value alone.
    void PasteIntoTextFields(QWidget* root, const std::string& where) {
        for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
            if (qobject_cast<CMyEdit*>(e) || !e->isEnabled() || !e->isVisible() || e->isReadOnly()) continue;
            if (qobject_cast<QAbstractSpinBox*>(e->parentWidget())) continue;  // a date's or time's own parts
            SCOPED_TRACE(where + "/" + e->objectName().toStdString() + ": a pasted cell");
            const QString before = e->text();
            e->setFocus();
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            Paste(e, QStringLiteral(" 42\t\r\n"));
            EXPECT_EQ(e->text().toStdString(), "42");
            e->setText(before);
            pastedInto.insert(where + "/" + e->objectName().toStdString());
        }
    }

    // Which fields of root take typing now.
    static std::vector<std::string> EnabledFields(QWidget* root) {
        std::vector<std::string> out;
        for (CMyEdit* f : root->findChildren<CMyEdit*>())
            if (f->isEnabled() && f->isVisible()) out.push_back(f->objectName().toStdString());
        return out;
    }

    // The action a screen reader's "activate" takes on a box (the first of
    // its accessible actions, as the accessibility bus offers it).
    static void Activate(QAbstractButton* box) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(a && a->actionInterface());
        const QStringList names = a->actionInterface()->actionNames();
        ASSERT_FALSE(names.isEmpty());
        const bool was = box->isChecked();
        a->actionInterface()->doAction(names.first());
        QTRY_VERIFY_WITH_TIMEOUT(box->isChecked() != was, 2000);
    }

    // The box ticked and cleared by that action enables what a click does.
    static void ExpectActionLikeClick(QWidget* root, QCheckBox* box, const std::string& where) {
        SCOPED_TRACE(where + ": " + box->text().toStdString() + " by the accessible action");
        box->click();
        const auto byClick = EnabledFields(root);
        box->click();
        const auto before = EnabledFields(root);
        Activate(box);
        EXPECT_EQ(EnabledFields(root), byClick);
        Activate(box);
        EXPECT_EQ(EnabledFields(root), before);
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
            ExpectActionLikeClick(root, box, where + ", " + state);
            box->click();
            CheckAll(root, where, state + ", " + box->text().toStdString());
            box->click();
        }
    }

    void CheckAll(QWidget* root, const std::string& where, const std::string& state) {
        for (CMyEdit* f : root->findChildren<CMyEdit*>()) {
            if (!(f->m_bIntegerField || f->m_bHexField) || !f->isEnabled() || !f->isVisible() ||
                f->isReadOnly())
                continue;
            const std::string key = where + "/" + f->objectName().toStdString();
            if (!seen.insert(key).second) continue;
            SCOPED_TRACE(key + " (" + state + ")");
            Field(f);
        }
    }
};

}  // namespace nvtest
