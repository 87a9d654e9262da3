// A person's path to a row that cannot send its first packet: the row set in
// the context, the real main dialog, a click on its Start button. The row
// shows why in the failure colour, the armed sender export gets its ERROR
// line, and nothing reaches this test's socket.
#include <gtest/gtest.h>

#include <QTest>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/stat_list_rows.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/controls/pixels.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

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
        g_Context.UnitaryMode = 1;
        MakeSenderRowReady(0, nv::kProtocolUdp);
        g_Context.SenderCnx[0].Port = port_;
        GeneratorParameters& g = g_Context.SenderCnx[0].Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = 10;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = 1;
        export_ = home_.home() / "sender-export.txt";
        nv::CopyToField(g_SenderExport.FileName, export_.string());
        g_SenderExport.AutoExport = 1;
        g_SenderExport.Armed = 1;
        g_SenderExport.CnxSelected[0] = 1;
        g_SenderExport.ColumnSelected[0] = 1;
        g_SenderExport.MaxSizeMB = 10;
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
        std::function<void(GeneratorParameters&)> set;
        int32_t size;
        const char* range;
    };
    const Case cases[] = {
        {"fixed 65,508 with headers",
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_FIXED;
             g.SizeFixed = 65508;
             g.RttOption = 1;
         },
         65508, "15 to 65507"},
        {"random 500 to 500",
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_RANDOMIZED;
             g.SizeRandomMin = 500;
             g.SizeRandomMax = 500;
             g.RttOption = 0;
         },
         0, "1 to 65507"},
        {"ramp from 0",
         [](GeneratorParameters& g) {
             g.SizeMode = MODE_RAMP;
             g.SizeRampMin = 0;
             g.SizeRampMax = 1000;
             g.SizeRampStep = 10;
             g.RttOption = 0;
         },
         0, "1 to 65507"},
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
        c.set(g_Context.SenderCnx[0].Generator);
        ASSERT_TRUE(stats->StartButton(0)->isEnabled());
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);

        // The failure colour while the row shows its failed state.
        ASSERT_TRUE(WaitFor([&] { return rec.State.load() == CNX_FAILED; }, 10'000));
        const std::string text = "Connection failed: the packet size " + std::to_string(c.size) +
                                 " is out of range (" + c.range + ").";
        EXPECT_EQ(rec.StatusText(), text);
        ASSERT_TRUE(WaitFor([&] {
            return nvtest::AnyPixel(nvtest::Grab(stats->StatsList()), stats->StatsList()->RowBand(0),
                                    nv::kListDarkRed);
        }));
        if (errorLines == 0) SaveShot(stats, "CSenderStatistics-size-refused");

        // Stop ends the failure's showing; the row is idle with its text.
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }, 10'000));
        Spin();
        EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
        EXPECT_EQ(rec.StatusText(), text);

        ++errorLines;
        const std::string file = ReadAll(export_);
        EXPECT_EQ(CountLines(file, "Connection #01 (UDP) ERROR\t", "\tNetVo:Packet size " + std::to_string(c.size) +
                                                                      " invalid for cnx 1\r"),
                  c.size == 0 ? errorLines - 1 : 1)
            << file;
        EXPECT_EQ(CountLines(file, "Connection #01 (UDP) ERROR\t", "\r"), errorLines) << file;
    }
    EXPECT_EQ(Received(), 0);
}

// Without a raw socket and without a ping socket (the system's answer is
// faked), an echo row fails its start as any failed start shows.
TEST_F(FailedStart, AnIcmpRowWithoutPermissionShowsItsFailureInTheFailureColour) {
    struct ChoiceGuard {
        ChoiceGuard() { nv::SetIcmpSocketChoice(nv::IcmpSocketChoice::Unavailable); }
        ~ChoiceGuard() { nv::SetIcmpSocketChoice(nv::IcmpSocketChoice::Automatic); }
    } guard;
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
    EXPECT_EQ(rec.StatusText().rfind("Connection failed: Netvolley V2 can't create this Ping socket.", 0), 0u);
    ASSERT_TRUE(WaitFor([&] {
        return nvtest::AnyPixel(nvtest::Grab(stats->StatsList()), stats->StatsList()->RowBand(0), nv::kListDarkRed);
    }));
    SaveShot(stats, "CSenderStatistics-icmp-no-permission");
    // The row goes idle by itself; its text stays.
    ASSERT_TRUE(WaitFor([&] { return rec.ThreadAlive.load() == 0 && rec.State.load() == CNX_IDLE; }, 10'000));
    Spin();
    EXPECT_EQ(stats->StartButton(0)->text(), QStringLiteral("Start #01"));
    EXPECT_TRUE(nvtest::AnyPixel(nvtest::Grab(stats->StatsList()), stats->StatsList()->RowBand(0), nv::kListGrey));
    // A socket that cannot be made writes no ERROR line.
    EXPECT_EQ(CountLines(ReadAll(export_), "Connection #01 (ICMP) ERROR", ""), 0);
}

}  // namespace
