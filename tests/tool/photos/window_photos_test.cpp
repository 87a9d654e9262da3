// The automation tool's windows as the user guide shows them: every scene
// opens its window through the studio the build photographs with. The
// pictures land in <build>/screenshots/ as Guide-<scene>.png.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/window_look.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"
#include "tool/editor/command/com_reg_stats.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/results/results_view.h"
#include "tool/photos/window_photos.h"
#include "tool/scenario/command_names.h"
#include "tool/scenario/command_text.h"
#include "tool/scenario/scenario_command.h"

namespace {

// The part windows' results lists that are shown, with room for lines.
int VisibleResultsLists(QWidget& window) {
    int n = 0;
    for (CSplitterFrame* part : window.findChildren<CSplitterFrame*>()) {
        const auto* view = qobject_cast<const CResultsView*>(part->Results());
        if (view && view->List()->isVisibleTo(&window) &&
            view->List()->height() >= 3 * view->fontMetrics().height())
            ++n;
    }
    return n;
}

// The command names of a part's lines, in order, as the list shows them.
std::vector<std::string> LineNames(CSplitterFrame& part) {
    std::vector<std::string> names;
    CChildView* view = part.View();
    for (int i = 0; i + 1 < view->LineCount(); ++i)
        if (const ScenarioCommand* line = view->LineRecord(i))
            names.push_back(nv::IsCommentLike(line->Message.Code)
                                ? "comment"
                                : nv::CommandNameForPart(part.IsSenderPart, line->Message.Code));
    return names;
}

// What the guide says of the main window's picture: a scenario just edited
// (so Save and Exec Mode are offered), the sender part beginning with a
// short WAIT and registering its statistics, the receiver part listening.
void ExpectTheGuidesScenario(QWidget& window) {
    auto* exec = window.findChild<QPushButton*>(QStringLiteral("IDC_EXEC_MODE"));
    ASSERT_NE(exec, nullptr);
    EXPECT_TRUE(exec->isEnabled()) << "Exec Mode is grey in the picture";
    auto* save = window.findChild<QAction*>(QStringLiteral("ID_FILE_SAVE"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled()) << "Save is grey in the picture";
    std::map<bool, std::vector<std::string>> parts;
    for (CSplitterFrame* part : window.findChildren<CSplitterFrame*>())
        parts[part->IsSenderPart != 0] = LineNames(*part);
    const std::vector<std::string> sender = {"comment",
                                             "WAIT",
                                             "REGISTER STATISTICS",
                                             "SET AND START CONNECTION(S)",
                                             "ENABLE STATISTICS EXPORT",
                                             "WAIT",
                                             "STOP ALL CONNECTIONS"};
    const std::vector<std::string> receiver = {"comment", "SET CONNECTION(S)", "START RECEIVER", "WAIT",
                                               "STOP RECEIVER"};
    EXPECT_EQ(parts[true], sender);
    EXPECT_EQ(parts[false], receiver);
    // The sender part is in front: each of its lines is read whole (the text
    // speaks of REGISTER STATISTICS' maximum size, its line's last value).
    for (CSplitterFrame* part : window.findChildren<CSplitterFrame*>()) {
        if (!part->IsSenderPart) continue;
        CMyListBox* list = part->View()->CommandList();
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0)
            << "a line of the sender part is cut: its lines are " << list->HorizontalExtent()
            << " pixels wide, the part shows " << list->viewport()->width();
    }
}

// The sender part's line that the tool's main window shows for a command.
std::string SenderLineText(int32_t code) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (CSplitterFrame* part : top->findChildren<CSplitterFrame*>()) {
            if (!part->IsSenderPart) continue;
            for (int i = 0; i + 1 < part->View()->LineCount(); ++i)
                if (const ScenarioCommand* line = part->View()->LineRecord(i);
                    line && line->Message.Code == code)
                    return GetCommandText(line, {});
        }
    return "(no such line in the sender part)";
}

