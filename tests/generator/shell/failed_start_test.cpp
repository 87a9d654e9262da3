// A person's path to a row that cannot send its first packet: the row set in
// the context, the real main dialog, a click on its Start button. The row
// shows why in the failure colour, the armed sender export gets its ERROR
// line, and nothing reaches this test's socket.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "generator/config/context_defaults.h"
#include "generator/config/law_rules.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "generator/engine/sending/law_choice_rule.h"
#include "generator/engine/sending/packet_size_rule.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/scenario/auto_stats_page.h"
#include "generator/resources/string_table.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/eventlog/event_log.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/ui/qtext.h"
#include "tests/generator/controls/pixels.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"
#include "tests/support/trace_capture.h"

namespace {

using namespace shelltest;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of the export that begin with head and end with tail.
int CountLines(const std::string& file, const std::string& head, const std::string& tail) {
    int n = 0;
    for (std::size_t at = 0; at < file.size();) {
        std::size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        if (line.rfind(head, 0) == 0 && line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            ++n;
        at = end + 1;
    }
    return n;
}

class FailedStart : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        sink_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        port_ = nvtest::BindLoopback(sink_);
        ASSERT_GT(port_, 0);
        export_ = home_.home() / "sender-export.txt";
        ExportedUdpRow(export_, 10);
        g_Context.SenderCnx[0].Port = port_;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        CloseDialog();
        CloseExportFile(nv::SenderExportFile());
        close(sink_);
    }
    CSenderStatistics* Stats() { return qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics)); }
    int Received() {
        char buf[70000];
        int n = 0;
        while (recv(sink_, buf, sizeof buf, MSG_DONTWAIT) >= 0) ++n;
        return n;
    }

    nvtest::PrivateHome home_;
    std::filesystem::path export_;
    int sink_ = -1;
    int port_ = 0;
};

TEST_F(FailedStart, ARowWhoseSizesCannotBeSentShowsWhyAndExportsItsErrorLine) {
    struct Case {
        const char* what;
        int protocol;
        std::function<void(GeneratorParameters&)> set;
        const char* text;   // the row's status text
        const char* error;  // the end of its ERROR line
    };
    const Case cases[] = {
        {"fixed 65,508 with headers", nv::kProtocolUdp,
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_FIXED;
             g.SizeFixed = 65508;
             g.RttOption = 1;
         },
         "Connection failed: the packet size 65508 is out of range (15 to 65507).",
         "\tNetVo:Packet size 65508 invalid for cnx 1\r"},
        // A TCP row's largest size is the largest data size its field takes.
        {"fixed 65,536 over TCP", nv::kProtocolTcp,
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_FIXED;
             g.SizeFixed = 65536;
             g.RttOption = 1;
         },
         "Connection failed: the packet size 65536 is out of range (15 to 65535).",
         "\tNetVo:Packet size 65536 invalid for cnx 1\r"},
        // A range that gives no size is named, not the 0 it draws.
        {"random 500 to 500", nv::kProtocolUdp,
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_RANDOMIZED;
             g.SizeRandomMin = 500;
             g.SizeRandomMax = 500;
             g.RttOption = 0;
         },
         "Connection failed: random sizes 500 to 500: need min < max.",
         "\tNetVo:Packet size range 500 to 500 gives no size for cnx 1\r"},
        {"ramp from 0", nv::kProtocolUdp,
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_RAMP;
             g.SizeRampMin = 0;
             g.SizeRampMax = 1000;
             g.SizeRampStep = 10;
             g.RttOption = 0;
         },
         "Connection failed: ramp sizes 0 to 1000: need 0 < min < max.",
         "\tNetVo:Packet size range 0 to 1000 gives no size for cnx 1\r"},
    };
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    CSenderStatistics* stats = Stats();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    int errorLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Context.SenderCnx[0].Protocol = c.protocol;
        c.set(g_Context.SenderCnx[0].Generator);
        ASSERT_TRUE(stats->StartButton(0)->isEnabled());
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);

        // The failure colour while the row shows its failed state.
        ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }, 10'000));
        EXPECT_EQ(rec.StatusText(), c.text);
        ASSERT_TRUE(WaitFor([&] {
            return nvtest::AnyPixel(nvtest::Grab(stats->StatsList()), stats->StatsList()->RowBand(0),
                                    nv::kListDarkRed);
        }));
        EXPECT_EQ(stats->StatsList()->ReadableRow(0).whole.toStdString(), c.text);  // as drawn
        // Nothing runs: the button says so while the failure shows.
        EXPECT_TRUE(WaitFor([&] {
            return rec.State.load() == CNX_FAILED && stats->StartButton(0)->text() == QStringLiteral("Start #01");
        })) << stats->StartButton(0)->text().toStdString();
        if (errorLines == 0) SaveShot(stats, "CSenderStatistics-size-refused");

        // A click ends the failure's showing; the row is idle with its text.
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }, 10'000));
        Spin();
        EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
        EXPECT_EQ(rec.StatusText(), c.text);

        ++errorLines;
        const std::string file = ReadAll(export_);
        EXPECT_EQ(CountLines(file, "Connection #01 (", c.error), 1) << file;
        EXPECT_EQ(CountLines(file, "Connection #01 (", "\r"), errorLines) << file;
    }
    EXPECT_EQ(Received(), 0);
}

