// Scenarios as documents: new, open, save, close, close all, and the small
// utilities of the editing commands.
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <sys/stat.h>
#include <unistd.h>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/tool/editor/editor_fixture.h"
#include "platform/eventlog/event_log.h"
#include "platform/log/report_event.h"
#include "platform/settings/settings_store.h"
#include "platform/text/fixed_text.h"
#include "tool/editor/list/child_view.h"
#include "tool/editor/frames/scenario_documents.h"
#include "tool/editor/frames/splitter_frame.h"
#include "tool/resources/resource_ids.h"
#include "tool/scenario/scenario_file.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/small_filesystem.h"

namespace {

namespace fs = std::filesystem;
using nvtest::EditorTest;

// Builds one comment line for a part: the sender part gets S_COMMENT and every other part gets
// R_COMMENT, and the text is copied into the fixed Comment field. It returns a unique_ptr because
// InsertLine and the model's line lists take the line over.
std::unique_ptr<ScenarioCommand> CommentLine(uint8_t part, const char* text) {
    auto cmd = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
    cmd->Message.Code = part == kSenderPart ? S_COMMENT : R_COMMENT;
    cmd->Part = part;
    nv::CopyToField(cmd->Comment, text);
    return cmd;
}

class Documents : public EditorTest {
protected:
    // The event-log recorder is installed here and removed in the destructor, so refusals can be
    // checked against the log and no later test writes into a recorder that no longer exists.
    Documents() {
        nv::SetEventLogSink(&events_);
        nv::SetEventSourceName("Aut_NVV2");
    }
    ~Documents() override { nv::SetEventLogSink(nullptr); }

    // The text of a top-level tree item is the scenario's name, with " (Active Scenario)" added to
    // the active one.
    QString RootText(int i) const { return frame_->Tree()->topLevelItem(i)->text(0); }
    int Roots() const { return frame_->OpenScenarioCount(); }
    // Opening the file opens nothing and says text in a box and the event log.
    void ExpectRefused(const fs::path& path, const QString& text) {
        // Earlier boxes are cleared and the log size is noted, so only this refusal's own box and
        // log entry are counted.
        boxes_.clear();
        const std::size_t before = events_.entries().size();
        // Only a regular file is read before and after the open; a folder, a FIFO or a missing
        // path has no bytes to compare.
        const bool regular = fs::is_regular_file(path);
        const std::string bytes = regular ? nvtest::ReadFileBytes(path) : std::string();
        EXPECT_FALSE(OpenScenarioPath(path.string()));
        if (regular) {
            EXPECT_EQ(nvtest::ReadFileBytes(path), bytes) << "the file stays as it was";
        }
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], text);
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);
        ASSERT_EQ(events_.entries().size(), before + 1);
        EXPECT_EQ(QString::fromStdString(events_.entries().back().text), text);
        // A refused open leaves the tree empty and does not use up a scenario number.
        EXPECT_EQ(Roots(), 0);
        EXPECT_EQ(g_ScenarioCounter, 0);
    }
    // Writes a default ScenarioModel into the private home, which gives a valid scenario with no
    // command lines.
    fs::path EmptyScenarioFile(const std::string& name) {
        fs::path p = home_.home() / name;
        EXPECT_TRUE(WriteScenarioFile(p, ScenarioModel{}));
        return p;
    }
    void Edit(CSplitterFrame* f, const char* text) {
        // The line is appended after the last command line, using CommandLineCount as the index,
        // and has the part's own kind. MarkModified then makes titles show " *" and makes a close
        // ask to save.
        f->View()->InsertLine(f->View()->CommandLineCount(), CommentLine(f->View()->PartKind(), text));
        f->View()->MarkModified();
    }

    nv::RecordingEventLog events_;
};

