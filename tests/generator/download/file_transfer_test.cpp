// The File downloading dialog and its downloader, offscreen, against
// scripted loopback servers and the real listener.
#include "generator/download/file_transfer_dlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <memory>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/download/ft_reports.h"
#include "generator/download/part_files.h"
#include "generator/settings/app_data.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/storable_text.h"
#include "tests/generator/download/ft_test_support.h"
#include "tests/generator/download/scripted_server.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/temp_env.h"

using fttest::AnswerBytes;
using fttest::ScriptedServer;
using fttest::WaitFor;
namespace fs = std::filesystem;

namespace {

// The box text for every transfer that ends because the peer closed or reset the connection before
// the announced size arrived.
const char* const kClosed = "File transfer aborted: the connection has been closed.";
// Success is detected at the end of the table test by comparing this pointer, not the text, so a
// case counts as a success only if it names kSuccess itself.
const char* const kSuccess = "The file transfer operation has been done successfully.";

// Whether a folder holds a part file of a download.
bool HoldsPartFile(const fs::path& folder) {
    // With an error_code the iteration yields nothing for a missing or unreadable folder instead
    // of throwing, so such a folder counts as holding no part file.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(".nvdownload-", 0) == 0) return true;
    // A name matches only if it starts with the prefix: rfind from position 0 can match only
    // there, so ".nvdownload-1" matches and "a.nvdownload-1" does not.
    return false;
}

// The boxes, and whether a part file was still there when one was shown: a
// box waits for its OK, and the part file must not wait with it.
class PartFileWitness : public nv::RecordingMessageSink {
public:
    // The folder is the test's temporary directory, which the destination and the part file share.
    explicit PartFileWitness(fs::path folder) : folder_(std::move(folder)) {}
    // Looks for a part file at the moment the box is raised, before recording it, because a real
    // box would block there until its OK.
    nv::MessageAnswer Show(const nv::MessageRequest& request) override {
        if (HoldsPartFile(folder_)) partFileAtBox = true;
        return RecordingMessageSink::Show(request);
    }
    // Sticky once set; the table test reads and clears it with exchange so each case starts false.
    std::atomic<bool> partFileAtBox{false};

private:
    fs::path folder_;
};

class FileTransferDialog : public ::testing::Test {
protected:
    // Every global the dialog or downloader reads is reset here, because the tests share
    // process-wide state through g_Context and the receiver flags.
    void SetUp() override {
        fttest::App();
        // Part files are noted in the journal beside the public folder.
        g_PublicDataFolder = (dir_ / "public").string();
        // The public folder lives inside the temporary directory, so the part-file journal beside
        // it is private to this test.
        fs::create_directories(g_PublicDataFolder);
        // Boxes go to the witness instead of a modal window, so no test waits for an OK and every
        // text can be compared.
        nv::SetMessageSink(&boxes_);
        // Off by default so the host history is not loaded; the history test turns it on.
        nv::controls::SetAutoCompleteEnabled(false);
        g_FileReceiverState.store(FR_IDLE);
        g_FtHostHistory.clear();
        dest_ = dir_ / "dest.bin";
        // A loopback host resolves at once, and "remote.bin" is the name the table test later
        // finds in the request.
        nv::CopyToField(g_Context.FileTransferHost, "127.0.0.1");
        nv::CopyToField(g_Context.FileTransferRemoteFile, "remote.bin");
        nv::CopyToField(g_Context.FileTransferLocalFile, dest_.string());
        g_Context.FileTransferHostIsIPv6 = 0;
        g_Context.SendBufferSize = g_Context.ReceiveBufferSize = 65535;
        g_Context.FileTransferPort = 2500;
    }
    // The dialog is destroyed while the witness is still the sink; the flags are cleared so a
    // stopped or failed transfer cannot leak into the next test.
    void TearDown() override {
        dlg_.reset();
        nv::SetMessageSink(nullptr);
        g_PublicDataFolder.clear();
        g_FileReceiverState.store(FR_IDLE);
        g_bStopFileReceiver.store(0);
    }
    // The port goes into the context before the dialog is built, since the dialog fills its fields
    // from g_Context.
    void Open(int port) {
        g_Context.FileTransferPort = static_cast<uint32_t>(port);
        dlg_ = std::make_unique<CFileTransfer>();
        dlg_->open();
        // Lets work queued by open() run before the test touches the widgets.
        QApplication::processEvents();
    }
    // EXPECT rather than ASSERT because ASSERT can only be used in functions returning void; a
    // missing widget is reported by name and a null pointer is returned.
    template <class T>
    T* Find(const char* name) {
        T* w = dlg_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Start, then wait for the end of the download.
    void Download() {
        // Checked first because a click on a disabled Start does nothing, and the wait below would
        // then pass at once with g_bFtRunning already 0.
        ASSERT_TRUE(Find<QPushButton>("IDC_FT_START")->isEnabled());
        QTest::mouseClick(Find<QPushButton>("IDC_FT_START"), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([] { return g_bFtRunning.load() == 0; }, 60000));
    }
    // The texts of the boxes shown since the last clear, in the order shown.
    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (const auto& r : boxes_.shown()) t.push_back(r.text);
        return t;
    }
    // A part file, or its note in the journal.
    bool TemporaryFilesLeft() const {
        // An empty journal file counts as clean; only a file name left in the folder or a
        // non-empty journal fails the check.
        const fs::path journal = nv::ft::PartFileJournal();
        return HoldsPartFile(dir_.path()) || (fs::exists(journal) && !fs::is_empty(journal));
    }

