// The export parameters dialog driven through its widgets: the fresh look,
// what OK writes into the block, and each refusal of an enabled export.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "generator/controls/my_edit.h"
#include "generator/pages/export/export_sender_stats.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/settings/settings_values.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"
#include "platform/ui/storable_text.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_env.h"

namespace {

namespace fs = std::filesystem;

// Every test routes message boxes into boxes_, silences the edit beep, uses unit 0 and starts from
// context defaults, which reset the global sender and receiver export blocks.
class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        nv::SetMessageSink(&boxes_);
        CMyEdit::SetBeep([] {});
        g_GeneratorUsedUnit.store(0);
        SetContextDefaults();
    }
    // Undoes each hook, including any file chooser a test set, so that later tests see the normal
    // sink, beep and chooser.
    void TearDown() override {
        nv::SetMessageSink(nullptr);
        CMyEdit::SetBeep(nullptr);
        g_GeneratorUsedUnit.store(0);
        CExportSenderStats::s_AskFileName = nullptr;
    }

    // Opens the dialog on the side's block, as the pages do.
    std::unique_ptr<CExportSenderStats> Open(bool receiver) {
        // The dialog edits the global block of its side through the pointer given to SetBlock;
        // OnInitDialog fills the widgets from that block, and open() shows it without blocking so
        // the test can keep driving it.
        ExportParameters& block = receiver ? g_ReceiverExport : g_SenderExport;
        block.IsReceiver = receiver ? 1 : 0;
        auto dlg = std::make_unique<CExportSenderStats>();
        dlg->SetBlock(&block);
        dlg->OnInitDialog();
        dlg->open();
        return dlg;
    }

    // Ticks Enable, one connection and one column, and types the fields.
    static void FillEnabled(CExportSenderStats& dlg, const std::string& name, const QString& max = "10") {
        QTest::mouseClick(dlg.EnableBox(), Qt::LeftButton);
        QTest::mouseClick(dlg.CnxBox(2), Qt::LeftButton);
        QTest::mouseClick(dlg.ColumnBox(4), Qt::LeftButton);
        dlg.FileNameEdit()->setText(QString::fromStdString(name));
        dlg.MaxSizeEdit()->setText(max);
    }

    std::vector<nv::MessageRequest> Boxes() const { return boxes_.shown(); }

    nv::RecordingMessageSink boxes_;
    // A fresh temporary folder for each test, so file names never clash between tests.
    nvtest::TempDir dir_;
};

TEST_F(ExportDialogTest, FreshContextShowsDisabledParametersAndGreyOk) {
    // Unit 0 labels sizes in MB and unit 1 in MiB, and this loop ties unit 1 to the receiver side.
    for (int unit : {0, 1}) {
        g_GeneratorUsedUnit.store(unit);
        auto dlg = Open(unit == 1);
        EXPECT_FALSE(dlg->EnableBox()->isChecked());
        EXPECT_FALSE(dlg->OkButton()->isEnabled());
        EXPECT_FALSE(dlg->FileNameEdit()->isEnabled());
        EXPECT_FALSE(dlg->MaxSizeEdit()->isEnabled());
        EXPECT_FALSE(dlg->CnxBox(0)->isEnabled());
        EXPECT_FALSE(dlg->ColumnBox(12)->isEnabled());
        EXPECT_FALSE(dlg->AllButton()->isEnabled());
        EXPECT_FALSE(dlg->BrowseButton()->isEnabled());
        EXPECT_EQ(dlg->MaxSizeEdit()->text(), "10");
        EXPECT_EQ(dlg->MaxSizeLabel()->text(), unit ? "Max Size (1 to 999 MiB):" : "Max Size (1 to 999 MB):");
        const bool receiver = unit == 1;
        // Title and Enable text come from the string table in Windows-1252 and are converted
        // before comparing.
        EXPECT_EQ(dlg->windowTitle(), nv::FromCp1252(LoadStringText(receiver ? 191 : 192)));
        EXPECT_EQ(dlg->EnableBox()->text(), nv::FromCp1252(LoadStringText(receiver ? 225 : 224)));
        EXPECT_EQ(dlg->Description()->text().endsWith("until the Receiver is stopped."), receiver);
        // Column labels in their one-line form.
        EXPECT_EQ(dlg->ColumnBox(1)->text(), "Tx Pkts Throughput");
        EXPECT_EQ(dlg->ColumnBox(10)->text(), receiver ? "Volume To Send" : "RTT");
        nvtest::SaveScreenshot(*dlg, unit ? "CExportSenderStats-receiver-off" : "CExportSenderStats-sender-off");
        // Ticking Enable alone switches the parameter widgets on.
        QTest::mouseClick(dlg->EnableBox(), Qt::LeftButton);
        EXPECT_TRUE(dlg->CnxBox(0)->isEnabled());
        EXPECT_TRUE(dlg->MaxSizeEdit()->isEnabled());
        nvtest::SaveScreenshot(*dlg, unit ? "CExportSenderStats-receiver-binary" : "CExportSenderStats-sender-decimal");
    }
}