TEST_F(Documents, TheTwentyFirstNewIsRefusedAndCountsNothing) {
    // Fills the editor up to kMaxOpenScenarios. The counter check shows that this is 20.
    for (int i = 0; i < kMaxOpenScenarios; ++i) ASSERT_NE(NewScenario(), nullptr);
    EXPECT_EQ(g_ScenarioCounter, 20);
    EXPECT_TRUE(Boxes().empty());
    // The 21st New is refused with a warning, and g_ScenarioCounter stays at 20, so a refused New
    // uses up no name number.
    frame_->RunCommand(ID_FILE_NEW);
    EXPECT_EQ(Roots(), 20);
    EXPECT_EQ(g_ScenarioCounter, 20);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "You can open 20 scenarios at the same time only. Please close some scenarios to open a new one.");
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Warning);
    EXPECT_EQ(boxes_.shown()[0].title, "Automation Tool for Netvolley V2 Zentrel");
    // Open is refused the same way, before any dialog.
    frame_->RunCommand(ID_FILE_OPEN);
    // asked_ stays empty because the limit is checked before the file chooser would be asked.
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(Boxes().size(), 2u);
    // A recent entry too, which then leaves the list like any entry that fails.
    const fs::path recent = EmptyScenarioFile("recent.scn");
    AddRecentScenario(recent.string());
    // Opening from the recent list goes through OpenDocumentFile; when it fails, the entry is
    // removed, so the list ends empty.
    EXPECT_FALSE(OpenDocumentFile(recent.string()));
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2], Boxes()[0]);
    EXPECT_TRUE(RecentScenarios().empty());
    EXPECT_EQ(g_ScenarioCounter, 20);
}

TEST_F(Documents, NamesCountOpenedScenariosToo) {
    // New and opened scenarios share g_ScenarioCounter: the opened file takes number 2 but shows
    // its file name, so the next new one is Scenario3, and the newest one is active.
    NewScenario();
    ASSERT_TRUE(OpenScenarioPath(EmptyScenarioFile("first.scn").string()));
    NewScenario();
    EXPECT_EQ(RootText(0), "Scenario1");
    EXPECT_EQ(RootText(1), "first.scn");
    EXPECT_EQ(RootText(2), "Scenario3 (Active Scenario)");
    EXPECT_EQ(g_ScenarioCounter, 3);
}

TEST_F(Documents, AnEmptyScenarioSavesAs816BytesAndReopens) {
    NewScenario();
    const fs::path file = home_.home() / "Empty One.scn";
    QueueChoice(file.string());
    // With no file yet, the chooser is asked once in save mode, with the scenario name proposed
    // and "scn" as the suffix.
    frame_->RunCommand(ID_FILE_SAVE);  // no file yet: Save As
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_TRUE(asked_[0].save);
    EXPECT_EQ(asked_[0].proposedName, "Scenario1");
    EXPECT_EQ(asked_[0].defaultSuffix, "scn");
    // 816 bytes is the size of a scenario with no command lines; the next test adds
    // sizeof(ScenarioCommand) for each line.
    EXPECT_EQ(fs::file_size(file), 816u);
    CSplitterFrame* part = Active();
    // After the save, both part windows and the tree root take the file name, and the file heads
    // the recent list.
    EXPECT_EQ(part->windowTitle(), "Empty One.scn - Receiver Part");
    EXPECT_EQ(part->OtherPart->windowTitle(), "Empty One.scn - Sender Part");
    EXPECT_EQ(RootText(0), "Empty One.scn (Active Scenario)");
    EXPECT_EQ(RecentScenarios().front(), file.string());

    ASSERT_TRUE(CloseScenario());
    Settle();
    // Once the last scenario is closed and deleted, the tree is empty and the mode pane is hidden.
    EXPECT_EQ(Roots(), 0);
    EXPECT_TRUE(frame_->ModePane()->isHidden());
    ASSERT_TRUE(OpenScenarioPath(file.string()));
    ASSERT_EQ(Roots(), 1);
    EXPECT_EQ(RootText(0), "Empty One.scn (Active Scenario)");
    // Each reopened part shows one line: the placeholder, which LineCount counts and
    // CommandLineCount does not.
    for (CSplitterFrame* f : frame_->PartFrames()) EXPECT_EQ(f->View()->LineCount(), 1);
}

