// The law editor under a German locale (a decimal comma) and the Berlin time
// zone, as a user there meets it: a typed or pasted comma is the decimal
// point where one may go and is refused aloud where none may, and a stored
// law value is shown whole and saved unchanged.
#include <QClipboard>
#include <QComboBox>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "generator/config/law_rules.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/xhtml_static.h"
#include "generator/parameters/law_panes.h"
#include "law_test_support.h"
#include "tests/support/german_locale.h"

namespace {

const nvtest::GermanLocaleAndBerlin kGerman;

using lawtest::Live;
using lawtest::Settle;

class LawLocaleTest : public lawtest::LawEditorTest {
protected:
    void SetUp() override {
        ASSERT_EQ(kGerman.Error(), "");
        LawEditorTest::SetUp();
        CInput::SetBeep([this] { ++beeps_; });
    }
    void TearDown() override {
        CInput::SetBeep({});
        LawEditorTest::TearDown();
    }
    void OpenOn(int kind) {
        ed_ = Open(LAW_TABLE_DELAY, 1);
        ed_->lawTypeCombo()->setCurrentIndex(kind);
        pane_ = ed_->m_pParametersPane;
        ASSERT_NE(pane_, nullptr);
    }
    CInput* Edit(const char* name) { return Find<CInput>(pane_, name); }
    QString Html(const char* name) { return Find<CXHTMLStatic>(pane_, name)->PlainText(); }

