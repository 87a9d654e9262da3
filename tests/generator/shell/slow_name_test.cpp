// A person's path to a destination name that a late name server resolves, in
// a network of this test with a name server of its own: the real main
// dialog, its sender rows, clicks on Start, the real automation wire. The
// window goes on with its events while a name is looked up, each start looks
// its name up once (and only the rows started), and a start whose name does
// not resolve says why on its row, in the export and over the automation.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "generator/controls/ac_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/download/file_receiving_thread.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/download/ft_reports.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/automation_wire.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/armed_export.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_env.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace shelltest;

constexpr int kLateMs = 2000;  // the name server's delay (the resolver waits 5 s)

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SlowName : public MainDlgTest {
protected:
    void SetUp() override {
        if (!net_.why().empty()) GTEST_SKIP() << net_.why() << " (the test needs root)";
        PrepareWorld();
        sink_ = std::make_unique<nvtest::UdpSink>(1 << 20);
        g_Context.UnitaryMode = 1;
        for (int row : {0, 1}) {
            MakeSenderRowReady(row, nv::kProtocolUdp);
            CnxParameters& r = g_Context.SenderCnx[row];
            nv::CopyToField(r.Address, row == 0 ? "late.nvtest" : "other.nvtest");
            r.Port = sink_->port();
            CountedPackets(r.Generator, 10);
        }
        export_ = home_.home() / "sender-export.txt";
        nvtest::ArmExport(g_SenderExport, export_);
        ShowDialog();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitFor([&] { return Stats()->StartButton(0)->isEnabled(); }));
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        CloseExportFile(nv::SenderExportFile());
        sink_.reset();
    }
    CSenderStatistics* Stats() {
        return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    }
    CSenderParameters* Params() {
        return qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
    }

    nvtest::PrivateNetwork net_{true};
    nvtest::PrivateHome home_;
    std::filesystem::path export_;
    std::unique_ptr<nvtest::UdpSink> sink_;
};

// A timer of the window that counts its ticks while a query waits at the
// name server: none while the GUI thread itself waits for the answer.
struct TicksWhileWaiting {
    explicit TicksWhileWaiting(const nvtest::PrivateNetwork& net) {
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (net.Waiting() > 0) ++ticks;
        });
        timer.start(20);
    }
    QTimer timer;
    int ticks = 0;
};

TEST_F(SlowName, TheWindowLivesWhileANameIsLookedUpAndAStartLooksItUpOnce) {
    net_.SetAnswerDelayMs(kLateMs);
    CSenderParameters* params = Params();
    dlg_->tabControl()->setCurrentIndex(0);
    Spin();

    // A name typed in a row is judged when the field is left: the window's
    // timer goes on while the name server takes its time.
    {
        TicksWhileWaiting timer(net_);
        CACEdit* edit = params->Destination(1);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "typed.nvtest");
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(WaitFor([&] { return net_.Queries("typed.nvtest") == 1 && net_.Waiting() == 0; }));
        Spin();
        EXPECT_GE(timer.ticks, 5) << "the window stood still while the name was looked up";
        EXPECT_EQ(nv::FieldText(g_Context.SenderCnx[1].Address), "typed.nvtest");
        EXPECT_EQ(params->m_RowData[1].m_bAddressInvalid, 0);
    }

    // Start: the click returns at once, the row reads that it waits for its
    // name, and its packets follow the one lookup of the start.
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    const int before = net_.Queries("late.nvtest");
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    TicksWhileWaiting timer(net_);
    QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
    EXPECT_EQ(rec.StatusText(), "Resolving late.nvtest...");
    EXPECT_EQ(sink_->Drain(), 0);
    EXPECT_TRUE(WaitFor([&] { return sink_->Drain() >= 10; }));
    EXPECT_GE(timer.ticks, 5);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    EXPECT_EQ(sink_->Drain(), 10);
    EXPECT_EQ(net_.Queries("late.nvtest") - before, 1);
    EXPECT_EQ(net_.Queries("other.nvtest"), 1);  // row #02's name only when the context was shown
}

