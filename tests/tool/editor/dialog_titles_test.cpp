// Every dialog of the tool, and its message boxes, is at least as wide as
// its title needs in the title bar (the window manager cuts a longer title).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/message_sink.h"
#include "platform/ui/title_width.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/about_dlg.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/edition_options.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"

namespace {

// Each case builds a dialog, shows it, and compares its width with the width its title needs in
// the title bar.
TEST(DialogTitles, EveryDialogIsAsWideAsItsTitle) {
    CMyListBox list;
    ScenarioCommand record{};
    struct Case {
        // Names the case in SCOPED_TRACE and in the saved screenshot's file name.
        const char* photo;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"CEditionOptions", [] { return std::make_unique<CEditionOptions>(false, [](bool) {}, [] {}); }},
        {"CEditCommand-insert",
         [&] {
             // The insert case sets no CommandRecord and no Mode, leaving the dialog's defaults.
             auto d = std::make_unique<CEditCommand>();
             d->CommandList = &list;
             d->OnInitDialog();
             return d;
         }},
        {"CEditCommand-modify",
         [&] {
             auto d = std::make_unique<CEditCommand>();
             d->CommandList = &list;
             // A modify dialog is filled from record, so record is given a message code before
             // OnInitDialog reads it.
             record.Message.Code = S_DISABLE_EXPORT;
             d->CommandRecord = &record;
             d->Mode = CEditCommand::EDIT_MODIFY;
             d->OnInitDialog();
             return d;
         }},
        {"CShiftDateTime", [&] { return std::make_unique<CShiftDateTime>(&list); }},
        {"CAboutDlg", [] { return std::make_unique<CAboutDlg>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photo);
        std::unique_ptr<QDialog> d = c.make();
        d->show();
        // Lets the shown dialog reach its final size before it is measured.
        QApplication::processEvents();
        const int need = nv::TitleBarWidth(d->windowTitle());
        // Guards the check below: a title this short would make the width test pass trivially.
        EXPECT_GE(need, nv::kTitleBarButtonsRoom + 200) << d->windowTitle().toStdString();
        EXPECT_GE(d->width(), need) << d->windowTitle().toStdString();
        // The outer frame width must hold the title too, not only the client area.
        EXPECT_GE(d->frameGeometry().width(), need);
        EXPECT_TRUE(edtest::SaveScreenshot(d.get(), QString::fromLatin1(c.photo) + "-titleWidth"));
    }
}

// A short message under the program's title: the box is as wide as the title.
TEST(DialogTitles, AMessageBoxIsAsWideAsItsTitle) {
    nv::QtMessageSink sink;
    nv::MessageRequest r;
    r.title = QString::fromLatin1(kToolTitle);
    r.text = QStringLiteral("Done.");
    r.icon = nv::MessageIcon::Error;
    int width = 0;
    // Runs inside the modal loop that sink.Show enters, once the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        width = box->width();
        EXPECT_TRUE(edtest::SaveScreenshot(box, QStringLiteral("QMessageBox-titleWidth")));
        // Accepting the box ends the modal loop so sink.Show returns and the width can be checked.
        qobject_cast<QMessageBox*>(box)->accept();
    });
    sink.Show(r);
    EXPECT_GE(width, nv::TitleBarWidth(r.title));
}

}  // namespace