    // Declared before boxes_ because members are built in declaration order and boxes_ needs
    // dir_.path(); dlg_ is last, so it is destroyed first.
    nvtest::TempDir dir_;
    fs::path dest_;
    PartFileWitness boxes_{dir_.path()};
    std::unique_ptr<CFileTransfer> dlg_;
};

// Each case runs one scripted server against a fresh dialog and checks the single box, the
// destination bytes, the leftover temporary files and the dialog's state.
TEST_F(FileTransferDialog, ScriptedServersTable) {
    struct Case {
        const char* what;
        ScriptedServer::Script script;
        const char* box;     // the one box expected
        std::string result;  // the destination afterwards ("old" = unchanged)
        // The destination's name as the context holds it (Windows-1252), and
        // as the file system shows it; empty: dest.bin.
        std::string recordName = {};
        std::string diskName = {};
    };
    // Ten distinct bytes, so a truncated or shifted result shows which bytes were kept.
    const std::string ten = "0123456789";
    Case cases[] = {
        {"answer and first data in one receive",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             // The answer and the first four bytes arrive in one send; the 50 ms pause makes the
             // other six a separate receive, so data following the answer in the same buffer must
             // be kept.
             s.Send(AnswerBytes(0, 10) + ten.substr(0, 4));
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             s.Send(ten.substr(4));
             s.ReadAck();
         },
         kSuccess, ten},
        {"surplus bytes are not written",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             // Five bytes announced, ten sent: only "01234" may reach the file.
             s.Send(AnswerBytes(0, 5) + ten);
             s.ReadAck();
         },
         kSuccess, "01234"},
        {"an empty file",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             // A zero length still replaces "old" with an empty file.
             s.Send(AnswerBytes(0, 0));
             s.ReadAck();
         },
         kSuccess, ""},
        {"a destination name in Windows-1252",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             s.Send(AnswerBytes(0, 10) + ten);
             s.ReadAck();
         },
         kSuccess, ten, "caf\xe9.bin", "caf\xc3\xa9.bin"},
        {"close mid-file",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             // 100 bytes announced, ten sent, then the script ends and the connection closes; the
             // destination must keep "old", so the data is written elsewhere until the end.
             s.Send(AnswerBytes(0, 100) + ten);
         },
         kClosed, "old"},
        {"reset mid-file",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             s.Send(AnswerBytes(0, 100) + ten);
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             // An abortive close after 100 ms instead of an orderly one must give the same box as
             // a close.
             s.Reset();
         },
         kClosed, "old"},
        {"close before the answer",
         [&](ScriptedServer& s) { s.ReadRequest(); }, kClosed, "old"},
        {"result 255",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             // Result code 255 with no data is reported as an unknown remote file.
             s.Send(AnswerBytes(255, 0));
         },
         "File transfer aborted: Remote file unknown.", "old"},
        {"a short answer",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             // Only the first seven bytes of an answer; the 300 ms pause keeps the connection open
             // so the downloader judges the answer instead of seeing a close.
             s.Send(AnswerBytes(0, 3).substr(0, 7));
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
         },
         "File transfer aborted: protocol error.", "old"},
        {"a wrong command",
         [&](ScriptedServer& s) {
             s.ReadRequest();
             std::string a = AnswerBytes(0, 3) + "abc";
             // The answer's first byte is overwritten with 1, which must be refused as a protocol
             // error.
             a[0] = 1;
             s.Send(a);
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
         },
         "File transfer aborted: protocol error.", "old"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.clear();
        // For the Windows-1252 case the context gets the single-byte name and the file is looked
        // for under its UTF-8 form.
        const fs::path dest = c.diskName.empty() ? dest_ : dir_ / c.diskName;
        nv::CopyToField(g_Context.FileTransferLocalFile,
                        c.recordName.empty() ? dest_.string() : (dir_ / c.recordName).string());
        // Written before each case so "old" afterwards proves the destination was not touched.
        nvtest::WriteFileBytes(dest, "old");
        ScriptedServer server(c.script);
        Open(server.port());
        Download();
        // Exactly one box per case, so any extra or missing box fails.
        EXPECT_EQ(Texts(), std::vector<QString>{QString(c.box)});
        EXPECT_EQ(nvtest::ReadFileBytes(dest), c.result);
        EXPECT_FALSE(TemporaryFilesLeft());
        const bool success = c.box == kSuccess;
        // exchange reads the flag and resets it for the next case in one step.
        EXPECT_FALSE(boxes_.partFileAtBox.exchange(false)) << "the part file waited for the box's OK";
        EXPECT_EQ(g_bFtSuccess.load(), success ? 1 : 0);
        // Success closes the dialog; a failure returns it to idle.
        EXPECT_EQ(dlg_->isVisible(), !success);
        if (!success) {
            EXPECT_TRUE(Find<QPushButton>("IDOK")->isEnabled());
            EXPECT_TRUE(Find<QLineEdit>("IDC_FT_HOST")->isEnabled());
        }
        // The request has a fixed size of 261 bytes whatever the name: byte 0 is 1, then the
        // remote name up to its NUL, which is what c_str()+1 reads.
        std::string request = server.Request();
        ASSERT_EQ(request.size(), 261u);
        EXPECT_EQ(request[0], 1);
        EXPECT_EQ(std::string(request.c_str() + 1), "remote.bin");
        // A fresh dialog per case, destroyed before this iteration's server goes out of scope.
        dlg_.reset();
    }
}