// The Edit Command dialog's picture shows the line the main window's picture
// holds: OK would make that same line.
void ExpectTheDialogMakesTheLineShown(QWidget& w) {
    auto* d = qobject_cast<CEditCommand*>(&w);
    ASSERT_NE(d, nullptr);
    ScenarioCommand made = nv::ZeroCommand();
    ASSERT_TRUE(d->ParameterZone()->SaveCommand(made)) << "the dialog in the picture refuses its OK";
    made.Message.Code = CEditCommand::CodeOf(1, d->Commands()->currentIndex());
    made.Part = 1;
    if (auto* comment = d->findChild<QLineEdit*>(QStringLiteral("IDC_COMMENT")))
        nv::CopyToField(made.Comment, comment->text().toLatin1().toStdString());
    EXPECT_EQ(GetCommandText(&made, {}), SenderLineText(made.Message.Code));
}

class ToolStudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new nvtest::PrivateHome;
        static int argc = 1;
        static char name[] = "tool_photos_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        nv::UseWindowLook();
    }
    static void TearDownTestSuite() {
        delete app_;
        delete home_;
    }
    static inline nvtest::PrivateHome* home_ = nullptr;
    static inline QApplication* app_ = nullptr;
};

TEST_F(ToolStudioTest, EveryScenePhotographsItsWindow) {
    std::set<std::string> classes;
    {
        nv::photos::ToolStudio studio;
        for (const auto& scene : nv::photos::ToolStudio::Scenes()) {
            SCOPED_TRACE(scene.name);
            // The checks measure each window as it is photographed.
            std::vector<nvtest::LayoutFinding> findings;
            int resultsLists = 0;
            nv::photos::ToolStudio::SetInspector([&](QWidget& w) {
                findings = nvtest::PictureFindings(w);
                resultsLists = VisibleResultsLists(w);
                if (scene.windowClass == "CMainFrame") ExpectTheGuidesScenario(w);
                if (scene.name == "Tool-EditCommand-SetAndStart") ExpectTheDialogMakesTheLineShown(w);
            });
            const QImage img = studio.Shoot(scene.name);
            nv::photos::ToolStudio::SetInspector({});
            ASSERT_FALSE(img.isNull());
            EXPECT_GE(img.width(), 300);
            EXPECT_GE(img.height(), 200);
            // Each part window shows its results under its commands. At the
            // height the window opens with; wider, so that the lines are read
            // whole.
            if (scene.windowClass == "CMainFrame") {
                EXPECT_EQ(resultsLists, 2);
                EXPECT_EQ(img.height(), CMainFrame::kOpeningHeight);
            }
            EXPECT_EQ(nvtest::SizeText(QImage(nvtest::GuidePicturePath(scene.name))), nvtest::SizeText(img));
            const QString path = nvtest::ScreenshotPath("Guide-" + scene.name);
            nvtest::WriteLayoutFindings(path, QString::fromStdString("Guide-" + scene.name), findings);
            EXPECT_TRUE(img.save(path));
            classes.insert(scene.windowClass);
        }
    }
    EXPECT_TRUE(classes.count("CMainFrame"));
    EXPECT_TRUE(classes.count("CEditCommand"));
}

// A step whose dialog refuses its line (here REGISTER STATISTICS without its
// Max Size) loses the main window's picture, which fails the guide's build,
// instead of a picture with the line left out.
TEST_F(ToolStudioTest, ARefusedStepGivesNoPicture) {
    nv::photos::ToolStudio::SetStepSpoiler([](CEditCommand& d) {
        if (auto* p = dynamic_cast<CComRegStats*>(d.ParameterZone())) p->m_MaxSize->clear();
    });
    auto studio = std::make_unique<nv::photos::ToolStudio>();
    const QImage img = studio->Shoot("Tool-MainFrame");
    nv::photos::ToolStudio::SetStepSpoiler({});
    EXPECT_TRUE(img.isNull());
    EXPECT_EQ(studio->RefusedSteps(), std::vector<std::string>{"sender REGISTER STATISTICS"});
}

}  // namespace