// Each step removes or restores one of the four conditions, and OK follows at once.
TEST_F(ExportDialogTest, OkIsOfferedOnlyWithNameConnectionColumnAndSize) {
    auto dlg = Open(true);
    QTest::mouseClick(dlg->EnableBox(), Qt::LeftButton);
    dlg->FileNameEdit()->setText(QString::fromStdString((dir_ / "r.Log").string()));
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
    QTest::mouseClick(dlg->CnxBox(15), Qt::LeftButton);
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
    QTest::mouseClick(dlg->ColumnBox(12), Qt::LeftButton);
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    QTest::mouseClick(dlg->NoneButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
    // None writes the cleared selection into the block straight away, before any OK.
    EXPECT_EQ(g_ReceiverExport.AnyCnxSelected, 0);
    QTest::mouseClick(dlg->AllButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    // "0" is outside 1 to 999, so OK goes grey even with name, connections and a column set.
    dlg->MaxSizeEdit()->setText("0");
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
    dlg->MaxSizeEdit()->setText("5");
    dlg->FileNameEdit()->clear();
    EXPECT_FALSE(dlg->OkButton()->isEnabled());
}

TEST_F(ExportDialogTest, OkWritesTheBlockAndTheFileExists) {
    auto dlg = Open(true);
    const fs::path name = dir_ / "rx.Log";
    FillEnabled(*dlg, name.string(), "7");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const ExportParameters& b = g_ReceiverExport;
    EXPECT_EQ(nv::FieldText(b.FileName), name.string());
    // The typed "7" reaches the block as a number only through OK.
    EXPECT_EQ(b.MaxSizeMB, 7);
    EXPECT_EQ(b.AutoExport, 1);
    // 16 connection flags and 13 column flags; only the ticked ones are 1.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.CnxSelected[i], i == 2 ? 1 : 0) << i;
    for (int j = 0; j < 13; ++j) EXPECT_EQ(b.ColumnSelected[j], j == 4 ? 1 : 0) << j;
    EXPECT_TRUE(fs::exists(name));
    // The block sits where the context file keeps it.
    EXPECT_EQ(offsetof(ExportParameters, MaxSizeMB), 296u);
    EXPECT_EQ(offsetof(ExportParameters, FileName), 4u);
    EXPECT_EQ(offsetof(ExportParameters, CnxSelected), 264u);
    EXPECT_EQ(offsetof(ExportParameters, ColumnSelected), 280u);
    EXPECT_EQ(offsetof(ExportParameters, AutoExport), 300u);

    // Reopened, the dialog shows what was stored.
    auto again = Open(true);
    // The reopened dialog reads the block OK wrote, so Enable, the connection and OK come back
    // set.
    EXPECT_TRUE(again->EnableBox()->isChecked());
    EXPECT_TRUE(again->CnxBox(2)->isChecked());
    EXPECT_TRUE(again->OkButton()->isEnabled());
}

TEST_F(ExportDialogTest, UntickedOkKeepsStoredValuesAndCancelKeepsTheBlock) {
    nv::CopyToField(g_SenderExport.FileName, "kept.Log");
    g_SenderExport.AutoExport = 1;
    g_SenderExport.CnxSelected[0] = 1;
    g_SenderExport.ColumnSelected[0] = 1;
    auto dlg = Open(false);
    ASSERT_TRUE(dlg->EnableBox()->isChecked());
    dlg->FileNameEdit()->setText("other.Log");
    QTest::mouseClick(dlg->CnxBox(5), Qt::LeftButton);
    QTest::mouseClick(dlg->EnableBox(), Qt::LeftButton);
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // An unticked OK only clears AutoExport: the typed name and the newly ticked connection are
    // dropped and the stored name stays.
    EXPECT_EQ(g_SenderExport.AutoExport, 0);
    EXPECT_EQ(nv::FieldText(g_SenderExport.FileName), "kept.Log");
    EXPECT_EQ(g_SenderExport.CnxSelected[5], 0);
    // Relative to the working folder: no file was made for the discarded name.
    EXPECT_FALSE(fs::exists("other.Log"));

    auto cancelled = Open(false);
    cancelled->MaxSizeEdit()->setText("55");
    cancelled->reject();
    // Cancel discards the typed "55", so the default of 10 remains in the block.
    EXPECT_EQ(g_SenderExport.MaxSizeMB, 10);
}

TEST_F(ExportDialogTest, SameFileAsTheOtherSideIsRefused) {
    const fs::path shared = dir_ / "both.Log";
    std::ofstream(shared) << "x";
    // A hard link gives a second path to the same file, so the check must compare files and not
    // the texts of their names.
    fs::create_hard_link(shared, dir_ / "alias.Log");
    struct Case {
        bool receiver;
        std::string otherName, typed;
        int message;
    };
    // A receiver clash gives string 231 and a sender clash 232; the "." path and the link both
    // reach the other side's file.
    const Case cases[] = {
        {true, shared.string(), shared.string(), 231},
        {false, shared.string(), (dir_ / "." / "both.Log").string(), 232},
        {false, shared.string(), (dir_ / "alias.Log").string(), 232},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        SetContextDefaults();
        // The other side already holds the name, and the dialog is opened on this side.
        nv::CopyToField((c.receiver ? g_SenderExport : g_ReceiverExport).FileName, c.otherName);
        auto dlg = Open(c.receiver);
        FillEnabled(*dlg, c.typed);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        ASSERT_EQ(Boxes().size(), 1u) << c.typed;
        EXPECT_EQ(Boxes()[0].text, nv::FromCp1252(LoadStringText(c.message)));
        EXPECT_EQ(Boxes()[0].icon, nv::MessageIcon::Error);
        EXPECT_TRUE(dlg->isVisible());
        // On refusal the dialog stays open with the whole name selected for retyping, and this
        // side's block stays disabled.
        EXPECT_EQ(dlg->FileNameEdit()->selectedText(), dlg->FileNameEdit()->text());
        EXPECT_EQ((c.receiver ? g_ReceiverExport : g_SenderExport).AutoExport, 0);
    }
    // Another letter case names another file here.
    SetContextDefaults();
    nv::CopyToField(g_SenderExport.FileName, shared.string());
    auto dlg = Open(true);
    FillEnabled(*dlg, (dir_ / "BOTH.Log").string());
    boxes_.clear();
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    // On a case-sensitive file system BOTH.Log is a separate file, so no box appears and the
    // export is enabled.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(g_ReceiverExport.AutoExport, 1);
}

// A name that leads to no plain file, or that cannot be opened, is refused
// at OK with the file and the reason in words; the open never waits (a FIFO
// without a reader) and a device or a file of /proc is never written.
TEST_F(ExportDialogTest, NamesThatLeadToNoPlainFileAreRefusedWithTheirReason) {
    fs::create_directory(dir_ / "folder");
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const fs::path fifo = dir_ / "x.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A folder the user may not write, as an ordinary user (root writes anywhere).
    std::string why;
    // Yields an ordinary user when one can be used, otherwise an empty optional with the reason
    // written into why.
    const auto user = nvtest::TestUser(&why);
    // The user gets the test folder so that only the locked folder, read and enter only, refuses
    // writing.
    if (user) nvtest::HandOver(dir_.path(), *user);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string name, reason;
        bool asUser = false;
    };
    const Case cases[] = {
        {(dir_ / "missing" / "x.Log").string(), "No such file or directory"},
        {(locked / "x.Log").string(), "Permission denied", true},
        {(dir_ / "folder").string(), "It is a folder, not a plain file"},
        {fifo.string(), "It is a named pipe (FIFO), not a plain file"},
        {"/dev/full", "It is a device, not a plain file"},
        {"/proc/self/mem", "It is a file of the system (/proc, /sys), not a plain file"},
        {(dir_ / " ").string(), "The file name is blank"},
        {(dir_ / std::string(300, 'a')).string(), "File name too long"},
    };
    for (const Case& c : cases) {
        if (c.asUser && !user) {
            std::cout << "skipped " << c.name << ": " << why << "\n";
            continue;
        }
        // The optional ends with the loop pass, so the identity is switched back before the next
        // case.
        std::optional<nvtest::ActingAs> as;
        if (c.asUser) as.emplace(*user);
        boxes_.clear();
        SetContextDefaults();
        auto dlg = Open(false);
        FillEnabled(*dlg, c.name);
        // FillEnabled's text was cut at the edit's limit of 259, so the limit is raised and the
        // name set again for the 300-character case to reach OK whole.
        dlg->FileNameEdit()->setMaxLength(1000);
        dlg->FileNameEdit()->setText(QString::fromStdString(c.name));
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        ASSERT_EQ(Boxes().size(), 1u) << c.name;
        EXPECT_EQ(Boxes()[0].text.toStdString(), "Netvolley V2 can't open the export statistics file '" + c.name +
                                                      "' (" + c.reason + "). Export of Statistics has been aborted.");
        EXPECT_EQ(g_SenderExport.AutoExport, 0);
        // On refusal nothing is stored: the name stays as the defaults left it.
        EXPECT_EQ(nv::FieldText(g_SenderExport.FileName), "");
    }
    fs::permissions(locked, fs::perms::owner_all);
    // The permission case left nothing in the locked folder, and the blank name created no file.
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_FALSE(fs::exists(dir_ / " "));
    // The edit itself takes no more than the block holds.
    auto dlg = Open(false);
    // 259 characters plus the terminating byte fill the 260 bytes FileName takes in the block.
    EXPECT_EQ(dlg->FileNameEdit()->maxLength(), 259);
}

// A name the block cannot store (its texts are Windows-1252) is refused where
// it comes in, typed, pasted or chosen with Browse, with a message naming the
// character; the field keeps what it had, nothing becomes "?".
TEST_F(ExportDialogTest, ANameTheBlockCannotStoreIsRefusedAtOnceWithWhy) {
    const QString japanese = QString::fromUtf8("\xe3\x82\xa8\xe3\x82\xaf\xe3\x82\xb9.txt");  // "エクス.txt"
    const QString kept = QString::fromStdString((dir_ / "kept.Log").string());
    auto dlg = Open(false);
    FillEnabled(*dlg, kept.toStdString());
    QLineEdit* edit = dlg->FileNameEdit();
    // Waits up to 5000 ms for a box, then checks that the message names the refused character and
    // the edit still holds the kept name, and clears the boxes for the next way in.
    const auto refusedWith = [&](const QString& text, const char* how) {
        ASSERT_TRUE(nvtest::WaitFor([&] { return !Boxes().empty(); }, 5000)) << how;
        ASSERT_EQ(Boxes().size(), 1u) << how;
        EXPECT_EQ(Boxes()[0].text, nv::UnstorableMessage(text)) << how;
        EXPECT_TRUE(Boxes()[0].text.contains(QString::fromUtf8("\xe3\x82\xa8"))) << how;
        EXPECT_EQ(edit->text(), kept) << how;
        boxes_.clear();
    };
    // Browse.
    CExportSenderStats::s_AskFileName = [&](QWidget*, const QString&, const QString&) {
        return QString::fromStdString(dir_.str()) + "/" + japanese;
    };
    QTest::mouseClick(dlg->BrowseButton(), Qt::LeftButton);
    refusedWith(QString::fromStdString(dir_.str()) + "/" + japanese, "browse");
    // Typed: the first character the block cannot store is refused.
    edit->setFocus();
    edit->end(false);
    // One key press carrying the first character as its text, as typing delivers it.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, japanese.left(1), Qt::NoModifier);
    refusedWith(kept + japanese.left(1), "typed");
    // Pasted.
    edit->end(false);
    // insert() puts the whole string in at once, as a paste does.
    edit->insert(japanese);
    refusedWith(kept + japanese, "pasted");
    // OK then stores the name it kept.
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(nv::FieldText(g_SenderExport.FileName), kept.toStdString());
}

TEST_F(ExportDialogTest, FileOverTheMaximumIsRefusedUntilTheMaximumGrows) {
    const fs::path name = dir_ / "big.Log";
    // 2,000,001 bytes, one more than 2 decimal megabytes, since unit 0 counts MB.
    std::ofstream(name, std::ios::binary) << std::string(2000001, 'x');
    auto dlg = Open(false);
    FillEnabled(*dlg, name.string(), "2");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "The export stats file " + QString::fromStdString(name.string()) +
                                   " has reached the maximum size defined.");
    EXPECT_EQ(g_SenderExport.AutoExport, 0);
    dlg->MaxSizeEdit()->setText("3");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    // Still only the first box: with a maximum of 3 the same file is accepted.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(g_SenderExport.AutoExport, 1);
    EXPECT_EQ(g_SenderExport.MaxSizeMB, 3);
    // Accepting the file leaves its size unchanged.
    EXPECT_EQ(fs::file_size(name), 2000001u);
}

