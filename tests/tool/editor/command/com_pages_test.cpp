// The parameter pages of the simple commands inside a real Edit Command
// dialog: what each refuses, what each saves, and their controls.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "generator/controls/my_edit.h"
#include "platform/ui/message_sink.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/tool_hooks.h"

namespace {

// Test fixture that pairs a command list with a real Edit Command dialog; the list must be filled
// before the dialog is wired, since the dialog's record is taken from list entry 0.
struct Host {
    CMyListBox list;
    std::unique_ptr<CEditCommand> dlg;

    // In modify mode a copy of the given line goes in at index 0, ahead of the placeholder, and
    // becomes the edited record; otherwise the placeholder alone is record 0 and the dialog
    // inserts before it.
    explicit Host(int position, const ScenarioCommand* modified = nullptr) {
        if (modified) list.InsertLine(0, std::make_unique<ScenarioCommand>(*modified));
        // GetCount is read after the optional insert, so the placeholder ends up last: index 1
        // when modifying, index 0 when inserting.
        list.InsertLine(list.GetCount(),
                        std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(kSenderPart, kPlaceholderTextEmpty)));
        dlg = std::make_unique<CEditCommand>();
        dlg->IsSenderPart = kSenderPart;
        dlg->CommandList = &list;
        dlg->CommandRecord = list.Record(0);
        dlg->Mode = modified ? CEditCommand::EDIT_MODIFY : CEditCommand::EDIT_INSERT_BEFORE;
        dlg->OnInitDialog();
        // position indexes the command combo and picks the page; in modify mode it is ignored and
        // the page follows the stored command, which is why those tests pass 0.
        if (!modified) dlg->Commands()->setCurrentIndex(position);
        dlg->show();
    }
    template <typename Page>
    Page* page() {
        // Yields null when the parameter zone holds a different page type or no page, as for the
        // comment line at position 0.
        return dynamic_cast<Page*>(dlg->ParameterZone());
    }
    // OK: the stored record, or null when the dialog stayed open.
    const ScenarioCommand* Ok() {
        // The count before OK tells the two modes apart: an insert grows the list (1 to 2) and the
        // new line sits at dlg->Line, while a modify keeps the count and rewrites record 0.
        const int before = list.GetCount();
        dlg->OnOK();
        // A refusal leaves the dialog unaccepted, so no record is reported.
        if (dlg->result() != QDialog::Accepted) return nullptr;
        return list.Record(list.GetCount() > before ? dlg->Line : 0);
    }
};

// The whole parameter block of a saved line against the fields the page
// should write; every other byte stays zero.
void ExpectArm(const ScenarioCommand* saved, const std::function<void(CommandParameters&)>& fill) {
    ASSERT_NE(saved, nullptr);
    CommandParameters expected;
    // Zeroing the whole block first makes padding and untouched arms compare equal, so the memcmp
    // fails on any byte the page writes outside the fields named by fill.
    std::memset(&expected, 0, sizeof expected);
    fill(expected);
    EXPECT_EQ(std::memcmp(&saved->Message.Parameters, &expected, sizeof expected), 0);
}

// Message boxes go to a recording sink rather than the screen; TearDown removes the sink and the
// file chooser so neither carries into a later test. app holds the CommandLineMode flag that the
// dialog reads.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override { nv::SetMessageSink(&boxes); }
    void TearDown() override {
        nv::SetMessageSink(nullptr);
        SetFileChooser({});
    }
    CAutomatonAppData app;
    nv::RecordingMessageSink boxes;
};

}  // namespace

