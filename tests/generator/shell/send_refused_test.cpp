// A person's path to packets the system refuses to send, in a network of
// this test with only its loopback (no route out): the real main dialog, a
// click on a row's Start, the real automation wire. The row ends failed with
// the reason in words, the export's ERROR line names the error in words, and
// SET AND START answers that the connection cannot start.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/automation_wire.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/private_network.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SendRefused : public MainDlgTest {
protected:
    void SetUp() override {
        if (!net_.why().empty()) GTEST_SKIP() << net_.why() << " (the test needs root)";
        PrepareWorld();
        export_ = home_.home() / "sender-export.txt";
        ExportedUdpRow(export_, 20);
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        CloseExportFile(nv::SenderExportFile());
    }
    CSenderStatistics* Stats() {
        return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    }

    nvtest::PrivateNetwork net_{false};
    nvtest::PrivateHome home_;
    std::filesystem::path export_;
};

TEST_F(SendRefused, ADestinationWithoutARouteFailsTheRowWithTheReasonInWords) {
    // An interface with only an IPv6 address (one end of a veth pair inside
    // the namespace), the source of the IPv6 row.
    ASSERT_TRUE(nvtest::PrivateNetwork::Ip("link add nvnet6 type veth peer name nvnet6p") &&
                nvtest::PrivateNetwork::Ip("link set nvnet6 addrgenmode none") &&
                nvtest::PrivateNetwork::Ip("-6 addr add fd55::11/64 dev nvnet6 nodad") &&
                nvtest::PrivateNetwork::Ip("link set nvnet6 up"));
    struct Case {
        const char* what;
        const char* address;
        const char* interface;
    } cases[] = {
        {"unicast", "10.1.2.3", "Undefined"},
        {"broadcast", "255.255.255.255", "Undefined"},
        {"multicast", "239.1.2.3", "Undefined"},
        {"IPv4-mapped from an IPv6 source", "::ffff:10.1.2.3", "nvnet6 (IPv6 Address: fd55::11)"},
    };
    const std::string text = "Connection failed: Network is unreachable.";
    int errorLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CnxParameters& row = g_Context.SenderCnx[0];
        nv::CopyToField(row.Address, c.address);
        nv::CopyToField(row.Interface, c.interface);
        ShowDialog();
        ASSERT_FALSE(HasFatalFailure());
        dlg_->tabControl()->setCurrentIndex(1);
        Spin();
        CSenderStatistics* stats = Stats();
        ASSERT_TRUE(stats->StartButton(0)->isEnabled());
        const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }));
        EXPECT_EQ(rec.StatusText(), text);
        EXPECT_EQ(rec.TxPackets.load(), 0u);
        ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }));
        Spin();
        EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
        EXPECT_EQ(rec.StatusText(), text);  // kept on the idle row, not a volume sent
        if (errorLines == 0) SaveShot(stats, "CSenderStatistics-send-refused");
        ++errorLines;
        CloseDialog();
        nv::SetMessageSink(&boxes_);
        const std::string file = ReadAll(export_);
        std::size_t n = 0;
        for (std::size_t at = 0;
             (at = file.find("err is 10051 (Network is unreachable) for Cnx 1\r", at)) != std::string::npos;
             ++at)
            ++n;
        EXPECT_EQ(n, static_cast<std::size_t>(errorLines)) << file;
    }
}

// On a network with IPv6 only: a TCP row to an address without a route fails
// at once with the system's reason (not as if the remote did not answer),
// and the address dialog's default entry names IPv6 alone.
TEST_F(SendRefused, OnAnIpv6OnlyNetworkTheRowAndTheAddressDialogSayWhatTheSystemSays) {
    ASSERT_TRUE(nvtest::PrivateNetwork::Ip("link add nvnet6 type veth peer name nvnet6p") &&
                nvtest::PrivateNetwork::Ip("link set nvnet6 addrgenmode none") &&
                nvtest::PrivateNetwork::Ip("-6 addr add fd55::11/64 dev nvnet6 nodad") &&
                nvtest::PrivateNetwork::Ip("link set nvnet6 up"));
    CnxParameters& row = g_Context.SenderCnx[0];
    row.Protocol = nv::kProtocolTcp;
    nv::CopyToField(row.Address, "fd66::1");
    nv::CopyToField(row.Interface, "nvnet6 (IPv6 Address: fd55::11)");
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());

    QString defaultEntry;
    CSenderParameters::s_RunConfigCnx = [&](CConfigCnx& d) {
        d.open();
        Spin();
        defaultEntry = d.InterfaceList()->itemText(0);
        SaveShot(&d, "CConfigCnx-ipv6only");
        static_cast<QDialog&>(d).reject();
        return d.result();
    };
    dlg_->tabControl()->setCurrentIndex(0);
    Spin();
    QTest::mouseClick(pages_->SenderParameters()->InterfaceButton(0), Qt::LeftButton);
    Spin();
    CSenderParameters::s_RunConfigCnx = {};
    EXPECT_EQ(defaultEntry.toStdString(), "Default: Interface chosen by the system (IPv6)");

    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; })) << rec.StatusText();
    EXPECT_EQ(rec.StatusText(), "Connection failed: Network is unreachable.");
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }));
    CloseDialog();
    nv::SetMessageSink(&boxes_);
    EXPECT_NE(ReadAll(export_).find("NetVo:A socket operation was attempted to an unreachable network (Cnx #01)"),
              std::string::npos)
        << ReadAll(export_);
}