TEST_F(ExportDialogTest, BrowseStartsFromTheStoredNameAndPutsTheChoiceInTheEdit) {
    nv::CopyToField(g_SenderExport.FileName, (dir_ / "stored.Log").string());
    QString asked;
    CExportSenderStats::s_AskFileName = [&](QWidget*, const QString&, const QString& start) {
        asked = start;
        return QString::fromStdString((dir_ / "chosen.Log").string());
    };
    auto dlg = Open(false);
    QTest::mouseClick(dlg->EnableBox(), Qt::LeftButton);
    dlg->FileNameEdit()->setText("typed.Log");
    QTest::mouseClick(dlg->BrowseButton(), Qt::LeftButton);
    // Browse starts from the name stored in the block, not the one typed in the edit.
    EXPECT_EQ(asked, QString::fromStdString((dir_ / "stored.Log").string()));
    EXPECT_EQ(dlg->FileNameEdit()->text(), QString::fromStdString((dir_ / "chosen.Log").string()));
    // The cursor sits before the last character of the chosen name.
    EXPECT_EQ(dlg->FileNameEdit()->cursorPosition(), dlg->FileNameEdit()->text().size() - 1);
}

// A name typed without a folder is kept as typed: OK makes the file in the
// working folder of the program, where the export writes it later, while
// Browse proposes that name in the folder of the program's files.
TEST_F(ExportDialogTest, ABareNameIsKeptAndMadeInTheWorkingFolder) {
    // Kept so the working folder can be restored at the end.
    const fs::path before = fs::current_path();
    nvtest::TempDir work, files;
    fs::current_path(work.path());
    const std::string keptFolder = g_ContextFilesFolder;
    // The folder of the program's files is swapped for a temporary one and restored afterwards.
    g_ContextFilesFolder = files.str();
    for (const bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "sender");
        const std::string name = receiver ? "rx stats.Log" : "tx stats.Log";
        QString asked;
        CExportSenderStats::s_AskFileName = [&](QWidget*, const QString&, const QString& start) {
            asked = start;
            // An empty answer leaves the edit as it was.
            return QString();
        };
        auto dlg = Open(receiver);
        FillEnabled(*dlg, name);
        QTest::mouseClick(dlg->BrowseButton(), Qt::LeftButton);  // no name kept yet
        // With no name stored yet, Browse starts at the folder of the program's files itself.
        EXPECT_EQ(asked, QString::fromStdString(files.str()));
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(nv::FieldText((receiver ? g_ReceiverExport : g_SenderExport).FileName), name);
        // The file is made against the working folder, not the folder of the program's files.
        EXPECT_TRUE(fs::exists(work / name));
        EXPECT_FALSE(fs::exists(files / name));
        auto again = Open(receiver);
        QTest::mouseClick(again->BrowseButton(), Qt::LeftButton);
        // Once a bare name is stored, Browse proposes it inside the folder of the program's files.
        EXPECT_EQ(asked, QString::fromStdString((files / name).string()));
        // The empty answer left the stored bare name in the edit.
        EXPECT_EQ(again->FileNameEdit()->text(), QString::fromStdString(name));
    }
    g_ContextFilesFolder = keptFolder;
    // Later tests resolve relative names against the working folder, so it is put back.
    fs::current_path(before);
}

}  // namespace
