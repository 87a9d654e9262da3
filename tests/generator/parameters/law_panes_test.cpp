// The law parameter and theory panes inside a real editor: validation and the
// editor's lock, the information area, Restore Defaults and the formulas.
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>

#include "generator/controls/tab_ctrl.h"
#include "generator/controls/xhtml_static.h"
#include "generator/parameters/law_panes.h"
#include "platform/ui/dialog_units.h"
#include "law_test_support.h"

namespace {

using lawtest::LawEditorTest;
using lawtest::Live;
using lawtest::Name;
using lawtest::Settle;

// Fixture for one open law editor. OpenOn must run before Edit, Html or SetParameters, since these
// search pane_.
class LawPaneTest : public LawEditorTest {
protected:
    // The editor on law 1 of the table, with the kind chosen in the combo.
    void OpenOn(int table, int kind) {
        ed_ = Open(table, 1);
        ed_->lawTypeCombo()->setCurrentIndex(kind);
        // The pane pointer is read only after the kind is set, so later lookups go to the
        // parameters pane the editor holds once the combo has changed.
        pane_ = ed_->m_pParametersPane;
        ASSERT_NE(pane_, nullptr);
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(pane_, name); }
    QString Html(const char* name) { return Find<CXHTMLStatic>(pane_, name)->PlainText(); }
    // Beta is typed before Alpha, so the check after the final keystroke sees both values. The
    // expected message and flags in the tests are those left after Alpha is typed.
    void SetParameters(const QString& a, const QString& b) {
        Type(Edit("IDC_LAWP_PARAM2"), b);
        Type(Edit("IDC_LAWP_PARAM1"), a);
    }
    // The editor's m_bParametersInvalid flag is the lock; any nonzero value counts as locked.
    bool Locked() const { return ed_->m_bParametersInvalid != 0; }

