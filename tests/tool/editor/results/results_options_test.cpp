// Results Options: what it shows of a scenario's automatic save, its clicks,
// its refusals and what OK writes into both part windows.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>

#include "tests/tool/editor/editor_fixture.h"
#include "generator/controls/my_edit.h"
#include "platform/ui/title_width.h"
#include "tests/support/comma_walk.h"
#include "tests/support/screenshot.h"
#include "tool/editor/results/results_options.h"
#include "tool/editor/results/results_saving.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/resources/resource_ids.h"

namespace {

using nvtest::EditorTest;

// Each test starts from one new scenario: the sender part is the frame NewScenario returns and the
// receiver is that frame's OtherPart. The receiver is left as the active sub-window, so menu
// commands act on the receiver's scenario.
class ResultsOptionsTest : public EditorTest {
protected:
    // The results hooks are installed before any frame exists. Settle runs before the receiver is
    // made active, so the scenario's windows are in place first.
    ResultsOptionsTest() {
        InstallResultsHooks();
        sender_ = NewScenario();
        receiver_ = sender_->OtherPart;
        Settle();
        frame_->MdiArea()->setActiveSubWindow(receiver_);
    }
    // Clears any runner a test installed, so a later test does not get a stale dialog script
    // instead of the dialog.
    ~ResultsOptionsTest() override { SetResultsOptionsRunner({}); }
    // Only the on and one-file switches vary. Period 12 and the three names are fixed, so a test
    // can check that the dialog shows the stored names in every mode.
    void SetOptions(CSplitterFrame* f, bool on, bool oneFile) {
        f->AutoSave = on ? 1 : 0;
        f->AutoSaveOneFile = oneFile ? 1 : 0;
        f->AutoSavePeriod = 12;
        f->ResultsFile = "/data/all.txt";
        f->SenderResultsFile = "/data/s.txt";
        f->ReceiverResultsFile = "/data/r.txt";
    }
    // Enabled state of the one-file group, the two-file group and the period.
    static std::vector<bool> Enabling(const CResultsOptions& d) {
        // The order here must match the rows of kOneFile, kTwoFiles and kAllOff below, because the
        // vectors are compared element by element.
        return {d.m_OneFile->isEnabled(),      d.m_ResultsFile->isEnabled(),  d.m_BrowseResults->isEnabled(),
                d.m_TwoFiles->isEnabled(),     d.m_SenderFile->isEnabled(),   d.m_ReceiverFile->isEnabled(),
                d.m_BrowseSender->isEnabled(), d.m_BrowseReceiver->isEnabled(), d.m_Period->isEnabled()};
    }
    CSplitterFrame* sender_ = nullptr;
    CSplitterFrame* receiver_ = nullptr;
};

// With save on in one-file mode, both radios, the results field, its browse button and the period
// are enabled. The sender and receiver fields and their browse buttons are greyed. kTwoFiles swaps
// this for the file widgets only, and kAllOff greys all nine widgets, radios included.
const std::vector<bool> kOneFile = {true, true, true, true, false, false, false, false, true};
const std::vector<bool> kTwoFiles = {true, false, false, true, true, true, true, true, true};
const std::vector<bool> kAllOff = {false, false, false, false, false, false, false, false, false};

// The third case stores save off with period 12 and two-file mode. The dialog still opens showing
// period "1" with the one-file radio checked, but it keeps the stored names.
TEST_F(ResultsOptionsTest, OpensWithTheScenarioChoices) {
    struct Case {
        bool on;
        bool oneFile;
        const char* period;
        bool oneChecked;
        std::vector<bool> enabling;
        const char* shot;
    } cases[] = {
        {true, true, "12", true, kOneFile, "CResultsOptions-one-file"},
        {true, false, "12", false, kTwoFiles, "CResultsOptions-two-files"},
        {false, false, "1", true, kAllOff, "CResultsOptions-off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Each case rewrites the receiver's options before a new dialog reads them, so no state
        // carries over between cases.
        SetOptions(receiver_, c.on, c.oneFile);
        CResultsOptions dialog(*receiver_, frame_.get());
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Automation Tool for Netvolley V2 Zentrel - Results Options");
        EXPECT_EQ(dialog.m_Enable->isChecked(), c.on);
        EXPECT_EQ(dialog.m_Period->text(), c.period);
        EXPECT_EQ(dialog.m_OneFile->isChecked(), c.oneChecked);
        EXPECT_EQ(dialog.m_TwoFiles->isChecked(), !c.oneChecked);
        EXPECT_EQ(Enabling(dialog), c.enabling);
        EXPECT_EQ(dialog.m_ResultsFile->text(), "/data/all.txt");
        EXPECT_EQ(dialog.m_SenderFile->text(), "/data/s.txt");
        EXPECT_EQ(dialog.m_ReceiverFile->text(), "/data/r.txt");
        EXPECT_TRUE(nvtest::SaveScreenshot(dialog, c.shot));
    }
}

// The stored state is off and two-file, so the first tick shows what turning save on selects by
// default.
TEST_F(ResultsOptionsTest, TheBoxAndTheRadiosSwitchTheGroups) {
    SetOptions(receiver_, false, false);
    CResultsOptions dialog(*receiver_, frame_.get());
    dialog.show();
    // The click lands 4 px from the left edge at half height, on the check box itself rather than
    // on its label text.
    QTest::mouseClick(dialog.m_Enable, Qt::LeftButton, {}, QPoint(4, dialog.m_Enable->height() / 2));
    EXPECT_TRUE(dialog.m_Enable->isChecked());
    EXPECT_EQ(Enabling(dialog), kOneFile);
    // Although two-file mode was stored, turning save on from off starts in one-file mode, which
    // matches the third case of the test above.
    EXPECT_TRUE(dialog.m_OneFile->isChecked());
    // Either radio switches to the other mode.
    QTest::mouseClick(dialog.m_TwoFiles, Qt::LeftButton, {}, QPoint(4, dialog.m_TwoFiles->height() / 2));
    EXPECT_FALSE(dialog.OneFileMode());
    EXPECT_TRUE(dialog.m_TwoFiles->isChecked());
    EXPECT_FALSE(dialog.m_OneFile->isChecked());
    EXPECT_EQ(Enabling(dialog), kTwoFiles);
    QTest::mouseClick(dialog.m_OneFile, Qt::LeftButton, {}, QPoint(4, dialog.m_OneFile->height() / 2));
    EXPECT_TRUE(dialog.OneFileMode());
    EXPECT_EQ(Enabling(dialog), kOneFile);
    QTest::mouseClick(dialog.m_Enable, Qt::LeftButton, {}, QPoint(4, dialog.m_Enable->height() / 2));
    // Unticking greys every widget but leaves the radio choice as it was.
    EXPECT_EQ(Enabling(dialog), kAllOff);
    EXPECT_TRUE(dialog.m_OneFile->isChecked());
}

// The period's range check is expected to beep, so the beep is replaced by a no-op for this test
// and reset at its end.
TEST_F(ResultsOptionsTest, APeriodOutsideOneToSixtyGreysOk) {
    CMyEdit::SetBeep([] {});
    SetOptions(receiver_, true, true);
    CResultsOptions dialog(*receiver_, frame_.get());
    dialog.show();
    // The period field greys the dialog's own OK button. Its two-character limit allows "61" to be
    // typed but no three-digit value.
    EXPECT_EQ(dialog.m_Period->OkButton(), dialog.m_Ok);
    EXPECT_EQ(dialog.m_Period->maxLength(), 2);
    // Each refused value, one below and one above the range, is followed by 60, the top of the
    // range, which must re-enable OK.
    for (const char* text : {"61", "0"}) {
        SCOPED_TRACE(text);
        dialog.m_Period->setText(QString::fromLatin1(text));
        dialog.m_Period->CheckRange();
        EXPECT_FALSE(dialog.m_Ok->isEnabled());
        EXPECT_EQ(dialog.m_Period->TextColor(), 0x0000FFu);
        dialog.m_Period->setText(QStringLiteral("60"));
        dialog.m_Period->CheckRange();
        EXPECT_TRUE(dialog.m_Ok->isEnabled());
    }
    CMyEdit::SetBeep({});
}

// The period is judged as it is typed: after a refused period was shown red
// (the field left), typing a good one gives OK back at once, and a click on
// OK takes it. Its range stands beside it.
TEST_F(ResultsOptionsTest, APeriodIsJudgedAsItIsTypedAndItsRangeStandsBesideIt) {
    CMyEdit::SetBeep([] {});
    for (const char* refused : {"0", "61"}) {
        SCOPED_TRACE(refused);
        SetOptions(sender_, true, true);
        SetOptions(receiver_, true, true);
        CResultsOptions dialog(*receiver_, frame_.get());
        // open() shows the dialog modal without blocking. The dialog is made the active window so
        // key clicks reach the period field.
        dialog.open();  // modal over the main window, as the menu opens it
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(dialog.isActiveWindow());
        const QLabel* range = dialog.findChild<QLabel*>(QStringLiteral("IDC_AUTOSAVE_PERIOD_RANGE"));
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->text(), "(1 to 60)");
        EXPECT_TRUE(range->isVisible());
        // The range label must sit to the right of the field and be vertically centred on it
        // within 4 px.
        EXPECT_GT(range->x(), dialog.m_Period->geometry().right());
        EXPECT_LT(std::abs(range->geometry().center().y() - dialog.m_Period->geometry().center().y()), 4);
        // Ctrl+A selects the whole field first, so the typed text replaces the old value instead
        // of adding to it.
        auto type = [&](const char* text) {
            dialog.m_Period->setFocus();
            QTest::keyClick(dialog.m_Period, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog.m_Period, QString::fromLatin1(text));
        };
        type(refused);
        EXPECT_FALSE(dialog.m_Ok->isEnabled()) << "greyed as it is typed";
        // Tab leaves the field. Only then is the refused value shown in the red text colour, while
        // OK was already grey from the typing.
        QTest::keyClick(dialog.m_Period, Qt::Key_Tab);
        EXPECT_EQ(dialog.m_Period->TextColor(), 0x0000FFu);
        EXPECT_FALSE(dialog.m_Ok->isEnabled());
        // The screenshot is taken only for "0", so one image covers both refused values.
        if (refused[0] == '0') {
            EXPECT_TRUE(nvtest::SaveScreenshot(dialog, "CResultsOptions-period-refused"));
        }
        type("30");
        // Focus stays in the field, so OK comes back from the typing alone, not from leaving the
        // field.
        EXPECT_TRUE(dialog.m_Period->hasFocus());
        EXPECT_NE(dialog.m_Period->TextColor(), 0x0000FFu);
        EXPECT_TRUE(dialog.m_Ok->isEnabled()) << "given back as it is typed";
        QTest::mouseClick(dialog.m_Ok, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // OK writes the period to both part frames, not only to the receiver the dialog was opened
        // on.
        EXPECT_EQ(sender_->AutoSavePeriod, 30);
        EXPECT_EQ(receiver_->AutoSavePeriod, 30);
        EXPECT_TRUE(Boxes().empty());
    }
    // With automatic save off the range is greyed with its field.
    SetOptions(receiver_, false, true);
    CResultsOptions off(*receiver_, frame_.get());
    EXPECT_FALSE(off.findChild<QLabel*>(QStringLiteral("IDC_AUTOSAVE_PERIOD_RANGE"))->isEnabled());
    CMyEdit::SetBeep({});
}

// Every case starts with save off in both parts and turns it on in the dialog. An empty period
// gives the same message as 0. The last case uses a file name whose characters are refused with
// the scenario-file message.
TEST_F(ResultsOptionsTest, RefusedEntriesChangeNothing) {
    struct Case {
        bool oneFile;
        const char* period;
        const char* results;
        const char* senderFile;
        const char* receiverFile;
        const char* box;
    } cases[] = {
        {true, "0", "/a.txt", "", "", "The number of seconds must be bigger than 0."},
        {true, "", "/a.txt", "", "", "The number of seconds must be bigger than 0."},
        {true, "5", "", "/s.txt", "/r.txt", "You must specify a filename to save the results of the scenario."},
        {false, "5", "/a.txt", "/s.txt", "",
         "You must specify two filenames to save the Sender and Receiver part results."},
        {false, "5", "/a.txt", "", "/r.txt",
         "You must specify two filenames to save the Sender and Receiver part results."},
        {true, "5", "/caf\u00e9\u20ac\u0416.txt", "", "",
         "This text holds characters that a scenario file can't store. Please use another name or path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        SetOptions(sender_, false, true);
        SetOptions(receiver_, false, true);
        // The recorded boxes are cleared per case, so each case must raise exactly one box.
        boxes_.clear();
        CResultsOptions dialog(*receiver_, frame_.get());
        dialog.show();
        dialog.m_Enable->click();
        if (!c.oneFile) dialog.m_TwoFiles->click();
        dialog.m_Period->setText(QString::fromLatin1(c.period));
        dialog.m_ResultsFile->setText(QString::fromUtf8(c.results));
        dialog.m_SenderFile->setText(QString::fromUtf8(c.senderFile));
        dialog.m_ReceiverFile->setText(QString::fromUtf8(c.receiverFile));
        // OnOK is called directly, not by clicking OK, so the check runs whatever state the OK
        // button is in.
        dialog.OnOK();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], QString::fromLatin1(c.box));
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Warning);
        // After a refusal the dialog stays open and unanswered.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // The refusal must leave both frames as SetOptions set them: save still off although the
        // box was ticked, not modified, and the old results name kept.
        for (CSplitterFrame* f : {sender_, receiver_}) {
            EXPECT_EQ(f->AutoSave, 0);
            EXPECT_EQ(f->Modified, 0);
            EXPECT_EQ(f->ResultsFile, "/data/all.txt");
        }
    }
}