// An echo row to a destination without a route: it fails with the reason as
// the other rows do, instead of trying its first request again and again.
TEST_F(SendRefused, AnEchoRowWithoutARouteFailsWithTheReasonInWords) {
    CnxParameters& row = g_Context.SenderCnx[0];
    row.Protocol = nv::kProtocolIcmp;
    row.Generator.SizeMode = MODE_FIXED;
    row.Generator.SizeFixed = 56;
    nv::CopyToField(row.Address, "10.1.2.3");
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }, 10'000)) << rec.StatusText();
    EXPECT_EQ(rec.StatusText(), "Connection failed: Network is unreachable.");
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0; }));
    CloseDialog();
    nv::SetMessageSink(&boxes_);
    EXPECT_NE(
        ReadAll(export_).find("NetVo:ICMP send failed cause 10051 (Network is unreachable) for cnx 1\r"),
        std::string::npos)
        << ReadAll(export_);
}

// The row's source address taken off its interface while the row sends: the
// row stops sending and fails with the reason, short of its volume.
TEST_F(SendRefused, ASourceAddressRemovedWhileTheRowRunsFailsTheRow) {
    ASSERT_TRUE(nvtest::PrivateNetwork::Ip("link add nvnet4 type veth peer name nvnet4p") &&
                nvtest::PrivateNetwork::Ip("addr add 10.77.0.1/24 dev nvnet4") &&
                nvtest::PrivateNetwork::Ip("link set nvnet4 up") &&
                nvtest::PrivateNetwork::Ip("link set nvnet4p up"));
    CnxParameters& row = g_Context.SenderCnx[0];
    nv::CopyToField(row.Address, "10.77.0.2");
    nv::CopyToField(row.Interface, "nvnet4 (IPv4 Address: 10.77.0.1)");
    row.Generator.PacketsNumber = 100'000;
    row.Generator.DelayFixed = 5;
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    QTest::mouseClick(Stats()->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.TxPackets.load() >= 10; }));
    ASSERT_TRUE(nvtest::PrivateNetwork::Ip("addr del 10.77.0.1/24 dev nvnet4"));
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }));
    EXPECT_EQ(rec.StatusText(), "Connection failed: Network is unreachable.");
    EXPECT_LT(rec.TxPackets.load(), 100'000u);
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }));
    EXPECT_EQ(rec.StatusText(), "Connection failed: Network is unreachable.");
    CloseDialog();
    EXPECT_NE(ReadAll(export_).find("err is 10051 (Network is unreachable) for Cnx 1\r"), std::string::npos);
}

// Each protocol's row waits for its first packet (an echo row's first
// request) or its failure, and the answer gives the row's reason.
TEST_F(SendRefused, SetAndStartToADestinationWithoutARouteAnswersThatItCannotStartAndWhy) {
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    AutomationWire wire(*pages_, *dlg_);
    ASSERT_TRUE(wire.Listen());

    const std::string why = "Connection failed: Network is unreachable.";
    for (const char* protocol : {"UDP", "ICMP"}) {
        SCOPED_TRACE(protocol);
        CommandMessage m = SetAndStartUdpRow("10.1.2.3", 9, 10, 100);
        std::memset(m.Parameters.StartCnx.Protocol, 0, sizeof m.Parameters.StartCnx.Protocol);
        std::memcpy(m.Parameters.StartCnx.Protocol, protocol, std::strlen(protocol));
        CommandResult r;
        int32_t v = -1;
        OnClientThread([&] { EXPECT_EQ(wire.client.ExecuteSenderCommand(m, r, v), 0); }, 60'000);
        EXPECT_EQ(v, RES_CNX_CANNOT_START);
        EXPECT_EQ(std::string(r.Status), "1");
        EXPECT_EQ(std::string(r.Message), "Warning: Connection #01: can't be started. #01: " + why);
        EXPECT_EQ(g_RuntimeStatistics.Cnx[0].StatusText(), why);
        ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
        ASSERT_TRUE(WaitFor([] { return g_RuntimeStatistics.Cnx[0].State.load() == CNX_IDLE; }));
    }
}

// An ICMP line with a volume (its low byte not 0) starts an echo row that
// sends that many requests and gets its replies.
TEST_F(SendRefused, SetAndStartOfAnIcmpLineWithAVolumeSendsThatManyRequests) {
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    AutomationWire wire(*pages_, *dlg_);
    ASSERT_TRUE(wire.Listen());
    CommandMessage m = SetAndStartUdpRow("127.0.0.1", 9, 3, 64);
    std::memcpy(m.Parameters.StartCnx.Protocol, "ICMP", 4);
    m.Parameters.StartCnx.InterPacketDelay = 9'999;  // the reply time-out (the most the field takes)
    CommandResult r;
    int32_t v = -1;
    OnClientThread([&] { EXPECT_EQ(wire.client.ExecuteSenderCommand(m, r, v), 0); }, 60'000);
    EXPECT_EQ(v, RES_OK) << r.Message;
    EXPECT_EQ(std::string(r.Message), "");
    EXPECT_EQ(g_Context.SenderCnx[0].Protocol, nv::kProtocolIcmp);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    EXPECT_EQ(rec.TxPackets.load(), 3u);
    EXPECT_EQ(rec.RxPackets.load(), 3u);
}

}  // namespace