    std::unique_ptr<CSaisieLoiSecondEd> ed_;
    CSL2Parameters* pane_ = nullptr;
};

// Each case sets a table, a kind and the two typed texts. It then expects either no message, or a
// named message with the flags saying which edit is at fault.
TEST_F(LawPaneTest, FailedChecksShowTheirMessageAndLockTheEditorUntilFixed) {
    struct Case {
        int table, kind;
        const char* a;
        const char* b;
        const char* message;
        bool flag1, flag2;
    } cases[] = {
        {LAW_TABLE_START_TIME, LAW_UNIFORM, "", "10", "Alpha and Beta should be defined", true, false},
        {LAW_TABLE_VOLUME, LAW_UNIFORM, "5", "", "Alpha and Beta Threshold should be defined", false, true},
        {LAW_TABLE_DELAY, LAW_UNIFORM, "10", "10", "Beta should be greater than Alpha", false, true},
        {LAW_TABLE_START_TIME, LAW_EXPONENTIAL, "", "", "Lambda should be defined", true, false},
        {LAW_TABLE_VOLUME, LAW_EXPONENTIAL, "0", "", "Lambda should be greater than 0", true, false},
        {LAW_TABLE_DELAY, LAW_EXPONENTIAL, ".", "", "Lambda should be greater than 0", true, false},
        {LAW_TABLE_DELAY, LAW_PARETO, "", "", "a and Beta should be defined", true, true},
        {LAW_TABLE_VOLUME, LAW_PARETO, "0", "3", "a should be greater than 0", true, false},
        {LAW_TABLE_VOLUME, LAW_PARETO, "10", "0.", "Beta should be greater than 0", false, true},
        {LAW_TABLE_VOLUME, LAW_GAUSS, "", "1", "Average and Standard Deviation should be defined", true, false},
        {LAW_TABLE_DELAY, LAW_GAUSS, "0", "1", "Average should be greater than 0", true, false},
        {LAW_TABLE_VOLUME, LAW_GAUSS, "30", "0", "Standard Deviation should be greater than 0", false, true},
        {LAW_TABLE_VOLUME, LAW_GAUSS, "30", "11",
         "The Standard Deviation should be smaller or equal to the Average/3", false, true},
        {LAW_TABLE_VOLUME, LAW_GAUSS, "30", "10", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " kind " + std::to_string(c.kind));
        OpenOn(c.table, c.kind);
        // The working law is copied before typing, so the test can later check that a refused
        // second parameter leaves the first one as it was.
        const LawGenerator defaults = ed_->m_WorkingLaws[1].Generator;
        SetParameters(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        auto* message = Find<CXHTMLStatic>(pane_, "IDC_LAWP_MESSAGE");
        EXPECT_EQ(pane_->m_bParam1Invalid, c.flag1);
        EXPECT_EQ(pane_->m_bParam2Invalid, c.flag2);
        // A null message marks the passing case. Gauss 30 with 10 passes because 10 equals 30/3
        // and the bound is inclusive, while 11 in the case before it is refused.
        if (c.message == nullptr) {
            EXPECT_FALSE(Locked());
            EXPECT_FALSE(message->isVisible());
            EXPECT_TRUE(Find(pane_, "IDC_LAWP_RANGE_LABEL")->isVisible());
            EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 10);
            Click(ed_.get(), "IDCANCEL");
            continue;
        }
        EXPECT_EQ(message->PlainText(), c.message);
        // The message is stored as markup in an OrangeRed font; PlainText strips that markup for
        // the text compared above.
        EXPECT_TRUE(message->GetWindowText().startsWith("<FONT COLOR=\"OrangeRed\">"));
        EXPECT_TRUE(message->isVisible());
        EXPECT_FALSE(Find(pane_, "IDC_LAWP_RANGE_LABEL")->isVisible());
        EXPECT_FALSE(Find(pane_, "IDC_LAWP_INFO")->isVisible());
        ASSERT_TRUE(Locked());
        // Locked: the list, the law buttons, OK and the tabs refuse; the combo,
        // the edits and Cancel stay usable. Nothing re-enables them meanwhile.
        ed_->UpdateButtons();
        for (const char* name : {"IDC_LAW_LIST", "IDC_LAW_NEW", "IDC_LAW_RENAME", "IDC_LAW_COPY", "IDC_LAW_DELETE",
                                 "IDC_LAW_SAVE", "IDC_LAW_OK"})
            EXPECT_FALSE(Find(ed_.get(), name)->isEnabled()) << name;
        for (const char* name : {"IDC_LAW_TYPE", "IDCANCEL"}) EXPECT_TRUE(Find(ed_.get(), name)->isEnabled()) << name;
        EXPECT_TRUE(Edit("IDC_LAWP_PARAM1")->isEnabled());
        EXPECT_EQ(ed_->tabControl()->m_TabEnabled[0], 0);
        EXPECT_EQ(ed_->tabControl()->m_TabEnabled[1], 0);
        // The entry keeps the kind and, for a refused second parameter, the first.
        EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.Type, uint32_t(c.kind));
        // The kept first parameter is only checked when the first edit was not at fault, and the
        // check is skipped for Uniform.
        if (!c.flag1 && c.kind != int(LAW_UNIFORM)) {
            EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.A, defaults.A);
        }
        if (c.table == LAW_TABLE_VOLUME && c.kind == int(LAW_GAUSS) && c.b == std::string("11"))
            lawtest::Screenshot(ed_.get(), "CSaisieLoiSecondEd-locked");
        // A tab click is refused: the typed values, the message and the lock stay.
        CEnTabCtrl* tab = ed_->tabControl();
        // A click on the centre of the second tab stands for the user trying to reach the theory
        // pane while the editor is locked.
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->tabRect(1).center());
        EXPECT_EQ(tab->currentIndex(), 0);
        EXPECT_EQ(ed_->m_nCurrentTab, 0);
        EXPECT_TRUE(pane_->isVisible());
        EXPECT_FALSE(ed_->m_pTheoryPane->isVisible());
        EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), QString::fromLatin1(c.a));
        EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), QString::fromLatin1(c.b));
        EXPECT_EQ(message->PlainText(), c.message);
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(Locked());
        for (const char* name : {"IDC_LAW_LIST", "IDC_LAW_NEW", "IDC_LAW_COPY", "IDC_LAW_OK"})
            EXPECT_FALSE(Find(ed_.get(), name)->isEnabled()) << name;
        EXPECT_EQ(ed_->tabControl()->m_TabEnabled[1], 0);
        // Yes is queued for any confirmation that Cancel raises, so the editor closes and the next
        // case starts from a fresh Open.
        sink_.QueueAnswer(nv::MessageAnswer::Yes);
        Click(ed_.get(), "IDCANCEL");
        EXPECT_FALSE(ed_->isVisible());
    }
}

