// Menu command 32779 through the real main dialog: the File downloading
// dialog opens over the running program, the listener stops while it is open
// and listens again once it is cancelled.
#include <QAction>
#include <QPushButton>
#include <QTest>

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

bool WaitState(int32_t state) {
    for (int i = 0; i < 2000 && g_FileReceiverState.load() != state; ++i) QTest::qWait(5);
    return g_FileReceiverState.load() == state;
}

CFileTransfer* OpenDownloadDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CFileTransfer*>(w); d && d->isVisible()) return d;
    return nullptr;
}

TEST(DownloadCommand, OpensTheDialogOverTheMainDialogAndRestartsTheListener) {
    App();
    nv::RecordingMessageSink boxes;
    nv::SetMessageSink(&boxes);
    CNetvolleyApp app;
    ResetWorld(app);
    g_Context.FileTransferPort = static_cast<uint32_t>(nvtest::FreeLoopbackPort());
    app.SetFileReceiver(std::make_unique<FileReceivingThread>());
    {
        CNetvolleyDlg dlg;
        dlg.SetNoticeFactory([&dlg]() -> QWidget* { return new DownLoadRemote(&dlg); });
        dlg.SetCommandHandler(ID_FILE_DOWNLOADING, [] { OnFileDownloading(); });
        dlg.show();
        ASSERT_TRUE(app.StartFileReceiver());
        ASSERT_TRUE(RunChain(app));
        ASSERT_TRUE(WaitState(FR_LISTENING));
        ASSERT_NE(pDownLoadRemote, nullptr);
        EXPECT_FALSE(pDownLoadRemote->isVisible());

        dlg.MenuCommand(ID_FILE_DOWNLOADING)->trigger();
        Spin();
        CFileTransfer* ft = OpenDownloadDialog();
        ASSERT_NE(ft, nullptr);
        EXPECT_EQ(ft->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(ft->parent(), nullptr);
        EXPECT_EQ(g_FileReceiverState.load(), FR_IDLE);
        QTest::mouseClick(ft->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
        Spin();
        EXPECT_EQ(OpenDownloadDialog(), nullptr);
        EXPECT_TRUE(g_pFileTransferDlg.isNull());
        EXPECT_TRUE(WaitState(FR_LISTENING));
        EXPECT_TRUE(boxes.shown().empty());
        g_bStopFileReceiver.store(1);
        ASSERT_TRUE(WaitState(FR_IDLE));
    }
    nv::SetMessageSink(nullptr);
}

}  // namespace