// Each refusal: its text, its box (owner the page, exclamation, the tool's
// title), and nothing stored.
TEST_F(PagesTest, Refusals) {
    // position is the command combo index, fill acts on the page before OK, and text is the one
    // warning expected.
    struct Case {
        const char* name;
        int position;
        std::function<void(Host&)> fill;
        const char* text;
    };
    // Clicking the context-file radio first enables the path field, as the save test checks, and
    // only then is the path typed.
    auto path = [](const char* p) {
        return [p](Host& h) {
            QTest::mouseClick(h.page<CComLoadContext>()->m_ContextFile, Qt::LeftButton);
            h.page<CComLoadContext>()->m_Path->setText(p);
        };
    };
    const char* ext = "Note: the context files of the Netvolley V2 application have the \".ctx\" extension.";
    // An upper-case ".CTX" is refused here, while the save test below accepts "b.Ctx".
    const Case cases[] = {
        {"no connection", 11, [](Host&) {}, "You must select at least one connection"},
        {"all then none", 11,
         [](Host& h) {
             // Selecting all and then none leaves every connection box cleared.
             QTest::mouseClick(h.page<CComStopCnx>()->m_All, Qt::LeftButton);
             QTest::mouseClick(h.page<CComStopCnx>()->m_None, Qt::LeftButton);
         },
         "You must select at least one connection"},
        {"upper-case extension", 2, path("/data/a.CTX"), ext},
        {"no extension", 2, path("/data/a"), ext},
        {"dot in the folder only", 2, path("/data.ctx/a"), ext},
        {"long extension", 2, path("/data/a.contextfile"), ext},
        {"empty path", 2, path(""), "Please specify a filename as context file."},
        {"counter 0", 4, [](Host& h) { h.page<CComRepeat>()->m_Counter->setText("0"); },
         "Counter must be an integer bigger than 0."},
        {"counter empty", 4, [](Host& h) { h.page<CComRepeat>()->m_Counter->clear(); },
         "Counter must be an integer bigger than 0."},
        {"refresh at once", 7, [](Host&) {}, "Use an integer between 1 and 60 to specify the refresh time."},
        {"refresh 61", 7, [](Host& h) { h.page<CComSetDelay>()->m_RefreshTime->setText("61"); },
         "Use an integer between 1 and 60 to specify the refresh time."},
        {"sampling 00", 7,
         [](Host& h) {
             // "00" is refused like "0", so a leading zero does not get a sampling period past the
             // 1 to 60 check.
             QTest::mouseClick(h.page<CComSetDelay>()->m_SamplingRadio, Qt::LeftButton);
             h.page<CComSetDelay>()->m_SamplingPeriod->setText("00");
         },
         "Use an integer between 1 and 60 to specify the throughput sampling period."},
        {"empty command line", 15, [](Host&) {}, "You must specify a command line"},
        {"command line a scenario file cannot store", 15,
         [](Host& h) { h.page<CComIPExtra>()->m_CommandLine->setText(QString::fromUtf8("run \xe2\x88\x9a")); },
         "This text holds characters that a scenario file can't store. Please use another name or path."},
    };
    // Each case builds a fresh dialog and clears the sink, so exactly one box must come from this
    // case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Host h(c.position);
        c.fill(h);
        EXPECT_EQ(h.Ok(), nullptr);
        // Only the placeholder remains; the refused line was not inserted.
        EXPECT_EQ(h.list.GetCount(), 1);
        const auto shown = boxes.shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].title, "Automation Tool for Netvolley V2 Zentrel");
        EXPECT_EQ(shown[0].icon, nv::MessageIcon::Warning);
        // The box belongs to the parameter page, not to the dialog.
        EXPECT_EQ(shown[0].owner, h.dlg->ParameterZone());
    }
}