// Beta 20 against Alpha 20 locks the editor, and 21 unlocks it and is written to the entry. A Beta
// of 2 locks it again. The switch to Pareto unlocks it by loading Pareto's defaults of 10 and 3.0.
// Finally a=0 locks it, and Restore Defaults unlocks it.
TEST_F(LawPaneTest, AKindChangeTypedFixOrRestoreUnlocks) {
    OpenOn(LAW_TABLE_VOLUME, LAW_UNIFORM);
    SetParameters(QStringLiteral("20"), QStringLiteral("20"));
    ASSERT_TRUE(Locked());
    Type(Edit("IDC_LAWP_PARAM2"), QStringLiteral("21"));
    EXPECT_FALSE(Locked());
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 21);
    EXPECT_EQ(ed_->lawList()->ItemText(1, 2), "20 B to 21 B");
    Type(Edit("IDC_LAWP_PARAM2"), QStringLiteral("2"));
    ASSERT_TRUE(Locked());
    ed_->lawTypeCombo()->setCurrentIndex(int(LAW_PARETO));
    EXPECT_FALSE(Locked());
    EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "10");
    EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "3.0");
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.Type, LAW_PARETO);
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 3);
    // The description is rebuilt from the kind's name and its range, here 10 B up to 999 B.
    EXPECT_STREQ(ed_->m_WorkingLaws[1].Description, "Pareto Law\nRange: 10 B to 999 B");
    Type(Edit("IDC_LAWP_PARAM1"), QStringLiteral("0"));
    ASSERT_TRUE(Locked());
    Click(pane_, "IDC_LAWP_RESTORE_DEFAULTS");
    EXPECT_FALSE(Locked());
    EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "10");
    EXPECT_TRUE(Find(ed_.get(), "IDC_LAW_OK")->isEnabled());
}

// Gauss 30 with 20 fails as stored, since 20 is more than 30/3 = 10. The editor therefore opens
// locked, yet is not marked modified.
TEST_F(LawPaneTest, AnInvalidLawFromAFileOpensLockedAndCancelCloses) {
    g_Context.DelayLaws[1].Generator = lawtest::Law(LAW_GAUSS, 30, 20);
    ed_ = Open(LAW_TABLE_DELAY, 1);
    EXPECT_TRUE(Locked());
    EXPECT_EQ(Find<CXHTMLStatic>(ed_->m_pParametersPane, "IDC_LAWP_MESSAGE")->PlainText(),
              "The Standard Deviation should be smaller or equal to the Average/3");
    EXPECT_FALSE(ed_->IsModified());
    // The start-up of the editor and its panes leaves the lock whole.
    for (const char* name : {"IDC_LAW_LIST", "IDC_LAW_NEW", "IDC_LAW_RENAME", "IDC_LAW_COPY", "IDC_LAW_DELETE",
                             "IDC_LAW_SAVE", "IDC_LAW_OK"})
        EXPECT_FALSE(Find(ed_.get(), name)->isEnabled()) << name;
    for (const char* name : {"IDC_LAW_TYPE", "IDCANCEL"}) EXPECT_TRUE(Find(ed_.get(), name)->isEnabled()) << name;
    EXPECT_EQ(ed_->tabControl()->m_TabEnabled[0], 0);
    EXPECT_EQ(ed_->tabControl()->m_TabEnabled[1], 0);
    // Enter in the locked pane finds OK greyed: the editor and the pane stay.
    QTest::keyClick(Find<QLineEdit>(ed_->m_pParametersPane, "IDC_LAWP_PARAM2"), Qt::Key_Return);
    Settle();
    EXPECT_TRUE(ed_->isVisible());
    ASSERT_NE(ed_->m_pParametersPane, nullptr);
    EXPECT_TRUE(ed_->m_pParametersPane->isVisible());
    EXPECT_TRUE(Locked());
    // Escape in a pane is the editor's Cancel.
    QTest::keyClick(Find<QLineEdit>(ed_->m_pParametersPane, "IDC_LAWP_PARAM1"), Qt::Key_Escape);
    EXPECT_FALSE(ed_->isVisible());
    EXPECT_TRUE(sink_.shown().empty());
    EXPECT_EQ(ed_->result(), IDCANCEL);
}

