// A person's path to a row whose failure names a file's path longer than the
// row has room for: the row, started from the real main dialog, draws the
// words that name the file, the path cut in its middle and the reason; the
// pointer resting on the row shows the whole text, and a screen reader reads
// it whole; on the statistics page and on the page that stands for it while
// a scenario runs.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QTest>
#include <QToolTip>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "generator/controls/my_list_ctrl.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/scenario/auto_stats_page.h"
#include "generator/pages/sender/sender_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"
#include "tests/generator/controls/pixels.h"
#include "tests/generator/shell/row_run_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_env.h"
#include "tests/support/tool_tip.h"
#include "tests/support/udp_sink.h"

namespace {

using namespace shelltest;

class RowTextCut : public RowRunTest {
protected:
    CMyListCtrl* Page(PageSlot slot) {
        if (slot == PageSlot::SenderStatistics)
            return qobject_cast<CSenderStatistics*>(dlg_->Page(slot))->StatsList();
        if (slot == PageSlot::Receiver) return qobject_cast<CReceiver*>(dlg_->Page(slot))->StatsList();
        return qobject_cast<AutoStatsPage*>(dlg_->Page(slot))->StatsList();
    }

    // Row #01 of the page's list as the person meets it: the text drawn fits
    // the row and holds the words that name the file, the path's start and
    // end about the ellipsis, and the reason, whole; the pointer resting on
    // the row shows the whole text; a reader reads it whole.
    void ExpectReadable(CMyListCtrl* list, const std::string& text, const std::string& file,
                        const std::string& reason) {
        nvtest::Grab(list);
        const QString whole = nv::FromCp1252(text);
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(reading, nullptr);
        ASSERT_NE(reading->child(0), nullptr);
        EXPECT_EQ(reading->child(0)->text(QAccessible::Value), whole) << "what a screen reader reads";
        const QString drawn = list->DrawnRowText(0);
        const std::string path = text.substr(text.find('"') + 1, text.rfind('"') - text.find('"') - 1);
        const QString pathEnd = QString::fromStdString(path.substr(path.size() - 4) + reason);
        EXPECT_TRUE(drawn.contains(QString::fromStdString(file + "\"" + path.substr(0, 4)))) << drawn.toStdString();
        EXPECT_TRUE(drawn.endsWith(pathEnd)) << drawn.toStdString();
        EXPECT_TRUE(drawn.contains(QChar(0x2026))) << "the path is cut in its middle: " << drawn.toStdString();
        EXPECT_LE(QFontMetrics(list->font()).horizontalAdvance(drawn), list->width() - 5) << drawn.toStdString();
        EXPECT_EQ(nvtest::ToolTipAt(list, list->RowBand(0).center()), whole);
    }

