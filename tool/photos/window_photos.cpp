// The automation tool's windows for the user guide: the main window with a
// scenario of both parts whose lines were entered through the Edit Command
// dialog, as a person enters them, and that dialog itself, filled as the
// sender part's SET AND START CONNECTION(S) line. A line whose dialog refuses
// it loses the main window's picture: the guide never shows a scenario with a
// line left out.
#include "tool/photos/window_photos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <cstdio>
#include <functional>

#include "generator/controls/my_edit.h"
#include "platform/ui/message_sink.h"
#include "tool/editor/automaton_app_data.h"
#include "tool/editor/command/com_reg_stats.h"
#include "tool/editor/command/com_set_cnx.h"
#include "tool/editor/command/com_start_cnx.h"
#include "tool/editor/command/com_wait.h"
#include "tool/editor/command/edit_command.h"
#include "tool/editor/frames/about_dlg.h"
#include "tool/editor/frames/main_frame.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/list/edition_options.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/list/shift_date_time.h"
#include "tool/editor/results/results_options.h"
#include "tool/editor/tool_hooks.h"
#include "tool/resources/resource_ids.h"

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
// The commands each part offers.
constexpr int kCommandsPerPart = 16;

// The main window's width in its picture: drawn out from the width it opens
// with, as a person widens it, so that after Window > Cascade the sender
// part shows each of its lines whole (REGISTER STATISTICS up to its maximum
// size). Wider, the guide draws the picture smaller than it can be read.
constexpr int kMainFramePhotoWidth = 1210;

std::function<void(CEditCommand&)>& Spoiler() {
    static std::function<void(CEditCommand&)> spoil;
    return spoil;
}

// The sender part's SET AND START CONNECTION(S) of the guide's example: UDP
// on #01 and #02 to port 5001 of the receiving PC. The main window's line and
// the dialog's picture are both filled from here.
constexpr const char* kSetAndStartComment = "start";
void FillSetAndStart(CEditCommand& d) {
    if (auto* p = dynamic_cast<CComStartCnx*>(d.ParameterZone())) {
        p->m_Boxes[0]->setChecked(true);
        p->m_Boxes[1]->setChecked(true);
        p->m_Address->setText(QStringLiteral("192.0.2.10"));
        p->m_Port->setText(QStringLiteral("5001"));
        p->m_Protocol->setCurrentText(QStringLiteral("UDP"));
    }
}

// A WAIT for a duration of the given seconds.
void WaitFor(CEditCommand& d, int seconds) {
    if (auto* p = dynamic_cast<CComWait*>(d.ParameterZone())) {
        p->m_DurationRadio->click();
        p->m_Duration->setTime(QTime(0, 0).addSecs(seconds));
    }
}

}  // namespace

struct ToolStudio::World {
    CAutomatonAppData app;
    RecordingMessageSink boxes;
    std::unique_ptr<CMainFrame> frame;
    CSplitterFrame* sender = nullptr;
    CSplitterFrame* receiver = nullptr;
    bool filled = false;
    std::vector<std::string> refused;  // the steps whose line was not entered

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
    // placeholder, the command chosen, its page filled, OK. The step is
    // refused when the dialog does not open, refuses OK, shows a message or
    // adds no line: it is noted, and said on the standard error.
    using PageFill = std::function<void(CEditCommand&)>;
    void Add(CSplitterFrame* part, int position, const char* step, const char* comment, PageFill fill = {}) {
        bool opened = false, accepted = false;
        CChildView::SetCommandDialogRunner([&](CEditCommand& d) {
            opened = true;
            if (d.Mode != CEditCommand::EDIT_MODIFY) d.Commands()->setCurrentIndex(position);
            if (fill) fill(d);
            if (auto* c = d.findChild<QLineEdit*>("IDC_COMMENT"); c && comment)
                c->setText(QString::fromLatin1(comment));
            if (Spoiler()) Spoiler()(d);
            d.OnOK();
            accepted = d.result() == QDialog::Accepted;
            return accepted;
        });
        const std::size_t boxesBefore = boxes.shown().size();
        const int linesBefore = part->View()->LineCount();
        frame->MdiArea()->setActiveSubWindow(part);
        CMyListBox* list = part->View()->CommandList();
        const QPoint at = list->LineRect(linesBefore - 1).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        Spin();
        CChildView::SetCommandDialogRunner({});
        const std::vector<nv::MessageRequest> shown = boxes.shown();
        if (opened && accepted && shown.size() == boxesBefore && part->View()->LineCount() == linesBefore + 1)
            return;
        std::string why = !opened ? "its dialog did not open" : "its dialog refused it";
        if (shown.size() > boxesBefore) why += ": " + shown.back().text.toStdString();
        std::fprintf(stderr, "the step %s was refused (%s)\n", step, why.c_str());
        refused.push_back(step);
    }

