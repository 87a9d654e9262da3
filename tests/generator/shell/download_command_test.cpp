// Menu command 32779 through the real main dialog: the File downloading
// dialog opens over the running program, the listener stops while it is open
// and listens again once it is cancelled.
#include <QAction>
#include <QPushButton>
#include <QTest>

#include "generator/config/setting_value_rules.h"
#include "generator/controls/my_edit.h"

#include "generator/download/download_remote.h"
#include "generator/download/file_downloading.h"
#include "generator/download/file_receiving_thread.h"
#include "generator/download/file_transfer_dlg.h"
#include "generator/resources/resource_ids.h"
#include "generator/shell/netvolley_app.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/free_port.h"

using namespace shelltest;

namespace {

// Polls the shared receiver state every 5 ms, up to 2000 times, and keeps the event loop running
// between polls. It then checks once more, so a timeout returns false.
bool WaitState(int32_t state) {
    for (int i = 0; i < 2000 && g_FileReceiverState.load() != state; ++i) QTest::qWait(5);
    return g_FileReceiverState.load() == state;
}

// Searches top-level widgets because the dialog is expected to have no parent. Only a visible
// dialog counts, so one that has been cancelled but not yet deleted reads as null.
CFileTransfer* OpenDownloadDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CFileTransfer*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The menu command, and the dialog it opened (null when none).
CFileTransfer* OpenFromMenu(CNetvolleyDlg& dlg) {
    // The trigger runs the handler installed with SetCommandHandler. Spin lets the dialog show
    // before the search.
    dlg.MenuCommand(ID_FILE_DOWNLOADING)->trigger();
    Spin();
    return OpenDownloadDialog();
}

// Keeps the texts in the order they were shown, so a whole list can be compared, including its
// repeats.
std::vector<QString> Texts(const nv::RecordingMessageSink& boxes) {
    std::vector<QString> texts;
    for (const auto& b : boxes.shown()) texts.push_back(b.text);
    return texts;
}

TEST(DownloadCommand, OpensTheDialogOverTheMainDialogAndRestartsTheListener) {
    App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    CNetvolleyApp app;
    ResetWorld(app);
    // A free loopback port lets the listener bind without clashing with this process's other
    // sockets.
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    app.SetFileReceiver(std::make_unique<FileReceivingThread>());
    {
        CNetvolleyDlg dlg;
        dlg.SetNoticeFactory([&dlg]() -> QWidget* { return new DownLoadRemote(&dlg); });
        dlg.SetCommandHandler(ID_FILE_DOWNLOADING, [] { OnFileDownloading(); });
        dlg.show();
        // The listener must reach FR_LISTENING before the menu command, so that the stop caused by
        // opening the dialog can be seen.
        ASSERT_TRUE(app.StartFileReceiver());
        ASSERT_TRUE(RunChain(app));
        ASSERT_TRUE(WaitState(FR_LISTENING));
        // The notice widget must exist after the chain runs but stay hidden while nothing is
        // downloading.
        ASSERT_NE(pDownLoadRemote, nullptr);
        EXPECT_FALSE(pDownLoadRemote->isVisible());

        dlg.MenuCommand(ID_FILE_DOWNLOADING)->trigger();
        Spin();
        CFileTransfer* ft = OpenDownloadDialog();
        ASSERT_NE(ft, nullptr);
        EXPECT_EQ(ft->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(ft->parent(), nullptr);
        // The listener is stopped for as long as the dialog is open.
        EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
        QTest::mouseClick(ft->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
        Spin();
        EXPECT_EQ(OpenDownloadDialog(), nullptr);
        // After cancelling, the global guarded pointer to the dialog is cleared, and the listener
        // is started again.
        EXPECT_TRUE(g_pFileTransferDlg.isNull());
        EXPECT_TRUE(WaitState(FR_LISTENING));
        EXPECT_TRUE(boxes.shown().empty());
        // Stops the thread and waits for FR_IDLE before dlg and app go out of scope.
        g_bStopFileReceiver.store(1);
        ASSERT_TRUE(WaitState(FR_IDLE));
    }
    // Detaches the local sink so later tests never write to it after it is destroyed.
    nv::SetMessageSink(nullptr);
}

// A stored port no socket can have (a context can hold one): the listener
// listens nowhere (not on the port cut to 16 bits, nor on one the system
// picks) and says why; the dialog shows the stored port whole and red with
// OK grey, Cancel leaves it and the listener refuses it again, and a port
// typed over it is listened on once OK is pressed.
TEST(DownloadCommand, AStoredPortOutsideItsRangeIsShownWholeAndListenedOnNowhere) {
    App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    CNetvolleyApp app;
    ResetWorld(app);
    app.SetFileReceiver(std::make_unique<FileReceivingThread>());
    {
        CNetvolleyDlg dlg;
        dlg.SetNoticeFactory([&dlg]() -> QWidget* { return new DownLoadRemote(&dlg); });
        dlg.SetCommandHandler(ID_FILE_DOWNLOADING, [] { OnFileDownloading(); });
        dlg.show();
        ASSERT_TRUE(RunChain(app));
        // This process's other listeners, if any.
        const std::set<int> others = nvtest::ListeningTcpPorts();
        // 0 would let the system pick a port. 70000 cut to 16 bits is 4464. 4294967295 is the
        // largest uint32_t, and cut to 16 bits it is 65535.
        for (uint32_t stored : {0u, 70000u, 4294967295u}) {
            SCOPED_TRACE(stored);
            boxes.clear();
            g_Context.FileTransferPort = stored;
            // The expected text is built from the same stored value, once for each case, so
            // exactly one box per refused start is checked.
            const std::vector<QString> told{QString::fromStdString(nv::UnusableFileTransferPortText(stored))};
            ASSERT_TRUE(app.StartFileReceiver());
            // Reaching FR_IDLE without listening means the receiver gave up on the stored port.
            ASSERT_TRUE(WaitState(FR_IDLE));
            EXPECT_EQ(nvtest::ListeningTcpPorts(), others) << "a port was listened on";
            EXPECT_EQ(Texts(boxes), told);

            boxes.clear();
            CFileTransfer* ft = OpenFromMenu(dlg);
            ASSERT_NE(ft, nullptr);
            auto* port = ft->findChild<CMyEdit*>("IDC_FT_PORT");
            ASSERT_NE(port, nullptr);
            // The field shows the full decimal value, for example "4294967295", not a clipped one.
            EXPECT_EQ(port->text(), QString::number(stored)) << "shown whole";
            EXPECT_TRUE(port->m_bShownInvalid) << "red";
            EXPECT_FALSE(ft->findChild<QPushButton*>("IDOK")->isEnabled()) << "OK grey";
            if (stored == 4294967295u) SaveShot(ft, "CFileTransfer-stored-port-refused");
            QTest::mouseClick(ft->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
            Spin();
            ASSERT_EQ(OpenDownloadDialog(), nullptr);
            EXPECT_EQ(g_Context.FileTransferPort, stored) << "kept";
            ASSERT_TRUE(WaitState(FR_IDLE));
            // Cancel restarts the listener, which refuses the kept port again with the same single
            // text.
            EXPECT_EQ(Texts(boxes), told) << "refused again";
            EXPECT_EQ(nvtest::ListeningTcpPorts(), others);
        }

        boxes.clear();
        CFileTransfer* ft = OpenFromMenu(dlg);
        ASSERT_NE(ft, nullptr);
        auto* port = ft->findChild<CMyEdit*>("IDC_FT_PORT");
        const int free = nvtest::FreeLoopbackPort();
        port->setFocus();
        // Selecting all first makes the typed digits replace the stored value instead of being
        // appended to it.
        port->selectAll();
        QTest::keyClicks(port, QString::number(free));
        // Tab moves the focus out of the field, which lets its value be checked and OK enabled.
        QTest::keyClick(port, Qt::Key_Tab);
        EXPECT_TRUE(ft->findChild<QPushButton*>("IDOK")->isEnabled());
        QTest::mouseClick(ft->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        Spin();
        EXPECT_EQ(g_Context.FileTransferPort, static_cast<uint32_t>(free));
        EXPECT_TRUE(WaitState(FR_LISTENING));
        // The socket can appear in the port list after the state reads FR_LISTENING, so this polls
        // up to 400 times at 5 ms each.
        for (int i = 0; i < 400 && !nvtest::ListeningTcpPorts().count(free); ++i) QTest::qWait(5);
        std::set<int> expected = others;
        expected.insert(free);
        EXPECT_EQ(nvtest::ListeningTcpPorts(), expected);
        EXPECT_TRUE(boxes.shown().empty());
        g_bStopFileReceiver.store(1);
        ASSERT_TRUE(WaitState(FR_IDLE));
    }
    // Clears the message sink before the local recorder is destroyed.
    nv::SetMessageSink(nullptr);
}

}  // namespace