// Each case stores a value the edits cannot produce: a negative number, NaN, or 1e17, which needs
// 18 characters against the 15-character limit. The edit shows it as text and the editor locks.
TEST_F(LawPaneTest, ValuesFromAFileThatNoEditCanHoldShowAsTheyAreAndRed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        LawGenerator law;
        const char* a;
        const char* message;
    } cases[] = {
        {lawtest::Law(LAW_UNIFORM, -50, -10), "-50", "Alpha should be a number of 0 or more"},
        {lawtest::Law(LAW_EXPONENTIAL, -1, 0), "-1", "Lambda should be a number of 0 or more"},
        {lawtest::Law(LAW_GAUSS, -100, 5), "-100", "Average should be a number of 0 or more"},
        {lawtest::Law(LAW_UNIFORM, nan, 10), "nan", "Alpha should be a number of 0 or more"},
        {lawtest::Law(LAW_UNIFORM, 1e17, 2e17), "100000000000000000",
         "Alpha should be written in at most 15 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        g_Context.DelayLaws[1].Generator = c.law;
        ed_ = Open(LAW_TABLE_DELAY, 1);
        pane_ = ed_->m_pParametersPane;
        EXPECT_TRUE(Locked());
        EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), c.a) << "shown whole, not cut or read as 0";
        EXPECT_EQ(Html("IDC_LAWP_MESSAGE"), c.message);
        EXPECT_TRUE(Find(pane_, "IDC_LAWP_MESSAGE")->isVisible());
        // The range under the message is hidden for a screen reader too.
        for (const char* under : {"IDC_LAWP_RANGE", "IDC_LAWP_RANGE_LABEL"})
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(Find(pane_, under))->state().invisible) << under;
        EXPECT_EQ(ed_->lawList()->ItemText(1, 2), "cannot be used");
        EXPECT_FALSE(ed_->IsModified());
        ed_->OnCancel();
    }
    // The first law cannot be edited: its message shows, nothing locks.
    g_Context.DelayLaws[0].Generator = lawtest::Law(LAW_UNIFORM, -5, 5);
    ed_ = Open(LAW_TABLE_DELAY, 0);
    pane_ = ed_->m_pParametersPane;
    EXPECT_EQ(Html("IDC_LAWP_MESSAGE"), "Alpha should be a number of 0 or more");
    EXPECT_FALSE(Locked());
    EXPECT_TRUE(Find(ed_.get(), "IDC_LAW_LIST")->isEnabled());
    lawtest::Screenshot(ed_.get(), "CSaisieLoiSecondEd-unusable-law");
}