    // The guide's example: the receiver part listens first, the sender part
    // begins with a short WAIT, registers its statistics, starts, and stops
    // a minute later. False when a step was refused.
    bool Fill() {
        if (filled || !sender || !receiver) return filled && refused.empty();
        filled = true;
        Add(sender, kComment, "sender comment",
            "UDP on #01 and #02 to the receiving PC, statistics exported");
        Add(sender, kWait, "sender WAIT 5 s", "let the receiver start first",
            [](CEditCommand& d) { WaitFor(d, 5); });
        Add(sender, kRegisterStatistics, "sender REGISTER STATISTICS", nullptr, [](CEditCommand& d) {
            if (auto* p = dynamic_cast<CComRegStats*>(d.ParameterZone())) {
                p->m_FileName->setText(QStringLiteral("stats.txt"));
                p->m_MaxSize->setText(QStringLiteral("10"));
                p->m_Boxes[0]->setChecked(true);
                p->m_Boxes[1]->setChecked(true);
                p->m_Columns[0]->setChecked(true);  // Tx Throughput
            }
        });
        Add(sender, kSenderSetAndStart, "sender SET AND START CONNECTION(S)", kSetAndStartComment,
            FillSetAndStart);
        Add(sender, kSenderEnableExport, "sender ENABLE STATISTICS EXPORT", nullptr);
        Add(sender, kWait, "sender WAIT 1 min", nullptr, [](CEditCommand& d) { WaitFor(d, 60); });
        Add(sender, kSenderStopAll, "sender STOP ALL CONNECTIONS", nullptr);
        Add(receiver, kComment, "receiver comment", "Listen on UDP port 5001 before the sender starts");
        Add(receiver, kReceiverSetCnx, "receiver SET CONNECTION(S)", nullptr, [](CEditCommand& d) {
            if (auto* p = dynamic_cast<CComSetCnx*>(d.ParameterZone())) {
                p->m_Boxes[0]->setChecked(true);
                p->m_Boxes[1]->setChecked(true);
                p->m_Port->setText(QStringLiteral("5001"));
                p->m_Protocol->setCurrentText(QStringLiteral("UDP"));
            }
        });
        Add(receiver, kReceiverStart, "receiver START RECEIVER", nullptr);
        Add(receiver, kWait, "receiver WAIT 1 min 10 s", nullptr, [](CEditCommand& d) { WaitFor(d, 70); });
        Add(receiver, kReceiverStop, "receiver STOP RECEIVER", nullptr);
        // Edit Mode offers Cascade, not Tile: the parts as a person sees them,
        // the sender part in front (clicked last), the receiver's title above it.
        frame->MdiArea()->setActiveSubWindow(receiver);
        frame->MdiArea()->setActiveSubWindow(sender);
        frame->RunCommand(ID_WINDOW_CASCADE);
        Spin();
        return refused.empty();
    }

    // The main window drawn out to its picture's width, then Window > Cascade.
    QImage MainFrame() {
        if (!Fill()) return {};
        frame->resize(kMainFramePhotoWidth, frame->height());
        Spin();
        frame->RunCommand(ID_WINDOW_CASCADE);
        // The window brings its commands up to date a quarter of a second
        // after a change, as a person sees it a moment later.
        SpinFor(600);
        return Photograph(*frame);
    }

    // The Insert Command Line dialog of the sender part on the command at
    // position, its page filled by fill and its comment given.
    QImage EditCommand(int position, PageFill fill = {}, const char* comment = nullptr) {
        return EditCommandOf(sender, position, std::move(fill), comment);
    }
    QImage EditCommandOf(CSplitterFrame* part, int position, PageFill fill = {}, const char* comment = nullptr) {
        Fill();
        QImage img;
        CChildView::SetCommandDialogRunner([&](CEditCommand& d) {
            d.Commands()->setCurrentIndex(position);
            if (fill) fill(d);
            if (auto* c = d.findChild<QLineEdit*>("IDC_COMMENT"); c && comment)
                c->setText(QString::fromLatin1(comment));
            d.show();
            Spin();
            img = Photograph(d);
            return false;
        });
        frame->MdiArea()->setActiveSubWindow(part);
        CMyListBox* list = part->View()->CommandList();
        const QPoint at = list->LineRect(part->View()->LineCount() - 1).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        Spin();
        CChildView::SetCommandDialogRunner({});
        return img;
    }

    // A dialog of the tool opened over the main window with the scenario
    // filled, then cancelled.
    template <class Dialog>
    QImage Open(Dialog& dlg) {
        dlg.open();
        Spin();
        QImage img = Photograph(dlg);
        dlg.reject();
        Spin();
        return img;
    }
};

