// The Edit Command dialog over a real command list: the commands of each
// part, insert and modify, refusals, comments, keys; the time reference
// options.
#include "tool/editor/command/edit_command.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "generator/controls/my_edit.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/message_sink.h"
#include "tests/support/comma_walk.h"
#include "tests/support/temp_env.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/list/edition_options.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/scenario/command_names.h"

using edtest::Cmd;

namespace {

// Fixture shared by every test below: a real list box that the dialogs edit, and a recording
// message sink that captures message boxes in place of showing them, so tests can count them
// through boxes.shown().
class EditCommandTest : public ::testing::Test {
protected:
    // The sink is installed for each test and cleared in TearDown, so the global sink never points
    // at a fixture that has been destroyed.
    void SetUp() override { nv::SetMessageSink(&boxes); }
    void TearDown() override { nv::SetMessageSink(nullptr); }

    // A part with the given lines and its placeholder.
    void Fill(uint8_t part, std::vector<ScenarioCommand> lines) {
        // Appends the given lines in order, then the part's placeholder as the last row. Its text
        // is kPlaceholderTextEmpty only when no lines were given. Example: two lines give a count
        // of 3, with the placeholder at index 2 holding kPlaceholderTextLines.
        for (const auto& l : lines) list.InsertLine(list.GetCount(), std::make_unique<ScenarioCommand>(l));
        list.InsertLine(list.GetCount(), std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(
                                             part, lines.empty() ? kPlaceholderTextEmpty : kPlaceholderTextLines)));
    }
    // Sets every public field the dialog uses before OnInitDialog, with the record taken from
    // list.Record(line), so line must be a row that already exists. The dialog is shown but not
    // activated; tests that send keys or Tab call activateWindow and wait for it themselves.
    std::unique_ptr<CEditCommand> Open(uint8_t part, int line, int mode) {
        auto dlg = std::make_unique<CEditCommand>();
        dlg->IsSenderPart = part;
        dlg->Line = line;
        dlg->CommandList = &list;
        dlg->CommandRecord = list.Record(line);
        dlg->Mode = mode;
        dlg->OnInitDialog();
        dlg->show();
        return dlg;
    }
    // Casts the current parameter page to the page type the test expects. A different page records
    // a non-fatal failure and returns nullptr.
    template <typename Page>
    Page* PageOf(CEditCommand& dlg) {
        auto* p = dynamic_cast<Page*>(dlg.ParameterZone());
        EXPECT_NE(p, nullptr);
        return p;
    }

    nvtest::PrivateHome home;
    CAutomatonAppData app;
    nv::RecordingMessageSink boxes;
    CMyListBox list;
};

}  // namespace