// Without a raw socket and without a ping socket (the system's answer is
// faked), an echo row fails its start as any failed start shows: the row
// says what failed in its own words, and what to change stands whole in the
// row's tooltip, the trace and the event log.
TEST_F(FailedStart, AnIcmpRowWithoutPermissionShowsItsFailureInTheFailureColour) {
    struct ChoiceGuard {
        ChoiceGuard() { nv::SetIcmpSocketChoice(nv::IcmpSocketChoice::Unavailable); }
        ~ChoiceGuard() { nv::SetIcmpSocketChoice(nv::IcmpSocketChoice::Automatic); }
    } guard;
    nv::RecordingEventLog events;
    nv::SetEventLogSink(&events);
    nvtest::TraceCapture trace(TRACE_ERROR);
    g_Context.SenderCnx[0].Protocol = nv::kProtocolIcmp;
    g_Context.SenderCnx[0].Generator.SizeFixed = 56;
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    CSenderStatistics* stats = Stats();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }, 10'000));
    const std::string text = "Connection failed: Netvolley V2 can't create this Ping socket.";
    EXPECT_EQ(rec.StatusText(), text);
    ASSERT_TRUE(WaitFor([&] {
        return nvtest::AnyPixel(nvtest::Grab(stats->StatsList()), stats->StatsList()->RowBand(0), nv::kListDarkRed);
    }));
    EXPECT_EQ(stats->StatsList()->ReadableRow(0).whole.toStdString(), text);
    EXPECT_TRUE(WaitFor([&] {
        return rec.State.load() == CNX_FAILED && stats->StartButton(0)->text() == QStringLiteral("Start #01");
    })) << stats->StartButton(0)->text().toStdString();
    SaveShot(stats, "CSenderStatistics-icmp-no-permission");
    // The row goes idle by itself; its text stays.
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }, 10'000));
    Spin();
    EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
    EXPECT_TRUE(nvtest::AnyPixel(nvtest::Grab(stats->StatsList()), stats->StatsList()->RowBand(0), nv::kListGrey));
    EXPECT_EQ(stats->StatsList()->ReadableRow(0).whole.toStdString(), text);
    // What to change, whole.
    const QString tip = stats->StartButton(0)->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Raw ICMP sockets need the CAP_NET_RAW capability"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Ping sockets are not open to the user&#x27;s groups: "
                                            "net.ipv4.ping_group_range")) ||
                tip.contains(QStringLiteral("Ping sockets are not open to the user's groups: net.ipv4.ping_group_range")))
        << tip.toStdString();
    const std::string whole = "Connection #1: Connection failed: Netvolley V2 can't create this Ping socket. Raw ICMP "
                              "sockets need the CAP_NET_RAW capability";
    ASSERT_EQ(events.entries().size(), 1u);
    EXPECT_EQ(events.entries()[0].text.rfind(whole, 0), 0u) << events.entries()[0].text;
    EXPECT_NE(events.entries()[0].text.find("net.ipv4.ping_group_range"), std::string::npos);
    EXPECT_NE(trace.Lines().find(whole), std::string::npos) << trace.Lines();
    nv::SetEventLogSink(nullptr);
    // Its one ERROR line, in the row's own words, as for every failed start.
    const std::string file = ReadAll(export_);
    EXPECT_EQ(CountLines(file, "Connection #01 (ICMP) ERROR", ""), 1) << file;
    EXPECT_NE(
        file.find(
            "\tConnection failed: Netvolley V2 can't create this Ping socket. Raw ICMP sockets need the "
            "CAP_NET_RAW capability"),
        std::string::npos)
        << file;
}

// This build sends no SCTP: an SCTP row started alone fails at its start as
// a row whose socket cannot be opened does, with its reason on the row and
// its ERROR line, instead of standing as started with nothing sent.
TEST_F(FailedStart, AnSctpRowFailsAtItsStartSayingWhy) {
    g_Context.SenderCnx[0].Protocol = nv::kProtocolSctp;
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    CSenderStatistics* stats = Stats();
    ASSERT_TRUE(stats->StartButton(0)->isEnabled());
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    const std::string text = "Problem: Error with the SCTP Library";
    ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }, 10'000));
    EXPECT_EQ(rec.StatusText(), text);
    EXPECT_TRUE(WaitFor([&] {
        return stats->StartButton(0)->text() == QStringLiteral("Start #01") &&
               stats->StatsList()->ReadableRow(0).whole.toStdString() == text;
    })) << stats->StatsList()->ReadableRow(0).whole.toStdString();
    SaveShot(stats, "CSenderStatistics-sctp-refused");
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }, 10'000));
    Spin();
    EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
    EXPECT_TRUE(stats->StartButton(0)->isEnabled());
    EXPECT_EQ(rec.StatusText(), text);
    const std::string file = ReadAll(export_);
    EXPECT_EQ(CountLines(file, "Connection #01 (SCTP) ERROR", "\tNetVo:SCTP can't be used for cnx 1: " + text + "\r"), 1)
        << file;
    EXPECT_EQ(Received(), 0);
}

