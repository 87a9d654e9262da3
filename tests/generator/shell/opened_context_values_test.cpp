// A context opened with File -> Open in the real main dialog whose rows hold
// values their fields refuse (a fixed delay of -1 ms, a TTL of 99999, a
// packets number of 4,294,967,295, ...), one row field each: the load names
// every one of them in one box, the row's dialog shows each value whole and
// red with OK grey, and a click on the row's Start is refused before the
// first packet with the value and the range on the row and in the export's
// ERROR line; nothing reaches this test's listener. The same for a receiver
// row in the Generator mode.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generator/config/context_file.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/parameters/parameter_unitary.h"
#include "generator/parameters/traffic_dialogs_install.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/files/context_file_commands.h"
#include "platform/text/fixed_text.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/generator/shell/refused_receiver_row.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;
using GP = GeneratorParameters;

// One stored value its field refuses, and how each place tells it.
struct Case {
    std::function<void(CnxParameters&)> set;
    int field;              // the dialog's field that shows it (0: none of that dialog)
    const char* shown;      // the field's text
    const char* named;      // the load's line (after "Sender connection n, ")
    const char* status;     // the row's status text
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {[](CnxParameters& r) { GP& g = r.Generator; g.PacketsNumber = 4294967295u; }, IDC_UNI_PACKETS_NUMBER, "4294967295",
         "packets number: 4294967295, out of range (0 to 99,999,999)",
         "Connection failed: the packets number 4294967295 is out of range (0 to 99,999,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillFixed = 0x100; }, IDC_UNI_FILL_FIXED, "100",
         "fixed fill byte: 256 (0x100), out of range (0x00 to 0xFF)",
         "Connection failed: the fixed fill byte 256 (0x100) is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_RANDOMIZED, g.FillRandomMin = -1; }, IDC_UNI_FILL_RANDOM_MIN, "-01",
         "random fill byte min: -1, out of range (0x00 to 0xFF)",
         "Connection failed: the random fill byte min -1 is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_RANDOMIZED, g.FillRandomMax = 999; }, IDC_UNI_FILL_RANDOM_MAX, "3E7",
         "random fill byte max: 999 (0x3E7), out of range (0x00 to 0xFF)",
         "Connection failed: the random fill byte max 999 (0x3E7) is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_ALTERNATED, g.FillAlternateFirst = 300; }, IDC_UNI_FILL_ALTERNATE_1, "12C",
         "alternate fill byte 1: 300 (0x12C), out of range (0x00 to 0xFF)",
         "Connection failed: the alternate fill byte 1 300 (0x12C) is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_ALTERNATED, g.FillAlternateSecond = -2; }, IDC_UNI_FILL_ALTERNATE_2, "-02",
         "alternate fill byte 2: -2, out of range (0x00 to 0xFF)",
         "Connection failed: the alternate fill byte 2 -2 is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_RAMP, g.FillRampFrom = 256; }, IDC_UNI_FILL_RAMP_FROM, "100",
         "ramp fill byte from: 256 (0x100), out of range (0x00 to 0xFF)",
         "Connection failed: the ramp fill byte from 256 (0x100) is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_RAMP, g.FillRampTo = 4096; }, IDC_UNI_FILL_RAMP_TO, "1000",
         "ramp fill byte to: 4096 (0x1000), out of range (0x00 to 0xFF)",
         "Connection failed: the ramp fill byte to 4096 (0x1000) is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.FillMode = MODE_RAMP, g.FillRampStep = -1; }, IDC_UNI_FILL_RAMP_STEP, "-01",
         "ramp fill byte step: -1, out of range (0x00 to 0xFF)",
         "Connection failed: the ramp fill byte step -1 is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayFixed = -1; }, IDC_UNI_DELAY_FIXED, "-1",
         "fixed delay (ms): -1, out of range (0 to 9,999)",
         "Connection failed: the fixed delay (ms) -1 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayMode = MODE_RANDOMIZED, g.DelayRandomMin = -5; }, IDC_UNI_DELAY_RANDOM_MIN, "-5",
         "random delay min (ms): -5, out of range (0 to 9,999)",
         "Connection failed: the random delay min (ms) -5 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayMode = MODE_RANDOMIZED, g.DelayRandomMax = 10000; }, IDC_UNI_DELAY_RANDOM_MAX, "10000",
         "random delay max (ms): 10000, out of range (0 to 9,999)",
         "Connection failed: the random delay max (ms) 10000 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayMode = MODE_ALTERNATED, g.DelayAlternateFirst = -10; }, IDC_UNI_DELAY_ALTERNATE_1, "-10",
         "alternate delay 1 (ms): -10, out of range (0 to 9,999)",
         "Connection failed: the alternate delay 1 (ms) -10 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayMode = MODE_ALTERNATED, g.DelayAlternateSecond = 123456; }, IDC_UNI_DELAY_ALTERNATE_2,
         "123456", "alternate delay 2 (ms): 123456, out of range (0 to 9,999)",
         "Connection failed: the alternate delay 2 (ms) 123456 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayMode = MODE_RAMP, g.DelayRampMin = -1; }, IDC_UNI_DELAY_RAMP_MIN, "-1",
         "ramp delay min (ms): -1, out of range (0 to 9,999)",
         "Connection failed: the ramp delay min (ms) -1 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { GP& g = r.Generator; g.DelayMode = MODE_RAMP, g.DelayRampMax = 20000; }, IDC_UNI_DELAY_RAMP_MAX, "20000",
         "ramp delay max (ms): 20000, out of range (0 to 9,999)",
         "Connection failed: the ramp delay max (ms) 20000 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { r.Generator.DelayMode = MODE_RAMP, r.Generator.DelayRampStep = 10001; },
         IDC_UNI_DELAY_RAMP_STEP, "10001", "ramp delay step (ms): 10001, out of range (0 to 9,999)",
         "Connection failed: the ramp delay step (ms) 10001 is out of range (0 to 9,999)."},
        {[](CnxParameters& r) { r.Generator.Dscp = 64; }, IDC_UNI_DSCP, "40",
         "DSCP: 64 (0x40), out of range (0x00 to 0x3F)",
         "Connection failed: the DSCP 64 (0x40) is out of range (0x00 to 0x3F)."},
        {[](CnxParameters& r) { r.Generator.Ttl = 99999; }, IDC_UNI_TTL, "1869F",
         "TTL: 99999 (0x1869F), out of range (0x00 to 0xFF)",
         "Connection failed: the TTL 99999 (0x1869F) is out of range (0x00 to 0xFF)."},
        {[](CnxParameters& r) { r.Generator.GeneratorType = GENERATOR_FILE, r.Generator.LoopCount = 0; },
         IDC_UNI_LOOP_COUNT, "0", "loop counter: 0, out of range (1 to 99)",
         "Connection failed: the loop counter 0 is out of range (1 to 99)."},
        {[](CnxParameters& r) { r.Generator.GeneratorType = GENERATOR_FILE, r.Generator.LoopIdleSeconds = 100; },
         IDC_UNI_IDLE_TIME, "100", "idle time between loops (s): 100, out of range (0 to 99)",
         "Connection failed: the idle time between loops (s) 100 is out of range (0 to 99)."},
        {[](CnxParameters& r) { r.Generator.UseMeanThroughput = 1, r.Generator.MeanThroughputKbps = 1000000; },
         IDC_UNI_MEAN_KBPS, "1000000", "mean throughput (kb/s): 1000000, out of range (8 to 999,999)",
         "Connection failed: the mean throughput (kb/s) 1000000 is out of range (8 to 999,999)."},
        {[](CnxParameters& r) { r.Generator.UsePacketRate = 1, r.Generator.PacketsPerSecond = 100000; },
         IDC_UNI_PACKETS_PER_SECOND, "100000", "mean throughput (packets/s): 100000, out of range (1 to 99,999)",
         "Connection failed: the mean throughput (packets/s) 100000 is out of range (1 to 99,999)."},
        {[](CnxParameters& r) { r.UseSourcePort = 1, r.SourcePort = 0; }, 0, "0",
         "source port: 0, out of range (1 to 65,535)",
         "Connection failed: the source port 0 is out of range (1 to 65,535)."},
        {[](CnxParameters& r) { r.Port = 70000; }, 0, "70000", "port: 70000, out of range (1 to 65,535)",
         "Connection failed: the port 70000 is out of range (1 to 65,535)."},
        {[](CnxParameters& r) { r.Port = 0; }, 0, "0", "port: 0, out of range (1 to 65,535)",
         "Connection failed: the port 0 is out of range (1 to 65,535)."},
        {[](CnxParameters& r) { r.Generator.UseMeanThroughput = 1, r.Generator.MeanThroughputKbps = 0; },
         IDC_UNI_MEAN_KBPS, "0", "mean throughput (kb/s): 0, out of range (8 to 999,999)",
         "Connection failed: the mean throughput (kb/s) 0 is out of range (8 to 999,999)."},
    };
    return cases;
}