namespace {

const std::vector<Scene<ToolStudio::World>>& AllScenes() {
    using W = ToolStudio::World;
    static const std::vector<Scene<W>> scenes = {
        {{"Tool-MainFrame", "CMainFrame"}, [](W& w) { return w.MainFrame(); }},
        {{"Tool-EditCommand-SetAndStart", "CEditCommand"},
         [](W& w) { return w.EditCommand(kSenderSetAndStart, FillSetAndStart, kSetAndStartComment); }},
        {{"Tool-EditCommand-Wait", "CEditCommand"}, [](W& w) { return w.EditCommand(kWait); }},
    };
    return scenes;
}

// Windows the guide shows no picture of, opened for the tests only: the
// about box, the options and shift dialogs, and every page of the Edit
// Command dialog of both parts the scenes above do not show.
const std::vector<Scene<ToolStudio::World>>& AllUnpicturedScenes() {
    using W = ToolStudio::World;
    static const std::vector<Scene<W>> scenes = [] {
        std::vector<Scene<W>> all = {
            {{"Tool-About", "CAboutDlg"},
             [](W& w) {
                 CAboutDlg dlg(w.frame.get());
                 return w.Open(dlg);
             }},
            {{"Tool-EditionOptions", "CEditionOptions"},
             [](W& w) {
                 CEditionOptions dlg(false, [](bool) {}, {}, w.frame.get());
                 return w.Open(dlg);
             }},
            {{"Tool-ShiftDateTime", "CShiftDateTime"},
             [](W& w) {
                 w.Fill();
                 CShiftDateTime dlg(w.sender->View()->CommandList(), w.frame.get());
                 dlg.OnInitDialog();
                 return w.Open(dlg);
             }},
            {{"Tool-ResultsOptions", "CResultsOptions"},
             [](W& w) {
                 w.Fill();
                 CResultsOptions dlg(*w.sender, w.frame.get());
                 dlg.OnInitDialog();
                 return w.Open(dlg);
             }},
        };
        // The pages whose controls change with a choice, in each mode.
        const struct {
            const char* mode;
            const char* tag;
        } modes[] = {{"Absorber File", "AbsorberFile"}, {"Echoer File", "EchoerFile"}, {"Generator", "Generator"}};
        for (const auto& m : modes)
            all.push_back({{std::string("Tool-EditCommand-Receiver-07-") + m.tag, "CEditCommand"}, [m](W& w) {
                               w.Fill();
                               return w.EditCommandOf(w.receiver, kReceiverSetCnx, [m](CEditCommand& d) {
                                   if (auto* p = dynamic_cast<CComSetCnx*>(d.ParameterZone()))
                                       p->m_WorkingMode->setCurrentIndex(
                                           p->m_WorkingMode->findText(QString::fromLatin1(m.mode)));
                               });
                           }});
        all.push_back({{"Tool-EditCommand-Receiver-07-Generator-MeanThroughput", "CEditCommand"}, [](W& w) {
                           w.Fill();
                           return w.EditCommandOf(w.receiver, kReceiverSetCnx, [](CEditCommand& d) {
                               if (auto* p = dynamic_cast<CComSetCnx*>(d.ParameterZone())) {
                                   p->m_WorkingMode->setCurrentIndex(p->m_WorkingMode->findText(QStringLiteral("Generator")));
                                   p->m_MeanThroughputBox->click();
                               }
                           });
                       }});
        all.push_back({{"Tool-EditCommand-SetAndStart-AllLimits", "CEditCommand"}, [](W& w) {
                           return w.EditCommand(kSenderSetAndStart, [](CEditCommand& d) {
                               if (auto* p = dynamic_cast<CComStartCnx*>(d.ParameterZone()))
                                   for (QCheckBox* b : {p->m_VolumeBox, p->m_DurationBox, p->m_MeanThroughputBox})
                                       b->click();
                           });
                       }});
        all.push_back({{"Tool-EditCommand-Wait-Duration", "CEditCommand"},
                       [](W& w) { return w.EditCommand(kWait, [](CEditCommand& d) { WaitFor(d, 90); }); }});
        for (const bool senderPart : {true, false})
            for (int position = 0; position < kCommandsPerPart; ++position) {
                if (senderPart && (position == kSenderSetAndStart || position == kWait)) continue;
                char name[48];
                std::snprintf(name, sizeof name, "Tool-EditCommand-%s-%02d", senderPart ? "Sender" : "Receiver",
                              position);
                all.push_back({{name, "CEditCommand"}, [senderPart, position](W& w) {
                                   w.Fill();
                                   return w.EditCommandOf(senderPart ? w.sender : w.receiver, position);
                               }});
            }
        return all;
    }();
    return scenes;
}

}  // namespace

ToolStudio::ToolStudio() : world_(std::make_unique<World>()) {}
ToolStudio::~ToolStudio() = default;

std::vector<SceneInfo> ToolStudio::Scenes() {
    return SceneInfos(AllScenes());
}

std::vector<SceneInfo> ToolStudio::UnpicturedScenes() {
    return SceneInfos(AllUnpicturedScenes());
}

void ToolStudio::SetInspector(std::function<void(QWidget&)> inspect) {
    photos::SetInspector(std::move(inspect));
}

void ToolStudio::SetStepSpoiler(std::function<void(CEditCommand&)> spoil) {
    Spoiler() = std::move(spoil);
}

std::vector<std::string> ToolStudio::RefusedSteps() const {
    return world_->refused;
}

QImage ToolStudio::Shoot(const std::string& scene) {
    if (QImage img = ShootScene(AllScenes(), scene, *world_); !img.isNull()) return img;
    return ShootScene(AllUnpicturedScenes(), scene, *world_);
}

}  // namespace nv::photos