TEST_F(Documents, LinesAndResultsOptionsSurviveSaveAndOpen) {
    CSplitterFrame* sender = NewScenario();
    Edit(sender, "first");
    Edit(sender, "second");
    Edit(sender->OtherPart, "answer");
    // Auto-save and results settings are set on both parts, so the reopen can check that they were
    // written with the file.
    sender->AutoSave = sender->OtherPart->AutoSave = 1;
    sender->AutoSavePeriod = sender->OtherPart->AutoSavePeriod = 30;
    sender->ResultsFile = sender->OtherPart->ResultsFile = "results.txt";
    // An unsaved edit shows as " *" both in the window title and in the part's tree child; Save As
    // clears both.
    EXPECT_EQ(sender->windowTitle(), "Scenario1 - Sender Part *");
    EXPECT_EQ(sender->ScenarioItem->child(0)->text(0), "Sender Part *");
    const fs::path file = home_.home() / "lines.scn";
    QueueChoice(file.string());
    ASSERT_TRUE(OnSaveScenarioAs());
    EXPECT_EQ(sender->windowTitle(), "lines.scn - Sender Part");
    EXPECT_EQ(sender->ScenarioItem->child(0)->text(0), "Sender Part");
    // There are three command lines, two sender and one receiver, and each is stored as a whole
    // ScenarioCommand after the 816 bytes of an empty scenario.
    EXPECT_EQ(fs::file_size(file), 816u + 3 * sizeof(ScenarioCommand));
    ASSERT_TRUE(CloseScenario(sender));
    Settle();

    ASSERT_TRUE(OpenScenarioPath(file.string()));
    // The old pointer died with the close, so the reopened part is reached through the new tree
    // root.
    CSplitterFrame* again = CMainFrame::PartOfRoot(frame_->Tree()->topLevelItem(0), true);
    ASSERT_EQ(again->View()->CommandLineCount(), 2);
    // Records are indexed from 0: index 1 is the second command line, and index 2, one past the
    // last command line, is the placeholder.
    EXPECT_STREQ(again->View()->LineRecord(1)->Comment, "second");
    EXPECT_EQ(std::string(nv::FieldText(again->View()->LineRecord(2)->Comment)), std::string(kPlaceholderTextLines));
    EXPECT_EQ(again->OtherPart->View()->CommandLineCount(), 1);
    EXPECT_EQ(again->AutoSavePeriod, 30);
    EXPECT_EQ(again->OtherPart->ResultsFile, "results.txt");
}

TEST_F(Documents, FilesThatCannotBeOpenedAreReportedAndNothingOpens) {
    const fs::path folder = home_.home() / "a folder.scn";
    fs::create_directory(folder);
    const fs::path plain = home_.home() / "plain.txt";
    nvtest::WriteFileBytes(plain, "not a scenario at all");
    const fs::path truncated = home_.home() / "truncated.scn";
    // The truncated file keeps only the first 700 bytes of a valid empty scenario.
    nvtest::WriteFileBytes(truncated, nvtest::ReadFileBytes(EmptyScenarioFile("whole.scn")).substr(0, 700));

    struct Case {
        fs::path path;
        QString text;
    };
    const std::string missing = (home_.home() / "missing.scn").string();
    const std::string throughFile = (plain / "x.scn").string();
    // A FIFO without a writer would hold an ordinary open for ever.
    const fs::path fifo = home_.home() / "pipe.scn";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 61230 with its cause, then the file.
    auto cantOpen = [](int code, const QString& why, const std::string& path) {
        return QString(
                   "Error: can't open the scenario file. \nReturned error code: %1. \nReturned error text: %2"
                   "\nFile: \"%3\"")
            .arg(code)
            .arg(why, QString::fromStdString(path));
    };
    // The expected cause numbers are 1 for the FIFO, 2 for the missing file, 3 for a path through
    // a file and 5 for the folder. A plain text file and a cut-off file are read but get the
    // invalid-scenario text instead.
    const Case cases[] = {
        {fifo, cantOpen(1, "It is a named pipe (FIFO), not a plain file", fifo.string())},
        {missing, cantOpen(2, QString::fromLocal8Bit(std::strerror(ENOENT)), missing)},
        {throughFile, cantOpen(3, QString::fromLocal8Bit(std::strerror(ENOTDIR)), throughFile)},
        {folder, cantOpen(5, "It is a folder, not a plain file", folder.string())},
        {plain,
         QString("The file '%1' is not a valid scenario file usable by the Automation Tool for Netvolley V2.")
             .arg(QString::fromStdString(plain.string()))},
        {truncated,
         QString("The file '%1' is not a valid scenario file usable by the Automation Tool for Netvolley V2.")
             .arg(QString::fromStdString(truncated.string()))},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags each failure with its path, so the failing case can be told apart from
        // the others.
        SCOPED_TRACE(c.path.string());
        ExpectRefused(c.path, c.text);
    }
}

