// A context opened with File -> Open in the real main dialog. A size its row
// refuses stays as the file holds it: the row's start fails naming the
// range, nothing reaches this test's listener, and File -> Save writes the
// size back. A row whose delays come from no law is refused the same way: -1,
// an entry that holds no law, or a law whose values the law editor refuses
// (which the load names); so is a receiver row in the Generator mode, and the
// automatic mode without a start time law. A value outside its table is
// replaced, and one box says which. A Save As that cannot write its file
// keeps the context's file, its title and the next Save's target.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>

#include <poll.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "generator/config/context_file.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/files/context_file_commands.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/refused_receiver_row.h"
#include "tests/support/free_port.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

// Row i of the made context: a UDP packets generator towards port whose
// delays come from delay law `law`.
void DelayLawRow(CnxParameters& row, int port, int32_t law) {
    nv::CopyToField(row.Address, "127.0.0.1");
    row.Port = port;
    row.PortInvalid = 0;
    row.Protocol = nv::kProtocolUdp;
    row.Generator.GeneratorType = GENERATOR_PACKETS;
    row.Generator.PacketsNumber = 50;
    row.Generator.VolumeLawIndex = 0;
    row.Generator.DelayMode = MODE_LAW;
    row.Generator.DelayLawIndex = law;
}