TEST_F(PagesTest, WhatEachPageSaves) {
    {
        Host h(11);
        auto* p = h.page<CComStopCnx>();
        QTest::mouseClick(p->m_Boxes[0], Qt::LeftButton);
        QTest::mouseClick(p->m_Boxes[2], Qt::LeftButton);
        const ScenarioCommand* r = h.Ok();
        ASSERT_NE(r, nullptr);
        // Comparing each flag with a bool expects 1 for boxes 0 and 2 and 0 for the other 14.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(r->Message.Parameters.StopCnx.ConnectionFlags[i], i == 0 || i == 2);
        EXPECT_EQ(r->Message.Code, S_STOP_CNX);
        ExpectArm(r, [](CommandParameters& p) { p.StopCnx.ConnectionFlags[0] = p.StopCnx.ConnectionFlags[2] = 1; });
    }
    {
        Host h(2);
        const ScenarioCommand* r = h.Ok();  // a new context
        ASSERT_NE(r, nullptr);
        // With the default choice untouched, the page saves Mode 1 and an empty path.
        EXPECT_EQ(r->Message.Parameters.LoadContext.Mode, 1);
        EXPECT_STREQ(r->Message.Parameters.LoadContext.Path, "");
        ExpectArm(r, [](CommandParameters& p) { p.LoadContext.Mode = 1; });
    }
    // A lower-case and a mixed-case ".ctx" are both accepted; a file choice stores Mode 0, so the
    // expected block only needs the path.
    for (const char* file : {"/data/ctx/a.ctx", "/data/ctx/b.Ctx"}) {
        Host h(2);
        QTest::mouseClick(h.page<CComLoadContext>()->m_ContextFile, Qt::LeftButton);
        EXPECT_TRUE(h.page<CComLoadContext>()->m_Path->isEnabled());
        h.page<CComLoadContext>()->m_Path->setText(file);
        const ScenarioCommand* r = h.Ok();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Message.Parameters.LoadContext.Mode, 0);
        EXPECT_STREQ(r->Message.Parameters.LoadContext.Path, file);
        ExpectArm(r, [file](CommandParameters& p) { std::strcpy(p.LoadContext.Path, file); });
    }
    {
        Host h(7);
        auto* p = h.page<CComSetDelay>();
        // The page opens on the refresh radio with an empty time, and only the refresh field
        // enabled.
        EXPECT_TRUE(p->m_RefreshRadio->isChecked());
        EXPECT_TRUE(p->m_RefreshTime->isEnabled());
        EXPECT_FALSE(p->m_SamplingPeriod->isEnabled());
        EXPECT_TRUE(p->m_RefreshTime->text().isEmpty());
        QTest::mouseClick(p->m_SamplingRadio, Qt::LeftButton);
        EXPECT_FALSE(p->m_RefreshTime->isEnabled());
        p->m_SamplingPeriod->setText("5");
        const ScenarioCommand* r = h.Ok();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Message.Parameters.SetDelay.SamplingPeriod, 5);
        // Choosing sampling leaves RefreshTime at zero; only one of the two periods is written.
        EXPECT_EQ(r->Message.Parameters.SetDelay.RefreshTime, 0);
        ExpectArm(r, [](CommandParameters& p) { p.SetDelay.SamplingPeriod = 5; });
    }
    {
        Host h(15);
        const QString line(255, QLatin1Char('x'));
        // 257 characters are typed, and the field keeps the first 255.
        h.page<CComIPExtra>()->m_CommandLine->setText(line + "yz");  // the field takes 255
        const ScenarioCommand* r = h.Ok();
        ASSERT_NE(r, nullptr);
        // Read as a C string, Bytes stops at the zero byte just past the 255 'x' characters, which
        // the zeroed expected block also holds.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->Message.Parameters.Bytes)), line.toStdString());
        // The terminator lies in the byte after the 255-byte arm.
        ExpectArm(r, [](CommandParameters& p) { std::memset(p.Bytes, 'x', 255); });
    }
    {
        Host h(4);
        h.page<CComRepeat>()->m_Counter->setText("9999");
        const ScenarioCommand* r = h.Ok();
        ASSERT_NE(r, nullptr);
        // Four digits is the field's limit, so 9999 is the largest count it can take.
        EXPECT_EQ(r->Message.Parameters.Repeat.Count, 9999);
        ExpectArm(r, [](CommandParameters& p) { p.Repeat.Count = 9999; });
    }
    {
        Host h(7);  // the refresh time
        // 60 is the upper bound of the refresh range and is accepted.
        h.page<CComSetDelay>()->m_RefreshTime->setText("60");
        ExpectArm(h.Ok(), [](CommandParameters& p) { p.SetDelay.RefreshTime = 60; });
    }
    {
        // Position 0 is the comment command, which has no parameter page.
        Host h(0);  // a comment line: no page asked, nothing written
        h.dlg->findChild<QLineEdit*>("IDC_COMMENT")->setText("note");
        const ScenarioCommand* r = h.Ok();
        ASSERT_NE(r, nullptr);
        ExpectArm(r, [](CommandParameters&) {});
        EXPECT_EQ(r->Message.Code, S_COMMENT);
    }
}