// A scenario with one damaged block field, whichever block and field it is,
// is refused the same way: the message's second line says which block and
// what is wrong. A count that leaves lines out, and bytes after the last
// block, are named too: the lines are never dropped in silence.
TEST_F(Documents, AScenarioWithAnyDamagedBlockIsRefusedWithTheBlockNamed) {
    // The sender block at 792 with two lines, the receiver block after them with one.
    ScenarioModel model;
    model.Sender.Lines.push_back(CommentLine(kSenderPart, "first"));
    model.Sender.Lines.push_back(CommentLine(kSenderPart, "second"));
    model.Receiver.Lines.push_back(CommentLine(kReceiverPart, "third"));
    const fs::path sample = home_.home() / "sample.scn";
    ASSERT_TRUE(WriteScenarioFile(sample, model));
    const std::string whole = nvtest::ReadFileBytes(sample);
    // The sender block has its version at 792, its tag at 796 and its count at 800. That block's
    // 12 bytes and the two sender lines come before the receiver block, and receiverBytes names
    // that block's 12-byte span the way the messages do.
    const std::size_t receiverAt = 792 + 12 + 2 * sizeof(ScenarioCommand);
    const std::string receiverBytes =
        "(bytes " + std::to_string(receiverAt) + " to " + std::to_string(receiverAt + 11) + ")";
    // Gives the four bytes of a value in host byte order, used to overwrite one 4-byte field of a
    // block.
    auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    struct Case {
        const char* name;
        // For example, "sender block cut short" cuts at 798, leaving 798 - 792 = 6 bytes of the
        // block, which is the count the message quotes.
        std::size_t at;  // bytes replaced there, or the file cut there when bytes is empty
        std::string bytes;
        std::string why;
    };
    const Case cases[] = {
        {"sender version", 792, word(0x7fffffff),
         "Its sender part block (bytes 792 to 803) holds the version 0x7fffffff, which no scenario file "
         "has."},
        {"sender count", 800, word(0xffffffff),
         "Its sender part block (bytes 792 to 803) holds a negative count of lines (-1)."},
        // The receiver block and its line after the two sender lines are no
        // sender lines.
        {"sender count past the end", 800, word(5),
         "Its sender part block (bytes 792 to 803) promises 5 lines, more than the 2 before its receiver part "
         "block " + receiverBytes + "."},
        // A count that the file's bytes would hold, the receiver block then
        // standing where the count does not put it: the sender block is named.
        {"sender count over its lines", 800, word(3),
         "Its sender part block (bytes 792 to 803) promises 3 lines, more than the 2 before its receiver part "
         "block " + receiverBytes + "."},
        {"sender count under its lines", 800, word(1),
         "Its sender part block (bytes 792 to 803) counts 1 line, yet 2 lines come before its receiver part "
         "block " + receiverBytes + "."},
        {"receiver version", receiverAt, word(0x10000004),
         "Its receiver part block " + receiverBytes +
             " holds the version 0x10000004, which no scenario file has."},
        {"receiver tag", receiverAt + 4, word(0x20031106),
         "Its receiver part block " + receiverBytes +
             " holds the part tag 0x20031106 instead of 0x20031105."},
        {"receiver block cut short", receiverAt + 5, "",
         "Its receiver part block " + receiverBytes + " is cut short after 5 bytes."},
        {"sender tag 0", 796, word(0), "Its sender part block (bytes 792 to 803) holds the part tag 0x00000000 instead of 0x20031106."},
        {"sender tag 0x7fffffff", 796, word(0x7fffffff),
         "Its sender part block (bytes 792 to 803) holds the part tag 0x7fffffff instead of 0x20031106."},
        {"sender tag 0xffffffff", 796, word(0xffffffff),
         "Its sender part block (bytes 792 to 803) holds the part tag 0xffffffff instead of 0x20031106."},
        {"receiver tag 0xffffffff", receiverAt + 4, word(0xffffffff),
         "Its receiver part block " + receiverBytes + " holds the part tag 0xffffffff instead of 0x20031105."},
        {"sender block cut short", 798, "", "Its sender part block (bytes 792 to 803) is cut short after 6 bytes."},
        {"receiver count", receiverAt + 8, word(0xffffffff),
         "Its receiver part block " + receiverBytes + " holds a negative count of lines (-1)."},
        {"receiver count 0 before its line", receiverAt + 8, word(0),
         "Its receiver part block " + receiverBytes + " counts 0 lines, yet " +
             std::to_string(sizeof(ScenarioCommand)) + " bytes follow that belong to no block (bytes " +
             std::to_string(receiverAt + 12) + " to " + std::to_string(whole.size() - 1) + ")."},
        {"3 bytes after the last block", whole.size(), "abc",
         "Its receiver part block " + receiverBytes + " counts 1 line, yet 3 bytes follow that belong to no "
             "block (bytes " + std::to_string(whole.size()) + " to " + std::to_string(whole.size() + 2) + ")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home_.home() / (std::string(c.name) + ".scn");
        // An empty bytes value cuts the file at at; otherwise the bytes are written over the file
        // there. std::min keeps the replaced length inside the file: for "3 bytes after the last
        // block", at is whole.size(), so the count is 0 and "abc" is appended.
        nvtest::WriteFileBytes(file, c.bytes.empty()
                                         ? whole.substr(0, c.at)
                                         : std::string(whole).replace(c.at, std::min(c.bytes.size(), whole.size() - c.at), c.bytes));
        // Every damaged file gets the invalid-scenario text, followed on a second line by the
        // case's own reason.
        ExpectRefused(file,
                      QString("The file '%1' is not a valid scenario file usable by the Automation Tool for "
                              "Netvolley V2.\n%2")
                          .arg(QString::fromStdString(file.string()), QString::fromStdString(c.why)));
    }
    // The sample, which was never edited, still opens, so each refusal comes only from its own
    // change.
    EXPECT_TRUE(OpenScenarioPath(sample.string()));  // the sample itself opens
    EXPECT_EQ(Roots(), 1);
}

TEST_F(Documents, TheSameFileOpensOnce) {
    const fs::path a = EmptyScenarioFile("a.scn");
    const fs::path b = EmptyScenarioFile("b.scn");
    ASSERT_TRUE(OpenScenarioPath(a.string()));
    ASSERT_TRUE(OpenScenarioPath(b.string()));
    NewScenario();
    // Also through another spelling of the same path.
    EXPECT_FALSE(OpenScenarioPath((home_.home() / "." / "b.scn").string()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], QString("The file '%1' is already opened").arg(QString::fromStdString(b.string())));
    EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Warning);
    // This refusal writes one event-log entry, and three scenarios stay open.
    EXPECT_EQ(events_.entries().size(), 1u);
    EXPECT_EQ(Roots(), 3);
}