    int beeps_ = 0;
    std::unique_ptr<CSaisieLoiSecondEd> ed_;
    CSL2Parameters* pane_ = nullptr;
};

// The desktop writes a decimal comma; the program keeps its own figures
// English (its start gives the C library the point back).
TEST_F(LawLocaleTest, TheDesktopWritesADecimalCommaAndTheProgramAPoint) {
    EXPECT_EQ(QLocale::system().decimalPoint(), ",") << "the desktop's numbers";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    EXPECT_STREQ(buf, "0.5") << "the C library's numbers";
    EXPECT_EQ(QLocale().decimalPoint(), ".");
}

TEST_F(LawLocaleTest, ACommaIsTheDecimalPointOrRefusedAloudNeverDropped) {
    const struct {
        int kind;
        const char* field;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {LAW_EXPONENTIAL, "IDC_LAWP_PARAM1", "0,25", "0.25", 0},
        {LAW_EXPONENTIAL, "IDC_LAWP_PARAM1", "0,2,5", "0.25", 1},  // a second separator
        {LAW_EXPONENTIAL, "IDC_LAWP_PARAM1", "0.2,5", "0.25", 1},
        {LAW_PARETO, "IDC_LAWP_PARAM2", "3,5", "3.5", 0},
        {LAW_EXPONENTIAL, "IDC_LAWP_L1_PERCENT", "0,5", "0.5", 0},
        {LAW_UNIFORM, "IDC_LAWP_PARAM1", "10,", "10", 1},  // a whole-number field
        {LAW_UNIFORM, "IDC_LAWP_PARAM1", "10.", "10", 1},
        {LAW_GAUSS, "IDC_LAWP_L2_VALUE", "2,", "2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        OpenOn(c.kind);
        beeps_ = 0;
        CInput* edit = Edit(c.field);
        Type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(beeps_, c.beeps);
        // Red while the refused key is the last one typed; a separator in a
        // whole-number field stays refused whatever follows.
        const char last = c.typed[std::strlen(c.typed) - 1];
        EXPECT_EQ(edit->RefusalShown(), c.beeps > 0 && (last == ',' || last == '.' || !edit->m_bReal));
        EXPECT_EQ(edit->SeparatorRefused(), c.beeps > 0 && !edit->m_bReal);
        ed_->OnCancel();
    }
    // A comma typed in a whole-number parameter: "1,5" is held back, never
    // saved as 15.
    OpenOn(LAW_UNIFORM);
    Type(Edit("IDC_LAWP_PARAM1"), QStringLiteral("1,5"));
    EXPECT_TRUE(Edit("IDC_LAWP_PARAM1")->RefusalShown());
    EXPECT_TRUE(pane_->m_bParam1Invalid);
    EXPECT_TRUE(ed_->m_bParametersInvalid);
    EXPECT_NE(Live(LAW_TABLE_DELAY)[1].Generator.A, 15);
    ed_->OnCancel();
    // The law a comma typed: 0,25 is Lambda 0.25, not 25.
    OpenOn(LAW_EXPONENTIAL);
    Type(Edit("IDC_LAWP_PARAM1"), QStringLiteral("0,25"));
    EXPECT_FALSE(pane_->m_bParam1Invalid);
    EXPECT_NE(Html("IDC_LAWP_RANGE"), "From 0 ms to 0 ms");
    Click(ed_.get(), "IDC_LAW_SAVE");
    EXPECT_EQ(Live(LAW_TABLE_DELAY)[1].Generator.A, 0.25);
    ed_->OnCancel();
}

TEST_F(LawLocaleTest, APastedCommaIsTheDecimalPointOrTheWholePasteIsRefusedAloud) {
    OpenOn(LAW_EXPONENTIAL);
    QApplication::clipboard()->setText(QStringLiteral("0,25"));
    CInput* lambda = Edit("IDC_LAWP_PARAM1");
    lambda->setFocus();
    lambda->selectAll();
    QTest::keyClick(lambda, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lambda->text(), "0.25");
    EXPECT_EQ(beeps_, 0);

    ed_->lawTypeCombo()->setCurrentIndex(LAW_UNIFORM);
    CInput* alpha = Edit("IDC_LAWP_PARAM1");
    Type(alpha, QStringLiteral("7"));
    QApplication::clipboard()->setText(QStringLiteral("10,5"));
    alpha->selectAll();
    QTest::keyClick(alpha, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(alpha->text(), "7") << "refused whole, not pasted as 105";
    EXPECT_EQ(beeps_, 1);
    EXPECT_TRUE(alpha->RefusalShown());
    alpha->end(false);  // the red text, not the selection, in the picture
    lawtest::Screenshot(ed_.get(), "CSaisieLoiSecondEd-comma-refused");
    // A refused separator stays shown through further typing and holds the
    // law back: "7" then "8" is not what the user meant.
    QTest::keyClick(alpha, Qt::Key_End);
    QTest::keyClick(alpha, Qt::Key_8);
    EXPECT_EQ(alpha->text(), "78");
    EXPECT_TRUE(alpha->RefusalShown()) << "the red stays until the user has seen it";
    EXPECT_TRUE(pane_->m_bParam1Invalid);
    EXPECT_TRUE(ed_->m_bParametersInvalid) << "OK and Save held back";
    EXPECT_EQ(Html("IDC_LAWP_MESSAGE").toStdString(), alpha->RefusalReason().toStdString());
    // Put right: the refusal goes with the correction.
    QTest::keyClick(alpha, Qt::Key_Backspace);
    EXPECT_FALSE(alpha->RefusalShown());
    EXPECT_FALSE(pane_->m_bParam1Invalid);
    ed_->OnCancel();
}

TEST_F(LawLocaleTest, AStoredValueIsShownWholeAndNeverSavedAsAnother) {
    // Uniform takes whole numbers: a stored 10.5 to 20.25 is a law the editor
    // cannot show as it would save it, so it says so.
    Live(LAW_TABLE_DELAY)[1].Generator = lawtest::Law(LAW_UNIFORM, 10.5, 20.25);
    ed_ = Open(LAW_TABLE_DELAY, 1);
    pane_ = ed_->m_pParametersPane;
    EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "10.5");
    EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "20.25");
    EXPECT_EQ(Html("IDC_LAWP_MESSAGE"), "Alpha should be a whole number");
    EXPECT_EQ(ed_->lawList()->ItemText(1, 2), "cannot be used");
    EXPECT_TRUE(ed_->m_bParametersInvalid);
    EXPECT_EQ(nv::UnusableLawReason(Live(LAW_TABLE_DELAY)[1].Generator, LAW_TABLE_DELAY),
              "Alpha should be a whole number");
    lawtest::Screenshot(ed_.get(), "CSaisieLoiSecondEd-stored-decimals");
    ed_->OnCancel();
    EXPECT_EQ(Live(LAW_TABLE_DELAY)[1].Generator.B, 20.25);

    // Pareto's Beta takes decimals: shown whole, and a save of the law with
    // only its name changed keeps every digit.
    Live(LAW_TABLE_DELAY)[1].Generator = lawtest::Law(LAW_PARETO, 10, 3.123456789);
    ed_ = Open(LAW_TABLE_DELAY, 1);
    pane_ = ed_->m_pParametersPane;
    EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "3.123456789");
    EXPECT_FALSE(ed_->m_bParametersInvalid);
    Type(Edit("IDC_LAWP_PARAM1"), QStringLiteral("12"));
    Click(ed_.get(), "IDC_LAW_SAVE");
    EXPECT_EQ(Live(LAW_TABLE_DELAY)[1].Generator.A, 12);
    EXPECT_EQ(Live(LAW_TABLE_DELAY)[1].Generator.B, 3.123456789);
    ed_->OnCancel();
}

}  // namespace
