// A comma typed or pasted into every whole-number field of every command page
// of both parts, in each of the page's modes (the Generator mode of the
// receiver's Set Connection(s) and the like), under a German locale where
// the comma is the decimal separator: refused visibly, OK grey until the
// user puts the value right, and Enter inserts no command meanwhile.
#include <QAbstractButton>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/message_sink.h"
#include "tests/support/comma_walk.h"
#include "tests/support/german_locale.h"
#include "tests/support/temp_env.h"
#include "tests/tool/editor/editor_test_support.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/list/my_list_box.h"

namespace {

const nvtest::GermanLocaleAndBerlin kGerman;

class CommaFields : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kGerman.Error(), "");
        nv::SetMessageSink(&boxes);
        CMyEdit::SetBeep([this] { ++walk.beeps; });
    }
    void TearDown() override {
        CMyEdit::SetBeep({});
        nv::SetMessageSink(nullptr);
    }
    std::unique_ptr<CEditCommand> Open(uint8_t part) {
        list.InsertLine(0, std::make_unique<ScenarioCommand>(nv::MakePlaceholderLine(part, kPlaceholderTextEmpty)));
        auto dlg = std::make_unique<CEditCommand>();
        dlg->IsSenderPart = part;
        dlg->Line = 0;
        dlg->CommandList = &list;
        dlg->CommandRecord = list.Record(0);
        dlg->Mode = CEditCommand::EDIT_INSERT_BEFORE;
        dlg->OnInitDialog();
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }

    nvtest::PrivateHome home;
    CAutomatonAppData app;
    nv::RecordingMessageSink boxes;
    CMyListBox list;
    nvtest::CommaWalk walk;
};

TEST_F(CommaFields, EveryWholeNumberFieldOfEveryCommandPageRefusesACommaVisibly) {
    for (uint8_t part : {kSenderPart, kReceiverPart}) {
        auto dlg = Open(part);
        // While a field refuses, Enter on the command inserts nothing.
        walk.whileRefused = [&](CMyEdit*) {
            QTest::keyClick(dlg.get(), Qt::Key_Return);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(list.GetCount(), 1) << "no command inserted";
        };
        if (part == kSenderPart)
            walk.photograph = [](QWidget* w) { edtest::SaveScreenshot(w, "CEditCommand-comma-refused"); };
        for (int i = 0; i < dlg->Commands()->count(); ++i) {
            dlg->Commands()->setCurrentIndex(i);
            const std::string page = std::string(part == kSenderPart ? "sender/" : "receiver/") +
                                     dlg->Commands()->itemText(i).toStdString();
            ASSERT_NE(dlg->ParameterZone(), nullptr) << page;
            // The note of Period's Day(s), inside the group's frame lines.
            if (page == "sender/Wait")
                walk.photograph = [](QWidget* w) { edtest::SaveScreenshot(w, "CEditCommand-wait-days-refused"); };
            walk.Walk(dlg->ParameterZone(), page);
            ASSERT_FALSE(HasFatalFailure());
        }
        dlg->reject();
        list.DeleteLine(0);
    }
    // The fields the report names are among those walked.
    std::string all;
    for (const auto& s : walk.seen) all += s + "\n";
    for (const char* named :
         {"sender/Set and Start Connection(s)/IDC_PORT", "sender/Set and Start Connection(s)/IDC_DATA_SIZE",
          "sender/Set and Start Connection(s)/IDC_DELAY", "sender/Set and Start Connection(s)/IDC_MEAN_THROUGHPUT",
          "sender/Set and Start Connection(s)/IDC_VOLUME", "sender/Set and Start Connection(s)/IDC_DSCP",
          "receiver/Set Connection(s)/IDC_PORT", "receiver/Set Connection(s)/IDC_DATA_SIZE",
          "receiver/Set Connection(s)/IDC_DELAY", "receiver/Set Connection(s)/IDC_MEAN_THROUGHPUT"})
        EXPECT_TRUE(walk.seen.count(named)) << named << "\nwalked:\n" << all;
    EXPECT_TRUE(walk.pastedInto.count("sender/Set and Start Connection(s)/IDC_ADDRESS"));
}

}  // namespace