// The runner replaces showing the dialog. It fills in the fields, presses OK, and reports whether
// the dialog was accepted.
TEST_F(ResultsOptionsTest, OkWritesBothPartsAndOffKeepsTheNames) {
    // Through the "&Trace" menu, on the active part's scenario.
    SetResultsOptionsRunner([](CResultsOptions& dialog) {
        dialog.m_Enable->click();
        dialog.m_TwoFiles->click();
        dialog.m_Period->setText(QStringLiteral("30"));
        dialog.m_ResultsFile->setText(QStringLiteral("/out/all.txt"));
        dialog.m_SenderFile->setText(QStringLiteral("/out/caf\u00e9-s.txt"));
        dialog.m_ReceiverFile->setText(QStringLiteral("/out/r.txt"));
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    });
    // The receiver is active from the fixture, so the command opens the dialog on the receiver's
    // scenario, yet both frames must change.
    frame_->RunCommand(ID_RESULTS_OPTIONS);
    for (CSplitterFrame* f : {sender_, receiver_}) {
        EXPECT_EQ(f->AutoSave, 1);
        EXPECT_EQ(f->AutoSavePeriod, 30);
        EXPECT_EQ(f->AutoSaveOneFile, 0);
        EXPECT_EQ(f->ResultsFile, "/out/all.txt");
        // The é typed as one Unicode character is stored as the single byte 0xE9.
        EXPECT_EQ(f->SenderResultsFile, "/out/caf\xE9-s.txt");  // Windows-1252, as the scenario file keeps it
        EXPECT_EQ(f->ReceiverResultsFile, "/out/r.txt");
        EXPECT_EQ(f->Modified, 1);
        // A title ending in " *" marks each frame as modified.
        EXPECT_TRUE(f->windowTitle().endsWith(" *")) << f->windowTitle().toStdString();
    }
    // Off again: names and period stay in the frames, and the dialog shows the names.
    SetResultsOptionsRunner([](CResultsOptions& dialog) {
        // Reopening decodes the stored 0xE9 back to é in the field.
        EXPECT_EQ(dialog.m_SenderFile->text(), QStringLiteral("/out/caf\u00e9-s.txt"));
        dialog.m_Enable->click();
        dialog.OnOK();
        return true;
    });
    frame_->RunCommand(ID_RESULTS_OPTIONS);
    for (CSplitterFrame* f : {sender_, receiver_}) {
        EXPECT_EQ(f->AutoSave, 0);
        EXPECT_EQ(f->AutoSavePeriod, 30);
        EXPECT_EQ(f->ReceiverResultsFile, "/out/r.txt");
    }
    // A fresh dialog on the sender, still off, shows the stored names once it is ticked on.
    CResultsOptions dialog(*sender_, frame_.get());
    dialog.m_Enable->click();
    EXPECT_EQ(dialog.m_ResultsFile->text(), "/out/all.txt");
    EXPECT_EQ(dialog.m_ReceiverFile->text(), "/out/r.txt");
}

