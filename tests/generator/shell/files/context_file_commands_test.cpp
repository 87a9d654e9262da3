/*
 * Tests CContextFileCommands by driving its New, Open, Save, Save As and recent-file commands
 * against the global context, its saved path and its unsaved-change state. A FakeHost stands in
 * for the main window: it counts the calls the commands make on it and hands out queued answers
 * for the open and save dialogs. A recording message sink captures every message box and supplies
 * queued answers to questions. Each SetUp installs the sink, builds the commands over the host and
 * a profile, registers them as context host, resets the context to defaults, marks it saved,
 * clears its path and refreshes the title, so each test starts from an unchanged, unnamed context.
 * TearDown destroys the commands before removing the sink.
 */
#include "generator/shell/files/context_file_commands.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>

#include "generator/config/context_defaults.h"
#include "generator/settings/app_data.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "tests/support/temp_env.h"

namespace {

// One QApplication is created on the first call and kept for the whole run; argc and argv are
// static because QApplication keeps references to them for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "files_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Records what the commands ask of the main window, and answers their questions from the public
// fields the tests set.
class FakeHost : public FileCommandsHost {
public:
    QWidget window;
    bool active = false;
    bool downloadBusy = false;
    // busy rises on SetBusy(true) and falls on SetBusy(false), so 0 after a command means each
    // busy mark it set was lifted again.
    int restarts = 0, reloadsAfterNew = 0, statsResets = 0, busy = 0;
    // Each dialog takes the front answer; once a queue is empty the dialog answers an empty
    // string, which the tests treat as a cancelled dialog.
    std::deque<QString> openAnswers, saveAnswers;
    std::vector<QString> proposed;

    QWidget* MainWindow() const override { return const_cast<QWidget*>(&window); }
    bool AnyConnectionActive() const override { return active; }
    // Stopping the file receiver fails while a download is marked busy, which is how the tests
    // make New refuse to run.
    bool StopFileReceiving() override { return !downloadBusy; }
    void RestartFileReceiver() override { ++restarts; }
    void SetBusy(bool b) override { busy += b ? 1 : -1; }
    void ResetAllStatistics() override { ++statsResets; }
    void ReloadPagesAfterNew() override { ++reloadsAfterNew; }
    QString AskOpenFileName(const QString&) override { return Next(openAnswers); }
    QString AskSaveFileName(const QString& p, const QString&) override {
        // Every path offered to the save dialog is kept, so a test can count the dialogs shown and
        // see which path was proposed.
        proposed.push_back(p);
        return Next(saveAnswers);
    }

private:
    static QString Next(std::deque<QString>& q) {
        if (q.empty()) return {};
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

class FileCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        nv::SetMessageSink(&boxes);
        cmds = std::make_unique<CContextFileCommands>(host, nv::Profile("Korvex", "NetvolleyV2Zentrel"));
        // The commands become the context host before the defaults are set and the context is
        // marked saved, so the test starts with nothing unsaved.
        nv::SetContextHost(cmds.get());
        SetContextDefaults();
        nv::MarkContextSaved();
        nv::SetContextPath("");
        cmds->UpdateWindowTitle();
    }
    void TearDown() override {
        cmds.reset();
        nv::SetMessageSink(nullptr);
    }
    std::string PathOf(const char* name) const { return (dir / name).string(); }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> t;
        for (const auto& r : boxes.shown()) t.push_back(r.text);
        return t;
    }

    // Members are built in declaration order, so the QApplication exists before FakeHost builds
    // its QWidget; they are destroyed in reverse, the commands first.
    QApplication& qapp = App();  // before the host's window
    nvtest::PrivateHome home;
    nvtest::TempDir dir;
    CNetvolleyAppData app;
    nv::RecordingMessageSink boxes;
    FakeHost host;
    std::unique_ptr<CContextFileCommands> cmds;
};

