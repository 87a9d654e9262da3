// A person's path through the sender parameters tab of the real main dialog:
// a destination and port typed into row #03, the row started from the
// statistics tab, packets on this test's UDP socket; the refusal text of an
// ICMP row in the automatic mode reaches the dialog's status string.
#include <gtest/gtest.h>

#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/ac_edit.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/send_thread.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/sender_parameters.h"
#include "generator/pages/sender_statistics.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"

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

}  // namespace