TEST_F(Documents, ARecentEntryThatFailsLeavesTheList) {
    const fs::path a = EmptyScenarioFile("recent.scn");
    AddRecentScenario(a.string());
    AddRecentScenario((home_.home() / "gone.scn").string());
    EXPECT_EQ(RecentScenarios().size(), 2u);
    EXPECT_FALSE(OpenDocumentFile((home_.home() / "gone.scn").string()));
    // A failing recent entry is dropped from the list while the others stay, and the missing file
    // writes nothing to the event log.
    EXPECT_TRUE(events_.entries().empty());  // only a wrong part tag reaches the event log
    EXPECT_EQ(RecentScenarios(), std::vector<std::string>{a.string()});
    EXPECT_TRUE(OpenDocumentFile(a.string()));
    EXPECT_EQ(Roots(), 1);
}

TEST_F(Documents, TheRecentListKeepsTheSixLatestNewestFirst) {
    // The list keeps the six newest entries: after eight adds it holds 8 down to 3. Adding 5 again
    // moves it to the front instead of adding a second copy, giving 5, 8, 7, 6, 4, 3.
    for (int i = 1; i <= 8; ++i) AddRecentScenario("/s/" + std::to_string(i) + ".scn");
    AddRecentScenario("/s/5.scn");  // again: moves to the top
    const std::vector<std::string> expected = {"/s/5.scn", "/s/8.scn", "/s/7.scn", "/s/6.scn", "/s/4.scn", "/s/3.scn"};
    EXPECT_EQ(RecentScenarios(), expected);
    // The list is also stored in the settings store, and File2 holds the second entry.
    EXPECT_EQ(nv::Profile("Korvex", "Automaton").GetString("Recent File List", "File2", ""), "/s/8.scn");
    ASSERT_EQ(frame_->RecentMenu()->actions().size(), 6);
    // Menu entries are numbered from 1 with an & mnemonic in front of the path.
    EXPECT_EQ(frame_->RecentMenu()->actions()[0]->text(), "&1 /s/5.scn");
}