TEST_F(FileCommandsTest, SaveWithoutPathAsksAndCancelWritesNothing) {
    EXPECT_EQ(host.window.windowTitle(), "Netvolley V2 Zentrel");
    // With no current path, Save falls through to the save dialog; its empty answer cancels, so no
    // file, path or message box appears.
    EXPECT_FALSE(cmds->OnFileSave());
    EXPECT_EQ(host.proposed.size(), 1u);
    EXPECT_EQ(nv::ContextPath(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FileCommandsTest, SaveAsWritesSetsTitleAndTopsTheRecentList) {
    const std::string a = PathOf("a.Ctx"), b = PathOf("b.Ctx");
    // Two answers for the two Save As calls below: the first writes a, the second b.
    host.saveAnswers = {QString::fromStdString(a), QString::fromStdString(b)};
    g_Context.RefreshTime = 9;
    ASSERT_TRUE(cmds->OnFileSaveAs());
    // 60,328 bytes is one of the context file sizes that Open accepts, as the size message further
    // down lists.
    EXPECT_EQ(nvtest::ReadFileBytes(a).size(), 60328u);
    EXPECT_FALSE(nv::HasUnsavedChanges());
    EXPECT_EQ(host.window.windowTitle(), QString::fromStdString("Netvolley V2 Zentrel - " + a));
    ASSERT_TRUE(cmds->OnFileSaveAs());
    // After the first save the dialog is offered the current file, a.
    EXPECT_EQ(host.proposed.back(), QString::fromStdString(a));  // the current path is proposed
    // The recent list holds the newest file first.
    EXPECT_EQ(cmds->recentFiles().entries(), (std::vector<std::string>{b, a}));

    // The list is kept in the profile.
    CRecentFileList reloaded;
    reloaded.Load(nv::Profile("Korvex", "NetvolleyV2Zentrel"));
    EXPECT_EQ(reloaded.entries(), (std::vector<std::string>{b, a}));

    // Save writes to the current file without asking.
    g_Context.RefreshTime = 11;
    ASSERT_TRUE(cmds->OnFileSave());
    EXPECT_EQ(host.proposed.size(), 2u);
    ContextRecord rec;
    // The saved file is read back as a raw ContextRecord to check the value Save wrote.
    std::memcpy(&rec, nvtest::ReadFileBytes(b).data(), sizeof rec);
    EXPECT_EQ(rec.RefreshTime, 11u);
}

TEST_F(FileCommandsTest, FailedSaveSaysSoAndKeepsTheChanges) {
    // The folder does not exist, so creating the file fails with ENOENT, whose system text ends
    // the expected message.
    nv::SetContextPath(PathOf("missing-folder/x.Ctx"));
    g_Context.SamplingPeriod = 7;
    EXPECT_FALSE(cmds->OnFileSave());
    ASSERT_EQ(BoxTexts(), std::vector<QString>{QString::fromStdString("Can't create the context file.\n" +
                                                                       PathOf("missing-folder/x.Ctx") + ": " +
                                                                       std::strerror(ENOENT))});
    EXPECT_EQ(boxes.shown()[0].icon, nv::MessageIcon::Error);
    EXPECT_TRUE(nv::HasUnsavedChanges());
    EXPECT_TRUE(cmds->recentFiles().entries().empty());
}

struct PromptCase {
    const char* what;
    std::vector<nv::MessageAnswer> answers;
    QString saveAs;  // answer of the save dialog
    bool newRuns;
};

TEST_F(FileCommandsTest, UnsavedChangesQuestionBeforeNew) {
    // Each case queues the answer to the save question and, where given, the save dialog's path;
    // newRuns says whether New then replaces the context, bringing RefreshTime back to its default
    // of 2.
    const PromptCase cases[] = {
        {"no", {nv::MessageAnswer::No}, {}, true},
        {"cancel", {nv::MessageAnswer::Cancel}, {}, false},
        {"yes, dialog cancelled", {nv::MessageAnswer::Yes}, {}, false},
        {"yes, save fails", {nv::MessageAnswer::Yes}, QString::fromStdString(PathOf("nope/x.Ctx")), false},
        {"yes, saved", {nv::MessageAnswer::Yes}, QString::fromStdString(PathOf("kept.Ctx")), true},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetContextDefaults();
        nv::MarkContextSaved();
        boxes.clear();
        g_Context.RefreshTime = 42;
        for (auto a : c.answers) boxes.QueueAnswer(a);
        if (!c.saveAs.isEmpty()) host.saveAnswers = {c.saveAs};
        cmds->OnFileNew();
        ASSERT_GE(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "Would you like to save the parameters changes?");
        EXPECT_EQ(boxes.shown()[0].buttons, nv::MessageButtons::YesNoCancel);
        EXPECT_EQ(g_Context.RefreshTime, c.newRuns ? 2u : 42u);
        EXPECT_EQ(nv::HasUnsavedChanges(), !c.newRuns);
        // Each case, including the refused ones, must leave no busy mark behind.
        EXPECT_EQ(host.busy, 0);
    }
    // Changed and changed back: no question.
    boxes.clear();
    // The value is changed and then set back to its default; the test expects no question, so
    // unsaved changes are judged by the context's content, not by whether a field was written.
    g_Context.RefreshTime = 5;
    g_Context.RefreshTime = 2;
    const int resets = host.statsResets;
    const int restarts = host.restarts;
    cmds->OnFileNew();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(host.statsResets, resets + 1);  // File New outside a scenario builds the defaults
    EXPECT_EQ(host.restarts, restarts + 1) << "a new context starts the download listener again";
}

TEST_F(FileCommandsTest, NewIsRefusedWhileConnectionsRunOrADownloadIsServed) {
    g_Context.RefreshTime = 33;
    nv::MarkContextSaved();
    host.active = true;
    cmds->OnFileNew();
    EXPECT_EQ(BoxTexts(),
              std::vector<QString>{
                  "You should stop all incoming and outgoing connections before resetting the current "
                  "context."});
    EXPECT_EQ(boxes.shown()[0].icon, nv::MessageIcon::Warning);
    EXPECT_EQ(g_Context.RefreshTime, 33u);

    // In a scenario the text goes to the pending reply of the part, no box.
    boxes.clear();
    // In scenario mode the refusal goes to the error text of the part being loaded: the sender
    // field while m_bLoadForSender is set, the receiver field otherwise.
    app.m_bScenarioMode = 1;
    app.m_bLoadForSender = 1;
    cmds->OnFileNew();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_STREQ(app.m_szSenderLoadError,
                 "Load a new context failed! You should stop all incoming and outgoing connections before "
                 "resetting the current context.");
    EXPECT_EQ(host.window.windowTitle(), "Netvolley V2 Zentrel");

    host.active = false;
    host.downloadBusy = true;
    app.m_bLoadForSender = 0;
    // A busy download refuses New in the scenario too, here through the receiver's error text.
    cmds->OnFileNew();
    EXPECT_STREQ(app.m_szReceiverLoadError, "Load a new context failed! File downloading is in progress.");
    app.m_bScenarioMode = 0;
    cmds->OnFileNew();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"File downloading is in progress. Please retry later."});
    EXPECT_EQ(g_Context.RefreshTime, 33u);
    EXPECT_EQ(host.busy, 0);
    // SetUp causes no restart either, so any restart would have come from one of the refused
    // calls.
    EXPECT_EQ(host.restarts, 0) << "a refused New leaves the listener alone";
}