class OpenedContext : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        made_ = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*made_);
        made_->UnitaryMode = 1;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        nv::SetContextHost(nullptr);
        files_.reset();
        CloseDialog();
    }
    // Writes the made context, shows the dialog and opens the file through
    // its File menu.
    void OpenMade(const char* name = "opened.Ctx") {
        path_ = (dir_.path() / name).string();
        ASSERT_TRUE(nv::WriteContextFile(path_, *made_));
        ShowDialog();
        ASSERT_FALSE(HasFatalFailure());
        host_.dlg = dlg_.get();
        host_.open = QString::fromStdString(path_);
        files_ = std::make_unique<CContextFileCommands>(host_);
        nv::SetContextHost(files_.get());
        files_->AddFileMenuItems(dlg_->fileMenu());
        nv::MarkContextSaved();
        File("ID_FILE_OPEN");
    }
    void File(const char* name) {
        emit dlg_->fileMenu()->aboutToShow();
        QAction* a = dlg_->fileMenu()->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        Spin();
    }

    // The sender statistics page, its tab shown.
    CSenderStatistics* SenderTab() {
        dlg_->tabControl()->setCurrentIndex(1);
        Spin();
        return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    }
    // Rows #01 and #02 started with a click each: each ends refused with its
    // text, nothing sent.
    static void ExpectStartsRefused(CSenderStatistics& stats, const char* const (&expected)[2]) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const CnxRuntime& rec = g_RuntimeStatistics.Cnx[i];
            ASSERT_TRUE(stats.StartButton(i)->isEnabled());
            QTest::mouseClick(stats.StartButton(i), Qt::LeftButton);
            ASSERT_TRUE(
                WaitFor([&] { return !rec.StatusText().empty() || rec.TxPackets.load() > 0; }, 10'000));
            ASSERT_TRUE(nv::WaitSendThreadEnd(i, 10'000));
            EXPECT_EQ(rec.StatusText(), expected[i]);
            EXPECT_EQ(rec.TxPackets.load(), 0u);
        }
    }

    nvtest::TempDir dir_;
    std::unique_ptr<ContextRecord> made_;
    std::string path_;
    TestFileHost host_;
    std::unique_ptr<CContextFileCommands> files_;
};

TEST_F(OpenedContext, ATcpSizeOfOneTooManyIsKeptRefusedAtTheStartAndSavedBack) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int port = nvtest::BindLoopback(listener);
    ASSERT_GT(port, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    CnxParameters& row = made_->SenderCnx[0];
    nv::CopyToField(row.Address, "127.0.0.1");
    row.Port = port;
    row.PortInvalid = 0;
    row.Protocol = nv::kProtocolTcp;
    row.Generator.GeneratorType = GENERATOR_PACKETS;
    row.Generator.PacketsNumber = 10;
    row.Generator.SizeMode = MODE_FIXED;
    row.Generator.SizeFixed = 65536;
    row.Generator.RttOption = 0;
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.SizeFixed, 65536);

    CSenderStatistics* stats = SenderTab();
    ASSERT_NE(stats, nullptr);
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    ASSERT_TRUE(stats->StartButton(0)->isEnabled());
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }, 10'000));
    EXPECT_EQ(rec.StatusText(), "Connection failed: the packet size 65536 is out of range (1 to 65535).");
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0; }, 10'000));
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "no connection was made";
    EXPECT_EQ(errno, EAGAIN);
    close(listener);

    File("ID_FILE_SAVE");
    const std::string saved = nvtest::ReadFileBytes(path_);
    ASSERT_EQ(saved.size(), sizeof(ContextRecord));
    const std::size_t at = offsetof(ContextRecord, SenderCnx) + offsetof(CnxParameters, Generator) +
                           offsetof(GeneratorParameters, SizeFixed);
    int32_t size = 0;
    std::memcpy(&size, saved.data() + at, sizeof size);
    EXPECT_EQ(size, 65536);
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(OpenedContext, RowsWhoseDelaysComeFromNoLawAreRefusedAtTheirStartAndSendNothing) {
    // As a context saved with "none" chosen in the delay law list holds it:
    // a packet generator row and a law generator row (its volume law chosen).
    const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int port = nvtest::BindLoopback(sink);
    ASSERT_GT(port, 0);
    const int32_t types[] = {GENERATOR_PACKETS, GENERATOR_LAW};
    for (int i = 0; i < 2; ++i) {
        DelayLawRow(made_->SenderCnx[i], port, -1);
        made_->SenderCnx[i].Generator.GeneratorType = types[i];
    }
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(boxes_.shown().empty());

    CSenderStatistics* stats = SenderTab();
    ASSERT_NE(stats, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(g_Context.SenderCnx[i].Generator.DelayLawIndex, -1);
        const CnxRuntime& rec = g_RuntimeStatistics.Cnx[i];
        ASSERT_TRUE(stats->StartButton(i)->isEnabled());
        QTest::mouseClick(stats->StartButton(i), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED || rec.TxPackets.load() > 0; }, 10'000));
        ASSERT_TRUE(nv::WaitSendThreadEnd(i, 10'000));
        EXPECT_EQ(rec.StatusText(), "Connection failed: no delay law is selected for this connection.");
        EXPECT_EQ(rec.StatusShown.load(), 1);
        EXPECT_EQ(rec.TxPackets.load(), 0u);
    }
    stats->RefreshAllCnx(true);
    Spin();
    SaveShot(stats, "CSenderStatistics-no-delay-law");
    char scrap[2048];
    EXPECT_LT(recv(sink, scrap, sizeof scrap, 0), 0) << "a datagram reached the listener";
    EXPECT_EQ(errno, EAGAIN);
    close(sink);
}

TEST_F(OpenedContext, AValueOutsideItsTableIsReplacedAndOneBoxSaysWhich) {
    made_->SenderCnx[2].Protocol = 9;
    made_->ReceiverCnx[0].WorkingMode = 12;
    OpenMade("opened \u00e9t\u00e9.Ctx");  // the box names the file as the file system does
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(g_Context.SenderCnx[2].Protocol, nv::kProtocolTcp);
    EXPECT_EQ(g_Context.ReceiverCnx[0].WorkingMode, nv::kModeAbsorber);
    const auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), 1u);
    const nv::MessageRequest& box = shown[0];
    EXPECT_EQ(box.icon, nv::MessageIcon::Warning);
    const std::string expected = "Some values of the context file [" + path_ +
                                 "] cannot be used and were replaced:\n"
                                 "Sender connection 3, protocol: 9, replaced by 0 (TCP).\n"
                                 "Receiver connection 1, working mode: 12, replaced by 0 (absorber).";
    EXPECT_EQ(box.text.toStdString(), expected);
}