// Parameters are typed first, then the inputs of an information line, and the named result control
// must contain the expected text. Gauss 10 with 1 at value 10 gives 1/sqrt(2π) ≈ 39.8942%.
// Exponential 0.000001 at 50% gives ln 2 / λ ≈ 693,147, and 0.1 gives about 6.93, shown as 7.
// Gauss 1,000,000 with 100,000 has maximum 1,000,000 + 7 × 100,000.
TEST_F(LawPaneTest, InformationValuesPerKind) {
    struct Input {
        const char* edit;
        const char* text;
    };
    struct Case {
        int kind;
        const char* a;
        const char* b;
        std::vector<Input> inputs;
        const char* result;      // control showing the value
        const char* contains;    // in its plain text
    } cases[] = {
        {LAW_UNIFORM, "1", "10", {}, "IDC_LAWP_INFO", "between Alpha and Beta is around: 11.1111%."},
        {LAW_UNIFORM, "1", "2", {}, "IDC_LAWP_INFO", "is around: N/A."},
        {LAW_UNIFORM, "1", "100000000", {}, "IDC_LAWP_INFO", "is around: < 0.0001%."},
        // Limits and figures are written as every figure for people: grouped.
        {LAW_UNIFORM, "10000", "2500000", {}, "IDC_LAWP_INFO",
         "The minimum value is 10,000\nThe maximum value is 2,500,000\n"},
        {LAW_GAUSS, "1000000", "100000", {}, "IDC_LAWP_INFO",
         "The maximum value is: 1,700,000\n99.73% of the values are included in [700,000;1,300,000]"},
        {LAW_EXPONENTIAL, "0.000001", "", {{"IDC_LAWP_L1_PERCENT", "50"}}, "IDC_LAWP_L1_RESULT",
         "% of generated values are sitted after the value: 693,147"},
        {LAW_GAUSS, "10", "1", {{"IDC_LAWP_L2_VALUE", "10"}}, "IDC_LAWP_L2_RESULT", "is around: 39.8942%"},
        {LAW_GAUSS, "10", "1", {{"IDC_LAWP_L2_VALUE", "11"}}, "IDC_LAWP_L2_RESULT", "is around: 24.1971%"},
        {LAW_GAUSS, "30", "5", {}, "IDC_LAWP_INFO", "99.73% of the values are included in [15;45]"},
        {LAW_GAUSS, "30", "5", {{"IDC_LAWP_L2_VALUE", "999999999999999"}}, "IDC_LAWP_L2_RESULT", "N/A"},
        {LAW_EXPONENTIAL, "0.1", "", {{"IDC_LAWP_L2_VALUE", "1"}}, "IDC_LAWP_L2_RESULT", "(> 0) is around: 9.0521%"},
        {LAW_EXPONENTIAL, "0.1", "", {{"IDC_LAWP_L1_PERCENT", "50"}}, "IDC_LAWP_L1_RESULT",
         "% of generated values are sitted after the value: 7"},
        {LAW_EXPONENTIAL, "0.1", "", {{"IDC_LAWP_L3_BOUND", "1"}, {"IDC_LAWP_L3_PERCENT", "1"}}, "IDC_LAWP_L3_RESULT",
         "lambda equal to: 0.0067002"},
        {LAW_EXPONENTIAL, "0.1", "", {{"IDC_LAWP_L4_BOUND", "2"}, {"IDC_LAWP_L4_PERCENT", "50"}},
         "IDC_LAWP_L4_RESULT", "lambda equal to: 0.4620981"},
        {LAW_EXPONENTIAL, "0.1", "", {{"IDC_LAWP_L3_BOUND", "1"}, {"IDC_LAWP_L4_BOUND", ""}}, "IDC_LAWP_L4_RESULT",
         "lambda equal to: N/A"},
        {LAW_EXPONENTIAL, "0.1", "", {{"IDC_LAWP_L1_PERCENT", "0"}}, "IDC_LAWP_L1_RESULT", "value: N/A"},
        {LAW_PARETO, "10", "3", {{"IDC_LAWP_L2_VALUE", "10"}}, "IDC_LAWP_L2_RESULT",
         "(integer >= a) is around: 13.6162%"},
        {LAW_PARETO, "10", "3", {{"IDC_LAWP_L2_VALUE", "12"}}, "IDC_LAWP_L2_RESULT", "is around: 14.5516%"},
        {LAW_PARETO, "10", "3", {{"IDC_LAWP_L2_VALUE", "9"}}, "IDC_LAWP_L2_RESULT", "is around: N/A"},
        {LAW_PARETO, "10", "3", {{"IDC_LAWP_L3_BOUND", "20"}, {"IDC_LAWP_L3_PERCENT", "50"}}, "IDC_LAWP_L3_RESULT",
         "beta equal to: 0.9656015"},
        {LAW_PARETO, "10", "3", {{"IDC_LAWP_L3_BOUND", "10"}, {"IDC_LAWP_L3_PERCENT", "50"}}, "IDC_LAWP_L3_RESULT",
         "beta equal to: N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.result) + " " + c.contains);
        OpenOn(LAW_TABLE_VOLUME, c.kind);
        SetParameters(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        ASSERT_FALSE(Locked());
        // The whole working table is copied byte for byte, so any change made by an information
        // field would show up in the memcmp below.
        LawEntry before[nv::kLawCount];
        std::memcpy(before, ed_->m_WorkingLaws, sizeof before);
        const bool saveBefore = ed_->saveButton()->isEnabled();
        for (const Input& in : c.inputs) Type(Edit(in.edit), QString::fromLatin1(in.text));
        EXPECT_TRUE(Html(c.result).contains(QString::fromLatin1(c.contains))) << Html(c.result).toStdString();
        // Information fields never change the table or the Save button.
        EXPECT_EQ(std::memcmp(before, ed_->m_WorkingLaws, sizeof before), 0);
        EXPECT_EQ(ed_->saveButton()->isEnabled(), saveBefore);
        // The first and third information lines exist only for Exponential and Pareto; the second
        // line's value is shown for every kind except Uniform.
        const bool lines = c.kind == int(LAW_EXPONENTIAL) || c.kind == int(LAW_PARETO);
        EXPECT_EQ(Find(pane_, "IDC_LAWP_L1_PERCENT")->isVisible(), lines);
        EXPECT_EQ(Find(pane_, "IDC_LAWP_L3_RESULT")->isVisible(), lines);
        EXPECT_EQ(Find(pane_, "IDC_LAWP_L2_VALUE")->isVisible(), c.kind != int(LAW_UNIFORM));
        sink_.QueueAnswer(nv::MessageAnswer::Yes);
        Click(ed_.get(), "IDCANCEL");
    }
}

// A new law in the start-time and delay tables starts as Uniform 1 to 10, in ms. Its information
// text gives 11.1111%, the same figure as the 1-to-10 information case.
TEST_F(LawPaneTest, ANewUniformDelayLawShowsItsDefaultsRangeAndProbability) {
    for (int table : {LAW_TABLE_START_TIME, LAW_TABLE_DELAY}) {
        ed_ = Open(table, 0);
        Click(ed_.get(), "IDC_LAW_NEW");
        pane_ = ed_->m_pParametersPane;
        EXPECT_EQ(Find(pane_, "IDC_LAWP_LABEL1")->property("text").toString(), "Alpha:");
        EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "1");
        EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "10");
        EXPECT_EQ(Find<QLabel>(pane_, "IDC_LAWP_COND2")->text(), "must be > Alpha");
        EXPECT_EQ(Html("IDC_LAWP_RANGE"), "From 1 ms to 10 ms");
        EXPECT_EQ(Html("IDC_LAWP_INFO"),
                  "The minimum value is 1\nThe maximum value is 10\nThe probability of each value between Alpha and "
                  "Beta is around: 11.1111%.\nIf not between Alpha and Beta, the probability of a value is null");
        Click(ed_.get(), "IDC_LAW_SAVE");
        Click(ed_.get(), "IDCANCEL");
    }
}