// Only a sender list is filled, but both parts open on its row 0: the part comes from
// IsSenderPart, not from the line.
TEST_F(EditCommandTest, CommandsOfEachPartAndTheirDefault) {
    Fill(kSenderPart, {});
    for (uint8_t part : {kSenderPart, kReceiverPart}) {
        auto dlg = Open(part, 0, CEditCommand::EDIT_INSERT_BEFORE);
        QComboBox* combo = dlg->Commands();
        // Sixteen commands per part. Sender items are entries 0 to 15 of the shared name table and
        // receiver items are entries 16 to 31, so a true part value selects the sender names.
        ASSERT_EQ(combo->count(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(combo->itemText(i).toStdString(), nv::CommandComboName(part ? i : i + 16));
        // With itemText(8) checked just below, this shows that the sender opens on index 8. The
        // receiver opens on Set Connection(s), whose index is not checked here.
        EXPECT_EQ(combo->currentText(), part ? "Set and Start Connection(s)" : "Set Connection(s)");
        EXPECT_EQ(combo->itemText(8), part ? "Set and Start Connection(s)" : "Set Specific Parameters");
        EXPECT_EQ(dlg->findChild<QGroupBox*>("IDC_COMMAND_GROUP")->title(),
                  part ? "Step 1: Select a command for the Sender Part of the scenario"
                       : "Step 1: Select a command for the Receiver Part of the scenario");
        EXPECT_EQ(dlg->windowTitle(), "Automation Tool for Netvolley V2 Zentrel - Insert Command Line");
        EXPECT_EQ(dlg->ParameterZone()->pos(), QPoint(13, 90));
        EXPECT_TRUE(combo->isEnabled());
        // The three step captions in navy, the other texts in black.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        // Each step caption must draw more than ten navy pixels. The list-of-commands label,
        // counted with the same colour, must draw none.
        for (const char* group : {"IDC_COMMAND_GROUP", "IDC_PARAMETER_GROUP", "IDC_COMMENT_GROUP"})
            EXPECT_GT(edtest::TextColorCount(dlg->findChild<QGroupBox*>(group), nv::Rgb(0, 0, 128)), 10) << group;
        EXPECT_EQ(edtest::TextColorCount(dlg->findChild<QLabel*>("IDC_LIST_OF_COMMANDS"), nv::Rgb(0, 0, 128), 20), 0);
    }
}

// In Modify mode the command cannot be changed: the combo and its label are disabled, and the step
// numbering starts at parameters. OnOK must replace row 0 in place, so the count stays at 3
// (repeat, end repeat, placeholder), and indentation and part survive the edit.
TEST_F(EditCommandTest, ModifyKeepsTheCommandAndRenumbersTheSteps) {
    ScenarioCommand repeat = Cmd(S_REPEAT, kSenderPart, "loop");
    repeat.Message.Parameters.Repeat.Count = 12;
    repeat.Indentation = 2;
    Fill(kSenderPart, {repeat, Cmd(S_END_REPEAT, kSenderPart)});
    auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_MODIFY);
    EXPECT_EQ(dlg->windowTitle(), "Automation Tool for Netvolley V2 Zentrel - Modify command");
    EXPECT_EQ(dlg->findChild<QGroupBox*>("IDC_PARAMETER_GROUP")->title(), "Step 1: Define parameters");
    EXPECT_EQ(dlg->findChild<QGroupBox*>("IDC_COMMENT_GROUP")->title(),
              "Step 2: Add comments at the end of the line (optional)");
    EXPECT_EQ(dlg->findChild<QGroupBox*>("IDC_COMMAND_GROUP")->title(),
              "Selected Command for the Sender Part of the scenario");
    EXPECT_FALSE(dlg->Commands()->isEnabled());
    EXPECT_FALSE(dlg->findChild<QLabel*>("IDC_LIST_OF_COMMANDS")->isEnabled());
    // Index 4 of the sender combo is Repeat, the same index the other tests use to reach the
    // CComRepeat page.
    EXPECT_EQ(dlg->Commands()->currentIndex(), 4);
    EXPECT_EQ(dlg->findChild<QLineEdit*>("IDC_COMMENT")->text(), "loop");
    auto* page = PageOf<CComRepeat>(*dlg);
    EXPECT_EQ(page->m_Counter->text(), "12");

    page->m_Counter->setText("7");
    dlg->findChild<QLineEdit*>("IDC_COMMENT")->setText("again");
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(list.GetCount(), 3);
    const ScenarioCommand* r = list.Record(0);
    EXPECT_EQ(r->Message.Code, S_REPEAT);
    EXPECT_EQ(r->Message.Parameters.Repeat.Count, 7);
    EXPECT_EQ(r->Indentation, 2);
    EXPECT_EQ(r->Part, kSenderPart);
    EXPECT_STREQ(r->Comment, "again");
}

// Counter 0 is refused with a single message box and the dialog stays open with nothing inserted.
// The corrected value 3 is then inserted after row 0, at index 1, which moves "b" to index 2.
TEST_F(EditCommandTest, ARefusedRepeatThenAValidOneInsertsOneLineAtTheFirstPlace) {
    Fill(kSenderPart, {Cmd(S_COMMENT, kSenderPart, "a"), Cmd(S_COMMENT, kSenderPart, "b")});
    auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_INSERT_AFTER);
    dlg->Commands()->setCurrentIndex(4);
    auto* page = PageOf<CComRepeat>(*dlg);
    EXPECT_EQ(page->m_Counter->text(), "1");
    page->m_Counter->setText("0");
    dlg->OnOK();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(list.GetCount(), 3);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Counter must be an integer bigger than 0.");
    page->m_Counter->setText("3");
    dlg->OnOK();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.Record(1)->Message.Code, S_REPEAT);
    EXPECT_EQ(list.Record(1)->Message.Parameters.Repeat.Count, 3);
    EXPECT_STREQ(list.Record(2)->Comment, "b");
}