TEST_F(ResultsOptionsTest, BrowsePutsTheChosenFileIntoItsField) {
    SetOptions(receiver_, true, false);
    CResultsOptions dialog(*receiver_, frame_.get());
    dialog.show();
    struct Case {
        QPushButton* button;
        QLineEdit* edit;
        const char* caption;
    } cases[] = {
        {dialog.m_BrowseSender, dialog.m_SenderFile, "Results Options - File for save sender part results"},
        {dialog.m_BrowseReceiver, dialog.m_ReceiverFile, "Results Options - File for save receiver part results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString before = c.edit->text();
        // QueueChoice gives the next file dialog its answer, and asked_ records each dialog that
        // was requested. Here the dialog is an open dialog (not a save dialog) that accepts any
        // name, with the field's current text proposed.
        QueueChoice("/chosen/new file.txt");
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_FALSE(asked_.empty());
        EXPECT_EQ(asked_.back().caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(asked_.back().proposedName, before);
        EXPECT_FALSE(asked_.back().save);
        EXPECT_TRUE(asked_.back().anyName);
        EXPECT_EQ(c.edit->text(), "/chosen/new file.txt");
        // Cancel leaves the field alone.
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), "/chosen/new file.txt");
    }
    // Switching to one-file mode enables the results browse button, which the two-file mode had
    // greyed.
    dialog.m_OneFile->click();
    QueueChoice("/chosen/all.txt");
    QTest::mouseClick(dialog.m_BrowseResults, Qt::LeftButton);
    EXPECT_EQ(asked_.back().caption, "Results Options - File for save results");
    EXPECT_EQ(dialog.m_ResultsFile->text(), "/chosen/all.txt");
}