// Exponential has a single parameter, so the second label and edit are greyed and empty.
TEST_F(LawPaneTest, ExponentialHasOneDecimalParameterAndTheDefaultLawIsFixed) {
    OpenOn(LAW_TABLE_VOLUME, LAW_EXPONENTIAL);
    EXPECT_EQ(Find<QLabel>(pane_, "IDC_LAWP_LABEL2")->text(), "------");
    EXPECT_FALSE(Edit("IDC_LAWP_PARAM2")->isEnabled());
    EXPECT_FALSE(Find(pane_, "IDC_LAWP_LABEL2")->isEnabled());
    EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "");
    EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "0.1");
    // One decimal point only; letters never.
    Type(Edit("IDC_LAWP_PARAM1"), QStringLiteral("0.2.5x"));
    // The second point and the letter are dropped as they are typed, leaving "0.25"; B keeps the
    // 10000000 it held before.
    EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "0.25");
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.A, 0.25);
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 10000000) << "Exponential leaves B";
    // Choosing row 0 makes every parameter control read-only, the kind combo included.
    ClickRow(ed_->lawList(), 0);
    EXPECT_FALSE(Edit("IDC_LAWP_PARAM1")->isEnabled());
    EXPECT_FALSE(Edit("IDC_LAWP_PARAM2")->isEnabled());
    EXPECT_FALSE(Find(pane_, "IDC_LAWP_RESTORE_DEFAULTS")->isEnabled());
    EXPECT_FALSE(ed_->lawTypeCombo()->isEnabled());
}