TEST_F(FileCommandsTest, ScenarioNewResetsOnlyTheNamedPart) {
    nv::CopyToField(g_Context.SenderCnx[0].Address, "10.0.0.1");
    nv::CopyToField(g_Context.ReceiverCnx[0].Address, "10.0.0.2");
    g_Context.RefreshTime = 40;
    app.m_bScenarioMode = 1;
    app.m_bLoadForSender = 0;
    // m_bLoadForSender is 0, so New resets only the receiver part: its address returns to the
    // default, while the sender row and the common RefreshTime keep their values.
    cmds->OnFileNew();
    EXPECT_TRUE(boxes.shown().empty());  // no question in a scenario
    EXPECT_STREQ(g_Context.ReceiverCnx[0].Address, "ANY_ADDRESS");
    EXPECT_STREQ(g_Context.SenderCnx[0].Address, "10.0.0.1");
    EXPECT_EQ(g_Context.RefreshTime, 40u);
    EXPECT_EQ(host.statsResets, 1);  // only the defaults at SetUp
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(host.window.windowTitle(),
              "Netvolley V2 Zentrel - The Automation Tool is executing a scenario");
    app.m_bScenarioMode = 0;
}

TEST_F(FileCommandsTest, OpenLoadsTheChosenFileAndRestartsOnCancel) {
    const std::string path = PathOf("open.Ctx");
    g_Context.RefreshTime = 21;
    ASSERT_TRUE(nv::SaveContext(path));
    SetContextDefaults();
    nv::MarkContextSaved();

    // A cancelled open dialog still restarts the download listener, and the context is left as it
    // was.
    cmds->OnFileOpen();  // dialog cancelled
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(g_Context.RefreshTime, 2u);

    host.openAnswers = {QString::fromStdString(path)};
    cmds->OnFileOpen();
    EXPECT_EQ(g_Context.RefreshTime, 21u);
    EXPECT_EQ(host.restarts, 2) << "a loaded context starts the download listener again";
    EXPECT_EQ(host.window.windowTitle(), QString::fromStdString("Netvolley V2 Zentrel - " + path));
    EXPECT_EQ(cmds->recentFiles().entries(), std::vector<std::string>{path});

    // A failed load shows the title alone.
    const std::string bad = PathOf("bad.Ctx");
    // A five-byte file matches none of the accepted sizes, so the load fails with a message that
    // names the file and its size.
    nvtest::WriteFileBytes(bad, "short");
    host.openAnswers = {QString::fromStdString(bad)};
    cmds->OnFileOpen();
    EXPECT_EQ(BoxTexts(),
              std::vector<QString>{QString::fromStdString(
                  "Invalid context file size. The file [" + bad +
                  "] holds 5 bytes; Netvolley V2 reads context files of 40,600, 60,320, 60,328, 81,704, "
                  "81,712 or 82,096 bytes.")});
    EXPECT_EQ(host.window.windowTitle(), "Netvolley V2 Zentrel");
    EXPECT_EQ(host.restarts, 3) << "and so does a failed load";

    boxes.clear();
    host.active = true;
    cmds->OnFileOpen();
    // Both ways of opening are refused while a connection runs, each with the same warning.
    cmds->OpenDocumentFile(path);
    EXPECT_EQ(BoxTexts(), std::vector<QString>(2,
                                               "You should stop all incoming and outgoing connections before "
                                               "openning a context."));
}