TEST_F(OpenedContext, LawIndexesOnEntriesThatHoldNoLawAreRefusedAtTheStartOfEachKindOfRow) {
    // The tables hold laws 0 to 3. Sender row #01 draws its delays from entry
    // 10, row #02 its volume from entry 7; receiver row #01 generates with
    // delays from entry 10.
    const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int port = nvtest::BindLoopback(sink);
    ASSERT_GT(port, 0);
    DelayLawRow(made_->SenderCnx[0], port, 10);
    DelayLawRow(made_->SenderCnx[1], port, 0);
    made_->SenderCnx[1].Generator.GeneratorType = GENERATOR_LAW;
    made_->SenderCnx[1].Generator.VolumeLawIndex = 7;
    for (auto& r : made_->ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    CnxParameters& rx = made_->ReceiverCnx[0];
    DelayLawRow(rx, nvtest::FreeUdpLoopbackPort(), 10);
    nv::CopyToField(rx.Address, "ANY_ADDRESS");
    rx.WorkingMode = nv::kModeGenerator;
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.DelayLawIndex, 10);

    CSenderStatistics* stats = SenderTab();
    ASSERT_NE(stats, nullptr);
    const char* expected[2] = {"Connection failed: no delay law is selected for this connection.",
                               "Connection aborted: no Mathematical Law is selected for this connection."};
    ExpectStartsRefused(*stats, expected);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Quiet(sink, 100)) << "a datagram reached the listener";

    // The receiver row: refused at the start with its reason on its row; a
    // datagram to its port is not answered (it would be, at full rate).
    ExpectReceiverRowRefused(*dlg_, sink, rx.Port, RX_STATUS_NO_DELAY_LAW,
                             "Problem: no delay law is selected for this connection.");
    close(sink);
}

TEST_F(OpenedContext, LawsWhoseValuesTheEditorRefusesAreNamedAtLoadAndTheirRowsRefused) {
    const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int port = nvtest::BindLoopback(sink);
    ASSERT_GT(port, 0);
    const struct {
        int at;
        uint32_t type;
        double a, b;
        const char* name;
    } delays[] = {{4, LAW_UNIFORM, -50, -10, "Below zero"}, {5, LAW_PARETO, 0, 0, "Pareto 0"}};
    for (const auto& d : delays) {
        LawEntry& e = made_->DelayLaws[d.at];
        nv::CopyToField(e.Name, d.name);
        e.Generator.Type = d.type;
        e.Generator.A = d.a;
        e.Generator.B = d.b;
    }
    LawEntry& volume = made_->VolumeLaws[4];
    nv::CopyToField(volume.Name, "Endless");
    volume.Generator.Type = LAW_EXPONENTIAL;
    volume.Generator.A = std::numeric_limits<double>::infinity();
    DelayLawRow(made_->SenderCnx[0], port, 4);
    DelayLawRow(made_->SenderCnx[1], port, 0);
    made_->SenderCnx[1].Generator.GeneratorType = GENERATOR_LAW;
    made_->SenderCnx[1].Generator.VolumeLawIndex = 4;
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    const auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, nv::MessageIcon::Warning);
    EXPECT_EQ(
        shown[0].text.toStdString(),
        "Some laws of the context file [" + path_ +
            "] cannot be used: a connection that draws from one is refused at its start until the law is "
            "corrected in the law editor:\n"
            "Volume law 5 \"Endless\": Lambda should be a number of 0 or more.\n"
            "Delay law 5 \"Below zero\": Alpha should be a number of 0 or more.\n"
            "Delay law 6 \"Pareto 0\": a should be greater than 0.");
    EXPECT_EQ(g_Context.DelayLaws[4].Generator.A, -50) << "kept as read";

    CSenderStatistics* stats = SenderTab();
    ASSERT_NE(stats, nullptr);
    const char* expected[2] = {
        "Connection failed: the delay law of this connection cannot be used.",
        "Connection failed: the volume law of this connection cannot be used."};
    ExpectStartsRefused(*stats, expected);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Quiet(sink, 100)) << "a datagram reached the listener";
    close(sink);
}