// Receiver index 9 uses the parameterless page and yields R_START_RECEIVER. Typing 300 characters
// leaves 254 in the comment, and exactly those 254 are stored in the record.
TEST_F(EditCommandTest, CodesOfThePartsAndTheLongestComment) {
    Fill(kReceiverPart, {});
    auto dlg = Open(kReceiverPart, 0, CEditCommand::EDIT_INSERT_BEFORE);
    dlg->Commands()->setCurrentIndex(9);
    EXPECT_NE(dynamic_cast<CComNoParameters*>(dlg->ParameterZone()), nullptr);
    QLineEdit* comment = dlg->findChild<QLineEdit*>("IDC_COMMENT");
    comment->setFocus();
    QTest::keyClicks(comment, QString(300, QLatin1Char('c')));
    EXPECT_EQ(comment->text().size(), 254);
    dlg->OnOK();
    ASSERT_EQ(list.GetCount(), 2);
    const ScenarioCommand* r = list.Record(0);
    EXPECT_EQ(r->Message.Code, R_START_RECEIVER);
    EXPECT_EQ(r->Part, kReceiverPart);
    EXPECT_EQ(std::string(r->Comment), std::string(254, 'c'));
    // The placeholder now invites the right click too.
    EXPECT_STREQ(list.Record(1)->Comment, kPlaceholderTextLines.data());

    // A second list and dialog check the sender's last command, index 15. Mode and Line keep the
    // values the dialog is constructed with, and the dialog is never shown. The line must still
    // land at row 0, ahead of the placeholder.
    CMyListBox sender;
    sender.InsertLine(0, std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(kSenderPart, kPlaceholderTextEmpty)));
    auto launch = std::make_unique<CEditCommand>();
    launch->IsSenderPart = kSenderPart;
    launch->CommandList = &sender;
    launch->CommandRecord = sender.Record(0);
    launch->OnInitDialog();
    launch->Commands()->setCurrentIndex(15);
    PageOf<CComIPExtra>(*launch)->m_CommandLine->setText("notepad.exe file.txt");
    launch->OnOK();
    ASSERT_EQ(sender.GetCount(), 2);
    EXPECT_EQ(sender.Record(0)->Message.Code, S_LAUNCH_APPLICATION);
    EXPECT_STREQ(sender.Record(0)->Message.Parameters.LaunchApplication.CommandLine, "notepad.exe file.txt");
}

// selectAll makes the typed "42" replace the default "1". Return inside the counter then accepts
// the dialog, just as OnOK does.
TEST_F(EditCommandTest, EnterInTheCounterActsAsOkAndEscapeCancels) {
    Fill(kSenderPart, {});
    auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_INSERT_BEFORE);
    dlg->activateWindow();
    dlg->Commands()->setCurrentIndex(4);
    auto* page = PageOf<CComRepeat>(*dlg);
    page->m_Counter->setFocus();
    page->m_Counter->selectAll();
    QTest::keyClicks(page->m_Counter, "42");
    QTest::keyClick(page->m_Counter, Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Record(0)->Message.Parameters.Repeat.Count, 42);

    // Row 1 is now the placeholder, because the Repeat line was inserted at row 0. Escape on the
    // focused combo rejects the dialog and leaves the count at 2.
    auto second = Open(kSenderPart, 1, CEditCommand::EDIT_INSERT_BEFORE);
    second->Commands()->setFocus();
    QTest::keyClick(second->Commands(), Qt::Key_Escape);
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(list.GetCount(), 2);
}

