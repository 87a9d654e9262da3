// A person's path through the traffic generator parameters of one connection:
// on the sender parameters tab of the real main dialog, "Parameters #03" set
// to a packets generator, then the row started towards this test's UDP socket;
// the text a law row that names no law shows when it is started; a delay law
// deleted in the law editor (the row that used it refused, a row using a
// later law keeping its gaps); random sizes over the whole of their range.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/parameters/dialog_hooks.h"
#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_list.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/tool_tip.h"

namespace {

using namespace shelltest;

// A plain UDP socket on a free loopback port; a thread of its own keeps every
// datagram with the TOS byte it came with.
class TosSink {
public:
    TosSink() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int big = 16 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);  // past the system's cap where allowed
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
    // The mean gap between the arrivals from the first on (ms).
    double MeanGapMs(std::size_t from) {
        std::lock_guard<std::mutex> g(lock_);
        if (arrivals_.size() < from + 2) return -1;
        const auto span = arrivals_.back() - arrivals_[from];
        return std::chrono::duration<double, std::milli>(span).count() / double(arrivals_.size() - from - 1);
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
            arrivals_.push_back(std::chrono::steady_clock::now());
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::pair<std::string, int>> datagrams_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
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
        nv::params::SetLawEditorRunner({});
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
    // A row (#03 unless told) aimed at 127.0.0.1 and port, typed in as a
    // person would.
    void AimRow(int port, int row = 2) {
        CACEdit* dest = params_->Destination(row);
        dest->setFocus();
        dest->selectAll();
        QTest::keyClicks(dest, "127.0.0.1");
        dest->m_SuggestionList.hide();
        TypeInto(params_->Port(row), std::to_string(port).c_str());
        Spin(5);
    }
    void StartRowFromTheStatisticsTab(int row = 2) {
        dlg_.tabControl()->setCurrentIndex(1);
        Spin(5);
        CxSkinButton* start = stats_->StartButton(row);
        ASSERT_TRUE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
    }
    // Starts the row and waits for its end, its Start button back.
    void RunRow(int row) {
        StartRowFromTheStatisticsTab(row);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(nv::WaitSendThreadEnd(row, 30'000));
        const QString idle = QString::asprintf("Start #%2.2d", row + 1);
        ASSERT_TRUE(WaitFor([&] { return stats_->StartButton(row)->text() == idle; }));
        stats_->RefreshAllCnx(true);
        Spin(5);
    }
    // The parameters dialog opened, and its Edit... of the delay laws clicked.
    static void EditDelayLaws(CParameterUnitary& d) {
        d.open();
        Spin(5);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(d.Control(IDC_UNI_EDIT_DELAY_LAWS)), Qt::LeftButton);
        Spin(5);
    }
    // Entry `at` of the law editor's list clicked and deleted, its box
    // answered Yes.
    void DeleteLawEntry(CSaisieLoiSecondEd& ed, int at) {
        gxListCtrl* list = ed.lawList();
        const QRect item = list->visualItemRect(list->topLevelItem(at));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        EXPECT_EQ(list->GetSelectedRow(), at);
        messages_.QueueAnswer(nv::MessageAnswer::Yes);
        QTest::mouseClick(ed.findChild<QPushButton*>("IDC_LAW_DELETE"), Qt::LeftButton);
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

// The tooltip that the pointer resting over a control shows ("" when none).
QString TipOver(QWidget* w) {
    return nvtest::ToolTipAt(w, w->rect().center());
}

// Stored values wider than their fields, which the fields refuse: a port of
// 2147483647 on the sender page and a packet size of 1000000 in the traffic
// parameters: each field shows its value's start, marked as cut (never a
// shorter number that the field would take), and its tooltip gives it whole.
TEST_F(TrafficParametersE2E, AStoredValueWiderThanItsFieldCanBeReadWhole) {
    CnxParameters& sized = g_Context.SenderCnx[0];
    sized.Protocol = nv::kProtocolTcp;
    sized.Generator.GeneratorType = GENERATOR_PACKETS;
    sized.Generator.SizeMode = MODE_FIXED;
    sized.Generator.SizeFixed = 1000000;
    g_Context.SenderCnx[1].Port = 2147483647;
    OpenMainDialog();
    CMyEdit* port = params_->Port(1);
    EXPECT_EQ(port->text().toStdString(), "2147483647");
    EXPECT_EQ(port->cursorPosition(), 0) << "the field shows the value's start";
    EXPECT_TRUE(port->TextCutShort());
    EXPECT_EQ(TipOver(port).toStdString(), "2147483647");
    EXPECT_EQ(TipOver(params_->Port(0)).toStdString(), "") << "a value that fits has no tooltip";
    SaveShot(params_, "CSenderParameters-port-wider-than-its-field");

    bool ran = false;
    nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
        ran = true;
        d.open();
        Spin(5);
        CMyEdit* size = d.Field(IDC_UNI_SIZE_FIXED);
        EXPECT_EQ(size->text().toStdString(), "1000000");
        EXPECT_TRUE(size->m_bShownInvalid);
        EXPECT_TRUE(size->TextCutShort());
        EXPECT_EQ(TipOver(size).toStdString(), "1000000");
        SaveShot(&d, "CParameterUnitary-size-wider-than-its-field");
        d.reject();
        return d.result();
    });
    QTest::mouseClick(params_->Parameters(0), Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(g_Context.SenderCnx[0].Generator.SizeFixed, 1000000);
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

// A UDP packets generator row whose delays come from a delay law.
void LawDelayRow(int row, int32_t law, uint32_t packets) {
    GeneratorParameters& g = g_Context.SenderCnx[row].Generator;
    g_Context.SenderCnx[row].Protocol = nv::kProtocolUdp;
    g.GeneratorType = GENERATOR_PACKETS;
    g.PacketsNumber = packets;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 100;
    g.RttOption = 0;
    g.UseMeanThroughput = 0;
    g.UsePacketRate = 0;
    g.DelayMode = MODE_LAW;
    g.DelayLawIndex = law;
}

void AddDelayLaw(int at, const char* name, double alpha, double beta) {
    LawEntry& e = g_Context.DelayLaws[at];
    std::memset(&e, 0, sizeof e);
    nv::CopyToField(e.Name, name);
    e.Generator.Type = LAW_UNIFORM;
    e.Generator.A = alpha;
    e.Generator.B = beta;
}

TEST_F(TrafficParametersE2E, ADelayLawDeletedInTheEditorLeavesItsRowRefusedAndMovesLaterLawsRowsWithThem) {
    // Delay laws 0 to 3 as a new context has them, then "D5" (40 to 45 ms)
    // and "D6" (80 to 85 ms). Row #03 draws from law 3, row #04 from D5.
    AddDelayLaw(4, "D5", 40, 45);
    AddDelayLaw(5, "D6", 80, 85);
    LawDelayRow(2, 3, 50);
    LawDelayRow(3, 4, 5);
    TosSink own, later;
    OpenMainDialog();
    AimRow(own.port(), 2);
    AimRow(later.port(), 3);

    // Before: row #04's gaps are D5's.
    RunRow(3);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(later.count(), 5u);
    const double before = later.MeanGapMs(0);
    EXPECT_GE(before, 38.0);
    EXPECT_LT(before, 75.0);

    // Parameters #03, Edit... of its delay laws: its own law (the fourth)
    // deleted, Save, OK; then OK in the parameters.
    bool edited = false;
    nv::params::SetLawEditorRunner([&](CSaisieLoiSecondEd& ed) {
        ed.open();
        Spin(5);
        EXPECT_EQ(ed.m_nTableKind, LAW_TABLE_DELAY);
        DeleteLawEntry(ed, 3);
        EXPECT_EQ(ed.lawList()->GetItemCount(), 5);
        QTest::mouseClick(ed.saveButton(), Qt::LeftButton);
        QTest::mouseClick(ed.findChild<QPushButton*>("IDC_LAW_OK"), Qt::LeftButton);
        edited = true;
        return ed.result();
    });
    nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
        EditDelayLaws(d);
        auto* delayLaws = qobject_cast<QComboBox*>(d.Control(IDC_UNI_DELAY_LAW));
        EXPECT_EQ(delayLaws->currentIndex(), -1) << "the row's law is gone";
        auto* ok = qobject_cast<QAbstractButton*>(d.Control(IDOK));
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(params_->Parameters(2), Qt::LeftButton);
    ASSERT_TRUE(edited);
    Spin(5);
    EXPECT_STREQ(g_Context.DelayLaws[3].Name, "D5");
    EXPECT_EQ(g_Context.SenderCnx[2].Generator.DelayLawIndex, -1);
    EXPECT_EQ(g_Context.SenderCnx[3].Generator.DelayLawIndex, 3) << "row #04 follows D5";

    // Row #03 is refused at its start and sends nothing.
    RunRow(2);
    ASSERT_FALSE(HasFatalFailure());
    const CnxRuntime& r = g_RuntimeStatistics.Cnx[2];
    EXPECT_EQ(r.StatusText(), "Connection failed: no delay law is selected for this connection.");
    EXPECT_EQ(r.TxPackets.load(), 0u);
    EXPECT_EQ(own.count(), 0u);

    // Row #04 keeps D5's gaps.
    RunRow(3);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(later.count(), 10u);
    const double after = later.MeanGapMs(5);
    EXPECT_GE(after, 38.0);
    EXPECT_LT(after, 75.0);
}

// A law deleted while a row draws from it: the row keeps its gaps until it
// ends (its next start is refused), never sending the rest back to back.
TEST_F(TrafficParametersE2E, ARowWhoseLawIsDeletedWhileItRunsKeepsItsGapsToItsEnd) {
    AddDelayLaw(4, "D5", 40, 45);
    AddDelayLaw(5, "D6", 80, 85);
    LawDelayRow(2, 4, 40);
    LawDelayRow(3, 5, 5);
    TosSink own;
    OpenMainDialog();
    AimRow(own.port(), 2);
    StartRowFromTheStatisticsTab(2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitFor([&] { return own.count() >= 5; }));

    // Parameters #04 (idle), Edit... of its delay laws: D5, row #03's law,
    // deleted, Save, OK; then OK in the parameters.
    std::size_t atDeletion = 0;
    bool edited = false;
    nv::params::SetLawEditorRunner([&](CSaisieLoiSecondEd& ed) {
        ed.open();
        Spin(5);
        DeleteLawEntry(ed, 4);
        QTest::mouseClick(ed.saveButton(), Qt::LeftButton);
        atDeletion = own.count();
        QTest::mouseClick(ed.findChild<QPushButton*>("IDC_LAW_OK"), Qt::LeftButton);
        edited = true;
        return ed.result();
    });
    nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
        EditDelayLaws(d);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(d.Control(IDOK)), Qt::LeftButton);
        return d.result();
    });
    dlg_.tabControl()->setCurrentIndex(0);
    Spin(5);
    QTest::mouseClick(params_->Parameters(3), Qt::LeftButton);
    ASSERT_TRUE(edited);
    EXPECT_EQ(g_Context.SenderCnx[2].Generator.DelayLawIndex, -1);
    ASSERT_LT(atDeletion, 35u) << "the row ended before the deletion";

    EXPECT_TRUE(nv::WaitSendThreadEnd(2, 30'000));
    ASSERT_EQ(own.count(), 40u);
    EXPECT_GE(own.MeanGapMs(atDeletion), 38.0) << "the packets after the deletion went out back to back";

    // Its next start is refused.
    RunRow(2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(g_RuntimeStatistics.Cnx[2].StatusText(), "Connection failed: no delay law is selected for this connection.");
    EXPECT_EQ(own.count(), 40u);
}

TEST_F(TrafficParametersE2E, RandomSizesSpanTheirWholeRangeAtTheSink) {
    struct Range {
        int32_t min, max;
        uint32_t packets;
    };
    // Ranges wider than 32,768 sizes, and one within it (drawn as before).
    const Range ranges[] = {{15, 65507, 200}, {30000, 65507, 200}, {100, 104, 50}};
    TosSink sinks[3];
    for (int k = 0; k < 3; ++k) {
        GeneratorParameters& g = g_Context.SenderCnx[k].Generator;
        g_Context.SenderCnx[k].Protocol = nv::kProtocolUdp;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = ranges[k].packets;
        g.SizeMode = MODE_RANDOMIZED;
        g.SizeRandomMin = ranges[k].min;
        g.SizeRandomMax = ranges[k].max;
        g.RttOption = 0;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 2;
    }
    OpenMainDialog();
    for (int k = 0; k < 3; ++k) AimRow(sinks[k].port(), k);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(ranges[k].min);
        RunRow(k);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitFor([&] { return sinks[k].count() >= ranges[k].packets; }));
        const auto got = sinks[k].datagrams();
        ASSERT_EQ(got.size(), ranges[k].packets);
        std::size_t low = SIZE_MAX, high = 0;
        double sum = 0;
        for (const auto& d : got) {
            low = std::min(low, d.first.size());
            high = std::max(high, d.first.size());
            sum += double(d.first.size());
        }
        EXPECT_GE(low, std::size_t(ranges[k].min));
        EXPECT_LE(high, std::size_t(ranges[k].max - 1)) << "the maximum is never drawn";
        const double span = ranges[k].max - ranges[k].min;
        // Every size as likely: the largest near the top, the mean near the
        // middle (four standard deviations of the mean either side).
        EXPECT_GE(double(high), ranges[k].max - 1 - span * 0.05);
        const double mean = sum / double(got.size()), middle = ranges[k].min + (span - 1) / 2;
        EXPECT_NEAR(mean, middle, 4 * span / std::sqrt(12.0 * double(got.size())));
    }
}

}  // namespace