TEST_F(Documents, AFileThatMayNotBeReadIsRefusedWithAccessDenied) {
    // Root reads every file: the file is opened as an ordinary user.
    std::string why;
    const auto user = nvtest::TestUser(&why);
    // The test is skipped with TestUser's reason when no ordinary user is available.
    if (!user) GTEST_SKIP() << why;
    const fs::path file = EmptyScenarioFile("locked.scn");
    // The file gets no permissions and the home is handed over to the user, so only the file's own
    // mode blocks the read.
    fs::permissions(file, fs::perms::none);
    nvtest::HandOver(home_.home(), *user);
    {
        // ActingAs switches identity only for this block; the checks after it run under the test's
        // own identity again.
        nvtest::ActingAs as(*user);
        ASSERT_TRUE(as.ok());
        EXPECT_FALSE(OpenScenarioPath(file.string()));
    }
    ASSERT_EQ(Boxes().size(), 1u);
    // Denied access maps to cause 5, as FileErrorCause shows for EACCES.
    EXPECT_TRUE(Boxes()[0].contains("Returned error code: 5."));
    EXPECT_EQ(Roots(), 0);
}

// Save As into a folder that cannot take the file (a full disk, a disk
// mounted read-only): the box keeps its words and adds the file and the
// system's reason, and the parts keep the title of the file they came from.
TEST_F(Documents, ASaveAsThatFailsSaysWhereAndWhyAndKeepsTheTitle) {
    // Makes a 64 KiB filesystem, or skips the test with the reason when one cannot be made.
    nvtest::SmallFilesystem disk(64 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    CSplitterFrame* sender = NewScenario();
    QueueChoice((home_.home() / "kept.scn").string());
    // The first save gives the parts a file and a title, and the edit then marks them modified, so
    // a failing Save As must keep "kept.scn - Sender Part *".
    ASSERT_TRUE(OnSaveScenarioAs());
    Edit(sender, "changed");
    const QString title = sender->windowTitle();
    EXPECT_EQ(title, "kept.scn - Sender Part *");
    struct Case {
        const char* what;
        bool (*prepare)(nvtest::SmallFilesystem&);
        int err;
    } cases[] = {
        {"a full disk", [](nvtest::SmallFilesystem& d) { return d.Fill(); }, ENOSPC},
        {"a read-only disk", [](nvtest::SmallFilesystem& d) { d.MakeRoom(); return d.SetReadOnly(true); }, EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.prepare(disk));
        const fs::path target = disk.root() / "moved.scn";
        QueueChoice(target.string());
        const std::size_t before = Boxes().size();
        frame_->RunCommand(ID_FILE_SAVE_AS);
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back().toStdString(),
                  "Error: can't create the scenario file.\n" + target.string() + ": " + std::strerror(c.err));
        EXPECT_EQ(sender->windowTitle(), title);
        // A failed save leaves no file behind at the target.
        EXPECT_FALSE(fs::exists(target));
    }
    // The disk is made writable again, and No answers the save question, so the modified scenario
    // closes without another write.
    disk.SetReadOnly(false);
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    EXPECT_TRUE(CloseScenario(sender));
}