// Enter on the list of commands (a drop-down list that cannot be typed in)
// presses OK, whatever the desktop's theme binds to the key: the list does
// not open.
TEST_F(EditCommandTest, EnterOnTheListOfCommandsActsAsOk) {
    Fill(kSenderPart, {});
    auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_INSERT_BEFORE);
    dlg->activateWindow();
    QComboBox* commands = dlg->Commands();
    commands->setCurrentIndex(4);
    commands->setFocus();
    QTest::keyClick(commands, Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(commands->view()->isVisible()) << "the list opened";
    // The popup is closed in any case, so a failed check above does not leave an open list behind.
    commands->hidePopup();
    EXPECT_EQ(list.GetCount(), 2);
}

// Tab goes through the steps in their order: the list of commands, the
// page's fields, the comment, OK, Cancel, and round again. In modify mode the
// list is grey and Tab starts in the page.
TEST_F(EditCommandTest, TabFollowsTheSteps) {
    // The list holds Repeat (count 3), End Repeat and the placeholder, so every case opens on row
    // 0. The two insert cases then choose pages by index, and modify keeps Repeat.
    ScenarioCommand repeat = Cmd(S_REPEAT, kSenderPart);
    repeat.Message.Parameters.Repeat.Count = 3;
    Fill(kSenderPart, {repeat, Cmd(S_END_REPEAT, kSenderPart)});
    struct Case {
        const char* name;
        int mode;
        int position;  // -1: the line's own
        const char* steps;
    } cases[] = {
        {"insert, SET AND START", CEditCommand::EDIT_INSERT_BEFORE, 8, "LPCOX"},
        {"insert, WAIT", CEditCommand::EDIT_INSERT_AFTER, 14, "LPCOX"},
        {"modify, REPEAT", CEditCommand::EDIT_MODIFY, -1, "PCOX"},
    };
    // Each case builds a string of stops: L for the command list, P for any widget inside the
    // page, C for the comment, O and X for the OK and Cancel buttons, and ? for anything else.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = Open(kSenderPart, 0, c.mode);
        if (c.position >= 0) dlg->Commands()->setCurrentIndex(c.position);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        QWidget* page = dlg->ParameterZone();
        auto kind = [&](QWidget* w) {
            if (w == dlg->Commands()) return 'L';
            if (page->isAncestorOf(w)) return 'P';
            if (w == dlg->findChild<QLineEdit*>("IDC_COMMENT")) return 'C';
            if (w == dlg->findChild<QPushButton*>("IDOK")) return 'O';
            if (w == dlg->findChild<QPushButton*>("IDCANCEL")) return 'X';
            return '?';
        };
        // From Cancel round once: every stop until Cancel again, a run of
        // page fields told once.
        dlg->findChild<QPushButton*>("IDCANCEL")->setFocus();
        std::string steps;
        int pageFields = 0;
        // Tab is pressed at most 60 times. A stop is appended unless it is a P directly after
        // another P, so L P P P C O X collapses to "LPCOX". Non-page stops are never merged, so a
        // repeated stop would still appear in the string.
        for (int k = 0; k < 60; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const char step = kind(QApplication::focusWidget());
            if (step == 'P') ++pageFields;
            if (steps.empty() || steps.back() != step || step != 'P') steps += step;
            if (step == 'X') break;
        }
        EXPECT_EQ(steps, c.steps);
        // The collapsing hides how many page fields there were; this count makes sure Tab actually
        // stopped inside the page.
        EXPECT_GT(pageFields, 0);
    }
}

