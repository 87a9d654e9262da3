// A person's path through the traffic generator parameters of one connection:
// on the sender parameters tab of the real main dialog, "Parameters #03" set
// to a packets generator, then the row started towards this test's UDP socket;
// and the text a law row that names no law shows when it is started.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/shell_pages.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"

namespace {

using namespace shelltest;

// A plain UDP socket on a free loopback port; a thread of its own keeps every
// datagram with the TOS byte it came with.
class TosSink {
public:
    TosSink() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int big = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        int one = 1;
        setsockopt(fd_, IPPROTO_IP, IP_RECVTOS, &one, sizeof one);
        port_ = nvtest::BindLoopback(fd_);
        thread_ = std::thread([this] { Run(); });
    }
    ~TosSink() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    std::size_t count() {
        std::lock_guard<std::mutex> g(lock_);
        return datagrams_.size();
    }
    std::vector<std::pair<std::string, int>> datagrams() {
        std::lock_guard<std::mutex> g(lock_);
        return datagrams_;
    }

private:
    void Run() {
        std::vector<char> buf(70000);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char control[128];
            iovec iov{buf.data(), buf.size()};
            msghdr m{};
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(fd_, &m, 0);
            if (n < 0) continue;
            int tos = -1;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) tos = *CMSG_DATA(c);
            std::lock_guard<std::mutex> g(lock_);
            datagrams_.emplace_back(std::string(buf.data(), static_cast<std::size_t>(n)), tos);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::pair<std::string, int>> datagrams_;
    std::thread thread_;
};

// What a person does in a field: select its text and type over it.
void TypeInto(CMyEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
}

// A click on a radio button's indicator.
void ClickRadio(QWidget* radio) {
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(7, radio->height() / 2));
}

class TrafficParametersE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        ResetWorld(app_);
        nv::SetMessageSink(&messages_);
        nv::params::InstallTrafficParameterDialogs();
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        nv::params::SetUnitaryRunner({});
        nv::SetMessageSink(nullptr);
    }

    // The main dialog with its pages, started up, on the sender parameters tab.
    void OpenMainDialog() {
        ASSERT_TRUE(ShowActiveAndStart(pages_, dlg_, app_));
        params_ = qobject_cast<CSenderParameters*>(dlg_.Page(PageSlot::SenderParameters));
        stats_ = qobject_cast<CSenderStatistics*>(dlg_.Page(PageSlot::SenderStatistics));
        ASSERT_NE(params_, nullptr);
        ASSERT_NE(stats_, nullptr);
        dlg_.tabControl()->setCurrentIndex(0);
        Spin(5);
    }
    // Row #03 aimed at 127.0.0.1 and port, typed in as a person would.
    void AimRow(int port) {
        CACEdit* dest = params_->Destination(2);
        dest->setFocus();
        dest->selectAll();
        QTest::keyClicks(dest, "127.0.0.1");
        dest->m_SuggestionList.hide();
        TypeInto(params_->Port(2), std::to_string(port).c_str());
        Spin(5);
    }
    void StartRowFromTheStatisticsTab() {
        dlg_.tabControl()->setCurrentIndex(1);
        Spin(5);
        CxSkinButton* start = stats_->StartButton(2);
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

TEST_F(TrafficParametersE2E, APacketsGeneratorSetInTheDialogIsWhatTheRowSends) {
    TosSink sink;
    g_Context.SenderCnx[2].Protocol = nv::kProtocolUdp;
    g_Context.SenderCnx[2].Generator.GeneratorType = GENERATOR_LAW;
    OpenMainDialog();
    AimRow(sink.port());
    EXPECT_EQ(params_->GeneratorType(2)->text(), "Law");

    bool ran = false;
    nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
        ran = true;
        d.open();
        Spin(5);
        EXPECT_EQ(d.windowTitle().toStdString(),
                  "Netvolley V2 Zentrel - Traffic Generator Parameters for the Unitary Mode (connection #03)");
        ClickRadio(d.Control(IDC_UNI_TYPE_PACKETS));
        TypeInto(d.Field(IDC_UNI_PACKETS_NUMBER), "500");
        ClickRadio(d.Control(IDC_UNI_FILL_FIXED_RADIO));
        TypeInto(d.Field(IDC_UNI_FILL_FIXED), "41");
        ClickRadio(d.Control(IDC_UNI_SIZE_FIXED_RADIO));
        TypeInto(d.Field(IDC_UNI_SIZE_FIXED), "1000");
        ClickRadio(d.Control(IDC_UNI_DELAY_FIXED_RADIO));
        TypeInto(d.Field(IDC_UNI_DELAY_FIXED), "1");
        ClickRadio(d.Control(IDC_UNI_RTT_YES));
        TypeInto(d.Field(IDC_UNI_DSCP), "2E");
        Spin(5);
        SaveShot(&d, "CParameterUnitary-sender-udp-generator");
        auto* ok = qobject_cast<QAbstractButton*>(d.Control(IDOK));
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    QTest::mouseClick(params_->Parameters(2), Qt::LeftButton);
    ASSERT_TRUE(ran);
    Spin(5);
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_EQ(params_->GeneratorType(2)->text(), "Generator");
    const GeneratorParameters& g = g_Context.SenderCnx[2].Generator;
    EXPECT_EQ(g.GeneratorType, GENERATOR_PACKETS);
    EXPECT_EQ(g.PacketsNumber, 500u);
    EXPECT_EQ(g.Dscp, 0x2E);

    StartRowFromTheStatisticsTab();
    EXPECT_TRUE(WaitFor([&] { return sink.count() >= 500; }));
    EXPECT_TRUE(nv::WaitSendThreadEnd(2, 30'000));
    Spin(5);
    const auto got = sink.datagrams();
    ASSERT_EQ(got.size(), 500u);
    for (std::size_t k = 0; k < got.size(); ++k) {
        const std::string& d = got[k].first;
        ASSERT_EQ(d.size(), 1000u) << "datagram " << k;
        EXPECT_EQ(got[k].second, 0xB8) << "datagram " << k;
        ASSERT_EQ(d.find_first_not_of('\x41', 14), std::string::npos) << "datagram " << k;
    }
}

TEST_F(TrafficParametersE2E, ALawRowNamingNoLawShowsWhyItDidNotStart) {
    TosSink sink;
    // As a context saved with no law selected holds it.
    g_Context.SenderCnx[2].Protocol = nv::kProtocolUdp;
    g_Context.SenderCnx[2].Generator.GeneratorType = GENERATOR_LAW;
    g_Context.SenderCnx[2].Generator.VolumeLawIndex = -1;
    OpenMainDialog();
    AimRow(sink.port());

    StartRowFromTheStatisticsTab();
    EXPECT_TRUE(nv::WaitSendThreadEnd(2, 30'000));
    ASSERT_TRUE(WaitFor([&] { return stats_->StartButton(2)->text() == QStringLiteral("Start #03"); }));
    stats_->RefreshAllCnx(true);
    Spin(5);
    const CnxRuntime& r = g_RuntimeStatistics.Cnx[2];
    EXPECT_EQ(r.StatusText(), LoadStringText(253));
    EXPECT_EQ(r.StatusShown.load(), 1);
    EXPECT_EQ(r.TxPackets.load(), 0u);
    EXPECT_EQ(sink.count(), 0u);
    SaveShot(stats_, "CSenderStatistics-no-volume-law");
}

}  // namespace