    // The pointer moved onto row #01 and left to rest there: the tooltip shows.
    static QString TipUnderThePointer(CMyListCtrl* list) {
        nvtest::HideToolTip();
        QTest::mouseMove(list, list->RowBand(0).center() + QPoint(1, 0));
        QTest::mouseMove(list, list->RowBand(0).center());
        WaitFor([] { return QToolTip::isVisible(); }, 5'000);
        return nvtest::ShownToolTip();
    }

    // Row #01 readable on the page in view (the first) and on the page a
    // scenario shows in its place, and its whole text under the pointer on
    // the page in view.
    void ExpectReadableOn(std::initializer_list<PageSlot> pages, const std::string& text, const std::string& file,
                          const std::string& reason) {
        for (PageSlot slot : pages) {
            SCOPED_TRACE(static_cast<int>(slot));
            ExpectReadable(Page(slot), text, file, reason);
        }
        EXPECT_EQ(TipUnderThePointer(Page(*pages.begin())), nv::FromCp1252(text));
    }
};

// "Save the Received Data" into a folder the user may not write, a path as
// long as a person's usual folders give.
TEST_F(RowTextCut, ASenderRowsFailureShowsItsReasonAndItsWholeTextUnderThePointer) {
    std::string why;
    const std::optional<nvtest::OrdinaryUser> user = nvtest::TestUser(&why);
    if (!user) GTEST_SKIP() << why;
    nvtest::TempDir dir;
    const std::string locked = (nvtest::FolderTheUserCannotWrite(dir.path()) / "received-data.bin").string();
    MakeSenderRowReady(0, nv::kProtocolUdp);
    g_Context.SenderCnx[0].Port = nvtest::FreeUdpLoopbackPort();
    CountedPackets(g_Context.SenderCnx[0].Generator, 10);
    nv::CopyToField(g_Context.SenderCnx[0].DataFileName, locked);
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(1);
    Spin();
    auto* stats = qobject_cast<CSenderStatistics*>(dlg_->Page(PageSlot::SenderStatistics));
    {
        nvtest::ActingAs as(*user);
        ASSERT_TRUE(as.ok());
        QTest::mouseClick(stats->StartButton(0), Qt::LeftButton);
        ASSERT_TRUE(nv::WaitSendThreadEnd(0, 30'000));
    }
    const std::string text = nv::FileStatusText(nv::kStrCantCreateReceivedFile, locked, EACCES);
    ASSERT_EQ(g_RuntimeStatistics.Cnx[0].StatusText(), text);
    ASSERT_TRUE(WaitFor([&] {
        Spin(1);
        return stats->StatsList()->ReadableRow(0).whole == nv::FromCp1252(text);
    }));
    ExpectReadableOn({PageSlot::SenderStatistics, PageSlot::AutoSenderStats}, text, "the Received Data file ",
                     "\" (Permission denied).");
    SaveShot(stats, "CSenderStatistics-failure-text-cut");
}

// A Generator row whose file to send is in a folder that is not there: the
// first datagram starts its generation, which stops at the file.
TEST_F(RowTextCut, AReceiverRowsFailureShowsItsReasonAndItsWholeTextUnderThePointer) {
    nvtest::TempDir dir;
    const std::string missing = (dir / "not-there" / "data-to-send.bin").string();
    const int port = nvtest::FreeUdpLoopbackPort();
    CnxParameters& row = g_Context.ReceiverCnx[0];
    nv::CopyToField(row.Address, "ANY_ADDRESS");
    row.Port = port;
    row.Protocol = nv::kProtocolUdp;
    row.WorkingMode = nv::kModeGenerator;
    row.Generator.GeneratorType = GENERATOR_FILE;
    row.Generator.LoopCount = 1;
    nv::CopyToField(row.Generator.FileToSend, missing);
    // Beside it a row that listens, as a person's list has.
    CnxParameters& listening = g_Context.ReceiverCnx[1];
    nv::CopyToField(listening.Address, "ANY_ADDRESS");
    listening.Port = nvtest::FreeUdpLoopbackPort();
    listening.Protocol = nv::kProtocolUdp;
    listening.WorkingMode = nv::kModeAbsorber;
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    dlg_->tabControl()->setCurrentIndex(2);
    Spin();
    auto* page = qobject_cast<CReceiver*>(dlg_->Page(PageSlot::Receiver));
    ASSERT_TRUE(page->StartButton()->isEnabled());
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return g_RuntimeStatistics.RxCnx[0].InUse.load() == 1; }, 20'000));
    nvtest::UdpSender to(port);
    const char data[64] = {};
    const std::string text = nv::FileStatusText(nv::kStrCantOpenFileToSend, missing, ENOENT);
    ASSERT_TRUE(WaitFor([&] {
        to.Send(data, sizeof data);
        Spin(1);
        return page->StatsList()->ReadableRow(0).whole == nv::FromCp1252(text);
    })) << page->StatsList()->ReadableRow(0).whole.toStdString();
    ExpectReadableOn({PageSlot::Receiver, PageSlot::AutoReceiverStats}, text, "the file to send ",
                     "\" (No such file or directory).");
    SaveShot(page, "CReceiver-failure-text-cut");
    QTest::mouseClick(page->StopButton(), Qt::LeftButton);
}

}  // namespace