// Insert Command Line opens with the focus on the list of commands, and the
// list shows it at once with its dotted frame (it showed none until Tab and
// Shift+Tab had gone round).
TEST_F(EditCommandTest, TheListOfCommandsShowsTheFocusItOpensWith) {
    // Compares two grabs of the combo, one while it has the focus and one after the focus moves to
    // the comment. The frame must appear without any earlier Tab.
    Fill(kSenderPart, {});
    auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_INSERT_BEFORE);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QComboBox* commands = dlg->Commands();
    ASSERT_EQ(QApplication::focusWidget(), commands);
    QApplication::processEvents();
    const QImage with = commands->grab().toImage().convertToFormat(QImage::Format_RGB32);
    dlg->findChild<QLineEdit*>("IDC_COMMENT")->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    const QImage without = commands->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(with.size(), without.size());
    // The dotted frame is drawn in the text colour: dark dots where the list
    // without the focus is light (Fusion's pale focus tint is no frame).
    int dots = 0;
    // A pixel counts as a dot when its grey level is below 100 with the focus and 100 or more
    // without it. More than 20 such pixels must be found.
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            dots += qGray(with.pixel(x, y)) < 100 && qGray(without.pixel(x, y)) >= 100;
    EXPECT_GT(dots, 20) << "no focus frame on the list of commands";
}

// Each of the six indexes selects a different kind of page, and each gets a freshly opened dialog
// before its screenshot.
TEST_F(EditCommandTest, ScreenshotsOfTheSixPages) {
    Fill(kSenderPart, {});
    const struct {
        int position;
        const char* name;
    } pages[] = {{0, "no-parameters"}, {2, "load-context"}, {4, "repeat"},
                 {7, "set-delay"},     {11, "stop-cnx"},    {15, "launch-application"}};
    for (const auto& p : pages) {
        auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_INSERT_BEFORE);
        dlg->Commands()->setCurrentIndex(p.position);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_TRUE(edtest::SaveScreenshot(dlg.get(), QStringLiteral("CEditCommand-") + p.name));
    }
}

