// The receiver part started and stopped from the page's buttons, on real
// loopback sockets: how rows are grouped on a port, what a refused or
// unacknowledged row shows, and what the stop gives back.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "generator/controls/my_list_ctrl.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/resources/resource_ids.h"
#include "tests/generator/pages/receiver/receiver_support.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"
#include "tests/support/screenshot.h"
#include "tests/support/trace_capture.h"

namespace {

using namespace rxtest;

class ReceiverStart : public ReceiverFixture {};

// A TCP client of 127.0.0.1 or ::1 (closed with the object).
class TcpClient {
public:
    TcpClient(bool v6, int port) {
        fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
    }
    ~TcpClient() { close(fd_); }
    bool ok() const { return ok_; }
    void Send(int bytes) {
        std::string data(static_cast<std::size_t>(bytes), 'x');
        (void)send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

TEST_F(ReceiverStart, TwoTcpRowsOnOnePortShareOneListener) {
    const int port = nvtest::FreeLoopbackPort();
    SetRow(0, "ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber, nv::kIpVersion4);
    SetRow(1, "ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber, nv::kIpVersion4);
    MakePage();
    ASSERT_TRUE(page_->StartButton()->isEnabled());
    Click(page_->StartButton());
    EXPECT_EQ(page_->m_bReceiving, 1);
    EXPECT_EQ(Rt(0).InUse.load(), 1);
    EXPECT_EQ(Rt(1).InUse.load(), 1);
    EXPECT_EQ(Rt(1).Grouped.load(), 1);
    EXPECT_EQ(Rt(1).Status.load(), 0);
    EXPECT_EQ(Rt(0).Active.load(), 0);  // a listener shows active only with a connection
    // Two connections on the one listener land on rows #01 and #02.
    TcpClient first(false, port);
    ASSERT_TRUE(first.ok());
    first.Send(1000);
    ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
    TcpClient second(false, port);
    ASSERT_TRUE(second.ok());
    second.Send(1000);
    ASSERT_TRUE(WaitFor([] { return Rt(1).Receiving.load() == 1 && Rt(1).RxBytes.load() == 1000; }));
    Click(page_->StopButton());
}

TEST_F(ReceiverStart, TcpRowsOfTheTwoFamiliesGetTwoListeners) {
    if (!nvtest::HaveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    const int port = nvtest::FreeLoopbackPort();
    SetRow(0, "ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber, nv::kIpVersion4);
    SetRow(1, "::1", port, nv::kProtocolTcp, nv::kModeAbsorber, nv::kIpVersionAuto);
    MakePage();
    Click(page_->StartButton());
    EXPECT_EQ(Rt(1).Grouped.load(), 0);
    EXPECT_EQ(Rt(0).InUse.load(), 1);
    EXPECT_EQ(Rt(1).InUse.load(), 1);
    TcpClient v6(true, port);
    ASSERT_TRUE(v6.ok());
    v6.Send(10);
    ASSERT_TRUE(WaitFor([] { return Rt(1).Receiving.load() == 1; }));
    TcpClient v4(false, port);
    ASSERT_TRUE(v4.ok());
    v4.Send(10);
    ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
    Click(page_->StopButton());
}

// Bar receiver-any-ipv6: rows on ANY_ADDRESS given "IPv6 only" in their
// address dialog (clicked there) listen on [::] as the dialog and the
// tooltip say, TCP and UDP; not on IPv4.
TEST_F(ReceiverStart, ReceiverAnyIpv6ChosenInTheDialogListensOnIpv6Only) {
    if (!nvtest::HaveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    const int tcp = nvtest::FreeLoopbackPort(), udp = nvtest::FreeUdpLoopbackPort();
    SetRow(0, "ANY_ADDRESS", tcp, nv::kProtocolTcp);
    SetRow(1, "ANY_ADDRESS", udp, nv::kProtocolUdp);
    MakePage();
    std::string shown;
    CReceiver::s_RunConfigCnx = [&](CConfigCnx& d) {
        Click(d.VersionRadio(1));
        shown = d.Value(IDC_CC_RESOLVED_VALUE)->text().toStdString() + " / " +
                d.Value(IDC_CC_IPVERSION_VALUE)->text().toStdString();
        Click(d.OkButton());
        return d.result();
    };
    for (int row : {0, 1}) {
        Click(page_->InterfaceButton(row));
        EXPECT_EQ(shown, "::0 (IPv6) / IPv6");
        const std::string tip = page_->RowDescription(row);
        EXPECT_NE(tip.find("IP Address after resolution: ::0"), std::string::npos) << tip;
        EXPECT_NE(tip.find("IP Version: IPv6"), std::string::npos) << tip;
    }
    CReceiver::s_RunConfigCnx = {};
    Click(page_->StartButton());
    TcpClient v6(true, tcp);
    EXPECT_TRUE(v6.ok());
    TcpClient v4(false, tcp);
    EXPECT_FALSE(v4.ok());
    EXPECT_TRUE(nvtest::PortHeld(AF_INET6, SOCK_DGRAM, udp));
    EXPECT_FALSE(nvtest::PortHeld(AF_INET, SOCK_DGRAM, udp));
    Click(page_->StopButton());
}

// A computer without IPv6 (no interface holds an IPv6 address): a row from
// ::1, and one on ANY_ADDRESS with "IPv6 only" (as a context may hold it),
// are refused at the start for that reason and listen nowhere; the tooltip
// of the ::1 row reads as its address dialog there.
TEST_F(ReceiverStart, IPv6RowsOnAComputerWithoutIPv6AreRefusedSayingSo) {
    struct RealListing {
        ~RealListing() { nv::SetInterfaceLister({}); }
    } realListingAfter;
    nv::SetInterfaceLister([](std::vector<nv::LocalInterface>* out, int*) {
        nv::LocalInterface lo;
        lo.name = "lo";
        lo.index = 1;
        lo.up = lo.loopback = true;
        in_addr a{};
        a.s_addr = htonl(INADDR_LOOPBACK);
        lo.ipv4 = {a};
        *out = {lo};
        return true;
    });
    const int tcp = nvtest::FreeLoopbackPort(), udp = nvtest::FreeUdpLoopbackPort();
    SetRow(0, "::1", tcp, nv::kProtocolTcp);
    SetRow(1, "ANY_ADDRESS", udp, nv::kProtocolUdp, nv::kModeAbsorber, nv::kIpVersion6);
    const int ipv4 = nvtest::FreeUdpLoopbackPort();
    SetRow(2, "ANY_ADDRESS", ipv4, nv::kProtocolUdp);  // ready: Start can be pressed
    MakePage();
    std::string dialog;
    CReceiver::s_RunConfigCnx = [&](CConfigCnx& d) {
        dialog = "IP Address after resolution: " + d.Value(IDC_CC_RESOLVED_VALUE)->text().toStdString() +
                 "\nIP Version: " + d.Value(IDC_CC_IPVERSION_VALUE)->text().toStdString();
        return int(QDialog::Rejected);
    };
    Click(page_->InterfaceButton(0));
    CReceiver::s_RunConfigCnx = {};
    EXPECT_EQ(dialog, "IP Address after resolution: Unspecified\nIP Version: IPv4");
    EXPECT_NE(page_->RowDescription(0).find(dialog), std::string::npos) << page_->RowDescription(0);
    Click(page_->StartButton());
    for (int row : {0, 1}) {
        EXPECT_EQ(Rt(row).Status.load(), RX_STATUS_NO_IPV6) << row;
        EXPECT_EQ(Rt(row).InUse.load(), 0) << row;
    }
    EXPECT_EQ(Rt(2).InUse.load(), 1);
    EXPECT_TRUE(nvtest::PortHeld(AF_INET, SOCK_DGRAM, ipv4));
    EXPECT_STREQ(nv::RxCnxStatusText(RX_STATUS_NO_IPV6, nv::kProtocolTcp), ::kNoIpv6RefusalText);
    for (int family : {AF_INET, AF_INET6}) {
        EXPECT_FALSE(nvtest::PortHeld(family, SOCK_STREAM, tcp)) << family;
        EXPECT_FALSE(nvtest::PortHeld(family, SOCK_DGRAM, udp)) << family;
    }
    Click(page_->StopButton());
}

TEST_F(ReceiverStart, RowsThatCannotTakePartShowWhyAndGetNoThread) {
    const int port = nvtest::FreeUdpLoopbackPort();
    SetRow(0, "ANY_ADDRESS", port, nv::kProtocolUdp);        // interface "Undefined"
    SetRow(1, "ANY_ADDRESS", port, nv::kProtocolUdp);        // the same port: refused
    SetRow(2, "ANY_ADDRESS", port + 1, nv::kProtocolSctp);   // refused, no thread
    SetRow(3, "ANY_ADDRESS", 0, nv::kProtocolUdp);           // not ready
    MakePage();
    Click(page_->StartButton());
    EXPECT_EQ(Rt(0).InUse.load(), 1);
    EXPECT_EQ(Rt(0).Active.load(), 1);
    EXPECT_EQ(Rt(1).Status.load(), RX_STATUS_PORT_USED);
    EXPECT_EQ(Rt(1).InUse.load(), 0);
    EXPECT_EQ(Rt(1).Active.load(), 0);
    EXPECT_EQ(Rt(2).InUse.load(), 0);
    EXPECT_EQ(Rt(2).Status.load(), RX_STATUS_SCTP_LIBRARY);
    EXPECT_EQ(Rt(2).Active.load(), 0);
    EXPECT_EQ(Rt(3).Status.load(), RX_STATUS_PORT_INVALID);
    EXPECT_EQ(Rt(3).InUse.load(), 0);
    // The receiving look: rows and Start disabled, Stop in the running
    // colours, the header tooltips empty.
    EXPECT_FALSE(page_->Address(0)->isEnabled());
    EXPECT_FALSE(page_->Port(0)->isEnabled());
    EXPECT_FALSE(page_->Protocol(0)->isEnabled());
    EXPECT_FALSE(page_->WorkingMode(0)->isEnabled());
    EXPECT_FALSE(page_->InterfaceButton(0)->isEnabled());
    EXPECT_FALSE(page_->StartButton()->isEnabled());
    EXPECT_TRUE(page_->StopButton()->isEnabled());
    EXPECT_EQ(page_->StopButton()->FaceColor(), 0xFCFCF8u);
    EXPECT_EQ(page_->StopButton()->TextColor(), 0x800000u);
    EXPECT_TRUE(page_->ToolText(33).isEmpty());
    EXPECT_FALSE(page_->ExportParamsButton()->isEnabled());
    page_->setFixedSize(page_->size());
    window_->adjustSize();
    Spin();
    // Each row names its protocol, the SCTP row too, and each refused row
    // shows why in its statistics row.
    for (int i : {0, 1, 3}) EXPECT_EQ(page_->Protocol(i)->currentText(), "UDP") << i;
    EXPECT_EQ(page_->Protocol(2)->currentText(), "SCTP");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page_->Protocol(2))->text(QAccessible::Value), "SCTP");
    EXPECT_EQ(page_->StatsList()->ReadableRow(1).whole, "Problem: the requested port is already used.");
    EXPECT_EQ(page_->StatsList()->ReadableRow(2).whole, "Problem: Error with the SCTP Library");
    EXPECT_EQ(page_->StatsList()->ReadableRow(3).whole, "Problem: the port number is invalid.");
    nvtest::SaveScreenshot(*page_, "CReceiver-receiving-refused-row");

    Click(page_->StopButton());
    // Every row back in use with status 0 (a row whose thread ends later
    // is then taken out by its thread).
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Rt(i).Status.load(), 0);
        if (i > 0) {
            EXPECT_EQ(Rt(i).InUse.load(), 1);
        }
        EXPECT_TRUE(page_->Address(i)->isEnabled());
    }
    EXPECT_TRUE(WaitFor([] { return Rt(0).Active.load() == 0; }));
    EXPECT_EQ(page_->m_bReceiving, 0);
    EXPECT_EQ(g_ReceiverIdle.load(), 1);
    EXPECT_EQ(page_->ToolText(33).toStdString(), "Click to copy the IP address from connection #01 to all connections");
    EXPECT_EQ(page_->ToolText(34).toStdString(), "Click to change the port number easily");
    EXPECT_EQ(page_->ToolText(35).toStdString(), "Click to select the same protocol for all connections");
    EXPECT_TRUE(page_->StartButton()->isEnabled());
    EXPECT_FALSE(page_->StopButton()->isEnabled());
    // An immediate restart binds the port again (the old thread is waited for).
    Click(page_->StartButton());
    EXPECT_EQ(Rt(0).Active.load(), 1);
    EXPECT_EQ(Rt(0).Status.load(), 0);
    Click(page_->StopButton());
}

TEST_F(ReceiverStart, WithoutAReadyRowTheStartStillReceivesUntilStop) {
    MakePage();  // every row Disable
    EXPECT_FALSE(page_->StartButton()->isEnabled());
    page_->AutoStartReceiving();  // nothing ready: nothing happens
    EXPECT_EQ(page_->m_bReceiving, 0);
    page_->OnStartReceiving();
    EXPECT_EQ(page_->m_bReceiving, 1);
    EXPECT_TRUE(readiness_.IsReceiverPageReceiving());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Rt(i).InUse.load(), 0);
        EXPECT_EQ(Rt(i).Status.load(), RX_STATUS_DISABLED);
    }
    EXPECT_TRUE(page_->StopButton()->isEnabled());
    page_->OnStopReceiving();
    EXPECT_FALSE(readiness_.IsReceiverPageReceiving());
}

// A clock that jumps 5 seconds at every reading.
class JumpingClock : public nv::Clock {
public:
    uint64_t NowMs() const override { return now_.fetch_add(5000) + 5000; }

private:
    mutable std::atomic<uint64_t> now_{1'000'000};
};

TEST_F(ReceiverStart, AnAcknowledgeAfterFourSecondsLeavesTheRowOut) {
    SetRow(0, "ANY_ADDRESS", nvtest::FreeUdpLoopbackPort(), nv::kProtocolUdp);
    MakePage();
    nvtest::TraceCapture trace(1);
    JumpingClock clock;
    nv::InstallClock(&clock);
    page_->OnStartReceiving();
    nv::InstallClock(nullptr);
    EXPECT_EQ(Rt(0).InUse.load(), 0);
    EXPECT_NE(trace.Lines().find("Start acknowledge timeout for recv cnx 1"), std::string::npos) << trace.Lines();
    page_->OnStopReceiving();
}

TEST_F(ReceiverStart, ThePageEndsWhileATcpConnectionIsOpen) {
    const int port = nvtest::FreeLoopbackPort();
    SetRow(0, "ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeEchoer, nv::kIpVersion4);
    MakePage();
    Click(page_->StartButton());
    TcpClient client(false, port);
    ASSERT_TRUE(client.ok());
    client.Send(100);
    ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
    window_.reset();  // the page joins its threads as it goes
    EXPECT_EQ(pCReceiver, nullptr);
    EXPECT_EQ(g_Receiving.load(), 0);
    // No thread is left: a new listener binds the same port at once.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
}

// The first port an ordinary user may bind here.
int FirstFreePort() {
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int start = 1024;
    in >> start;
    return start;
}

// An ordinary user's rows on ports below the first unprivileged one: the
// bind is refused for want of privileges, and the rows say so and what to do
// instead of "the requested port is already used" (nothing listens there).
TEST_F(ReceiverStart, LowPortReasonShowsOnTheRowsOfAnOrdinaryUser) {
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    const int first = FirstFreePort();
    if (first <= 81) GTEST_SKIP() << "every user may use ports 80 and 81 here";
    SetRow(0, "ANY_ADDRESS", 80, nv::kProtocolUdp);
    SetRow(1, "ANY_ADDRESS", 81, nv::kProtocolTcp);
    SetRow(2, "ANY_ADDRESS", nvtest::FreeUdpLoopbackPort(), nv::kProtocolUdp);  // receives: its figures show
    MakePage();
    {
        nvtest::ActingAs as(*user);
        ASSERT_TRUE(as.ok());
        Click(page_->StartButton());
        ASSERT_TRUE(WaitFor([] {
            return Rt(0).Status.load() == RX_STATUS_PORT_PRIVILEGED && Rt(1).Status.load() == RX_STATUS_PORT_PRIVILEGED;
        }));
        Spin();
        const std::string f = std::to_string(first);
        const QString text =
            QString::fromStdString("Problem: ports below " + f + " need privileges (use " + f + " or above).");
        for (int i : {0, 1}) {
            ASSERT_TRUE(WaitFor([&] {
                Spin(1);
                return page_->StatsList()->ReadableRow(i).whole == text;
            })) << i << " " << page_->StatsList()->ReadableRow(i).whole.toStdString();
        }
    }
    // The picture as root: the build's folder is not the user's.
    nvtest::SaveScreenshot(*page_, "CReceiver-receiving-low-ports");
    Click(page_->StopButton());
}

// File-mode rows whose data file cannot be created (a folder the user may
// not write, a folder that is missing): no thread, the row shows "creation
// failed" with the system's reason, and a box names the file and the reason.
// The TCP row never listens, so a sender is refused at its connect.
TEST_F(ReceiverStart, ADataFileThatCannotBeCreatedShowsWhyOnItsRow) {
    std::string why;
    const auto user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    nvtest::TempDir dir;
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
    nvtest::HandOver(dir.path(), *user);
    // The locked folder stays root's (when the tests run as root) or loses its
    // write right (as an ordinary user).
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "locked").c_str(), 0, 0), 0);
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read |
                                                         std::filesystem::perms::group_exec |
                                                         std::filesystem::perms::others_exec);
    } else {
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    }
    const int udpPort = nvtest::FreeUdpLoopbackPort();
    const int tcpPort = nvtest::FreeLoopbackPort();
    const std::string locked = (dir / "locked" / "rx.bin").string();
    const std::string missing = (dir / "missing" / "rx.bin").string();
    SetRow(0, "ANY_ADDRESS", udpPort, nv::kProtocolUdp, nv::kModeAbsorberFile);
    nv::CopyToField(g_Context.ReceiverCnx[0].DataFileName, locked);
    SetRow(1, "ANY_ADDRESS", tcpPort, nv::kProtocolTcp, nv::kModeEchoerFile);
    nv::CopyToField(g_Context.ReceiverCnx[1].DataFileName, missing);
    SetRow(2, "ANY_ADDRESS", nvtest::FreeUdpLoopbackPort(), nv::kProtocolUdp);  // receives: its figures show
    MakePage();
    {
        nvtest::ActingAs as(*user);
        ASSERT_TRUE(as.ok());
        Click(page_->StartButton());
        EXPECT_EQ(Rt(0).Status.load(), RX_STATUS_CREATION_FAILED);
        EXPECT_EQ(Rt(1).Status.load(), RX_STATUS_CREATION_FAILED);
        EXPECT_FALSE(TcpClient(false, tcpPort).ok()) << "a row without its file does not listen";
        const struct {
            int row;
            const char* reason;
        } rows[] = {{0, "Permission denied"}, {1, "No such file or directory"}};
        for (const auto& r : rows) {
            const QString text = QString("Problem: creation failed (%1).").arg(r.reason);
            ASSERT_TRUE(WaitFor([&] {
                Spin(1);
                return page_->StatsList()->ReadableRow(r.row).whole == text;
            })) << r.row << " " << page_->StatsList()->ReadableRow(r.row).whole.toStdString();
        }
    }
    // The picture as root: the build's folder is not the user's.
    nvtest::SaveScreenshot(*page_, "CReceiver-receiving-file-not-created");
    Click(page_->StopButton());
    ASSERT_TRUE(WaitFor([&] {
        Spin(1);
        return boxes_.shown().size() >= 2;
    }));
    const auto shown = boxes_.shown();
    EXPECT_EQ(shown[0].text.toStdString(),
              "Can't create destination file '" + locked + "' (Permission denied) - connection aborted");
    EXPECT_EQ(shown[1].text.toStdString(),
              "Can't create destination file '" + missing + "' (No such file or directory) - connection aborted");
}

}  // namespace