TEST_F(FileCommandsTest, RecentListAndMenu) {
    CRecentFileList list;
    // Trace: a to e are each put first, giving e d c b with a dropped, because four entries are
    // kept; c then moves back to the front, giving c e d b, and the empty name is ignored.
    for (const char* p : {"a", "b", "c", "d", "e", "c", ""}) list.Add(p);
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"c", "e", "d", "b"}));

    QMenu menu;
    // The commands' own list is still empty here, so the menu holds only a disabled placeholder.
    cmds->FillRecentMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Empty ...");
    EXPECT_FALSE(menu.actions()[0]->isEnabled());

    const std::string path = PathOf("r.Ctx");
    g_Context.RefreshTime = 13;
    ASSERT_TRUE(nv::SaveContext(path));
    cmds->AddToRecentFileList(path);
    SetContextDefaults();
    nv::MarkContextSaved();
    cmds->FillRecentMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    // Entries are numbered with an accelerator, &1 for the newest.
    EXPECT_EQ(menu.actions()[0]->text(), QString::fromStdString("&1 " + path));
    // Triggering the entry loads that file, bringing back the RefreshTime of 13 saved in it.
    menu.actions()[0]->trigger();
    EXPECT_EQ(g_Context.RefreshTime, 13u);

    QMenu file;
    cmds->AddFileMenuItems(&file);
    QStringList texts;
    for (QAction* a : file.actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"&New", "&Open ...", "&Save", "Save &As ...", "Recent &Contexts ..."}));
}

}  // namespace