TEST_F(OpenedContext, TheAutomaticModeWithoutAStartTimeLawStartsNoRowAndSaysWhy) {
    const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int port = nvtest::BindLoopback(sink);
    ASSERT_GT(port, 0);
    made_->UnitaryMode = 0;
    made_->AutoStartLawIndex = -1;
    made_->AutoDataSize = 100;
    DelayLawRow(made_->SenderCnx[0], port, 0);
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(boxes_.shown().empty());
    CSenderStatistics* stats = SenderTab();
    ASSERT_NE(stats, nullptr);
    EXPECT_FALSE(stats->StartAllButton()->isEnabled());
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].StatusText(),
              "You can't start the Automatic Mode: no starting time law is selected.");
    // A start asked all the same (as the main Start or the automation ask
    // it) starts nothing either.
    stats->OnStartAllConnections();
    EXPECT_TRUE(WaitFor([&] { return !stats->IsStarterRunning(); }, 10'000));
    EXPECT_TRUE(Quiet(sink, 300)) << "a datagram reached the listener";
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].TxPackets.load(), 0u);

    // The same for a volume law choice on a free entry, the start time law
    // chosen: the rows say so and the starter starts none of them.
    g_Context.AutoStartLawIndex = 0;
    g_Context.AutoVolumeLawIndex = 9;
    stats->RefreshAllCnx(true);
    Spin();
    EXPECT_FALSE(stats->StartAllButton()->isEnabled());
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].StatusText(),
              "Connection aborted: no Mathematical Law is selected for this connection.");
    stats->OnStartAllConnections();
    EXPECT_TRUE(Quiet(sink, 300)) << "a datagram reached the listener";
    stats->OnStopAllConnections();
    EXPECT_TRUE(WaitFor([&] { return !stats->IsStarterRunning(); }, 10'000));
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].TxPackets.load(), 0u);
    close(sink);
}

// File -> Save As into a folder that cannot take the file (a full disk, a
// disk mounted read-only): the box keeps its words and adds the file and the
// system's reason; the title keeps naming the file the context came from,
// nothing is left in the folder, and File -> Save still writes that file.
TEST_F(OpenedContext, ASaveAsThatFailsSaysWhereAndWhyAndKeepsTheContextsFile) {
    nvtest::SmallFilesystem disk(64 * 1024);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    const std::string title = dlg_->windowTitle().toStdString();
    EXPECT_EQ(title, "Netvolley V2 Zentrel - " + path_);
    g_Context.RefreshTime = 7;  // a change to save

    struct Case {
        const char* what;
        std::function<bool()> prepare;
        int err;
    } cases[] = {
        {"a full disk", [&] { return disk.Fill(); }, ENOSPC},
        {"a read-only disk", [&] { disk.MakeRoom(); return disk.SetReadOnly(true); }, EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.prepare());
        boxes_.clear();
        const std::string target = (disk.root() / "saved.Ctx").string();
        host_.saveAs = QString::fromStdString(target);
        File("ID_FILE_SAVE_AS");
        ASSERT_EQ(boxes_.shown().size(), 1u);
        EXPECT_EQ(boxes_.shown()[0].text.toStdString(),
                  "Can't create the context file.\n" + target + ": " + std::strerror(c.err));
        EXPECT_EQ(boxes_.shown()[0].icon, nv::MessageIcon::Error);
        EXPECT_EQ(dlg_->windowTitle().toStdString(), title);
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(nv::HasUnsavedChanges());
    }
    disk.SetReadOnly(false);

    boxes_.clear();
    File("ID_FILE_SAVE");
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_FALSE(nv::HasUnsavedChanges());
    ContextRecord saved;
    const std::string bytes = nvtest::ReadFileBytes(path_);
    ASSERT_EQ(bytes.size(), sizeof saved);
    std::memcpy(&saved, bytes.data(), sizeof saved);
    EXPECT_EQ(saved.RefreshTime, 7u);
    EXPECT_EQ(dlg_->windowTitle().toStdString(), title);
}

}  // namespace