TEST_F(SlowName, AStartWhoseNameNoLongerResolvesSaysWhyOnItsRowAndInTheExport) {
    net_.SetSilent(true);  // the name server is gone since the row was judged
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }));
    const std::string text = "Connection failed: Temporary failure in name resolution.";
    EXPECT_EQ(rec.StatusText(), text);
    EXPECT_EQ(
        rec.StatusDetail(),
        "The destination name 'late.nvtest' could not be resolved: Temporary failure in name resolution.");
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }));
    Spin();
    EXPECT_EQ(Stats()->StartButton(0)->text(), QStringLiteral("Start #01"));
    EXPECT_EQ(rec.StatusText(), text);  // kept on the idle row
    SaveShot(Stats(), "CSenderStatistics-name-unresolved");
    const std::string file = ReadAll(export_);
    EXPECT_NE(
        file.find("\tNetVo:Can't resolve destination 'late.nvtest' for cnx 1: Temporary failure in name "
                  "resolution\r"),
        std::string::npos)
        << file;
    EXPECT_EQ(sink_->Drain(), 0);
}

// The automation's side: SET AND START of row #01 looks up row #01's name
// once and row #02's not at all, and answers a start whose name does not
// resolve as a connection that cannot start.
TEST_F(SlowName, SetAndStartLooksUpOnlyTheRowsItStartsAndAnswersTheirFailure) {
    AutomationWire wire(*pages_, *dlg_);
    ASSERT_TRUE(wire.Listen());

    const CommandMessage m = SetAndStartUdpRow("", sink_->port(), 10, 100);  // the address stays the row's
    auto execute = [&](CommandResult& r) {
        int32_t v = -1;
        OnClientThread([&] { EXPECT_EQ(wire.client.ExecuteSenderCommand(m, r, v), 0); }, 60'000);
        return v;
    };

    net_.SetAnswerDelayMs(kLateMs);
    const int late = net_.Queries("late.nvtest");
    const int other = net_.Queries("other.nvtest");
    CommandResult r;
    EXPECT_EQ(execute(r), RES_OK) << r.Message;
    EXPECT_EQ(sink_->CountUntil(10, 30'000), 10);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    EXPECT_EQ(net_.Queries("late.nvtest") - late, 1);
    EXPECT_EQ(net_.Queries("other.nvtest") - other, 0);

    net_.SetSilent(true);
    ASSERT_TRUE(WaitFor([] { return g_RuntimeStatistics.Cnx[0].State.load() == CNX_IDLE; }));
    EXPECT_EQ(execute(r), RES_CNX_CANNOT_START);
    EXPECT_EQ(std::string(r.Status), "1");
    EXPECT_EQ(std::string(r.Message), "Warning: Connection #01: can't be started. #01: Connection failed: "
                                      "Temporary failure in name resolution.");
    EXPECT_EQ(g_RuntimeStatistics.Cnx[0].StatusText(),
              "Connection failed: Temporary failure in name resolution.");
    EXPECT_EQ(net_.Queries("other.nvtest") - other, 0);

    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
}

// The download dialog: a host name typed and confirmed with Enter is looked
// up while the dialog goes on; Start takes the name as judged and the
// transfer looks it up once more, nothing else.
TEST(SlowNameDownload, TypingANameKeepsTheDialogAliveAndStartDoesNotLookItUpAgain) {
    nvtest::PrivateNetwork net(true);
    if (!net.why().empty()) GTEST_SKIP() << net.why() << " (the test needs root)";
    App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    nvtest::TempDir dir;
    g_FileReceiverState.store(FR_IDLE);
    nv::CopyToField(g_Context.FileTransferHost, "127.0.0.1");
    nv::CopyToField(g_Context.FileTransferRemoteFile, "remote.bin");
    nv::CopyToField(g_Context.FileTransferLocalFile, (dir.path() / "dest.bin").string());
    g_Context.FileTransferPort = 9;  // nobody listens in this network
    {
        CFileTransfer dlg;
        dlg.open();
        Spin();
        net.SetAnswerDelayMs(kLateMs);
        auto* host = dlg.findChild<CACEdit*>("IDC_FT_HOST");
        ASSERT_NE(host, nullptr);
        host->setFocus();
        host->selectAll();
        QTest::keyClicks(host, "download.nvtest");
        TicksWhileWaiting timer(net);
        QTest::keyClick(host, Qt::Key_Return);
        EXPECT_GE(timer.ticks, 5) << "the dialog stood still while the name was looked up";
        EXPECT_EQ(net.Queries("download.nvtest"), 1);
        EXPECT_EQ(dlg.m_bHostInvalid, 0);
        auto* start = dlg.findChild<QPushButton*>("IDC_FT_START");
        ASSERT_TRUE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([] { return g_bFtRunning.load() == 0; }, 60'000));
        EXPECT_EQ(net.Queries("download.nvtest"), 2);  // Enter, then the transfer's own
        dlg.done(0);
    }
    nv::SetMessageSink(nullptr);
}

}  // namespace
