// A person's path through the sender parameters tab of the real main dialog:
// a destination and port typed into row #03, the row started from the
// statistics tab, packets on this test's UDP socket; the refusal text of an
// ICMP row in the automatic mode reaches the dialog's status string; rows of
// a context opened, edited and saved through the File menu.
#include <gtest/gtest.h>

#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "generator/controls/ac_edit.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/config/context_file.h"
#include "generator/shell/files/context_file_commands.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "tests/generator/pages/sender/sender_params_support.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

TEST(SenderParametersTab, ARowTypedIntoTheTabSendsFromTheStatisticsTab) {
    App();
    CNetvolleyAppData app;
    ResetWorld(app);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    g_Context.SenderCnx[2].Protocol = nv::kProtocolUdp;
    g_Context.SenderCnx[5].Protocol = nv::kProtocolIcmp;
    nv::CopyToField(g_Context.SenderCnx[5].Address, "127.0.0.1");

    ShellPages pages;
    CNetvolleyDlg dlg;
    ASSERT_TRUE(ShowActiveAndStart(pages, dlg, app));
    auto* params = qobject_cast<CSenderParameters*>(dlg.Page(PageSlot::SenderParameters));
    auto* stats = qobject_cast<CSenderStatistics*>(dlg.Page(PageSlot::SenderStatistics));
    ASSERT_NE(params, nullptr);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(pCSenderParameters, params);
    dlg.tabControl()->setCurrentIndex(0);
    Spin(5);
    ASSERT_TRUE(params->isVisible());
    EXPECT_EQ(params->Destination(2)->text(), "NO_ADDRESS");

    CACEdit* dest = params->Destination(2);
    dest->setFocus();
    dest->selectAll();
    QTest::keyClicks(dest, "127.0.0.1");
    dest->m_SuggestionList.hide();
    CMyEdit* port = params->Port(2);
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, QString::number(ntohs(a.sin_port)));
    Spin(5);
    EXPECT_EQ(std::string(g_Context.SenderCnx[2].Address), "127.0.0.1");
    EXPECT_EQ(g_Context.SenderCnx[2].Port, ntohs(a.sin_port));
    SaveShot(&dlg, "CNetvolleyDlg-sender-parameters");

    dlg.tabControl()->setCurrentIndex(1);
    Spin(5);
    CxSkinButton* start = stats->StartButton(2);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    char buf[2048];
    EXPECT_TRUE(WaitFor([&] { return recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0; }));
    EXPECT_TRUE(WaitFor([&] { return !params->Destination(2)->isEnabled(); }));
    QTest::mouseClick(stats->StopAllButton(), Qt::LeftButton);
    EXPECT_TRUE(nv::WaitSendThreadEnd(2, 10'000));
    EXPECT_TRUE(WaitFor([&] { return params->Destination(2)->isEnabled(); }));
    close(fd);

    // The automatic mode refuses the ICMP row; its text reaches the dialog.
    dlg.tabControl()->setCurrentIndex(0);
    Spin(5);
    params->OnAutomaticMode();
    EXPECT_FALSE(IsSenderCnxReady(5));
    EXPECT_TRUE(WaitFor([&] { return !dlg.m_CnxStatusText[5].isEmpty(); }));
    EXPECT_EQ(dlg.m_CnxStatusText[5].toStdString(), SenderRefusalText(IDS_ICMP_IN_AUTOMATIC_MODE));
}

class SenderParametersInMainDialog : public MainDlgTest {};

// Rows of a test-made context opened with File -> Open, edited through the
// widgets of the tab, written back by File -> Save at their places; Enter in
// a destination reaches the dialog's own Start button only when the
// destination resolves.
TEST_F(SenderParametersInMainDialog, RowsOpenedEditedAndSavedThroughTheFileMenu) {
    PrepareWorld();
    nvtest::TempDir dir;
    ContextRecord made;
    nv::FillContextDefaults(made);
    nv::CopyToField(made.SenderCnx[0].Address, "10.1.1.1");
    made.SenderCnx[0].Port = 2000;
    made.SenderCnx[9].Protocol = nv::kProtocolIcmp;
    const std::string path = (dir.path() / "rows.nvc").string();
    ASSERT_TRUE(nv::WriteContextFile(path, made));
    ShowDialog();
    ASSERT_FALSE(HasFatalFailure());
    TestFileHost host;
    host.dlg = dlg_.get();
    host.open = QString::fromStdString(path);
    CContextFileCommands files(host);
    nv::SetContextHost(&files);
    files.AddFileMenuItems(dlg_->fileMenu());
    nv::MarkContextSaved();
    auto file = [this](const char* name) {
        emit dlg_->fileMenu()->aboutToShow();
        QAction* a = dlg_->fileMenu()->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        Spin();
    };
    file("ID_FILE_OPEN");
    auto* page = qobject_cast<CSenderParameters*>(dlg_->Page(PageSlot::SenderParameters));
    ASSERT_NE(page, nullptr);
    dlg_->tabControl()->setCurrentIndex(0);
    Spin(5);
    EXPECT_EQ(page->Destination(0)->text(), "10.1.1.1");
    EXPECT_EQ(page->Port(0)->text(), "2000");
    EXPECT_EQ(page->GeneratorType(9)->text(), "Ping");

    // Enter: the Start button of the dialog for a resolved row only.
    struct EnterCase {
        const char* text;
        bool toStart;
    } enters[] = {{"no-such-host.invalid", false}, {"127.0.0.1", true}};
    const int r = 3;
    // The load and the suggestion list (a window of its own) may take the
    // activation from the dialog.
    auto activate = [this] {
        if (dlg_->isActiveWindow()) return;
        dlg_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg_.get(), 5000));
    };
    for (const EnterCase& c : enters) {
        SCOPED_TRACE(c.text);
        activate();
        CACEdit* dest = page->Destination(r);
        dest->setFocus();
        dest->selectAll();
        QTest::keyClicks(dest, c.text);
        dest->m_SuggestionList.hide();
        Spin(5);  // the list's activation arrives after it is hidden
        activate();
        dest->setFocus();
        QTest::keyClick(dest, Qt::Key_Return);
        Spin(5);
        EXPECT_EQ(dlg_->startButton()->hasFocus(), c.toStart);
        EXPECT_EQ(dest->hasFocus(), !c.toStart);
    }
    const std::string echo = (dir.path() / "echo.dat").string();
    sptest::EditRowThroughTheWidgets(page, r, echo);
    Spin(5);

    file("ID_FILE_SAVE");
    sptest::ExpectEditedRowSaved(nvtest::ReadFileBytes(path), r, echo);
    CloseDialog();
}

}  // namespace
