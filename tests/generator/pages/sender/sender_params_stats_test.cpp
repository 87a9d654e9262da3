// The sender parameters page beside the real sender statistics page: the
// mode's look of the Start buttons, and a row typed into the page, started
// from its Start button, sending to a loopback socket.
#include <QLabel>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/controls/skin_button.h"
#include "generator/pages/sender/sender_stats_page_view.h"
#include "generator/pages/sender/sender_statistics.h"
#include "platform/ui/gui_invoker.h"
#include "tests/generator/pages/sender/sender_params_support.h"
#include "tests/support/udp_sink.h"

namespace {

using sptest::Spin;

class ParamsWithStatistics : public sptest::PageFixture {
protected:
    void SetUp() override {
        nv::GuiInvoker::Install();
        nv::controls::SetStartupFinished(true);
        sptest::PageFixture::SetUp();
        stats_ = new CSenderStatistics(window_.get());
        window_->layout()->addWidget(stats_);
        stats_->SetParametersLink(page_);
        page_->SetStatsView(&view_);
        stats_->ResetForNewContext();
        // The window is sized to hold the parameters page above the statistics page, with 40
        // pixels of extra width and 80 of extra height for the layout's margins and the Start
        // button.
        window_->resize(page_->width() + 40, page_->height() + stats_->height() + 80);
    }
    // Stop All runs first, and teardown waits until row 0's send thread has ended before the base
    // fixture destroys the window. Row 0 is the only row these tests start.
    void TearDown() override {
        stats_->OnStopAllConnections();
        WaitFor([] { return !g_RuntimeStatistics.Cnx[0].ThreadAlive.load(); });
        sptest::PageFixture::TearDown();
    }
    // Polls up to 1000 rounds, each with two event-loop turns and a 10 ms sleep, so queued GUI
    // calls from the engine get to run. It returns the predicate's last value, so a condition that
    // turns true in the final round still counts.
    template <class Pred>
    bool WaitFor(Pred done) {
        for (int k = 0; k < 1000 && !done(); ++k) {
            Spin(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // Writes row r into g_Context only. Callers then call LoadFromContext so the page shows it:
    // 1,000,000 UDP packets of fixed size 200 with a fixed delay of 5, enough to keep a run going
    // while the test checks the controls.
    void UdpTo(int r, int port) {
        Row(r).Protocol = nv::kProtocolUdp;
        Row(r).Port = port;
        Row(r).Generator.GeneratorType = GENERATOR_PACKETS;
        Row(r).Generator.PacketsNumber = 1'000'000;
        Row(r).Generator.SizeMode = MODE_FIXED;
        Row(r).Generator.SizeFixed = 200;
        Row(r).Generator.DelayMode = MODE_FIXED;
        Row(r).Generator.DelayFixed = 5;
    }

    SenderStatsPageView view_;
    CSenderStatistics* stats_ = nullptr;
};

// In the unitary mode, row 0 with a typed destination gets an enabled Start button, and row 1
// without one shows a disabled button. The automatic mode hides the row buttons and shows the
// brace with Start All.
TEST_F(ParamsWithStatistics, TheModeShowsStartButtonsOrTheBraceOnTheStatisticsPage) {
    UdpTo(0, 5001);
    page_->LoadFromContext();
    TypeDestination(0, "127.0.0.1");
    EXPECT_TRUE(stats_->StartButton(0)->isVisible());
    EXPECT_TRUE(stats_->StartButton(0)->isEnabled());
    EXPECT_TRUE(stats_->StartButton(1)->isVisible());
    EXPECT_FALSE(stats_->StartButton(1)->isEnabled());
    EXPECT_TRUE(stats_->UnitaryLabel()->isVisible());
    EXPECT_FALSE(stats_->Brace()->isVisible());

    // The Spin after each radio click lets the mode change reach the statistics page before its
    // widgets are read.
    QTest::mouseClick(page_->AutomaticRadio(), Qt::LeftButton);
    Spin();
    EXPECT_FALSE(stats_->StartButton(0)->isVisible());
    EXPECT_TRUE(stats_->Brace()->isVisible());
    EXPECT_TRUE(stats_->AutomaticLabel()->isVisible());
    EXPECT_FALSE(stats_->UnitaryLabel()->isVisible());
    EXPECT_TRUE(stats_->StartAllButton()->isEnabled());

    QTest::mouseClick(page_->UnitaryRadio(), Qt::LeftButton);
    Spin();
    EXPECT_TRUE(stats_->StartButton(0)->isVisible());
    EXPECT_FALSE(stats_->Brace()->isVisible());
    // Emptying the destination takes the row's Start button away at once.
    TypeDestination(0, "");
    EXPECT_FALSE(stats_->StartButton(0)->isEnabled());
}

// Row 0 is loaded with port 1 and then the sink's port is typed into it. Packets reaching the sink
// show that the typed port, not the loaded one, went into the run.
TEST_F(ParamsWithStatistics, ARowTypedIntoThePageSendsFromItsStartButtonAndComesBackWhenStopped) {
    nvtest::UdpSink sink;
    UdpTo(0, 1);
    UdpTo(1, sink.port());
    page_->LoadFromContext();
    TypeDestination(0, "127.0.0.1");
    page_->Port(0)->setFocus();
    page_->Port(0)->selectAll();
    QTest::keyClicks(page_->Port(0), QString::number(sink.port()));
    TypeDestination(1, "no-such-host.invalid");
    Spin();
    ASSERT_EQ(Row(0).Port, sink.port());

    QTest::mouseClick(stats_->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return sink.Drain() > 0; }));
    // The destination is disabled some time after the first packets arrive, so it is waited for
    // instead of read at once.
    ASSERT_TRUE(WaitFor([&] { return !page_->Destination(0)->isEnabled(); }));
    EXPECT_FALSE(page_->Port(0)->isEnabled());
    EXPECT_FALSE(page_->UnitaryRadio()->isEnabled());

    // The unresolved row cannot start.
    EXPECT_FALSE(stats_->StartButton(1)->isEnabled());
    // Calling StartStopCnx directly gets past the disabled button. The row still does not run, so
    // the refusal does not depend on the button alone.
    stats_->StartStopCnx(1);
    EXPECT_EQ(g_RuntimeStatistics.Cnx[1].Running.load(), 0);

    // The second click stops row 0. The row's edits and the mode radio come back only once its
    // thread has ended, which is why both waits come before the checks.
    QTest::mouseClick(stats_->StartButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return !g_RuntimeStatistics.Cnx[0].ThreadAlive.load(); }));
    ASSERT_TRUE(WaitFor([&] { return page_->Destination(0)->isEnabled(); }));
    EXPECT_TRUE(page_->Port(0)->isEnabled());
    EXPECT_TRUE(page_->UnitaryRadio()->isEnabled());
}

}  // namespace
