// The first-use assistant over the real pages of the main dialog: with one
// PC, "Generate Traffic" fills sender rows #01 (TCP) and #02 (UDP) and starts
// them; their packets reach this test's sockets on the port typed.
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "generator/controls/my_edit.h"
#include "generator/engine/send_thread.h"
#include "generator/shell/assistant_dialogs.h"
#include "generator/shell/assistant_flow.h"
#include "generator/shell/shell_pages.h"
#include "platform/time/clock.h"
#include "tests/generator/shell/main_dlg_fixture.h"
#include "tests/support/temp_env.h"

namespace {

using namespace shelltest;

template <class Pred>
bool WaitFor(Pred done) {
    // Polls the predicate about every 10 ms for up to 20 seconds of monotonic time, and
    // QTest::qWait keeps Qt events running meanwhile. The result is one last call of the
    // predicate, so a condition that turns true right at the deadline still counts.
    for (uint64_t t0 = nv::SystemMonotonicMs(); !done() && nv::SystemMonotonicMs() - t0 < 20'000;) QTest::qWait(10);
    return done();
}

// A TCP listener and a UDP socket on one loopback port.
struct LoopbackPair {
    // Both descriptors are -1 while closed, and port stays 0 until a TCP bind has succeeded.
    int tcp = -1;
    int udp = -1;
    int port = 0;
    LoopbackPair() {
        // Up to 20 attempts, stopping at the first one in which the UDP socket binds. The TCP
        // listener binds to port 0, so the kernel picks the port, and the UDP socket then tries
        // that same port. If every attempt fails, udp stays -1 and the test's ASSERT stops it.
        for (int attempt = 0; attempt < 20 && udp < 0; ++attempt) {
            // Each attempt first closes whatever the previous one left open, including a listener
            // whose UDP partner failed to bind.
            Close();
            tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A failed socket() gives -1, so bind fails too and the loop moves on; the next
            // Close() releases any listener that was opened.
            if (bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(tcp, 4) != 0) continue;
            socklen_t len = sizeof a;
            // getsockname writes the kernel's chosen port into a, and the same address struct is
            // then reused for the UDP bind.
            getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &len);
            port = ntohs(a.sin_port);
            udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(udp);
                udp = -1;
            }
        }
    }
    ~LoopbackPair() { Close(); }
    // Resets both descriptors to -1 after closing them, so Close() can run before every attempt
    // and again in the destructor without closing a descriptor twice.
    void Close() {
        if (tcp >= 0) close(tcp);
        if (udp >= 0) close(udp);
        tcp = udp = -1;
    }
};

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes poll return at once. For the listener, readiness means a connection is
    // waiting; for the UDP socket, it means a datagram is queued. Error or hang-up events also
    // make poll return 1.
    return poll(&p, 1, 0) == 1;
}

TEST(AssistantPages, OnePcSenderRowsSendTcpAndUdpToThePortTyped) {
    App();
    nvtest::PrivateHome home;
    CNetvolleyAppData app;
    ResetWorld(app);
    nv::RecordingMessageSink boxes;
    // Message boxes go to a recording sink for the whole test; the sink is unset only after the
    // dialog's scope has closed.
    nv::SetMessageSink(&boxes);
    LoopbackPair peer;
    ASSERT_GE(peer.udp, 0);

    {
        ShellPages pages;
        CNetvolleyDlg dlg;
        pages.Install(dlg);
        // Installs the assistant on the dialog with a callback that resets the context to its
        // defaults and reloads the dialog's pages from that context.
        InstallGettingStarted(dlg, [&dlg] {
            SetContextDefaults();
            dlg.ReloadPagesFromContext(true, true);
        });
        dlg.show();
        ASSERT_TRUE(RunChain(app));
        // Lets queued events run so that the assistant window exists before
        // CGettingStarted::Current() is read.
        Spin(5);
        CGettingStarted* run = CGettingStarted::Current();
        ASSERT_NE(run, nullptr);
        QTest::mouseClick(run->Offer()->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        QTest::mouseClick(run->Step1()->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        ASSERT_TRUE(run->Sending()->isVisible());
        // The port typed into the sending step is the one that both test sockets share.
        run->Sending()->Port()->setText(QString::number(peer.port));
        QTest::mouseClick(run->Sending()->OkButton(), Qt::LeftButton);
        Spin(5);
        EXPECT_EQ(CGettingStarted::Current(), nullptr);

        int conn = -1;
        EXPECT_TRUE(WaitFor([&] { return Readable(peer.tcp); }));
        // accept4 runs only once poll has reported the listener readable, so it never blocks; if
        // nothing arrived, conn stays -1.
        if (Readable(peer.tcp)) conn = accept4(peer.tcp, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(conn, 0);
        // The && stops early when accept failed, so WaitFor is never called on descriptor -1.
        EXPECT_TRUE(conn >= 0 && WaitFor([&] { return Readable(conn); }));
        EXPECT_TRUE(WaitFor([&] { return Readable(peer.udp); }));
        EXPECT_TRUE(dlg.Page(PageSlot::SenderStatistics)->isVisible());

        pages.OnStopAllConnections();
        // Waits up to 10 seconds for each of the two send threads, index 0 for row #01 and index 1
        // for row #02, before the accepted connection is closed.
        EXPECT_TRUE(nv::WaitSendThreadEnd(0, 10'000));
        EXPECT_TRUE(nv::WaitSendThreadEnd(1, 10'000));
        if (conn >= 0) close(conn);
    }
    nv::SetMessageSink(nullptr);
}

}  // namespace