// The cause numbers of a file that cannot be opened, also those that a test
// run by root cannot provoke with a real file.
TEST(FileErrorCauses, FromTheSystemErrors) {
    // Cause 2 is a missing file, 3 a bad path component, name or link loop, 5 a denied access or a
    // folder, and 1 any other error, 0 included.
    const std::pair<int, int> cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EACCES, 5},
                                         {EPERM, 5},  {EISDIR, 5},  {EIO, 1},          {EMFILE, 1}, {0, 1}};
    for (auto [err, cause] : cases) EXPECT_EQ(FileErrorCause(err), cause) << err;
}

TEST_F(Documents, ASaveThatFailsKeepsTheScenarioAtItsClose) {
    const fs::path folder = home_.home() / "sub";
    fs::create_directory(folder);
    CSplitterFrame* sender = NewScenario();
    QueueChoice((folder / "x.scn").string());
    ASSERT_TRUE(OnSaveScenarioAs());
    Edit(sender, "changed");
    // The folder of the saved file is removed, so saving at close cannot create the file again.
    fs::remove_all(folder);

    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    EXPECT_FALSE(CloseScenario());
    const std::vector<QString> shown = Boxes();
    ASSERT_EQ(shown.size(), 2u);
    // The first box asks Yes/No/Cancel, and the second box reports ENOENT for the removed folder.
    EXPECT_EQ(shown[0], "Do you want to save changes for the scenario \"x.scn\" ?");
    EXPECT_EQ(boxes_.shown()[0].buttons, nv::MessageButtons::YesNoCancel);
    EXPECT_EQ(shown[1].toStdString(), "Error: can't create the scenario file.\n" + (folder / "x.scn").string() + ": " +
                                          std::strerror(ENOENT));
    // A failed save keeps the scenario open and modified and drops both parts' paths, which is why
    // the next Yes goes to Save As.
    EXPECT_EQ(Roots(), 1);
    EXPECT_EQ(sender->HasPath, 0);
    EXPECT_EQ(sender->OtherPart->HasPath, 0);
    EXPECT_EQ(sender->Modified, 1);

    // Yes again: the save has no file now, and its Save As is cancelled.
    boxes_.QueueAnswer(nv::MessageAnswer::Yes);
    EXPECT_FALSE(CloseScenario());
    // asked_ reaches 2, the first Save As and this one; the empty choice queue cancels this one.
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_EQ(Roots(), 1);
    // The third box is the second save question; the cancelled Save As adds no error box.
    EXPECT_EQ(Boxes().size(), 3u);

    // No closes it without saving.
    boxes_.QueueAnswer(nv::MessageAnswer::No);
    EXPECT_TRUE(CloseScenario());
    EXPECT_EQ(Roots(), 0);
}

TEST_F(Documents, CloseAllStopsAtCancel) {
    NewScenario();
    CSplitterFrame* second = NewScenario();
    NewScenario();
    Edit(second, "keep me");
    boxes_.QueueAnswer(nv::MessageAnswer::Cancel);
    // Close All works from the newest scenario back: Scenario3 closes, Scenario2 asks, and Cancel
    // stops before Scenario1 is reached.
    EXPECT_FALSE(CloseAllScenarios());
    Settle();
    ASSERT_EQ(Roots(), 2);
    EXPECT_EQ(RootText(0), "Scenario1");
    EXPECT_EQ(RootText(1), "Scenario2 (Active Scenario)");
    // After the stop, Scenario2 is active and the tree is enabled.
    EXPECT_TRUE(frame_->Tree()->isEnabled());
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Documents, ClosingTheActiveScenarioMovesTheMarkToItsNeighbour) {
    NewScenario();
    CSplitterFrame* second = NewScenario();
    NewScenario();
    // The last root: the previous one becomes active.
    ASSERT_TRUE(CloseScenario());
    Settle();
    EXPECT_EQ(RootText(1), "Scenario2 (Active Scenario)");
    EXPECT_TRUE(frame_->Tree()->topLevelItem(1)->font(0).bold());
    EXPECT_EQ(app_.ActiveScenarioItem, frame_->Tree()->topLevelItem(1));
    EXPECT_EQ(Active()->ScenarioItem, app_.ActiveScenarioItem);
    // A middle root: the next one.
    NewScenario();
    // Activating second's window makes Scenario2 active, and closing it, now a middle root, passes
    // the mark to the next root.
    frame_->MdiArea()->setActiveSubWindow(second);
    EXPECT_EQ(RootText(1), "Scenario2 (Active Scenario)");
    EXPECT_EQ(RootText(2), "Scenario4");
    ASSERT_TRUE(CloseScenario());
    Settle();
    EXPECT_EQ(RootText(1), "Scenario4 (Active Scenario)");
    EXPECT_EQ(RootText(0), "Scenario1");
}