// The 16-nine text is cut to 15 characters by the edit. Both values are stored exactly, since
// 15-digit integers are below 2^53.
TEST_F(LawPaneTest, FifteenDigitParametersAreReadWhole) {
    OpenOn(LAW_TABLE_VOLUME, LAW_UNIFORM);
    SetParameters(QStringLiteral("123456789012345"), QStringLiteral("9999999999999999"));
    EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "999999999999999") << "15 characters at most";
    EXPECT_FALSE(Locked());
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.A, 123456789012345.0);
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 999999999999999.0);
    EXPECT_TRUE(Html("IDC_LAWP_INFO").contains("The maximum value is 999,999,999,999,999"));
    lawtest::Screenshot(ed_.get(), "CSaisieLoiSecondEd-fifteen-digits");
}

TEST_F(LawPaneTest, RestoreDefaultsPutsBackTheKindsDefaults) {
    OpenOn(LAW_TABLE_DELAY, LAW_GAUSS);
    // The law is saved first, so Restore Defaults returns it to the saved state and Save turns
    // grey again.
    Click(ed_.get(), "IDC_LAW_SAVE");
    SetParameters(QStringLiteral("300"), QStringLiteral("50"));
    // The Gauss range runs to Average + 7 × Deviation: 300 + 350 = 650 here, and 10 + 7 = 17 after
    // the restore.
    EXPECT_EQ(ed_->lawList()->ItemText(1, 2), "0 ms to 650 ms");
    EXPECT_TRUE(ed_->saveButton()->isEnabled());
    Click(pane_, "IDC_LAWP_RESTORE_DEFAULTS");
    EXPECT_EQ(Edit("IDC_LAWP_PARAM1")->text(), "10");
    EXPECT_EQ(Edit("IDC_LAWP_PARAM2")->text(), "1");
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.A, 10);
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 1);
    EXPECT_EQ(ed_->lawList()->ItemText(1, 2), "0 ms to 17 ms");
    EXPECT_FALSE(ed_->saveButton()->isEnabled()) << "back to what was saved";
}

// The kind is changed while the theory tab is showing. The entry must still receive Gauss's
// defaults of 10 and 1, and the picture must switch to 229.
TEST_F(LawPaneTest, AKindChangeOnTheTheoryTabStoresTheKindsDefaults) {
    ed_ = Open(LAW_TABLE_VOLUME, 1);  // Uniform 5,000,000 to 10,000,000
    CEnTabCtrl* tab = ed_->tabControl();
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->tabRect(1).center());
    ASSERT_EQ(ed_->m_nCurrentTab, 1);
    EXPECT_TRUE(ed_->m_pTheoryPane->isVisible());
    EXPECT_FALSE(ed_->m_pParametersPane->isVisible());
    ed_->lawTypeCombo()->setCurrentIndex(int(LAW_GAUSS));
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.Type, LAW_GAUSS);
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.A, 10);
    EXPECT_EQ(ed_->m_WorkingLaws[1].Generator.B, 1);
    EXPECT_FALSE(Locked());
    EXPECT_EQ(ed_->m_pTheoryPane->FormulaPicture(), 229);
    EXPECT_EQ(ed_->lawList()->ItemText(1, 1), "Gauss Law");
    // Saved and reopened, the law is valid.
    sink_.QueueAnswer(nv::MessageAnswer::Yes);
    Click(ed_.get(), "IDC_LAW_OK");
    ed_ = Open(LAW_TABLE_VOLUME, 1);
    EXPECT_FALSE(Locked());
}

