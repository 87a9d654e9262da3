#pragma once
// Receiver row #01 of the real main dialog refused at its start: its status
// says why, it listens to nothing, and a datagram sent to its port gets no
// answer (a Generator row would answer at full rate).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QTest>
#include <cstdint>

#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/statistics/runtime_statistics.h"
#include "tests/generator/shell/main_dlg_fixture.h"

// True when nothing arrives on fd within ms.
inline bool Quiet(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
}

// Presses Start Receiving Traffic on the receiver page and checks the
// refusal; sink is an unconnected UDP socket on 127.0.0.1.
template <class Dialog>
void ExpectReceiverRowRefused(Dialog& dlg, int sink, int32_t port, int32_t status, const char* text) {
    dlg.tabControl()->setCurrentIndex(2);
    shelltest::Spin();
    auto* page = qobject_cast<CReceiver*>(dlg.Page(PageSlot::Receiver));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->StartButton()->isEnabled());
    QTest::mouseClick(page->StartButton(), Qt::LeftButton);
    shelltest::Spin();
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[0].Status.load(), status);
    EXPECT_STREQ(nv::RxCnxStatusText(status, nv::kProtocolUdp), text);
    EXPECT_EQ(g_RuntimeStatistics.RxCnx[0].Active.load(), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char hello[100] = {};
    ASSERT_EQ(sendto(sink, hello, sizeof hello, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 100);
    EXPECT_TRUE(Quiet(sink, 500)) << "the receiver row generated";
    nv::StopReceiving();
}