// The settings key is created first. readBack returns -1 when the key or the UseLocalTime value
// cannot be read, so a missing write fails distinctly from a wrong value.
TEST_F(EditCommandTest, TimeReferenceIsStoredAndRedrawsWaitLines) {
    ASSERT_TRUE(nv::RegKey::Create("SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings"));
    ScenarioCommand wait = Cmd(S_WAIT, kSenderPart);
    // A time-of-day wait at 8:30:00. Its list text is the visible sign of which time reference is
    // in use.
    wait.Message.Parameters.Wait = WaitParameters{WAIT_TIME_OF_DAY, 0, 0, 0, 8, 30, 0};
    Fill(kSenderPart, {wait});
    list.show();
    bool applied = false;
    int redraws = 0;
    auto readBack = [] {
        auto key = nv::RegKey::Open(nv::RegRoot::CurrentUser, "SOFTWARE\\Korvex\\NetvolleyV2Zentrel\\Settings", false);
        auto v = key ? key->Query("UseLocalTime") : std::nullopt;
        return v ? static_cast<int>(v->dword) : -1;
    };
    // The first pass opens with the UTC option checked, picks Local, and expects 1 stored. The
    // second pass opens with the previous choice, picks UTC, and expects 0. Each OK calls both
    // callbacks once, which gives redraws == 2 at the end.
    for (bool local : {true, false}) {
        CEditionOptions dlg(!local, [&](bool l) { applied = l; }, [&] {
            ++redraws;
            list.viewport()->repaint();
        });
        dlg.show();
        if (local) {
            EXPECT_TRUE(dlg.m_Utc->isChecked());
            QTest::mouseClick(dlg.m_Local, Qt::LeftButton);
            EXPECT_FALSE(dlg.m_Utc->isChecked());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            EXPECT_GT(edtest::TextColorCount(dlg.findChild<QGroupBox*>("IDC_TIME_GROUP"), nv::Rgb(0, 0, 128)), 10);
            edtest::SaveScreenshot(&dlg, "CEditionOptions-local");
        } else {
            QTest::mouseClick(dlg.m_Utc, Qt::LeftButton);
        }
        QTest::mouseClick(dlg.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(applied, local);
        EXPECT_EQ(readBack(), local ? 1 : 0);
        EXPECT_EQ(list.GetCommandText(0), local ? "WAIT 08:30:00 (Local Time)" : "WAIT 08:30:00 (UTC Time)");
    }
    EXPECT_EQ(redraws, 2);
}

// The list starts with only the placeholder. The last check makes sure that none of the clipboard
// keys reached the dialog as a line command.
TEST_F(EditCommandTest, EditingKeysInANumberFieldAndAPasteRefusedWhole) {
    Fill(kSenderPart, {});
    auto dlg = Open(kSenderPart, 0, CEditCommand::EDIT_INSERT_BEFORE);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->Commands()->setCurrentIndex(4);
    auto* counter = PageOf<CComRepeat>(*dlg)->m_Counter;
    counter->setFocus();
    counter->setText("1460");
    QClipboard* clip = QGuiApplication::clipboard();
    // Ctrl+A then a digit replaces the text; Ctrl+Z takes it back.
    QTest::keyClick(counter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(counter, "7");
    EXPECT_EQ(counter->text(), "7");
    QTest::keyClick(counter, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(counter->text(), "1460");
    QTest::keyClick(counter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(counter, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "1460");
    // "12x" is refused whole: the text stays 1460 and the Ctrl+A selection remains. Because of
    // that, the valid paste "12" replaces the whole text rather than being inserted into it.
    clip->setText("12x");
    QTest::keyClick(counter, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(counter->text(), "1460");
    clip->setText("12");
    QTest::keyClick(counter, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(counter->text(), "12");
    EXPECT_EQ(list.GetCount(), 1) << "no line pasted by the dialog's keys";
}

// A value refused on one command's page counts only while that page is the
// command being made: a comma pasted into Port, then Repeat chosen in the
// list of commands, with its arrow keys or from the opened list, leaves OK
// enabled in both parts (it stayed grey with nothing on the page refused).
// Back on the first command its page is a fresh one, without the refused
// value, and OK stays enabled; Enter then inserts the Repeat line.
TEST_F(EditCommandTest, ARefusalGoesWithItsPageWhenTheCommandIsChanged) {
    // The beep is silenced for the whole test and restored at its end, since every refused comma
    // would otherwise beep.
    CMyEdit::SetBeep([] {});
    // Steps the closed combo one row at a time toward the target, with at most 16 presses, one for
    // each command.
    const auto arrows = [](QComboBox* combo, int to) {
        for (int k = 0; k < 16 && combo->currentIndex() != to; ++k)
            QTest::keyClick(combo, to < combo->currentIndex() ? Qt::Key_Up : Qt::Key_Down);
    };
    // Opens the popup with F4, moves the highlight inside the view, and commits with Return.
    const auto fromTheList = [](QComboBox* combo, int to) {
        QTest::keyClick(combo, Qt::Key_F4);
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(view->isVisible()) << "the list opens";
        for (int k = 0; k < 16 && view->currentIndex().row() != to; ++k)
            QTest::keyClick(view, to < view->currentIndex().row() ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
    };
    const struct {
        const char* name;
        std::function<void(QComboBox*, int)> choose;
    } ways[] = {{"arrow keys", arrows}, {"the opened list", fromTheList}};
    // The list is emptied before each part and way, so the new line always lands at row 0 and the
    // count after inserting is 2.
    for (const uint8_t part : {kSenderPart, kReceiverPart}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(part ? "sender, " : "receiver, ") + way.name);
            while (list.GetCount() > 0) list.DeleteLine(0);
            Fill(part, {});
            auto dlg = Open(part, 0, CEditCommand::EDIT_INSERT_BEFORE);
            dlg->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
            QComboBox* commands = dlg->Commands();
            auto* ok = dlg->findChild<QPushButton*>("IDOK");
            const int first = commands->currentIndex();
            auto* port = dlg->ParameterZone()->findChild<CMyEdit*>("IDC_PORT");
            ASSERT_NE(port, nullptr);
            port->setFocus(Qt::MouseFocusReason);
            // Ctrl+A then a pasted "1,5" must be refused as a separator, which turns OK grey.
            QGuiApplication::clipboard()->setText(QStringLiteral("1,5"));
            QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(port, Qt::Key_V, Qt::ControlModifier);
            ASSERT_TRUE(port->SeparatorRefused());
            ASSERT_FALSE(ok->isEnabled()) << "the refusal greys OK";
            // Shift+Tab walks back to the command list, with at most 30 presses. OK must stay grey
            // after the focus leaves Port.
            for (int k = 0; k < 30 && QApplication::focusWidget() != commands; ++k)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), commands);
            EXPECT_FALSE(ok->isEnabled()) << "still refused once left";

            way.choose(commands, 4);
            ASSERT_EQ(commands->currentText(), "Repeat");
            EXPECT_EQ(PageOf<CComRepeat>(*dlg)->m_Counter->text(), "1");
            EXPECT_TRUE(ok->isEnabled()) << "OK grey after the command was changed";

            // Going back to the first command must rebuild its page: the new Port has no refusal
            // and no comma, and OK is enabled.
            way.choose(commands, first);
            port = dlg->ParameterZone()->findChild<CMyEdit*>("IDC_PORT");
            ASSERT_NE(port, nullptr);
            EXPECT_FALSE(port->SeparatorRefused());
            EXPECT_FALSE(port->text().contains(QLatin1Char(',')));
            EXPECT_TRUE(ok->isEnabled()) << "the first command's page is a fresh one";

            // Return on the combo accepts the dialog. The stored code must match CodeOf for this
            // part at index 4, with the Repeat page's default count of 1.
            way.choose(commands, 4);
            QTest::keyClick(commands, Qt::Key_Return);
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_EQ(list.GetCount(), 2);
            EXPECT_EQ(list.Record(0)->Message.Code, CEditCommand::CodeOf(part, 4));
            EXPECT_EQ(list.Record(0)->Message.Parameters.Repeat.Count, 1);
        }
    }
    CMyEdit::SetBeep({});
}

// A paste that a whole-number field refuses says why in a note inside the
// Insert Command dialog, clear of every control, as a typed refusal does:
// in every whole-number field of every page of both parts, for a short
// paste and for a cell copied with words after its figure.
TEST_F(EditCommandTest, ARefusedPasteIsNotedInsideTheDialogClearOfEveryControl) {
    // Fields are skipped unless they are integer fields that are visible, enabled and writable.
    // Both pastes are tried on each field of each page, in both parts.
    CMyEdit::SetBeep([] {});
    QClipboard* clip = QGuiApplication::clipboard();
    int notes = 0;
    bool photographed = false;
    for (const uint8_t part : {kSenderPart, kReceiverPart}) {
        while (list.GetCount() > 0) list.DeleteLine(0);
        Fill(part, {});
        auto dlg = Open(part, 0, CEditCommand::EDIT_INSERT_BEFORE);
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        for (int i = 0; i < dlg->Commands()->count(); ++i) {
            dlg->Commands()->setCurrentIndex(i);
            for (CMyEdit* f : dlg->ParameterZone()->findChildren<CMyEdit*>()) {
                if (!f->m_bIntegerField || !f->isVisible() || !f->isEnabled() || f->isReadOnly()) continue;
                for (const char* pasted : {"1,5", "1.5 kilobytes per second, as measured"}) {
                    SCOPED_TRACE(dlg->Commands()->itemText(i).toStdString() + "/" + f->objectName().toStdString() +
                                 ": " + pasted);
                    f->setFocus();
                    QApplication::processEvents();
                    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
                    clip->setText(QString::fromLatin1(pasted));
                    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
                    QApplication::processEvents();
                    // The note must be a child widget of the dialog, lie within its rectangle, and
                    // overlap none of the visible controls that VisibleControls reports.
                    QLabel* note = nvtest::CommaWalk::NoteOf(f);
                    ASSERT_NE(note, nullptr);
                    ++notes;
                    EXPECT_FALSE(note->isWindow()) << "drawn outside the dialog";
                    EXPECT_EQ(note->parentWidget(), dlg.get());
                    EXPECT_TRUE(dlg->rect().contains(note->geometry())) << "inside the dialog";
                    for (const auto& [r, name] : nvtest::CommaWalk::VisibleControls(dlg.get()))
                        EXPECT_FALSE(note->geometry().intersects(r)) << "the note covers " << name;
                    // Only the longer paste triggers the screenshot, and only once across the
                    // whole test.
                    if (!photographed && std::string(pasted).size() > 3) {
                        edtest::SaveScreenshot(dlg.get(), "CEditCommand-paste-refused");
                        photographed = true;
                    }
                    // Put right, for the next paste.
                    QTest::keyClick(f, Qt::Key_End);
                    QTest::keyClick(f, Qt::Key_Backspace);
                    f->setText(QStringLiteral("1"));
                }
            }
        }
        dlg->reject();
    }
    // The total across both parts must reach at least 20 notes, so the loop cannot pass by finding
    // few fields.
    EXPECT_GE(notes, 20);
    CMyEdit::SetBeep({});
}


// A line whose stored value its field refuses (a scenario file written by
// another program, or damaged): Modify shows the value whole and red, with
// OK grey, never cut to a value the field would take and store on OK.
TEST_F(EditCommandTest, ModifyShowsAStoredValueItsFieldRefusesWholeAndKeepsOkGrey) {
    // Each case writes one out-of-range value into a single line's parameters. Opened in Modify,
    // the named field must show that value unchanged, be marked invalid, and keep OK disabled.
    struct Case {
        const char* name;
        uint8_t part;
        int32_t code;
        std::function<void(CommandParameters&)> store;
        const char* field;
        const char* shown;
    } cases[] = {
        {"REPEAT, counter", kSenderPart, S_REPEAT, [](CommandParameters& p) { p.Repeat.Count = 12345; },
         "IDC_REPEAT_COUNTER", "12345"},
        {"SET AND START, port", kSenderPart, S_SET_AND_START_CNX,
         [](CommandParameters& p) {
             p.StartCnx.ConnectionFlags[0] = 1;
             p.StartCnx.Port = 123456;
         },
         "IDC_PORT", "123456"},
        {"SET AND START, volume", kSenderPart, S_SET_AND_START_CNX,
         [](CommandParameters& p) {
             p.StartCnx.ConnectionFlags[0] = 1;
             p.StartCnx.Volume = 123456;
         },
         "IDC_VOLUME", "123456"},
        {"SET CONNECTION(S), port", kReceiverPart, R_SET_CNX,
         [](CommandParameters& p) {
             p.SetCnx.ConnectionFlags[0] = 1;
             p.SetCnx.Port = 123456;
         },
         "IDC_PORT", "123456"},
        {"REGISTER STATISTICS, maximum size", kReceiverPart, R_REGISTER_STATISTICS,
         [](CommandParameters& p) {
             p.RegisterStatistics.ConnectionFlags[0] = 1;
             p.RegisterStatistics.ColumnFlags[0] = 1;
             p.RegisterStatistics.MaxFileSize = 1234;
         },
         "IDC_MAX_SIZE", "1234"},
        {"WAIT, days", kReceiverPart, R_WAIT,
         [](CommandParameters& p) {
             p.Wait.Mode = WAIT_PERIOD;
             p.Wait.Day = 150;
         },
         "IDC_DAYS", "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is cleared for each case, so the case's line is row 0, followed by its
        // placeholder.
        list.RemoveAll();
        ScenarioCommand line = Cmd(c.code, c.part);
        c.store(line.Message.Parameters);
        Fill(c.part, {line});
        auto dlg = Open(c.part, 0, CEditCommand::EDIT_MODIFY);
        auto* field = dlg->findChild<CMyEdit*>(c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), c.shown);
        EXPECT_TRUE(field->m_bShownInvalid) << "shown red";
        EXPECT_FALSE(dlg->findChild<QPushButton*>("IDOK")->isEnabled()) << "OK would store a cut value";
    }
}
