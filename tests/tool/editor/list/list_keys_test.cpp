// A part's command lines and the tool's modes with the keyboard alone, in
// the real main window: Enter and Insert on an empty part's placeholder open
// Insert Command Line, Enter on a command line opens its parameters, the
// menu key and Shift+F10 open the part's edit menu where a right click
// does, and F8 / Shift+F8 switch to Exec and Edit mode where the buttons
// of the time bar would.
#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/tool/editor/editor_fixture.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/my_dialog_bar.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"

namespace {

using nvtest::EditorTest;

class ListKeys : public EditorTest {
protected:
    ListKeys() {
        sender = NewScenario();
        frame_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get(), 5000));
        // Each dialog: the command at position 13 (STOP SCENARIO), OK.
        CChildView::SetCommandDialogRunner([this](CEditCommand& d) {
            modes.push_back(d.Mode);
            lines.push_back(d.Line);
            if (d.Mode != CEditCommand::EDIT_MODIFY) d.Commands()->setCurrentIndex(13);
            d.OnOK();
            return d.result() == QDialog::Accepted;
        });
        CChildView::SetContextMenuRunner([this](QMenu& menu, QPoint at) {
            menuAt = at;
            enabled.clear();
            for (QAction* a : menu.actions())
                if (!a->isSeparator() && a->isEnabled()) enabled.push_back(a->objectName().toStdString());
        });
    }
    ~ListKeys() override {
        CChildView::SetCommandDialogRunner({});
        CChildView::SetContextMenuRunner({});
    }

    // Gives the keyboard to a part's list, the line with the caret selected.
    void Focus(CSplitterFrame* part, int line) {
        frame_->MdiArea()->setActiveSubWindow(part);
        CMyListBox* list = part->View()->CommandList();
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < line; ++i) QTest::keyClick(list, Qt::Key_Down);
        Settle();
        frame_->UpdateCommandUi();  // as the window's idle update does
        ASSERT_EQ(QApplication::focusWidget(), list);
        ASSERT_EQ(part->View()->FocusLine(), line);
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(key), modifiers);
    }

    CSplitterFrame* sender = nullptr;
    std::vector<int> modes;
    std::vector<int> lines;  // the line each dialog opened on
    std::vector<std::string> enabled;  // the menu's enabled entries
    QPoint menuAt{-1, -1};
};

}  // namespace

TEST_F(ListKeys, EnterAndInsertOnThePlaceholderInsertAndEnterOnALineModifies) {
    CSplitterFrame* receiver = sender->OtherPart;
    const struct {
        const char* name;
        CSplitterFrame* part;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Enter", sender, Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", receiver, Qt::Key_Enter, Qt::KeypadModifier},
                {"Insert", receiver, Qt::Key_Insert, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const int lines = k.part->View()->LineCount();
        Focus(k.part, lines - 1);
        if (HasFatalFailure()) return;
        modes.clear();
        Press(k.key, k.modifiers);
        ASSERT_EQ(modes, std::vector<int>{CEditCommand::EDIT_INSERT_BEFORE});
        EXPECT_EQ(k.part->View()->LineCount(), lines + 1);
        EXPECT_TRUE(k.part->View()->IsPlaceholderLine(lines));
    }
    // On a command line Enter opens its parameters, Insert inserts before it.
    Focus(sender, 0);
    modes.clear();
    Press(Qt::Key_Return);
    Press(Qt::Key_Insert);
    EXPECT_EQ(modes, (std::vector<int>{CEditCommand::EDIT_MODIFY, CEditCommand::EDIT_INSERT_BEFORE}));
    EXPECT_EQ(sender->View()->CommandLineCount(), 2);

    // In Exec mode the keys open nothing, as a double click.
    frame_->OnExecMode();
    Settle();
    Focus(sender, 0);
    modes.clear();
    Press(Qt::Key_Return);
    Press(Qt::Key_Insert);
    EXPECT_TRUE(modes.empty());
}

