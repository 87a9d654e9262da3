// The automation tool's build of the number field.
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "generator/controls/fields/invalid_fields.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/syscolor.h"

#ifndef NV_MYEDIT_TOOL_BUILD
#error "this test checks the tool build"
#endif

namespace {

// A command dialog with the OK button that hosts a parameter page.
struct CommandDialog {
    // Through Qt parenting, dlg owns ok, page and pageOwnOk, so the unique_ptr frees all four
    // together.
    std::unique_ptr<QDialog> dlg = std::make_unique<QDialog>();
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), dlg.get());
    QDialog* page = new QDialog(dlg.get());
    QPushButton* pageOwnOk = new QPushButton(QStringLiteral("page"), page);

    CommandDialog() {
        ok->setObjectName(QStringLiteral("IDOK"));
        // With Qt::Widget, the page sits inside the command dialog as a child instead of opening
        // as a window of its own.
        page->setWindowFlags(Qt::Widget);
    }
    CMyEdit* Field() {
        auto* f = new CMyEdit(page);
        // This gives an integer field limited to 1..100 with the key filter and the beep on: 500
        // and 0 fall outside the range, 50 inside.
        f->m_bFilterOn = f->m_bKeyFilter = f->m_bIntegerField = 1;
        f->m_bBeepAndRed = 1;
        f->m_fMin = 1;
        f->m_fMax = 100;
        return f;
    }
};

class ToolMyEditTest : public ::testing::Test {
protected:
    // The beep hook is static, so each test installs one that counts into its own fixture, and
    // TearDown removes it before the fixture dies.
    void SetUp() override { CMyEdit::SetBeep([this] { ++beeps; }); }
    void TearDown() override { CMyEdit::SetBeep({}); }
    int beeps = 0;
};

TEST_F(ToolMyEditTest, RefusedValueGreysTheCommandDialogsOkKeyedByThePage) {
    CommandDialog c;
    CMyEdit* f = c.Field();
    // The field's dialog is the embedded page, yet its OK button is the outer dialog's "IDOK" one,
    // not the page's own button.
    EXPECT_EQ(f->Dialog(), c.page);
    EXPECT_EQ(f->OkButton(), c.ok);
    f->setText(QStringLiteral("500"));
    f->CheckRange();
    EXPECT_FALSE(c.ok->isEnabled());
    EXPECT_TRUE(c.pageOwnOk->isEnabled());
    // Invalid fields are counted against the page, so the outer dialog's count stays 0.
    EXPECT_EQ(g_InvalidFields.Count(c.page), 1);
    EXPECT_EQ(g_InvalidFields.Count(c.dlg.get()), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(f->TextColor(), 0x0000FFu);

    f->setText(QStringLiteral("50"));
    f->CheckRange();
    EXPECT_TRUE(c.ok->isEnabled());
    EXPECT_EQ(g_InvalidFields.Count(c.page), 0);
}

TEST_F(ToolMyEditTest, EmptyTextOnlyClearsTheMarkAndIsNotFilled) {
    CommandDialog c;
    CMyEdit* f = c.Field();
    f->setText(QStringLiteral("0"));
    f->CheckRange();
    ASSERT_TRUE(f->m_bCountedInvalid);
    f->clear();
    f->CheckRange();
    EXPECT_TRUE(f->text().isEmpty());
    EXPECT_FALSE(f->m_bCountedInvalid);
    EXPECT_EQ(g_InvalidFields.Count(c.page), 0);
    // Leaving an empty field with both limits still writes "0", which is judged.
    f->OnKillFocus(nullptr);
    EXPECT_EQ(f->text(), QStringLiteral("0"));
    EXPECT_TRUE(f->m_bCountedInvalid);
}

TEST_F(ToolMyEditTest, ColoursUseTheWindowBackgroundWhateverTheRow) {
    CommandDialog c;
    CMyEdit* f = c.Field();
    f->m_bGreyBackground = 1;
    f->m_bGreenText = 1;
    // Even with m_bGreyBackground set, the background stays the window colour, and the green flag
    // gives black text; only read-only switches to BtnFace below.
    EXPECT_EQ(f->BackColor(), nv::GetSysColor(nv::SysColor::Window));
    EXPECT_EQ(f->TextColor(), 0x000000u);
    f->m_bNavyText = 1;
    EXPECT_EQ(f->TextColor(), 0x800000u);
    // One that cannot be typed in: the window's grey.
    f->setReadOnly(true);
    EXPECT_EQ(f->BackColor(), nv::GetSysColor(nv::SysColor::BtnFace));
}

}  // namespace