// Where the text lines of a formula picture start, top to bottom: the left
// end of each band of rows that holds black ink inside the box.
std::vector<int> LineStarts(QWidget* formula) {
    // The picture is converted to RGB32, so pixel() returns plain RGB values whatever format grab
    // produced.
    const QImage img = formula->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<int> starts;
    int left = -1;
    // Two pixels are skipped at each edge so the box's frame is not taken for ink. Only the
    // leftmost dark pixel of each row matters.
    for (int y = 2; y < img.height() - 2; ++y) {
        int first = -1;
        for (int x = 2; x < img.width() - 2 && first < 0; ++x)
            if (qGray(img.pixel(x, y)) < 100 && qBlue(img.pixel(x, y)) < 100) first = x;  // black, not the navy title
        if (first >= 0) left = left < 0 ? first : std::min(left, first);
        // A band ends at the first row with no ink, and its leftmost start is recorded then; a
        // band still inked at the last scanned row is not recorded.
        if (first < 0 && left >= 0) {
            starts.push_back(left);
            left = -1;
        }
    }
    return starts;
}

// One case per kind and table. The delay-table Pareto case has a null name, so it is checked but
// not photographed.
TEST_F(LawPaneTest, TheTheoryPaneShowsTheFormulaOfTheKind) {
    struct Case {
        int table, kind, picture;
        const char* name;
    } cases[] = {
        {LAW_TABLE_START_TIME, LAW_UNIFORM, 233, "uniform"},
        {LAW_TABLE_START_TIME, LAW_EXPONENTIAL, 234, "exponential"},
        {LAW_TABLE_VOLUME, LAW_PARETO, 271, "pareto"},
        {LAW_TABLE_DELAY, LAW_PARETO, 271, nullptr},
        {LAW_TABLE_DELAY, LAW_GAUSS, 229, "gauss"},
    };
    std::optional<QRect> place;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        OpenOn(c.table, c.kind);
        CEnTabCtrl* tab = ed_->tabControl();
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->tabRect(1).center());
        CSL2Theory* theory = ed_->m_pTheoryPane;
        ASSERT_TRUE(theory->isVisible());
        EXPECT_EQ(theory->pos(), g_LawPaneOrigin);
        EXPECT_EQ(theory->FormulaPicture(), c.picture);
        // One box for every law, in the middle of the pane, filling it down
        // to a small margin.
        const QRect box = theory->formulaControl()->geometry();
        // The first case's box is kept as the reference, and every later kind must use exactly the
        // same rectangle.
        if (!place) place = box;
        EXPECT_EQ(box, *place);
        // Centred within one pixel: the left margin equals the right margin, counted from the
        // pane's last column.
        EXPECT_NEAR(box.left(), theory->width() - 1 - box.right(), 1);
        EXPECT_GE(box.top(), 2);
        EXPECT_LE(theory->height() - 1 - box.bottom(), 16);
        // Drawn in the windows' face, its formulas indented under their
        // headings as their lines are written.
        QFile svg(QStringLiteral(":/laws/%1.svg").arg(c.picture));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(svg.readAll());
        static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
        int faces = 0;
        for (const QRegularExpressionMatch& m : family.globalMatch(text)) {
            EXPECT_EQ(m.captured(1), nv::WindowFont().family());
            ++faces;
        }
        EXPECT_GT(faces, 0);
        const std::vector<int> starts = LineStarts(theory->formulaControl());
        // At least six lines must be found, and the widest gap between line starts must be 20
        // pixels or more, proving the formulas sit indented under their headings.
        ASSERT_GE(starts.size(), 6u);
        const auto [least, most] = std::minmax_element(starts.begin(), starts.end());
        EXPECT_GE(*most - *least, 20) << "indented lines";
        if (c.name) {
            lawtest::Screenshot(theory, QStringLiteral("CSL2Theory-%1").arg(QString::fromLatin1(c.name)));
            if (c.kind == int(LAW_PARETO)) lawtest::Screenshot(ed_.get(), "CSaisieLoiSecondEd-theory-pareto");
        }
        sink_.QueueAnswer(nv::MessageAnswer::Yes);
        Click(ed_.get(), "IDCANCEL");
    }
}

}  // namespace