class OpenedContextValues : public MainDlgTest {
protected:
    void SetUp() override {
        PrepareWorld();
        nv::params::InstallTrafficParameterDialogs();
        made_ = std::make_unique<ContextRecord>();
        nv::FillContextDefaults(*made_);
        made_->UnitaryMode = 1;
        sink_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        port_ = nvtest::BindLoopback(sink_);
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(20'000);
        nv::params::SetUnitaryRunner({});
        nv::SetContextHost(nullptr);
        files_.reset();
        CloseDialog();
        close(sink_);
    }
    // Row i of the made context: a UDP packets generator towards the sink
    // that would send 50 packets, but for the value the case sets.
    void MakeRow(CnxParameters& row, const Case& c) {
        nv::CopyToField(row.Address, "127.0.0.1");
        row.Port = port_;
        row.PortInvalid = 0;
        row.Protocol = nv::kProtocolUdp;
        row.Generator.GeneratorType = GENERATOR_PACKETS;
        row.Generator.PacketsNumber = 50;
        c.set(row);
    }
    void OpenMade() {
        path_ = (dir_.path() / "values.Ctx").string();
        ASSERT_TRUE(nv::WriteContextFile(path_, *made_));
        ShowDialog();
        ASSERT_FALSE(HasFatalFailure());
        host_.dlg = dlg_.get();
        host_.open = QString::fromStdString(path_);
        files_ = std::make_unique<CContextFileCommands>(host_);
        nv::SetContextHost(files_.get());
        files_->AddFileMenuItems(dlg_->fileMenu());
        nv::MarkContextSaved();
        emit dlg_->fileMenu()->aboutToShow();
        QAction* open = dlg_->fileMenu()->findChild<QAction*>("ID_FILE_OPEN");
        ASSERT_NE(open, nullptr);
        open->trigger();
        Spin();
    }
    // The row's Traffic Generator Parameters: the field shows the stored
    // value whole, red, and OK is grey.
    void ExpectShownRefused(int row, const Case& c) {
        bool ran = false;
        nv::params::SetUnitaryRunner([&](CParameterUnitary& d) {
            ran = true;
            d.open();
            Spin(5);
            CMyEdit* f = d.Field(c.field);
            EXPECT_EQ(f->text().toStdString(), c.shown);
            EXPECT_TRUE(f->m_bShownInvalid) << "red";
            EXPECT_EQ(f->TextColor(), 0x0000FFu) << "drawn red";
            // A screen reader hears that it is refused, and why.
            QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(f);
            EXPECT_TRUE(reading->text(QAccessible::Description).startsWith("Value refused: from "))
                << reading->text(QAccessible::Description).toStdString();
            if (c.field == IDC_UNI_PACKETS_NUMBER) {
                EXPECT_EQ(reading->text(QAccessible::Description).toStdString(),
                          "Value refused: from 0 to 99,999,999")
                    << "as the field's label says";
            }
            EXPECT_FALSE(d.Control(IDOK)->isEnabled()) << "OK grey";
            if (c.field == IDC_UNI_TTL) SaveShot(&d, "CParameterUnitary-stored-ttl-refused");
            return QDialog::Rejected;
        });
        auto* page = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page->Parameters(row), Qt::LeftButton);
        Spin(5);
        EXPECT_TRUE(ran);
    }
    // The cases from..to on rows #01.., each row one case.
    void RunCases(std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) MakeRow(made_->SenderCnx[k - from], Cases()[k]);
        OpenMade();
        ASSERT_FALSE(HasFatalFailure());
        const auto shown = boxes_.shown();
        ASSERT_EQ(shown.size(), 1u);
        const std::string box = shown[0].text.toStdString();
        EXPECT_NE(box.find("are outside what their fields take"), std::string::npos) << box;
        for (std::size_t k = from; k < to; ++k) {
            const Case& c = Cases()[k];
            const int row = static_cast<int>(k - from);
            SCOPED_TRACE(c.named);
            const std::string line = "Sender connection " + std::to_string(row + 1) + ", " + c.named + ".";
            EXPECT_NE(box.find(line), std::string::npos) << box;
            if (c.field != 0) ExpectShownRefused(row, c);
        }
        dlg_->tabControl()->setCurrentIndex(1);
        Spin();
        auto* stats = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
        ASSERT_NE(stats, nullptr);
        // Every stored value its field refuses, the port too, is named at
        // the start. The rows are started one after the other and then
        // waited for together (each shows its failure for 2 s).
        for (std::size_t k = from; k < to; ++k) {
            const Case& c = Cases()[k];
            const int row = static_cast<int>(k - from);
            SCOPED_TRACE(c.named);
            const CnxRuntime& rec = g_RuntimeStatistics.Cnx[row];
            ASSERT_TRUE(stats->StartButton(row)->isEnabled());
            QTest::mouseClick(stats->StartButton(row), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return !rec.StatusText().empty() || rec.TxPackets.load() > 0; }, 10'000));
        }
        for (std::size_t k = from; k < to; ++k) {
            const Case& c = Cases()[k];
            const int row = static_cast<int>(k - from);
            SCOPED_TRACE(c.named);
            const CnxRuntime& rec = g_RuntimeStatistics.Cnx[row];
            ASSERT_TRUE(nv::WaitSendThreadEnd(row, 10'000));
            EXPECT_EQ(rec.StatusText(), c.status);
            EXPECT_EQ(rec.TxPackets.load(), 0u);
        }
        EXPECT_TRUE(Quiet(sink_, 100)) << "a datagram reached the listener";
    }

    nvtest::TempDir dir_;
    std::unique_ptr<ContextRecord> made_;
    std::string path_;
    TestFileHost host_;
    std::unique_ptr<CContextFileCommands> files_;
    int sink_ = -1;
    int port_ = 0;
};

TEST_F(OpenedContextValues, PacketsFillAndDelayValuesTheFieldsRefuseAreNamedShownWholeAndRefusedAtTheStart) {
    RunCases(0, 14);
}

TEST_F(OpenedContextValues, DelayMarkingLoopThroughputAndPortValuesTheFieldsRefuseAreNamedAndRefused) {
    RunCases(14, Cases().size());
}

TEST_F(OpenedContextValues, AReceiverGeneratorRowHoldingADelayItsFieldRefusesIsNamedAndRefused) {
    for (auto& r : made_->ReceiverCnx) r.WorkingMode = nv::kModeDisable;
    CnxParameters& rx = made_->ReceiverCnx[0];
    nv::CopyToField(rx.Address, "ANY_ADDRESS");
    rx.Port = nvtest::FreeUdpLoopbackPort();
    rx.PortInvalid = 0;
    rx.Protocol = nv::kProtocolUdp;
    rx.WorkingMode = nv::kModeGenerator;
    rx.Generator.GeneratorType = GENERATOR_PACKETS;
    rx.Generator.PacketsNumber = 50;
    rx.Generator.DelayMode = MODE_FIXED;
    rx.Generator.DelayFixed = -1;
    OpenMade();
    ASSERT_FALSE(HasFatalFailure());
    const auto shown = boxes_.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.toStdString().find(
                  "Receiver connection 1, fixed delay (ms): -1, out of range (0 to 9,999)."),
              std::string::npos)
        << shown[0].text.toStdString();

    // Refused at the start with its reason on its row; a datagram to its
    // port is not answered.
    ExpectReceiverRowRefused(*dlg_, sink_, rx.Port, RX_STATUS_REFUSED_VALUE,
                             "Problem: a value of this connection is out of range (see its parameters).");
}

}  // namespace