TEST_F(PagesTest, ModifiedLinesFillTheirPages) {
    // Each modified line is built with only the fields under test set, so the page must derive its
    // choices from them.
    ScenarioCommand stop = edtest::Cmd(S_STOP_CNX, kSenderPart);
    stop.Message.Parameters.StopCnx.ConnectionFlags[0] = 1;
    stop.Message.Parameters.StopCnx.ConnectionFlags[2] = 1;
    stop.Message.Parameters.StopCnx.ConnectionFlags[5] = 2;  // only 1 selects
    Host s(0, &stop);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.page<CComStopCnx>()->m_Boxes[i]->isChecked(), i == 0 || i == 2) << i;

    ScenarioCommand delay = edtest::Cmd(S_SET_SPECIFIC_PARAMETERS, kSenderPart);
    // With both periods 0 the page falls back to the refresh radio with an empty field.
    Host d(0, &delay);  // both periods 0
    EXPECT_TRUE(d.page<CComSetDelay>()->m_RefreshRadio->isChecked());
    EXPECT_TRUE(d.page<CComSetDelay>()->m_RefreshTime->text().isEmpty());
    delay.Message.Parameters.SetDelay.SamplingPeriod = 9;
    // A non-zero sampling period switches the page to the sampling radio and shows the value.
    Host d2(0, &delay);
    EXPECT_TRUE(d2.page<CComSetDelay>()->m_SamplingRadio->isChecked());
    EXPECT_EQ(d2.page<CComSetDelay>()->m_SamplingPeriod->text(), "9");

    ScenarioCommand load = edtest::Cmd(S_LOAD_CONTEXT, kSenderPart);
    nv::CopyToField(load.Message.Parameters.LoadContext.Path, "/x/y.ctx");
    // A stored path selects the context-file radio and fills the path field.
    Host l(0, &load);
    EXPECT_TRUE(l.page<CComLoadContext>()->m_ContextFile->isChecked());
    EXPECT_EQ(l.page<CComLoadContext>()->m_Path->text(), "/x/y.ctx");
}

TEST_F(PagesTest, CounterFieldFiltersAndGreysOk) {
    Host h(4);
    auto* counter = h.page<CComRepeat>()->m_Counter;
    QPushButton* ok = h.dlg->findChild<QPushButton*>("IDOK");
    counter->setFocus();
    counter->selectAll();
    // Letters are dropped and typing stops at four digits: "a1b23456" becomes "1234".
    QTest::keyClicks(counter, "a1b23456");
    EXPECT_EQ(counter->text(), "1234") << "digits only, four of them";
    counter->setText("0");
    // CheckRange is called after each setText; a 0 greys OK, and 12 enables it again.
    counter->CheckRange();
    EXPECT_FALSE(ok->isEnabled());
    counter->setText("12");
    counter->CheckRange();
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(PagesTest, CommandLineModeRefusesSilentlyAndBrowseTakesTheChosenPath) {
    // In command-line mode OK is refused with no box at all, and the dialog stays visible; the
    // flag is reset before the later dialogs are built.
    app.CommandLineMode = 1;
    Host h(11);
    EXPECT_EQ(h.Ok(), nullptr);
    EXPECT_TRUE(h.dlg->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
    app.CommandLineMode = 0;

    std::vector<FileChoice> asked;
    std::string answer = "/opt/tools/run me";
    // The chooser records each request and returns answer, which is captured by reference, so
    // changing answer later changes what the next Browse receives.
    SetFileChooser([&](const FileChoice& c, QWidget*) {
        asked.push_back(c);
        return std::optional<std::string>(answer);
    });
    Host launch(15);
    launch.page<CComIPExtra>()->m_CommandLine->setText("old");
    QTest::mouseClick(launch.page<CComIPExtra>()->m_Browse, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Load an external application");
    // Browse proposes the current command line as the file name.
    EXPECT_EQ(asked[0].proposedName, "old");
    EXPECT_TRUE(asked[0].filter.contains("Exe files (*.exe)"));
    // The chosen path is taken as it is, space included.
    EXPECT_EQ(launch.page<CComIPExtra>()->m_CommandLine->text(), "/opt/tools/run me") << "no extension added";
    // A chosen path longer than the field is refused, not cut.
    answer = "/" + std::string(300, 'p');
    // A 301-character path is refused: the field keeps its previous text, and this is the first
    // box shown in the test.
    QTest::mouseClick(launch.page<CComIPExtra>()->m_Browse, Qt::LeftButton);
    EXPECT_EQ(launch.page<CComIPExtra>()->m_CommandLine->text(), "/opt/tools/run me");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "This path is longer than the 255 characters that a scenario line can hold.");

    Host ctx(2);
    QTest::mouseClick(ctx.page<CComLoadContext>()->m_ContextFile, Qt::LeftButton);
    answer = "/data/ctx/run.ctx";
    QTest::mouseClick(ctx.page<CComLoadContext>()->m_Browse, Qt::LeftButton);
    // The context page asks with its own caption and writes the chosen file into the path field.
    EXPECT_EQ(asked.back().caption, "Load a Netvolley V2 context file");
    EXPECT_EQ(ctx.page<CComLoadContext>()->m_Path->text(), "/data/ctx/run.ctx");
}
