// A person's path to IPv6 on one computer: on the sender parameters tab of
// the real main dialog, row #02 aimed at ::1, the loopback interface chosen
// in the real address dialog, the row started from the statistics tab, and
// what it sends counted at the far end on ::1 (UDP, TCP) or by its echo
// replies (ICMP).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/connection/config_cnx.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"

namespace {

using namespace shelltest;

constexpr int kRow = 1;  // row #02
constexpr uint32_t kPackets = 20;
constexpr int kSize = 200;

// A socket of the test on [::1] and a port the system picks: UDP datagrams
// or the bytes of every TCP connection, counted by a thread of its own.
class Ipv6Far {
public:
    explicit Ipv6Far(bool tcp) : tcp_(tcp) {
        fd_ = socket(AF_INET6, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && (!tcp || listen(fd_, 4) == 0) &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin6_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~Ipv6Far() {
        stop_ = true;
        thread_.join();
        if (peer_ >= 0) close(peer_);
        close(fd_);
    }
    int port() const { return port_; }
    long datagrams() const { return datagrams_.load(); }
    long bytes() const { return bytes_.load(); }

private:
    void Run() {
        char buf[70000];
        while (!stop_) {
            const int fd = peer_ >= 0 ? peer_ : fd_;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            if (tcp_ && peer_ < 0) {
                peer_ = accept(fd_, nullptr, nullptr);
                continue;
            }
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                if (tcp_ && n == 0) {
                    close(peer_);
                    peer_ = -1;
                }
                continue;
            }
            bytes_ += n;
            ++datagrams_;
        }
    }
    bool tcp_;
    int fd_ = -1;
    int peer_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> datagrams_{0}, bytes_{0};
    std::thread thread_;
};

// Whether this user may send ICMPv6 echo requests (raw or ping socket).
bool Icmpv6Allowed() {
    for (int type : {SOCK_RAW, SOCK_DGRAM}) {
        const int fd = socket(AF_INET6, type | SOCK_CLOEXEC, IPPROTO_ICMPV6);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}

// What a person does in a field: select its text and type over it.
void TypeInto(QLineEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
}

class LoopbackIpv6E2E : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        ResetWorld(app_);
        nv::SetMessageSink(&messages_);
    }
    void TearDown() override {
        CSenderParameters::s_RunConfigCnx = {};
        nv::StopAllSendCnxAndWait(20'000);
        nv::SetMessageSink(nullptr);
    }

    // The row as a packets generator of the protocol, before the dialog opens.
    static void PrepareRow(int protocol) {
        CnxParameters& r = g_Context.SenderCnx[kRow];
        r.Protocol = protocol;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = kPackets;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = kSize;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = protocol == nv::kProtocolIcmp ? 2000 : 1;  // ICMP: how long a reply may take
    }
    void OpenMainDialog() {
        ASSERT_TRUE(ShowActiveAndStart(pages_, dlg_, app_));
        params_ = qobject_cast<CSenderParameters*>(dlg_.Page(PageSlot::SenderParameters));
        stats_ = qobject_cast<CSenderStatistics*>(dlg_.Page(PageSlot::SenderStatistics));
        ASSERT_NE(params_, nullptr);
        ASSERT_NE(stats_, nullptr);
        dlg_.tabControl()->setCurrentIndex(0);
        Spin(5);
    }
    // ::1 typed into the row, the port too unless the row is ICMP.
    void AimRow(int port) {
        CACEdit* dest = params_->Destination(kRow);
        TypeInto(dest, "::1");
        dest->m_SuggestionList.hide();
        if (port > 0) TypeInto(params_->Port(kRow), std::to_string(port).c_str());
        QTest::keyClick(dest, Qt::Key_Tab);
        Spin(5);
    }
    // The interface button, the loopback entry picked with the keys in the
    // dialog's list, OK. The address the dialog shows.
    QString ChooseLoopbackInterface() {
        QString shown;
        bool offered = false;
        CSenderParameters::s_RunConfigCnx = [&](CConfigCnx& d) {
            d.open();
            Spin(5);
            offered = PickByKeys(d.InterfaceList(), "lo (");
            Spin(5);
            shown = d.AddressValue()->text();
            SaveShot(&d, "CConfigCnx-loopback-ipv6");
            QTest::mouseClick(d.OkButton(), Qt::LeftButton);
            return d.result();
        };
        QTest::mouseClick(params_->InterfaceButton(kRow), Qt::LeftButton);
        Spin(5);
        EXPECT_TRUE(offered) << "the loopback interface is not offered";
        return shown;
    }
    void StartRowFromTheStatisticsTab() {
        dlg_.tabControl()->setCurrentIndex(1);
        Spin(5);
        CxSkinButton* start = stats_->StartButton(kRow);
        ASSERT_TRUE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
    }

    CNetvolleyAppData app_;
    nv::RecordingMessageSink messages_;
    ShellPages pages_;
    CNetvolleyDlg dlg_;
    CSenderParameters* params_ = nullptr;
    CSenderStatistics* stats_ = nullptr;
};

TEST_P(LoopbackIpv6E2E, ARowToColonColonOneRunsOverTheLoopbackInterfaceChosenInTheDialog) {
    const int protocol = GetParam();
    const bool icmp = protocol == nv::kProtocolIcmp;
    if (icmp && !Icmpv6Allowed()) GTEST_SKIP() << "this user may open neither a raw nor a ping ICMPv6 socket";
    Ipv6Far far(protocol == nv::kProtocolTcp);
    ASSERT_GT(far.port(), 0);
    PrepareRow(protocol);
    OpenMainDialog();
    if (HasFatalFailure()) return;
    AimRow(icmp ? 0 : far.port());
    EXPECT_EQ(ChooseLoopbackInterface(), "::1");
    const std::string chosen(nv::FieldText(g_Context.SenderCnx[kRow].Interface));
    EXPECT_EQ(chosen.rfind("lo (", 0), 0u) << chosen;
    EXPECT_NE(chosen.find("IPv6 Address: ::1)"), std::string::npos) << chosen;
    EXPECT_TRUE(messages_.shown().empty());

    StartRowFromTheStatisticsTab();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(nv::WaitSendThreadEnd(kRow, 30'000));
    const CnxRuntime& rt = g_RuntimeStatistics.Cnx[kRow];
    if (icmp) {
        EXPECT_TRUE(WaitFor([&] { return rt.RxPackets.load() == kPackets; }))
            << rt.RxPackets.load() << " replies, status " << rt.StatusText();
    } else if (protocol == nv::kProtocolTcp) {
        EXPECT_TRUE(WaitFor([&] { return far.bytes() == long(kPackets) * kSize; })) << far.bytes();
    } else {
        EXPECT_TRUE(WaitFor([&] { return far.datagrams() == long(kPackets); })) << far.datagrams();
    }
    EXPECT_EQ(rt.TxPackets.load(), kPackets) << rt.StatusText();
    EXPECT_TRUE(messages_.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, LoopbackIpv6E2E,
                         ::testing::Values(nv::kProtocolUdp, nv::kProtocolTcp, nv::kProtocolIcmp),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == nv::kProtocolUdp ? "Udp" : p.param == nv::kProtocolTcp ? "Tcp" : "Icmp";
                         });

}  // namespace