TEST_F(FileTransferDialog, StopMidTransferShowsNothingAndLeavesNothing) {
    nvtest::WriteFileBytes(dest_, "old");
    ScriptedServer server([](ScriptedServer& s) {
        s.ReadRequest();
        // 1 << 20 is 1,048,576 bytes announced, but 1000 blocks of 1024 send at most 1,024,000, so
        // the download cannot finish before Stop.
        s.Send(AnswerBytes(0, 1 << 20));
        // A trickle, so that the downloader looks at Stop between blocks.
        std::string block(1024, 'x');
        // Each 1 KiB block is followed by 20 ms, about 20 s in all; the loop ends early when the
        // server is told to quit or a send fails once the peer has gone.
        for (int i = 0; i < 1000 && !s.quit.load(); ++i) {
            if (!s.Send(block)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Open(server.port());
    QTest::mouseClick(Find<QPushButton>("IDC_FT_START"), Qt::LeftButton);
    auto* stop = Find<QPushButton>("IDC_FT_STOP");
    // Stop and the progress bar turn on only once the transfer runs, so this wait marks the
    // running state.
    ASSERT_TRUE(WaitFor([&] { return stop->isEnabled() && Find<QProgressBar>("IDC_FT_PROGRESS")->isEnabled(); }));
    EXPECT_FALSE(Find<QPushButton>("IDC_FT_START")->isEnabled());
    for (const char* input : {"IDC_FT_LOCAL_FILE", "IDC_FT_REMOTE_FILE", "IDC_FT_HOST", "IDC_FT_PORT"})
        EXPECT_FALSE(Find<QLineEdit>(input)->isEnabled()) << input;
    EXPECT_FALSE(Find<QPushButton>("IDOK")->isEnabled());
    // Browse would change the local name under the transfer.
    EXPECT_FALSE(Find<QPushButton>("IDC_FT_BROWSE")->isEnabled());
    // Captures the running layout for visual checks.
    EXPECT_TRUE(nvtest::SaveScreenshot(*dlg_, "CFileTransfer-running"));
    // The disabled host edit is greyed like the other inputs.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
        EXPECT_EQ(Find<QLineEdit>("IDC_FT_HOST")->palette().color(QPalette::Disabled, role),
                  Find<QLineEdit>("IDC_FT_LOCAL_FILE")->palette().color(QPalette::Disabled, role));
    // Cancel (and Escape) do nothing while the download runs.
    Find<QPushButton>("IDCANCEL")->click();
    // Escape would normally reject a dialog; the visibility check shows both ways are ignored.
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg_->isVisible());
    QTest::mouseClick(stop, Qt::LeftButton);
    // Stopping ends the run without any box, unlike a failure.
    ASSERT_TRUE(WaitFor([] { return g_bFtRunning.load() == 0; }));
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(nvtest::ReadFileBytes(dest_), "old");
    EXPECT_FALSE(TemporaryFilesLeft());
    EXPECT_TRUE(dlg_->isVisible());
    // The bar returns to 0 and Browse is enabled again when the dialog goes back to idle.
    EXPECT_EQ(Find<QProgressBar>("IDC_FT_PROGRESS")->value(), 0);
    EXPECT_TRUE(Find<QPushButton>("IDC_FT_BROWSE")->isEnabled());
}

// Every destination that cannot be written is named with the system's reason
// in words: a missing folder, a folder the user may not write (as an
// ordinary user: root writes anywhere), and names that lead to no plain file
// (a folder, a FIFO without a reader, a device, a blank name) are refused at
// once, before the remote is asked; a disk that fills says so with the file.
TEST_F(FileTransferDialog, DestinationsThatCannotBeWritten) {
    std::string why;
    // May return nothing, with the reason in why, when no ordinary user can be used; the case that
    // needs one is then skipped.
    const auto user = nvtest::TestUser(&why);
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    const fs::path fifo = dir_ / "x.fifo";
    // Made before the hand-over so the FIFO passes to the ordinary user along with the rest of the
    // folder.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    if (user) nvtest::HandOver(dir_.path(), *user);
    // Read and execute only: the owner can list the folder but not create files in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // A 64 KiB file system, filled below, so the first write fails with no space left.
    nvtest::SmallFilesystem disk(64 * 1024);
    // Builds the refusal text from the full path and the reason in words.
    const auto cannotCreate = [](const fs::path& file, const char* reason) {
        return QString("Can't create Destination file '%1' (%2).").arg(QString::fromStdString(file.string()), reason);
    };
    struct Case {
        const char* what;
        std::string dest;
        QString box;
        bool asUser = false;
    } cases[] = {
        {"missing folder", (dir_ / "no" / "such.bin").string(),
         cannotCreate(dir_ / "no" / "such.bin", "No such file or directory")},
        {"unwritable folder", (locked / "dl.bin").string(), cannotCreate(locked / "dl.bin", "Permission denied"), true},
        {"a folder", locked.string(), cannotCreate(locked, "It is a folder, not a plain file")},
        {"a FIFO", fifo.string(), cannotCreate(fifo, "It is a named pipe (FIFO), not a plain file")},
        {"a device", "/dev/full", cannotCreate("/dev/full", "It is a device, not a plain file")},
        {"a blank name", (dir_ / " ").string(), cannotCreate(dir_ / " ", "The file name is blank")},
        {"a full disk", (disk.root() / "dl.bin").string(),
         "File transfer aborted: error when writing the destination file.\n Check if the disk is not full or "
         "not.\n" + QString::fromStdString((disk.root() / "dl.bin").string()) + ": No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asUser && !user) {
            std::cout << "skipped " << c.what << ": " << why << "\n";
            continue;
        }
        // Skipped when the small disk could not be made or could not be filled, with the reason
        // printed.
        if (std::string(c.what) == "a full disk" && (!disk.why().empty() || !disk.Fill())) {
            std::cout << "skipped " << c.what << ": " << disk.why() << "\n";
            continue;
        }
        boxes_.clear();
        nv::CopyToField(g_Context.FileTransferLocalFile, c.dest);
        // The server offers four bytes, so a refusal before the request can be told from a failure
        // while writing.
        ScriptedServer server([](ScriptedServer& s) {
            s.ReadRequest();
            s.Send(AnswerBytes(0, 4) + "data");
            s.ReadAck();
        });
        // The optional acts as the user only for the case that needs it and ends with the
        // iteration.
        std::optional<nvtest::ActingAs> as;
        if (c.asUser) as.emplace(*user);
        Open(server.port());
        Download();
        EXPECT_EQ(Texts(), std::vector<QString>{c.box});
        dlg_.reset();
    }
    // Full rights again so the temporary folder can be removed.
    fs::permissions(locked, fs::perms::owner_all);
    // The device must still be there and the blank name must not have been created, so a refusal
    // leaves no file behind.
    EXPECT_TRUE(fs::exists("/dev/full"));
    EXPECT_FALSE(fs::exists(dir_ / " "));
}

// A name the context cannot store (its texts are Windows-1252) is refused
// where it is typed or pasted, with a message naming the character: the
// field keeps what it had.
TEST_F(FileTransferDialog, ANameTheContextCannotStoreIsRefusedWithWhy) {
    Open(2500);
    const QString name = QString::fromUtf8("\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.bin");  // "データ.bin"
    for (const char* field : {"IDC_FT_REMOTE_FILE", "IDC_FT_LOCAL_FILE", "IDC_FT_HOST"}) {
        SCOPED_TRACE(field);
        auto* edit = Find<QLineEdit>(field);
        // Each field gets focus and is emptied so an empty text afterwards shows the refused input
        // was dropped.
        edit->setFocus();
        edit->clear();
        boxes_.clear();
        // One typed character with text attached but no key code, as an input method delivers it.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, name.left(1), Qt::NoModifier);
        // Waited for because the box may be raised after the key event returns.
        ASSERT_TRUE(WaitFor([&] { return !boxes_.shown().empty(); }, 5000));
        EXPECT_EQ(Texts(), std::vector<QString>{nv::UnstorableMessage(name.left(1))});
        EXPECT_EQ(edit->text(), "");
        boxes_.clear();
        // insert puts the whole name in at once, the way a paste does, and the message then names
        // the full text.
        edit->insert(name);  // a paste
        ASSERT_TRUE(WaitFor([&] { return !boxes_.shown().empty(); }, 5000));
        EXPECT_EQ(Texts(), std::vector<QString>{nv::UnstorableMessage(name)});
        EXPECT_EQ(edit->text(), "");
    }
}

TEST_F(FileTransferDialog, ASilentServerTimesOut) {
    ScriptedServer server([](ScriptedServer& s) {
        s.ReadRequest();
        // Reads the request and stays silent for up to 400 × 50 ms = 20 s, or until told to quit,
        // so the downloader's inactivity timeout fires first.
        for (int i = 0; i < 400 && !s.quit.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    Open(server.port());
    Download();
    EXPECT_EQ(Texts(), std::vector<QString>{"File transfer aborted: inactivity timeout"});
    // The destination was never created, so a timeout must not leave a file.
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_FALSE(TemporaryFilesLeft());
    EXPECT_FALSE(boxes_.partFileAtBox.load());
}

TEST_F(FileTransferDialog, NobodyListeningOnThePortIsUnreachable) {
    nvtest::WriteFileBytes(dest_, "old");
    // A port held by a socket that does not listen: a connect is refused.
    int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 in sin_port lets the kernel choose a free loopback port, read back with getsockname.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket stays open through the download so no other program can take the port; with no
    // listen() a connect to it is refused.
    Open(ntohs(a.sin_port));
    Download();
    ::close(held);
    EXPECT_EQ(Texts(), std::vector<QString>{"File transfer aborted: remote unreachable."});
    EXPECT_EQ(nvtest::ReadFileBytes(dest_), "old");
    EXPECT_FALSE(TemporaryFilesLeft());
    // An unreachable remote leaves the dialog open and Start enabled for another try.
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_TRUE(Find<QPushButton>("IDC_FT_START")->isEnabled());
}

TEST_F(FileTransferDialog, OpeningStopsTheListenerAndOkRestartsIt) {
    // A free port for the real listener, so it can start in this test.
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    fttest::ListenerApp app;
    ASSERT_TRUE(app.StartFileReceiver());
    ASSERT_TRUE(WaitFor([] { return g_FileReceiverState.load() == FR_LISTENING; }));
    dlg_ = std::make_unique<CFileTransfer>();
    dlg_->open();
    // Opening the dialog alone stops the listener, with no wait.
    EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
    EXPECT_TRUE(nvtest::SaveScreenshot(*dlg_, "CFileTransfer-idle"));

    auto* port = Find<QLineEdit>("IDC_FT_PORT");
    // Port 0 disables Start and the local name field.
    port->setText("0");
    EXPECT_FALSE(Find<QPushButton>("IDC_FT_START")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>("IDC_FT_LOCAL_FILE")->isEnabled());
    // OK with port 0 only shows the box: the dialog stays open and the listener stays stopped.
    dlg_->OnOK();
    EXPECT_EQ(Texts(), std::vector<QString>{
                           "Invalid source port number. The port number must be included between 1 to 65,535."});
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);

    const int newPort = nvtest::FreeLoopbackPort();
    port->setText(QString::number(newPort));
    EXPECT_TRUE(Find<QPushButton>("IDC_FT_START")->isEnabled());
    // A valid port lets OK close the dialog accepted, save the typed port to the context and
    // restart the listener on it.
    Find<QPushButton>("IDOK")->click();
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_EQ(dlg_->result(), QDialog::Accepted);
    EXPECT_EQ(g_Context.FileTransferPort, static_cast<uint32_t>(newPort));
    EXPECT_TRUE(WaitFor([] { return g_FileReceiverState.load() == FR_LISTENING; }));
}

TEST_F(FileTransferDialog, RefusedWhileTheListenerServes) {
    // The listener is marked as serving a transfer, so opening must be refused.
    g_FileReceiverState.store(FR_SERVING);
    dlg_ = std::make_unique<CFileTransfer>();
    dlg_->open();
    // The refusal closes the dialog on its own, possibly later, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return !dlg_->isVisible(); }));
    EXPECT_EQ(dlg_->result(), QDialog::Rejected);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "There is a active receiving operation. Wait the end of this operation before changing any "
                          "parameter.");
    // The box is owned by the dialog.
    EXPECT_EQ(boxes_.shown()[0].owner, dlg_.get());
}

TEST_F(FileTransferDialog, AnUnresolvedHostIsRedUntilTyped) {
    // A name under .invalid does not resolve, so the dialog marks the host invalid when it opens.
    nv::CopyToField(g_Context.FileTransferHost, "nohost.invalid");
    Open(2500);
    auto* host = Find<CACEdit>("IDC_FT_HOST");
    EXPECT_EQ(dlg_->m_bHostInvalid, 1);
    EXPECT_FALSE(Find<QPushButton>("IDC_FT_START")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("IDC_FT_STOP")->isEnabled());
    // 0x0000FF is the colour the dialog paints an unresolved host.
    EXPECT_EQ(host->TextColor(), 0x0000FFu);
    host->setFocus();
    host->end(false);
    // Any edit of the text clears the mark, even before it is resolved again.
    QTest::keyClick(host, Qt::Key_Backspace);
    EXPECT_EQ(dlg_->m_bHostInvalid, 0);
    EXPECT_NE(host->TextColor(), 0x0000FFu);
    // Enter resolves again; a bad name turns red once more.
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(dlg_->m_bHostInvalid, 1);
    EXPECT_TRUE(dlg_->isVisible());
    host->setText("127.0.0.1");
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(dlg_->m_bHostInvalid, 0);
    EXPECT_TRUE(Find<QPushButton>("IDC_FT_START")->isEnabled());
}

TEST_F(FileTransferDialog, ThirtyNamesThenANewHost) {
    nv::controls::SetAutoCompleteEnabled(true);
    // Thirty names, host0 to host29.
    for (int i = 0; i < 30; ++i) g_FtHostHistory.append(QString("host%1").arg(i));
    nv::CopyToField(g_Context.FileTransferHost, "");
    Open(2500);
    ASSERT_EQ(dlg_->m_HostList.size(), 30);
    auto* host = Find<CACEdit>("IDC_FT_HOST");
    host->setFocus();
    host->setText("127.0.0.1");
    // A new host at a full list drops the oldest, host0, and is appended at the end, so the size
    // stays 30.
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(dlg_->m_HostList.size(), 30);
    EXPECT_EQ(dlg_->m_HostList.first(), "host1");
    EXPECT_EQ(dlg_->m_HostList.last(), "127.0.0.1");
    // Cancel still writes the list back to the global history.
    dlg_->OnCancel();
    EXPECT_EQ(g_FtHostHistory, dlg_->m_HostList);
    // With auto-completion off the history is neither loaded nor changed.
    nv::controls::SetAutoCompleteEnabled(false);
    const QStringList history = g_FtHostHistory;
    // Opened with auto-completion off: the list starts empty and Cancel must leave the saved
    // history as it was.
    Open(2500);
    EXPECT_TRUE(dlg_->m_HostList.isEmpty());
    host = Find<CACEdit>("IDC_FT_HOST");
    host->setFocus();
    host->setText("localhost");
    QTest::keyClick(host, Qt::Key_Return);
    dlg_->OnCancel();
    EXPECT_EQ(g_FtHostHistory, history);
}

TEST_F(FileTransferDialog, APortTypedButNotYetSavedIsTheOneUsed) {
    ScriptedServer server([](ScriptedServer& s) {
        s.ReadRequest();
        s.Send(AnswerBytes(0, 2) + "ok");
        s.ReadAck();
    });
    Open(2500);
    // Only the field is changed; the context still holds 2500, so a success proves the typed port
    // is used.
    Find<QLineEdit>("IDC_FT_PORT")->setText(QString::number(server.port()));
    Download();
    EXPECT_EQ(Texts(), std::vector<QString>{kSuccess});
    EXPECT_EQ(nvtest::ReadFileBytes(dest_), "ok");
}

TEST_F(FileTransferDialog, StartNeedsAResolvedHostAValidPortAndBothNames) {
    struct Case {
        const char* what;
        const char* widget;
        QString text;
        bool start;
    } cases[] = {
        {"everything given", nullptr, "", true},
        {"no destination", "IDC_FT_LOCAL_FILE", "", false},
        {"no source", "IDC_FT_REMOTE_FILE", "", false},
        {"port 0", "IDC_FT_PORT", "0", false},
        {"no port", "IDC_FT_PORT", "", false},
        {"no host", "IDC_FT_HOST", "", false},
    };
    // Each case starts from the complete fields of SetUp and changes one of them, so the check on
    // Start depends on that field alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(2500);
        if (c.widget) {
            auto* edit = Find<QLineEdit>(c.widget);
            edit->setFocus();
            edit->setText(c.text);
            // The host is judged again only on Enter.
            if (std::string(c.widget) == "IDC_FT_HOST") QTest::keyClick(edit, Qt::Key_Return);
        }
        EXPECT_EQ(Find<QPushButton>("IDC_FT_START")->isEnabled(), c.start);
        // Stop is never enabled while the dialog is idle.
        EXPECT_FALSE(Find<QPushButton>("IDC_FT_STOP")->isEnabled());
        dlg_.reset();
    }
}

TEST_F(FileTransferDialog, BrowseRefusesAPathThatDoesNotFit) {
    Open(2500);
    auto* local = Find<QLineEdit>("IDC_FT_LOCAL_FILE");
    const QString before = local->text();
    struct Case {
        std::optional<QString> chosen;
        QString expected;
        bool refused;
    } cases[] = {
        {std::nullopt, before, false},
        {QString("/tmp/") + QString(300, 'a'), before, true},
        {QString("/tmp/\u4e2d.bin"), before, true},
        {QString("/tmp/caf\u00e9.bin"), QString("/tmp/caf\u00e9.bin"), false},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        // The chooser is replaced for the test: it checks the title, sees that it starts from the
        // current text and returns the case's answer.
        CFileTransfer::SetChooser([&](QWidget*, const QString& title, const QString& start) {
            EXPECT_EQ(title, "Netvolley V2 Zentrel - File transfer destination name");
            EXPECT_EQ(start, local->text());
            return c.chosen;
        });
        Find<QPushButton>("IDC_FT_BROWSE")->click();
        EXPECT_EQ(local->text(), c.expected);
        EXPECT_EQ(boxes_.shown().size(), c.refused ? 1u : 0u);
        // The field is restored so each case starts from the same text.
        local->setText(before);
    }
    // An empty function puts the default chooser back.
    CFileTransfer::SetChooser({});
    // Typed text stops at what the context fields hold.
    struct Limit {
        const char* edit;
        int chars;
    } limits[] = {{"IDC_FT_HOST", 91}, {"IDC_FT_LOCAL_FILE", 259}, {"IDC_FT_REMOTE_FILE", 259}};
    for (const Limit& l : limits) {
        auto* edit = Find<QLineEdit>(l.edit);
        edit->clear();
        // 300 typed characters stop at each field's limit.
        QTest::keyClicks(edit, QString(300, 'x'));
        EXPECT_EQ(edit->text().size(), l.chars) << l.edit;
    }
}

}  // namespace