// A start whose thread does not answer within the starter's wait (held here
// by the engine's start hook) is given up: nothing is sent, and the row and
// the export say why.
TEST_F(FailedStart, AStartGivenUpSaysWhyOnItsRowAndInTheExport) {
    nv::SetSendThreadStartHook([](int) { nv::SleepMs(START_ACK_TIMEOUT_MS + 600); });
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    CSenderStatistics* stats = Stats();
    QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    nv::SetSendThreadStartHook({});
    Spin();
    const CnxRuntime& rec = g_RuntimeStatistics.Cnx[0];
    EXPECT_EQ(rec.StatusText(), "Connection failed: the connection did not start within 4 seconds.");
    EXPECT_EQ(stats->StatsList()->ReadableRow(0).whole.toStdString(), rec.StatusText());
    EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
    EXPECT_EQ(CountLines(ReadAll(export_), "Connection #01 (",
                         "\tNetVo:Start of cnx 1 given up: no acknowledge within 4000 ms\r"),
              1);
    EXPECT_EQ(Received(), 0);
}

// The refusal text of a law (of the longest name) that cannot be used, as a
// row drawing from the table shows it.
std::string UnusableLawText(int table) {
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    ctx->UnitaryMode = table == LAW_TABLE_START_TIME ? 0 : 1;
    LawEntry& e = nv::LawTableOf(*ctx, table)[1];
    nv::CopyToField(e.Name, std::string(39, 'W'));
    e.Generator = LawGenerator{LAW_UNIFORM, {}, -1, 1};
    if (table == LAW_TABLE_START_TIME) {
        ctx->AutoStartLawIndex = 1;
        return nv::StartTimeLawRefusal(*ctx);
    }
    CnxParameters& row = ctx->SenderCnx[0];
    row.Generator.GeneratorType = GENERATOR_LAW;
    row.Generator.VolumeLawIndex = 1;
    row.Generator.DelayLawIndex = 1;
    return nv::LawRefusalText(row, *ctx, table == LAW_TABLE_DELAY ? nv::MissingLaw::Delay : nv::MissingLaw::Volume);
}

// Every status text of our own that a sender row shows (the refused sizes and
// ranges, the missing law) and the ICMP row's text fit the row at the main
// dialog's own width, with the list's own font, for the widest figures its
// fields take, on the statistics page and on the scenario's page.
TEST_F(FailedStart, EveryStatusTextOfOurOwnFitsItsRowAtTheDefaultWidth) {
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    // The statistics page, and the page that stands for it while a scenario runs.
    std::vector<CMyListCtrl*> lists = {Stats()->StatsList()};
    auto* scenario = qobject_cast<AutoStatsPage*>(dlg_->Page(PageSlot::AutoSenderStats));
    ASSERT_NE(scenario, nullptr);
    lists.push_back(scenario->StatsList());
    nv::RowSizeCheck size;
    size.refused = true;
    size.size = 65535;
    size.bounds = nv::PacketBounds(nv::kProtocolUdp, false, 14);
    nv::RowSizeCheck negative = size;
    negative.size = -2147483647 - 1;
    nv::RowSizeCheck random = size;
    random.emptyRangeMode = MODE_RANDOMIZED;
    random.rangeMin = -2147483647 - 1;
    random.rangeMax = -2147483647 - 1;
    nv::RowSizeCheck ramp = random;
    ramp.emptyRangeMode = MODE_RAMP;
    const std::string texts[] = {
        nv::RefusedSizeText(size), nv::RefusedSizeText(negative), nv::RefusedSizeText(random),
        nv::RefusedSizeText(ramp), nv::SendStatusText(nv::kStrNoVolumeLaw),
        nv::MissingLawText(nv::MissingLaw::Delay), nv::SendStatusText(nv::kStrCantCreatePingSocket),
        // A refused send and a name that did not resolve with the
        // longest words, a start given up.
        nv::SendRefusedText(nv::WSAEAFNOSUPPORT),
        nv::ResolveFailedText("Non-recoverable failure in name resolution"), nv::GivenUpText(),
        // A law that cannot be used; the automatic mode without a start time law.
        UnusableLawText(LAW_TABLE_VOLUME), UnusableLawText(LAW_TABLE_DELAY), UnusableLawText(LAW_TABLE_START_TIME),
        LoadStringText(267)};
    for (CMyListCtrl* list : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        const int room = list->width() - 5;  // the whole-row text starts 5 pixels in
        ASSERT_GT(room, 300) << "the list is laid out";
        const QFontMetrics metrics(list->font());
        for (const std::string& text : texts) {
            const int width = metrics.horizontalAdvance(nv::FromCp1252(text));
            EXPECT_LE(width, room) << text << ": " << width << " of " << room << " pixels";
        }
    }
}

}  // namespace