// After Delete no line is selected: Ctrl+I and Insert select the
// placeholder and open Insert Command Line there, so the new line ends the
// part.
TEST_F(ListKeys, CtrlIAndInsertWithNoLineSelectedInsertBeforeThePlaceholder) {
    CChildView* view = sender->View();
    for (int i = 0; i < 3; ++i) {
        view->InsertLine(i, std::make_unique<ScenarioCommand>(nv::ZeroCommand()));
        view->LineRecord(i)->Message.Code = S_COMMENT;
    }
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Ctrl+I", Qt::Key_I, Qt::ControlModifier}, {"Insert", Qt::Key_Insert, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        Focus(sender, 1);
        if (HasFatalFailure()) return;
        ASSERT_EQ(view->SelectedLines(), std::vector<int>{1});
        Press(Qt::Key_Delete);
        ASSERT_TRUE(view->SelectedLines().empty());
        const int commands = view->CommandLineCount();
        Settle();
        frame_->UpdateCommandUi();  // as the window's idle update does
        modes.clear();
        lines.clear();
        Press(k.key, k.modifiers);
        ASSERT_EQ(modes, std::vector<int>{CEditCommand::EDIT_INSERT_BEFORE});
        EXPECT_EQ(lines, std::vector<int>{commands}) << "the dialog opens on the placeholder";
        ASSERT_EQ(view->CommandLineCount(), commands + 1);
        EXPECT_EQ(view->LineRecord(commands)->Message.Code, S_STOP_SCENARIO) << "the new line ends the part";
        EXPECT_TRUE(view->IsPlaceholderLine(commands + 1));
    }
}

TEST_F(ListKeys, TheMenuKeyAndShiftF10OpenTheEditMenuOfTheCaretLine) {
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        // The placeholder of an empty part: Insert Before alone, as a right click.
        Focus(sender->OtherPart, 0);
        enabled.clear();
        Press(key, modifiers);
        EXPECT_EQ(enabled, std::vector<std::string>{"ID_INSERT_BEFORE"});
        CMyListBox* list = sender->OtherPart->View()->CommandList();
        EXPECT_TRUE(list->LineRect(0).adjusted(0, 0, 0, 2).contains(list->viewport()->mapFromGlobal(menuAt)));
    }
    // On a command line: the line's commands, the menu below the line.
    sender->View()->InsertLine(0, std::make_unique<ScenarioCommand>(nv::ZeroCommand()));
    sender->View()->LineRecord(0)->Message.Code = S_COMMENT;
    Focus(sender, 0);
    Press(Qt::Key_Menu);
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), "ID_MODIFY_COMMAND"), enabled.end());
    EXPECT_EQ(sender->View()->SelectedLines(), std::vector<int>{0});
}

TEST_F(ListKeys, F8AndShiftF8SwitchModesWhereTheTimeBarButtonsWould) {
    Focus(sender, 0);
    ASSERT_TRUE(app_.InEditMode());
    Press(Qt::Key_F8);
    Settle();
    EXPECT_FALSE(app_.InEditMode());
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->TimeBar()->EditModeButton()->isEnabled());
    Press(Qt::Key_F8);  // already in Exec mode: nothing
    EXPECT_FALSE(app_.InEditMode());
    Press(Qt::Key_F8, Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(app_.InEditMode());

    // Without a scenario neither button works, nor its key.
    CloseAllScenarios();
    Settle();
    ASSERT_EQ(frame_->OpenScenarioCount(), 0);
    frame_->setFocus();
    frame_->UpdateCommandUi();
    Press(Qt::Key_F8);
    EXPECT_TRUE(app_.InEditMode());
}

// The line with the caret shows it while the list has the keyboard, on the
// placeholder and on a selected (highlighted) line alike.
TEST_F(ListKeys, TheCaretLineShowsTheFocus) {
    CMyListBox* list = sender->View()->CommandList();
    sender->View()->InsertLine(0, std::make_unique<ScenarioCommand>(nv::ZeroCommand()));
    sender->View()->LineRecord(0)->Message.Code = S_COMMENT;
    for (int line : {1, 0}) {
        SCOPED_TRACE(line);
        Focus(sender, line);
        const QImage with = list->viewport()->grab(list->LineRect(line)).toImage();
        if (line == 1) {
            EXPECT_TRUE(nvtest::SaveScreenshot(*frame_, "CMainFrame-caret-on-placeholder"));
        }
        frame_->TimeBar()->setFocus();
        list->clearFocus();
        Settle();
        const QImage without = list->viewport()->grab(list->LineRect(line)).toImage();
        int plain = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const QRgb p = with.pixel(x, y), q = without.pixel(x, y);
                plain += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                   std::abs(qBlue(p) - qBlue(q))}) >= 100;
            }
        EXPECT_GE(plain, 100) << "the caret hardly shows";
    }
}