TEST_F(Documents, ThePartWindowCloseBoxClosesTheWholeScenario) {
    CSplitterFrame* sender = NewScenario();
    frame_->OnExecMode();
    // In Exec mode the close box is ignored; in Edit mode, closing one part window removes both
    // parts and the tree root.
    sender->close();  // nothing in Exec mode
    EXPECT_EQ(Roots(), 1);
    frame_->OnEditMode();
    sender->close();
    Settle();
    EXPECT_EQ(Roots(), 0);
    EXPECT_TRUE(frame_->PartFrames().empty());
}

TEST_F(Documents, ElapsedTimeTexts) {
    // Under 1000 ms the text is in ms, and under a minute it is whole seconds rounded down, so
    // 59999 gives "59 s". Under an hour it is minutes with two-digit seconds, then hours with
    // two-digit minutes, and from 90000000 ms (25 h) on it is ">24 h".
    const std::pair<double, const char*> cases[] = {
        {0, "0 ms"},          {999, "999 ms"},          {1000, "1 s"},           {59999, "59 s"},
        {65000, "1 mn 05 s"}, {3599999, "59 mn 59 s"},  {3600000, "1 h 00 mn"},  {86400000, "24 h 00 mn"},
        {89999999, "24 h 59 mn"}, {90000000, ">24 h"},
    };
    for (auto [ms, text] : cases) EXPECT_EQ(FormatElapsedTime(ms), text) << ms;
}

TEST_F(Documents, LineLimitCountsThePlaceholder) {
    CSplitterFrame* sender = NewScenario();
    frame_->MdiArea()->setActiveSubWindow(sender);
    CChildView* view = sender->View();
    // kMaxPartLines - 2 command lines plus the placeholder make 4999 lines, one under the limit.
    for (int i = 0; i < kMaxPartLines - 2; ++i) view->InsertLine(i, CommentLine(kSenderPart, "x"));
    EXPECT_EQ(view->LineCount(), 4999);
    EXPECT_FALSE(CheckLineLimit());
    // One more line reaches 5000, and CheckLineLimit reports it with a box.
    view->InsertLine(0, CommentLine(kSenderPart, "x"));
    EXPECT_EQ(view->LineCount(), 5000);
    EXPECT_TRUE(CheckLineLimit());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "You can't write more than 5000 lines for each part");
    // In command-line mode the limit holds without a box.
    app_.CommandLineMode = 1;
    EXPECT_TRUE(CheckLineLimit());
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Documents, CopyBuffersEmptyByPart) {
    app_.SenderCopyBuffer.push_back(CommentLine(kSenderPart, "s"));
    app_.ReceiverCopyBuffer.push_back(CommentLine(kReceiverPart, "r"));
    ScenarioCommand receiverLine = *CommentLine(kReceiverPart, "any");
    // ClearCopyBuffer with a receiver line empties only the receiver buffer; with nullptr it
    // empties the sender buffer too.
    ClearCopyBuffer(&receiverLine);
    EXPECT_EQ(app_.SenderCopyBuffer.size(), 1u);
    EXPECT_TRUE(app_.ReceiverCopyBuffer.empty());
    ClearCopyBuffer(nullptr);
    EXPECT_TRUE(app_.SenderCopyBuffer.empty());
}

}  // namespace
