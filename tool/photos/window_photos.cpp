// The automation tool's windows for the user guide: the main window with a
// scenario of both parts whose lines were entered through the Edit Command
// dialog, as a person enters them, and that dialog itself.
#include "tool/photos/window_photos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <functional>

#include "generator/controls/my_edit.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_reg_stats.h"
#include "tool/editor/command/com_set_cnx.h"
#include "tool/editor/command/com_start_cnx.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/resource_ids.h"
#include "platform/ui/message_sink.h"

namespace nv::photos {

namespace {

// Positions in the Edit Command dialog's list of commands, by part.
constexpr int kComment = 0;
constexpr int kRegisterStatistics = 3;
constexpr int kSenderSetAndStart = 8;
constexpr int kSenderEnableExport = 9;
constexpr int kSenderStopAll = 10;
constexpr int kWait = 14;
constexpr int kReceiverSetCnx = 7;
constexpr int kReceiverStart = 9;
constexpr int kReceiverStop = 11;

}  // namespace

struct ToolStudio::World {
    CAutomatonAppData app;
    RecordingMessageSink boxes;
    std::unique_ptr<CMainFrame> frame;
    CSplitterFrame* sender = nullptr;
    CSplitterFrame* receiver = nullptr;
    bool filled = false;

    World() {
        ResetHooks();
        SetMessageSink(&boxes);
        SetProgramTitle(QString::fromLatin1(kToolTitle));
        g_UseLocalTime = 0;
        frame = std::make_unique<CMainFrame>();
        frame->show();
        Spin();
        sender = NewScenario();
        receiver = sender ? sender->OtherPart : nullptr;
        Spin();
    }
    ~World() {
        CChildView::SetCommandDialogRunner({});
        frame.reset();
        Spin();
        ResetHooks();
        SetMessageSink(nullptr);
    }

    // A line entered through the Edit Command dialog: a double click on the
    // placeholder, the command chosen, its page filled, OK.
    using PageFill = std::function<void(CEditCommand&)>;
    void Add(CSplitterFrame* part, int position, const char* comment, PageFill fill = {}) {
        CChildView::SetCommandDialogRunner([position, comment, fill](CEditCommand& d) {
            if (d.Mode != CEditCommand::EDIT_MODIFY) d.Commands()->setCurrentIndex(position);
            if (fill) fill(d);
            if (auto* c = d.findChild<QLineEdit*>("IDC_COMMENT"); c && comment) c->setText(QString::fromLatin1(comment));
            d.OnOK();
            return d.result() == QDialog::Accepted;
        });
        frame->MdiArea()->setActiveSubWindow(part);
        CMyListBox* list = part->View()->CommandList();
        const QPoint at = list->LineRect(part->View()->LineCount() - 1).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        Spin();
    }

    void Fill() {
        if (filled || !sender || !receiver) return;
        filled = true;
        Add(sender, kComment, "UDP on #01 and #02 to the receiving PC, statistics exported");
        Add(sender, kRegisterStatistics, nullptr, [](CEditCommand& d) {
            if (auto* p = dynamic_cast<CComRegStats*>(d.ParameterZone())) {
                p->m_FileName->setText(QStringLiteral("/tmp/sender-stats.txt"));
                p->m_Boxes[0]->setChecked(true);
                p->m_Boxes[1]->setChecked(true);
                for (int j : {0, 2, 3}) p->m_Columns[std::size_t(j)]->setChecked(true);
            }
        });
        Add(sender, kSenderSetAndStart, "start", [](CEditCommand& d) {
            if (auto* p = dynamic_cast<CComStartCnx*>(d.ParameterZone())) {
                p->m_Boxes[0]->setChecked(true);
                p->m_Boxes[1]->setChecked(true);
                p->m_Address->setText(QStringLiteral("192.0.2.10"));
                p->m_Port->setText(QStringLiteral("5001"));
                p->m_Protocol->setCurrentText(QStringLiteral("UDP"));
            }
        });
        Add(sender, kSenderEnableExport, nullptr);
        Add(sender, kWait, nullptr);
        Add(sender, kSenderStopAll, nullptr);
        Add(receiver, kComment, "Listen on UDP port 5001 before the sender starts");
        Add(receiver, kReceiverSetCnx, nullptr, [](CEditCommand& d) {
            if (auto* p = dynamic_cast<CComSetCnx*>(d.ParameterZone())) {
                p->m_Boxes[0]->setChecked(true);
                p->m_Boxes[1]->setChecked(true);
                p->m_Port->setText(QStringLiteral("5001"));
                p->m_Protocol->setCurrentText(QStringLiteral("UDP"));
            }
        });
        Add(receiver, kReceiverStart, nullptr);
        Add(receiver, kWait, nullptr);
        Add(receiver, kReceiverStop, nullptr);
        CChildView::SetCommandDialogRunner({});
        frame->RunCommand(ID_WINDOW_TILE_VERT);
        Spin();
    }

    QImage EditCommand(int position) {
        Fill();
        QImage img;
        CChildView::SetCommandDialogRunner([position, &img](CEditCommand& d) {
            d.Commands()->setCurrentIndex(position);
            if (auto* p = dynamic_cast<CComStartCnx*>(d.ParameterZone())) {
                p->m_Boxes[0]->setChecked(true);
                p->m_Address->setText(QStringLiteral("192.0.2.10"));
                p->m_Port->setText(QStringLiteral("5001"));
            }
            d.show();
            Spin();
            img = Photograph(d);
            return false;
        });
        frame->MdiArea()->setActiveSubWindow(sender);
        CMyListBox* list = sender->View()->CommandList();
        const QPoint at = list->LineRect(sender->View()->LineCount() - 1).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        Spin();
        CChildView::SetCommandDialogRunner({});
        return img;
    }
};

namespace {

const std::vector<Scene<ToolStudio::World>>& AllScenes() {
    using W = ToolStudio::World;
    static const std::vector<Scene<W>> scenes = {
        {{"Tool-MainFrame", "CMainFrame"},
         [](W& w) {
             w.Fill();
             Spin();
             return Photograph(*w.frame);
         }},
        {{"Tool-EditCommand-SetAndStart", "CEditCommand"}, [](W& w) { return w.EditCommand(kSenderSetAndStart); }},
        {{"Tool-EditCommand-Wait", "CEditCommand"}, [](W& w) { return w.EditCommand(kWait); }},
    };
    return scenes;
}

}  // namespace

ToolStudio::ToolStudio() : world_(std::make_unique<World>()) {}
ToolStudio::~ToolStudio() = default;

std::vector<SceneInfo> ToolStudio::Scenes() { return SceneInfos(AllScenes()); }

void ToolStudio::SetInspector(std::function<void(QWidget&)> inspect) { photos::SetInspector(std::move(inspect)); }

QImage ToolStudio::Shoot(const std::string& scene) { return ShootScene(AllScenes(), scene, *world_); }

}  // namespace nv::photos
