// A person typing into the number fields of the real main dialog and of the
// traffic parameters dialog behind it: a field is judged when it is left or
// on Enter, never while typed in; the standard editing keys work in number
// and hexadecimal fields, and a paste meets the same refusal as typing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "generator/controls/my_edit.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/pages/sender/sender_parameters.h"
#include "platform/ui/qtext.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

class NumberFields : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        nv::params::InstallTrafficParameterDialogs();
        g_Context.SenderCnx[2].Port = 2009;
        g_Context.SenderCnx[2].Protocol = 1;
        ShowDialog();
        if (HasFatalFailure()) return;
        page_ = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        nv::params::SetUnitaryRunner({});
        CloseDialog();
    }
    // A click into the field puts the focus there, as a person's does.
    static void ClickInto(CMyEdit* field) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
        Spin(2);
        ASSERT_EQ(QApplication::focusWidget(), field);
    }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(w, key, mods);
        Spin(1);
    }
    CSenderParameters* page_ = nullptr;
};

TEST_F(NumberFields, APortFieldIsNotRewrittenWhileTypedIn) {
    CMyEdit* port = page_->Port(2);
    ASSERT_EQ(port->text(), "2009");
    ClickInto(port);
    Key(port, Qt::Key_End);
    for (const char* left : {"200", "20", "2", ""}) {
        Key(port, Qt::Key_Backspace);
        EXPECT_EQ(port->text().toStdString(), left);
    }
    port->selectAll();
    QTest::keyClicks(port, "49138");
    Spin(2);
    EXPECT_EQ(port->text(), "49138");
    EXPECT_EQ(g_Context.SenderCnx[2].Port, 49138);
    EXPECT_EQ(g_Context.SenderCnx[2].PortInvalid, 0);
    // Left empty, the field is judged then, and only then.
    for (int i = 0; i < 5; ++i) Key(port, Qt::Key_Backspace);
    EXPECT_EQ(port->text(), "");
    EXPECT_FALSE(port->m_bShownInvalid);
    Key(port, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), port);
    EXPECT_TRUE(port->m_bShownInvalid);
    EXPECT_EQ(g_Context.SenderCnx[2].PortInvalid, 1);
}

TEST_F(NumberFields, EditingKeysWorkAndAPasteIsRefusedWholeWhenTheFieldRefusesACharacter) {
    CMyEdit* port = page_->Port(2);
    ClickInto(port);
    QClipboard* clip = QGuiApplication::clipboard();
    // Ctrl+A, then a digit replaces the whole text.
    Key(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, "7");
    EXPECT_EQ(port->text(), "7");
    // Ctrl+Z takes it back.
    Key(port, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(port->text(), "2009");
    // Copy and cut.
    Key(port, Qt::Key_A, Qt::ControlModifier);
    Key(port, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "2009");
    EXPECT_EQ(port->text(), "2009");
    Key(port, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "2009");
    EXPECT_EQ(port->text(), "");
    // Pastes: digits go in whole; a text holding a refused character not at all.
    struct Case {
        const char* clip;
        const char* before;
        const char* after;
    } cases[] = {
        {"1460", "", "1460"},
        {"80", "1460", "80"},  // over the selection
        {"14a0", "80", "80"},
        {"-1", "80", "80"},
        {" 81\n", "80", "81"},  // blanks and a line break around a value are dropped
        {"", "80", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        port->setText(QString::fromLatin1(c.before));
        Key(port, Qt::Key_A, Qt::ControlModifier);
        clip->setText(QString::fromLatin1(c.clip));
        Key(port, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(port->text().toStdString(), c.after);
        EXPECT_EQ(QApplication::focusWidget(), port);
    }
}

TEST_F(NumberFields, MeanThroughputBelowTheMinimumIsPutRightByOkWhichCloses) {
    bool ran = false;
    nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
        ran = true;
        d.open();
        Spin(5);
        auto* use = qobject_cast<QCheckBox*>(d.Control(IDC_UNI_USE_MEAN));
        auto* ok = qobject_cast<QAbstractButton*>(d.Control(IDOK));
        if (!use->isChecked()) QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
        Spin(2);
        CMyEdit* mean = d.Field(IDC_UNI_MEAN_KBPS);
        EXPECT_TRUE(mean->isEnabled());
        EXPECT_TRUE(ok->isEnabled());
        ClickInto(mean);
        Key(mean, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(mean, "5");
        Spin(2);
        // Typing judges nothing: OK stays as it was.
        EXPECT_EQ(mean->text(), "5");
        EXPECT_TRUE(ok->isEnabled());
        SaveShot(&d, "CParameterUnitary-mean-typed");
        QTest::mouseClick(ok, Qt::LeftButton);
        Spin(5);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    QTest::mouseClick(page_->Parameters(2), Qt::LeftButton);
    Spin(5);
    ASSERT_TRUE(ran);
    const auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, nv::FromCp1252(LoadStringText(167)));
    EXPECT_EQ(g_Context.SenderCnx[2].Generator.UseMeanThroughput, 1);
    EXPECT_EQ(g_Context.SenderCnx[2].Generator.MeanThroughputKbps, 8);
}

TEST_F(NumberFields, LoopFieldsArePutRightWhenLeftNotWhileTyped) {
    bool ran = false;
    nv::params::SetUnitaryRunner([&](CParameterUnitary& d) -> int {
        ran = true;
        d.open();
        Spin(5);
        QWidget* file = d.Control(IDC_UNI_TYPE_FILE);
        QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(7, file->height() / 2));
        Spin(2);
        const struct {
            int id;
            const char* typed;
            const char* left;
        } cases[] = {{IDC_UNI_LOOP_COUNT, "0", "1"}, {IDC_UNI_IDLE_TIME, "00", "0"}};
        for (const auto& c : cases) {
            CMyEdit* f = d.Field(c.id);
            SCOPED_TRACE(f->objectName().toStdString());
            EXPECT_TRUE(f->isEnabled());
            QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() - 4, f->height() / 2));
            Spin(2);
            EXPECT_EQ(QApplication::focusWidget(), f);
            Key(f, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(f, c.typed);
            Spin(2);
            EXPECT_EQ(f->text().toStdString(), c.typed);
            Key(f, Qt::Key_Tab);
            EXPECT_EQ(f->text().toStdString(), c.left);
            EXPECT_FALSE(f->m_bShownInvalid);
            EXPECT_FALSE(f->m_bCountedInvalid);
        }
        return QDialog::Rejected;
    });
    QTest::mouseClick(page_->Parameters(2), Qt::LeftButton);
    Spin(5);
    ASSERT_TRUE(ran);
}

}  // namespace