TEST_F(ResultsOptionsTest, TheDialogIsAsWideAsItsTitleAndSaysWhereABareNameGoes) {
    CResultsOptions dialog(*sender_, frame_.get());
    dialog.show();
    // The dialog must be at least as wide as the title bar needs to show the whole title.
    EXPECT_GE(dialog.width(), nv::TitleBarWidth(dialog.windowTitle()));
    const QLabel* note = dialog.findChild<QLabel*>(QStringLiteral("IDC_NOTE"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().endsWith(QStringLiteral("A file name without a folder is saved in the scenario's folder.")));
    EXPECT_TRUE(nvtest::SaveScreenshot(dialog, "CResultsOptions-note"));
}

// A comma typed or pasted into the period is refused visibly, its note
// clear of every control, and OK stays grey through the digits typed after
// it (they gave it back) until the user puts the value right.
TEST_F(ResultsOptionsTest, ACommaInThePeriodKeepsOkGreyUntilPutRight) {
    SetOptions(receiver_, true, true);
    CResultsOptions dialog(*receiver_, frame_.get());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // CommaWalk drives the period field through its comma inputs. Beeps are counted so the walk
    // can check each refusal, and the red state is photographed under the same name as the typed
    // refusal.
    nvtest::CommaWalk walk;
    CMyEdit::SetBeep([&] { ++walk.beeps; });
    walk.photograph = [](QWidget* w) { nvtest::SaveScreenshot(*w, "CResultsOptions-period-refused"); };
    walk.Field(dialog.m_Period);
    CMyEdit::SetBeep({});
}

}  // namespace

// A period the scenario file holds outside 1 to 60 (written by another
// program, or damaged) opens whole and red, with OK grey, never cut to one
// the field would take and store on OK.
TEST_F(ResultsOptionsTest, AStoredPeriodOutsideItsRangeOpensWholeAndRed) {
    // Refused stored values would beep when shown, so the beep is silenced here as in the typed
    // tests.
    CMyEdit::SetBeep([] {});
    // 150 has three digits, one more than the field accepts by typing. It must still appear as
    // "150", not as a cut "15" that would pass the range check. 0 is the lower refused value.
    for (int32_t stored : {150, 0}) {
        SCOPED_TRACE(stored);
        SetOptions(receiver_, true, true);
        receiver_->AutoSavePeriod = stored;
        CResultsOptions dialog(*receiver_, frame_.get());
        dialog.show();
        EXPECT_EQ(dialog.m_Period->text(), QString::number(stored));
        EXPECT_EQ(dialog.m_Period->TextColor(), 0x0000FFu) << "shown red";
        EXPECT_FALSE(dialog.m_Ok->isEnabled());
    }
    CMyEdit::SetBeep({});
}
